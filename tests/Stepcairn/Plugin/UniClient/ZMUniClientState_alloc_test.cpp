/*
 * Checks that a MIDI program change which loads a stored program slot during audio processing
 * allocates no memory. Two saved states that differ in a slice step and the mix go into slots 1
 * and 2. One block runs before an AllocationGuard starts counting. Then six program changes
 * alternate between the two slots, each followed by a block and a check that the slot's step and
 * mix took effect. Host time comes from a file-level VstTimeInfo that the host callback hands out
 * and the loop advances.
 */
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "Platform/VST2/VstEvents.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

namespace {

VstTimeInfo s_stateTime = testsupport::hostTime(120.0, 0.0, true);

// Only audioMasterGetTime gets an answer, a pointer to s_stateTime; every other opcode returns 0.
VstIntPtr stateTimeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&s_stateTime) : 0;
}

}  // namespace

TEST(UniClientStateAlloc, AProgramSlotLoadInABlockAllocatesNothing) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient(false, &stateTimeHost);
    s_stateTime = testsupport::hostTime(120.0, 0.0, true);
    client->programChanges = 1.0f;
    client->MIDIIgnoresMix = 0;

    // Slots 1 and 2 hold states that differ in their steps and mix.
    for (int slot = 1; slot <= 2; ++slot) {
        client->engine.stepLists[ZMGridwarpEngine::kSlice].setValue(0, 2, static_cast<float>(slot));
        client->setParameter(2, 0.25f * static_cast<float>(slot));
        ZMChunk state;
        ASSERT_TRUE(client->save(state, false));
        ASSERT_TRUE(client->programList.storeWords(slot, state.getWords(), state.getBlockWords()));
    }
    testsupport::BlockBuffers block(512);
    // This block runs before the guard exists, so anything it allocates is not counted.
    block.process(*client);

    VstMidiEvent change{};
    change.type = kVstMidiType;
    change.byteSize = sizeof(VstMidiEvent);
    change.deltaFrames = 100;
    change.midiData[0] = static_cast<char>(0xC0);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&change);

    testsupport::AllocationGuard guard;
    for (int i = 0; i < 6; ++i) {
        const int slot = 1 + i % 2;
        change.midiData[1] = static_cast<char>(slot);
        client->processEvents(&list);
        block.process(*client);
        // 512 frames at 120 beats per minute and 44100 Hz advance 512 × 2 / 44100 = 512 / 22050
        // beats.
        s_stateTime.ppqPos += 512.0 / 22050.0;
        ASSERT_EQ(static_cast<float>(slot), client->engine.stepLists[0].getValue(0, 2));
        ASSERT_EQ(0.25f * static_cast<float>(slot), client->mainMixer.getMix());
    }
    EXPECT_EQ(0, guard.count());
}
