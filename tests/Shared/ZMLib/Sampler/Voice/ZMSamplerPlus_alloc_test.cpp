/*
 * Checks, under a counting allocation guard, that voice rendering allocates nothing once the data
 * and four voices are set up.
 */
#include "Shared/ZMLib/Sampler/Voice/ZMSamplerPlus.h"

#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Playing allocates nothing: grains starting and ending, every block length
// (also above the control-rate length), one sample at a time, no grains, and
// the data not ready.
TEST(SamplerPlusAlloc, ProcessAllocatesNothing) {
    ZMSystemInfo info(1024, nullptr, nullptr, nullptr);
    ZMSamplerPlusData data;
    ASSERT_TRUE(data.init(4));
    const unsigned frames = 44100;
    // One frame more than the length passed to setData, and that frame is filled as well.
    float* l = ZMAlocAlignedFloat(frames + 1);
    for (unsigned k = 0; k <= frames; ++k)
        l[k] = std::sin(0.031f * static_cast<float>(k)) * 0.5f;
    ASSERT_TRUE(data.setData(l, l, frames, 22050));
    ZMSamplerPlus voices[4];
    for (int v = 0; v < 4; ++v)
        voices[v].init(v, &info, &data);
    std::vector<float> left(1000), right(1000);
    const int counts[] = {32, 200, 1, 1000, 7};

    testsupport::AllocationGuard guard;
    for (int block = 0; block < 400; ++block) {
        for (int v = 0; v < 4; ++v) {
            ZMSamplerPlus& voice = voices[v];
            // Positions reach 49,999, past the 44,100 frames, so past-the-end playback is measured
            // too.
            voice.position = static_cast<std::uint64_t>(block * 97 + v * 5000) % 50000u;
            voice.setPitch(0.3 + 0.4 * v);
            // Every 50th block plays with no grains.
            voice.grainsPerVoice = block % 50 == 49 ? 0 : 16;
            voice.process(left.data(), right.data(), counts[(block + v) % 5]);
            voice.processSampleNoReadyCheck(&left[0], &right[0]);
        }
    }
    // Clearing ready last puts the not-ready path inside the guarded count as well.
    data.ready.store(0);
    voices[0].process(left.data(), right.data(), 200);
    EXPECT_EQ(guard.count(), 0);
}
