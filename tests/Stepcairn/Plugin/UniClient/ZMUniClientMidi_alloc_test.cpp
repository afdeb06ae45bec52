#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstEvents.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace zmuniclientmidi_alloc_test {
using testsupport::midiEvent;

namespace {

VstTimeInfo s_time = testsupport::hostTime(120.0, 0.0, true);

VstIntPtr timeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&s_time) : 0;
}

}  // namespace

TEST(UniClientMidiAlloc, PlayingLearnedMidiAllocatesNothing) {
    // Full host lists of notes, controllers, pressure, bend and program
    // changes to empty slots, with learned parameters and the internal
    // clock started and stopped by notes: no learn and no slot load, so
    // nothing may allocate.
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient(false, &timeHost);
    s_time = testsupport::hostTime(120.0, 0.0, true);
    client->programChanges = 1.0f;
    client->noteLists[60] = {16, 17};
    client->controllerLists[7] = {18};
    client->pressureList = {19};
    testsupport::BlockBuffers block(512);
    block.process(*client);

    std::vector<VstMidiEvent> midi;
    const int statuses[] = {0x90, 0x80, 0xB0, 0xD0, 0xE0, 0xC0, 0xB0};
    const int firsts[] = {60, 60, 7, 90, 0, 100, 123};
    for (int i = 0; i < kVstMaxEvents; ++i)
        midi.push_back(midiEvent(kVstMaxEvents - 1 - i, statuses[i % 7], firsts[i % 7], 64 + i % 60));
    VstEvents list{};
    list.numEvents = kVstMaxEvents;
    for (int i = 0; i < kVstMaxEvents; ++i)
        list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);

    testsupport::AllocationGuard guard;
    for (int i = 0; i < 8; ++i) {
        client->hostSync = i < 4 ? 1.0f : 0.0f;
        client->processEvents(&list);
        block.process(*client);
        s_time.ppqPos += 512.0 / 22050.0;
    }
    EXPECT_EQ(0, guard.count());
    EXPECT_TRUE(client->eventQueue.empty());
}

}  // namespace zmuniclientmidi_alloc_test
