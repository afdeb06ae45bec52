/*
 * Checks that the sampler's audio-side work never allocates. Loading and slicing run first,
 * outside the AllocationGuard. Inside the guard, each of four rounds triggers all 16 slices with
 * varying pitch and alternate reverse, renders blocks, and previews a slice. It then toggles the
 * whole range on and off and fades everything out. The guard's count must stay at zero.
 */
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"

#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/SliceFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// Triggering and rendering allocate nothing: 16 voices at once with pitch
// and reverse, a choke, previews, the whole range twice and a fade of all.
TEST(SliceSamplerAlloc, TriggersPreviewsAndBlocksAllocateNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.file("ramp.wav");
    testsupport::writeRamp(path, 40000);
    ZMMemoryManager memory;
    ZMSystemInfo info(256, &memory, nullptr, nullptr);
    ZMSliceSampler s(info, 0, true);
    ASSERT_TRUE(s.loadFile(path.c_str(), false, 0));
    s.doMathSlice();

    // The guard counts allocations only from here on, so the load and doMathSlice above may
    // allocate freely.
    testsupport::AllocationGuard guard;
    for (int round = 0; round < 4; ++round) {
        // Choke is on only in round 2, so both the choking and non-choking trigger paths run under
        // the guard.
        s.choke.store(round == 2);
        for (unsigned long k = 0; k < 16; ++k)
            s.trigger(k, static_cast<float>(k) - 8.0f, 0.1f, 0.3f, 0.8f, 0.4f, k % 2 == 1, -1.0f);
        for (int b = 0; b < 20; ++b)
            s.process();
        s.previewSlice.store(static_cast<float>(round * 4 + 1));
        s.process();
        // This whole-range trigger starts the range voice. The second one, below, stops it, and
        // the fade-all then releases every voice.
        s.trigger(ZMSliceSampler::kWholeRange, 0, 0, 0, 0, 0, false, 0);
        s.process();
        s.trigger(ZMSliceSampler::kWholeRange, 0, 0, 0, 0, 0, false, 0);
        s.trigger(ZMSliceSampler::kFadeAll, 0, 0, 0, 0, 0, false, 0);
        s.process();
    }
    EXPECT_EQ(guard.count(), 0);
}
