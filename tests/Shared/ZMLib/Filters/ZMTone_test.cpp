// Tone filter: the left input's 1160 Hz split, the crossfade by tone, both
// outputs from the left input alone, and its fixed text.
#include "Shared/ZMLib/Filters/ZMTone.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <vector>

namespace zmtone_test {
namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Runs a copy of the buffer in blocks of 100 frames with a clock before each, the last block
// taking what is left; 8820 frames give 88 full blocks and one of 20. The caller's buffer is never
// touched because b arrives by value.
StereoBuffer play(ZMTone& t, StereoBuffer b) {
    for (size_t pos = 0; pos < b.size(); pos += 100) {
        t.clock();
        const int n = static_cast<int>(std::min<size_t>(100, b.size() - pos));
        t.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
    return b;
}

// The one-pole low-pass at 1160 Hz, in double precision.
std::vector<double> lowPass1160(const std::vector<float>& x, double rate) {
    // The pole of the reference low-pass is b − √(b² − 1), with b = 2 − cos(2π·1160 / rate), so k
    // is one minus that pole; a higher rate gives b nearer 1 and a smaller k.
    const double b = 2.0 - std::cos(2.0 * 3.14159265358979 * 1160.0 / rate);
    const double k = 1.0 - (b - std::sqrt(b * b - 1.0));
    std::vector<double> y;
    double low = 0.0;
    for (float v : x) {
        // Each sample moves the running low part a fraction k of the way toward the input.
        low += (v - low) * k;
        y.push_back(low);
    }
    return y;
}

}  // namespace

TEST(Tone, Interface) {
    EffectContext ctx;
    ZMTone t(0, ctx.info);
    EXPECT_STREQ(t.effectName, "ZMTone");
    EXPECT_STREQ(t.getParameterName(0u), "tone");
    // Both the default and the stored start value are tone 1, which the next test measures as the
    // pure remainder.
    EXPECT_EQ(t.getDefaultValue(0), 1.0f);
    EXPECT_EQ(t.values[0], 1.0f);
    EXPECT_TRUE(t.needsClock());
    char text[kZMValueTextSize] = "junk";
    t.getParameterValueString(0, 0.3f, text);
    EXPECT_STREQ(text, "todo");
}

// At the default tone 1 the output is 1.6 times the input minus its 1160 Hz low part, checked at
// two rates so that the split frequency is shown to follow the rate.
TEST(Tone, FreshFilterGivesTheLeftRemainderOnBothOutputs) {
    for (float rate : {44100.0f, 96000.0f}) {
        EffectContext ctx(rate);
        ZMTone t(0, ctx.info);
        const StereoBuffer in = testsupport::makeNoise(4000, 5);
        const StereoBuffer out = play(t, in);
        const std::vector<double> low = lowPass1160(in.left, rate);
        for (size_t i = 0; i < in.size(); ++i) {
            const double want = 1.6 * (in.left[i] - low[i]);
            ASSERT_NEAR(out.left[i], want, 2e-5) << rate << " " << i;
            // The right output must equal the left bit for bit, although the noise differs between
            // the two inputs.
            ASSERT_EQ(out.right[i], out.left[i]) << i;
        }
    }
}

TEST(Tone, ToneCrossfadesLowAndRemainder) {
    // tone -> the output for a settled constant 0.5, and the gain on noise
    // (0.5: 0.8 x (low + remainder) = 0.8 x the input).
    struct Case {
        float tone;
        float dc;
    };
    // Tone −3 gives the same settled output as tone 0. A settled constant has no remainder, so
    // tone 1 gives 0, tone 0 gives 1.6 × 0.5 = 0.8 and tone 0.5 gives half of that.
    const Case cases[] = {{0.0f, 0.8f}, {1.0f, 0.0f}, {0.5f, 0.4f}, {-3.0f, 0.8f}};
    for (const Case& c : cases) {
        EffectContext ctx;
        ZMTone t(0, ctx.info);
        t.setParameter(0, c.tone);
        StereoBuffer dc(8820);
        // Only the left input is filled, yet the right output also reaches c.dc.
        std::fill(dc.left.begin(), dc.left.end(), 0.5f);
        const StereoBuffer out = play(t, dc);
        EXPECT_NEAR(out.left.back(), c.dc, 1e-5) << c.tone;
        EXPECT_NEAR(out.right.back(), c.dc, 1e-5) << c.tone;
    }
    EffectContext ctx;
    ZMTone t(0, ctx.info);
    t.setParameter(0, 0.5f);
    const StereoBuffer in = testsupport::makeNoise(2000, 6);
    const StereoBuffer out = play(t, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out.left[i], 0.8f * in.left[i], 1e-6f) << i;
}

TEST(Tone, RightInputAndMixChangeNothing) {
    const StereoBuffer a = testsupport::makeNoise(3000, 7);
    StereoBuffer b = testsupport::makeNoise(3000, 8);
    b.left = a.left;
    EffectContext ctx;
    ZMTone t1(0, ctx.info), t2(0, ctx.info);
    t1.setParameter(0, 0.3f);
    t2.setParameter(0, 0.3f);
    // The second filter gets mix 0 and a different right input. Identical outputs show that
    // neither of them reaches the result.
    t2.setdrywet(0.0f);
    const StereoBuffer ya = play(t1, a);
    const StereoBuffer yb = play(t2, b);
    EXPECT_TRUE(testsupport::sameSamples(ya.left, yb.left));
    EXPECT_TRUE(testsupport::sameSamples(ya.right, yb.right));
}

}  // namespace zmtone_test
