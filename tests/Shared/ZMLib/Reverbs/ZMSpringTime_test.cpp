/*
 * Checks ZMSpringTime by setting parameters and reading its public fields, or by playing buffers
 * through blockprocess. A local play helper splits each buffer into calls of cycling sizes, so
 * tests can show that the output does not depend on how the audio is cut into calls. The tests
 * cover the line lengths against len and rate, the chain coefficient and line sizes across a rate
 * change, loop and cut coefficients, the left channel's first arrival, mixing, texts, the clamping
 * of out-of-range values, and how decay stretches the tail.
 */
#include "Shared/ZMLib/Reverbs/ZMSpringTime.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zmspringtime_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Plays buf through the reverb in calls of the given sizes in turn.
void play(ZMSpringTime& r, StereoBuffer& buf, std::vector<int> sizes) {
    std::size_t pos = 0;
    // sizes must not be empty, because k cycles through it modulo its size. The last call is cut
    // to what remains: 2048 samples in calls of 5, 3, 64 cover 2016 in 28 rounds, then 5 and 3,
    // then a 24-sample call.
    for (std::size_t k = 0; pos < buf.size(); ++k) {
        const int n = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(sizes[k % sizes.size()]), buf.size() - pos));
        r.blockprocess(buf.left.data() + pos, buf.right.data() + pos, n);
        pos += static_cast<std::size_t>(n);
    }
}
}  // namespace

TEST(ZMSpringTime, LengthsFollowLenAndRate) {
    struct Case {
        float rate, len;
        int l0, l1, l2;
        float l3;
    };
    // Lengths 0 to 2 are whole samples and length 3 is fractional. All four grow with len, and at
    // the same len 48 kHz gives larger values than 44.1 kHz.
    const Case cases[] = {
        {44100.0f, 0.0f, 1103, 577, 409, 687.8385f},    {44100.0f, 0.5f, 1753, 911, 661, 1093.183f},
        {44100.0f, 1.0f, 2777, 1453, 1051, 1731.7566f}, {48000.0f, 0.0f, 1201, 619, 449, 748.952f},
        {48000.0f, 1.0f, 3023, 1579, 1129, 1885.164f},
    };
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        ZMSpringTime r(1, ctx.info, nullptr);
        r.setParameter(1, c.len);
        EXPECT_EQ(c.l0, r.length0) << c.rate << " " << c.len;
        EXPECT_EQ(c.l1, r.length1) << c.rate << " " << c.len;
        EXPECT_EQ(c.l2, r.length2) << c.rate << " " << c.len;
        EXPECT_NEAR(c.l3, r.length3, 2e-3f) << c.rate << " " << c.len;
        EXPECT_EQ(static_cast<int>(c.rate), r.lines[0].lineLength);
    }
}

TEST(ZMSpringTime, ChainCoefficientFollowsTheRateAndParametersStay) {
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const float expected[] = {-0.732546f, -0.751845f, -0.868330f};
    for (int i = 0; i < 3; ++i) {
        EffectContext ctx(rates[i]);
        ZMSpringTime r(1, ctx.info, nullptr);
        // The coefficient depends on the rate alone and grows in magnitude with it, from -0.7325
        // at 44.1 kHz to -0.8683 at 96 kHz.
        EXPECT_NEAR(expected[i], r.chainCoefficient, 2e-6f) << rates[i];
    }
    // A rate change moves the chain and the lines; the prime lengths and
    // the gain wait for the next parameter change.
    EffectContext ctx;
    ZMSpringTime r(1, ctx.info, nullptr);
    const float gain = r.decayGain;
    ctx.info.setSampleRate(96000.0f);
    r.onSRATEChange();
    EXPECT_NEAR(-0.868330f, r.chainCoefficient, 2e-6f);
    EXPECT_EQ(96000, r.lines[3].lineLength);
    EXPECT_EQ(96000u, r.buffers[3].size());
    EXPECT_EQ(1103, r.length0);
    EXPECT_EQ(gain, r.decayGain);
}

TEST(ZMSpringTime, LoopGainAndCutCoefficients) {
    EffectContext ctx;
    ZMSpringTime r(1, ctx.info, nullptr);
    // At default parameters the gain is 0.92212; raising len to 1 lowers it to 0.81535.
    EXPECT_NEAR(0.92212f, r.decayGain, 2e-5f);
    r.setParameter(1, 1.0f);
    EXPECT_NEAR(0.81535f, r.decayGain, 2e-5f);
    EXPECT_NEAR(0.01933f, r.loCutCoefficient, 1e-5f);
    EXPECT_NEAR(0.5431f, r.hiCutCoefficient, 1e-4f);
    EXPECT_NEAR(137.0f, r.loCutFrequency, 0.1f);
    EXPECT_NEAR(5803.0f, r.hiCutFrequency, 1.0f);
}

// The plain delay reads trunc(writePos - 687.8385) toward zero: 687 samples
// back once, 688 from then on; the right output is always 0.
TEST(ZMSpringTime, ImpulseArrivesAfterTheLoopsDelay) {
    // Each cut of the calls (all at once, one sample at a time, or 5, 3, 64 in turn) must give the
    // first nonzero left sample at index 687.
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{512}, {1}, {5, 3, 64}}) {
        EffectContext ctx;
        ZMSpringTime r(1, ctx.info, nullptr);
        r.setdrywet(1.0f);
        StereoBuffer buf = testsupport::makeImpulse(2048);
        const StereoBuffer noise = testsupport::makeNoise(2048, 4, 0.5f);
        // The right input is noise, so an all-zero right output cannot come from silent input.
        buf.right = noise.right;
        play(r, buf, sizes);
        for (int i = 0; i < 687; ++i)
            ASSERT_EQ(0.0f, buf.left[static_cast<std::size_t>(i)]) << i << " in calls of " << sizes[0];
        EXPECT_NE(0.0f, buf.left[687]) << "in calls of " << sizes[0];
        for (float s : buf.right)
            ASSERT_EQ(0.0f, s);
    }
}

// Four samples run the chain side by side wherever the call allows; any
// cut of the calls gives the same bits.
TEST(ZMSpringTime, CallSizesGiveTheSameBits) {
    const StereoBuffer input = testsupport::makeNoise(6000, 12, 0.5f);
    StereoBuffer whole = input;
    StereoBuffer single = input;
    StereoBuffer ragged = input;
    EffectContext a, b, c;
    // Three reverbs with equal settings on separate contexts differ only in their call sizes. The
    // rms check after sample 3000 keeps the comparison from passing on silence.
    ZMSpringTime ra(1, a.info, nullptr), rb(1, b.info, nullptr), rc(1, c.info, nullptr);
    for (ZMSpringTime* r : {&ra, &rb, &rc}) {
        r->setParameter(1, 0.3f);
        r->setdrywet(0.7f);
    }
    play(ra, whole, {4096});
    play(rb, single, {1});
    play(rc, ragged, {3, 17, 6, 1, 33});
    EXPECT_TRUE(testsupport::sameSamples(whole.left, single.left));
    EXPECT_TRUE(testsupport::sameSamples(whole.left, ragged.left));
    EXPECT_GT(testsupport::rms(std::span<const float>(whole.left).subspan(3000)), 1e-3);
}

TEST(ZMSpringTime, MixIsSilentUntilSetThenEqualPower) {
    EffectContext ctx;
    ZMSpringTime r(1, ctx.info, nullptr);
    StereoBuffer buf = testsupport::makeNoise(1000, 3, 0.5f);
    play(r, buf, {100});
    EXPECT_EQ(0.0, testsupport::peak(buf.left));
    EXPECT_EQ(0.0, testsupport::peak(buf.right));
    r.setdrywet(0.5f);
    // At 0.5 the dry and wet gains are equal, each about 1/√2.
    EXPECT_EQ(0.70710665f, r.mixDryGain);
    EXPECT_EQ(0.70710665f, r.mixWetGain);
    // With parameter 4 at 0, the left output must equal the input bit for bit.
    r.setParameter(4, 0.0f);
    const StereoBuffer in = testsupport::makeNoise(1000, 5, 0.5f);
    StereoBuffer dry = in;
    play(r, dry, {64});
    EXPECT_TRUE(testsupport::sameSamples(in.left, dry.left));
}

TEST(ZMSpringTime, TextsAndUnknownIndices) {
    EffectContext ctx;
    ZMSpringTime r(1, ctx.info, nullptr);
    char text[kZMValueTextSize];
    for (unsigned i : {0u, 3u, 4u, 9u}) {
        r.getParameterValueString(i, 0.3f, text);
        EXPECT_STREQ("todo", text);
    }
    const float before[4] = {r.values[0], r.values[1], r.values[2], r.values[3]};
    const float mix = r.mix;
    const float dry = r.mixDryGain;
    const float gain = r.decayGain;
    // Index 5 lies past the parameters, so the stored values, mix, dry gain and decay gain must
    // all stay as they were.
    r.setParameter(5, 0.9f);
    EXPECT_EQ(0, std::memcmp(before, r.values, sizeof before));
    EXPECT_EQ(mix, r.mix);
    EXPECT_EQ(dry, r.mixDryGain);
    EXPECT_EQ(gain, r.decayGain);
}

// Out-of-range values are kept as given and read held to 0..1 (NaN as 0).
TEST(ZMSpringTime, OutOfRangeLengthsReadTheRangesEnds) {
    struct Case {
        float x;
        int l0;
    };
    // 7 reads as 1 and gives length0 2777, while -3 and NaN read as 0 and give 1103. values[1]
    // still holds the raw input, and the low-cut coefficient must stay finite.
    for (const Case c : {Case{7.0f, 2777}, Case{-3.0f, 1103}, Case{std::numeric_limits<float>::quiet_NaN(), 1103}}) {
        EffectContext ctx;
        ZMSpringTime r(1, ctx.info, nullptr);
        r.setParameter(1, c.x);
        r.setParameter(2, c.x);
        EXPECT_EQ(c.l0, r.length0) << c.x;
        EXPECT_TRUE(r.values[1] == c.x || (std::isnan(c.x) && std::isnan(r.values[1])));
        EXPECT_TRUE(std::isfinite(r.loCutCoefficient));
    }
}

// Decay 1 rings at least five times longer than decay 0.
TEST(ZMSpringTime, DecayStretchesTheTail) {
    double t30[2];
    for (int d = 0; d < 2; ++d) {
        EffectContext ctx;
        ZMSpringTime r(1, ctx.info, nullptr);
        r.setParameter(1, 0.5f);
        // Len is fixed at 0.5 and only decay differs between the runs; the 4-second buffer leaves
        // room to measure the longer tail.
        r.setParameter(0, static_cast<float>(d));
        r.setdrywet(1.0f);
        StereoBuffer buf = testsupport::makeImpulse(44100 * 4);
        play(r, buf, {512});
        t30[d] = testsupport::t30Seconds(buf.left, 44100.0);
        EXPECT_TRUE(testsupport::allFinite(buf));
    }
    // A zero t30[0] would let the five-fold check pass trivially.
    EXPECT_GT(t30[0], 0.0);
    EXPECT_GE(t30[1], 5.0 * t30[0]) << t30[0] << " " << t30[1];
}

}  // namespace zmspringtime_test
