/*
 * Checks that the plugin's audio path allocates no heap memory in steady processing, and that
 * denormal flushing holds only during a block. A host callback answers only the time request, from
 * the shared record s_time. The loop changes that record between blocks to drive a transport stop
 * and start, a tempo change and pre-roll, alongside queued events and a slot load. A first block
 * runs before the guard, so its buffer setup is not counted.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

namespace {

// A host that answers the time request from a record and nothing else, and
// allocates nothing while it does.
VstTimeInfo s_time = testsupport::hostTime(120.0, 0.0, true);

// Returns the address of s_time for audioMasterGetTime and 0 for every other opcode.
VstIntPtr timeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&s_time) : 0;
}

}  // namespace

TEST(UniClientAudioAlloc, SteadyProcessingAllocatesNothing) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient(false, &timeHost);
    // Resets the shared record to its starting values, since the loop below changes it.
    s_time = testsupport::hostTime(120.0, 0.0, true);
    testsupport::BlockBuffers block(512);
    testsupport::BlockBuffers inPlace(512, true);
    block.process(*client);

    testsupport::AllocationGuard guard;
    for (int i = 0; i < 40; ++i) {
        for (int e = 0; e < 16; ++e)
            client->eventQueue.addEvent(ZMUserEvent(e * 37, kZMMidiController, e, 64));
        if (i == 10)
            client->pendingSlot = 2;  // a slot fade and load
        if (i == 20)
            s_time.flags = 0;  // host stop and fade-in again
        if (i == 25)
            s_time.flags = kVstTransportPlaying;
        if (i == 30)
            s_time.tempo = 140.0;  // shorter steps: the buffers keep their room
        if (i == 35)
            s_time.ppqPos = -0.01;  // pre-roll
        (i % 2 ? inPlace : block).process(*client);
        s_time.ppqPos = 1.0 + i;
    }
    EXPECT_EQ(0, guard.count());
    // Tempo 140 shows the change was taken up, and pendingSlot -1 that the slot load finished, all
    // with no allocation.
    EXPECT_EQ(140.0, client->systemInfo.tempo);
    EXPECT_EQ(-1, client->pendingSlot);
}

TEST(UniClientAudioAlloc, FlushToZeroHoldsOnlyInsideTheBlock) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient(false, &timeHost);
    testsupport::BlockProbe probe(*client);
    testsupport::BlockBuffers block(64);
    ASSERT_FALSE(ZMDenormalGuard::active());
    block.process(*client);
    // With no events, the 64-sample block runs as one piece; flushing is on inside that piece and
    // off again after process returns.
    ASSERT_EQ(1u, probe.pieces.size());
    EXPECT_TRUE(probe.pieces[0].flushing);
    EXPECT_FALSE(ZMDenormalGuard::active());
}
