/*
 * Checks ZMOverSampler's halving and doubling resamplers against exact expectations. The 2N-to-N
 * decimator, in its one-channel form with caller-held state and its two-channel form, must settle
 * a constant input to 0 dB and cut a tone near the output Nyquist below half amplitude. The
 * N-to-2N upsampler must copy each input into the odd output slots, and capacity must follow
 * checkBufferSize and return to 0 after deinit.
 */
#include "Shared/ZMLib/DSP/ZMOverSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(ZMOverSampler, DecimatorsPassDcAtUnity) {
    ZMOverSampler os;
    os.checkBufferSize(2048);
    os.init(0);
    const unsigned n = 2048;
    std::vector<float> dc(2 * n, 1.0f), out(n);
    float state[ZMOverSampler::kDecimatorStateSize] = {};
    // Four passes over the same constant block let the caller-held state settle, so the last
    // output shows the steady gain and not the start-up transient.
    for (int pass = 0; pass < 4; ++pass)
        os.resample2NtoN(dc.data(), out.data(), n, state);
    // A gain of 1.001 is about 0.0087 dB, inside the 0.01 dB tolerance.
    EXPECT_NEAR(0.0, 20.0 * std::log10(out.back()), 0.01);

    std::vector<float> dcR(2 * n, 1.0f), outR(n);
    float* src[2] = {dc.data(), dcR.data()};
    float* dst[2] = {out.data(), outR.data()};
    os.resample2NtoN(src, dst, n);
    EXPECT_NEAR(0.0, 20.0 * std::log10(out.back()), 0.01);
    EXPECT_NEAR(0.0, 20.0 * std::log10(outR.back()), 0.01);
}

TEST(ZMOverSampler, HalfBandRemovesTheUpperBand) {
    ZMOverSampler os;
    const unsigned n = 4096;
    std::vector<float> in(2 * n), out(n), inR(2 * n, 0.0f), outR(n);
    for (unsigned i = 0; i < 2 * n; ++i)
        in[i] = std::sin(2.0f * 3.14159265f * 0.45f * static_cast<float>(i));  // 0.9 of the output Nyquist
    float* src[2] = {in.data(), inR.data()};
    float* dst[2] = {out.data(), outR.data()};
    os.resample2NtoN(src, dst, n);
    float peak = 0.0f;
    // The first 100 outputs are skipped so the filter's start-up transient does not count toward
    // the peak.
    for (unsigned i = 100; i < n; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    EXPECT_LT(peak, 0.5f);
}

TEST(ZMOverSampler, UpsamplerKeepsInputAtOddOutputs) {
    ZMOverSampler os;
    os.checkBufferSize(64);
    // Capacity is twice the requested block: 64 input samples make 128 outputs.
    EXPECT_EQ(128u, os.getCapacity());
    ASSERT_NE(nullptr, os.getBuffer(1));
    std::vector<float> src = {0.5f, -0.25f, 1.0f, 0.0f, 0.75f};
    std::vector<float> dst(10);
    float state[2] = {0.0f, 0.0f};
    for (int block = 0; block < 3; ++block) {
        os.resampleNto2N(src.data(), dst.data(), 5, state);
        for (unsigned i = 0; i < 5; ++i)
            EXPECT_EQ(src[i], dst[2 * i + 1]);
        // After each block, state[0] holds the last input (0.75) and state[1] the last even
        // output, dst[8]; repeating the block checks that carried state leaves the odd outputs
        // unchanged.
        EXPECT_EQ(src.back(), state[0]);
        EXPECT_EQ(dst[8], state[1]);
    }
    os.deinit();
    EXPECT_EQ(0u, os.getCapacity());
}
