/*
 * Checks that the audio paths make no heap allocation. These are ZMDirectFilter clocking and block
 * processing for types 0 to 4, ZMBsmallfilter's block process, and the three ZMOverSampler
 * resampling entries. Every buffer, state array and the oversampler's buffer size are set up
 * before the AllocationGuard starts counting, so only the processing calls are measured.
 */
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "Shared/ZMLib/DSP/ZMOverSampler.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

TEST(DSPBlocksAllocation, ClockAndBlockProcessingAllocateNothing) {
    testsupport::EffectContext ctx;
    ZMDirectFilter filter(ctx.info);
    ZMBsmallfilter small(1, 0.11f, ctx.info);
    small.f = 0.1;
    ZMOverSampler os;
    // Sizes the oversampler for 256-sample blocks before the guard starts counting.
    os.checkBufferSize(256);
    testsupport::StereoBuffer noise = testsupport::makeNoise(512, 21);
    float* src[2] = {noise.left.data(), noise.right.data()};
    float out[2][256];
    float* dst[2] = {out[0], out[1]};
    float state[ZMOverSampler::kDecimatorStateSize] = {};
    float upState[2] = {};
    float up[512];

    testsupport::AllocationGuard guard;
    for (int type = 0; type <= 4; ++type) {
        for (int tick = 0; tick < 16; ++tick) {
            // The cutoff rises from 0.1 to 0.85 over the 16 ticks, so each clock sets a new glide
            // target instead of repeating the last one.
            const float cutoff = 0.1f + 0.05f * static_cast<float>(tick);
            filter.clock(type, cutoff, 0.4f, 32);
            filter.blockprocessReal(noise.left.data(), noise.right.data(), 32);
            filter.blockprocessRealMono(noise.left.data() + 32, 32);
            filter.blockprocessWet(noise.left.data() + 64, noise.right.data() + 64, 32, type, cutoff + 0.01f, 0.5f);
        }
    }
    small.blockprocess(noise.left.data(), 512);
    os.resample2NtoN(src, dst, 256);
    os.resample2NtoN(noise.left.data(), out[0], 256, state);
    os.resampleNto2N(noise.left.data(), up, 256, upState);
    EXPECT_EQ(0, guard.count());
}
