#include "Shared/ZMLib/Modulation/ZMChorusOrlo.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace zmchorusorlo_test {
namespace {
using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

void play(ZMChorusOrlo& c, StereoBuffer& b, int size) {
    for (std::size_t pos = 0; pos < b.size(); pos += static_cast<std::size_t>(size)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), b.size() - pos));
        c.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}
}  // namespace

TEST(ZMChorusOrlo, DryUntilSetdrywetWhileTheLinesRun) {
    EffectContext ctx;
    ZMChorusOrlo c(1, ctx.info);
    EXPECT_STREQ("chorus", c.effectName);
    const StereoBuffer in = testsupport::makeNoise(4000, 3);
    StereoBuffer b = in;
    // The first sample runs the internal clock.
    c.blockprocess(b.left.data(), b.right.data(), 1);
    EXPECT_EQ(0, c.counter);
    EXPECT_FLOAT_EQ(13.0f, c.D);
    play(c, b, 77);
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.left));
    EXPECT_NE(0.0f, c.left.lineA[10]);
    c.setdrywet(0.5f);
    EXPECT_FLOAT_EQ(0.25f, c.mix.target);
    char text[kZMValueTextSize];
    c.getParameterValueString(2, 0.5f, text);
    EXPECT_STREQ("todo", text);
}

// Feedback 1 gives a gain of 0.45; the wet sum stays within -3..3 however
// loud the input.
TEST(ZMChorusOrlo, WetSumIsLimited) {
    EffectContext ctx;
    ZMChorusOrlo c(1, ctx.info);
    c.setParameter(2, 1.0f);
    EXPECT_FLOAT_EQ(0.45f, c.feedbackGain);
    c.setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(44100, 4, 20.0f);
    play(c, b, 64);
    const double top = std::max(testsupport::peak(std::span<const float>(b.left).subspan(100)),
                                testsupport::peak(std::span<const float>(b.right).subspan(100)));
    EXPECT_LE(top, 3.0 + 1e-5);
    EXPECT_GT(top, 2.5);
}

// Depth 0: D = 1 ms, the left delay swings 2 ms +- 0.919 ms, no second-tap
// offset; Width 1 puts the right channel 22.05 samples later.
TEST(ZMChorusOrlo, DepthAndWidthSetTheDelays) {
    EffectContext ctx;
    ZMChorusOrlo c(1, ctx.info);
    c.setParameter(1, 0.0f);
    c.setParameter(0, 1.0f);  // fast, so one second covers many cycles
    EXPECT_EQ(0.0f, c.tapOffset);
    EXPECT_FLOAT_EQ(22.05f, c.extraRight);
    float lo = 1e9f, hi = -1e9f;
    for (int t = 0; t < 2000; ++t) {
        c.internalclock();
        lo = std::min(lo, c.left.glide.target);
        hi = std::max(hi, c.left.glide.target);
        ASSERT_NEAR(2.0f * 2.0f * 44.1f + 22.05f, c.left.glide.target + c.right.glide.target, 1e-3f);
    }
    EXPECT_FLOAT_EQ(1.0f, c.D);
    EXPECT_NEAR((2.0f - 0.919f) * 44.1f, lo, 0.1f);
    EXPECT_NEAR((2.0f + 0.919f) * 44.1f, hi, 0.1f);
}

// Each line holds 2000 samples at 44.1 kHz; the longest read (D = 13 ms,
// the second tap 128 samples further, width 0.5 ms) stays inside: an impulse
// comes back through the second tap at its full distance.
TEST(ZMChorusOrlo, LongestReadStaysInTheLine) {
    EffectContext ctx;
    ZMChorusOrlo c(1, ctx.info);
    EXPECT_EQ(2000u, c.left.lineA.size());
    EXPECT_EQ(2000u, c.right.lineB.size());
    const float longest = (2.0f * 13.0f + 0.919f * 13.0f) * 44.1f + 128.0f + 22.05f;
    EXPECT_LT(longest, 2000.0f);
    c.setdrywet(1.0f);
    c.setParameter(2, 0.0f);
    c.setParameter(0, 0.0f);
    StereoBuffer warm(44100);
    play(c, warm, 32);
    // The second tap of the right channel: main delay plus 128 samples, as
    // the delay stands when the impulse comes back.
    StereoBuffer b = testsupport::makeImpulse(2000, 0);
    std::vector<float> delays;
    for (std::size_t pos = 0; pos < b.size(); pos += 16) {
        c.blockprocess(b.left.data() + pos, b.right.data() + pos, 16);
        delays.push_back(c.right.delay.current + 128.0f);
    }
    std::size_t at = 0;
    for (std::size_t i = 1; i < b.size(); ++i)
        if (std::fabs(b.right[i]) > 0.1f)
            at = i;
    const float delay = delays[at / 16];
    EXPECT_NEAR(delay, static_cast<float>(at), 1.5f);
}

// With a steady LFO the glide reaches its target after the control periods
// of 240 ms (330 at 44.1 kHz), not before.
TEST(ZMChorusOrlo, SteadyTargetReachedAfter240Ms) {
    EffectContext ctx;
    ZMChorusOrlo c(1, ctx.info);
    c.frequency = 0.0f;
    c.internalclock();
    const float target = c.left.glide.target;
    for (int t = 1; t < 330; ++t) {
        ASSERT_NE(target, c.left.glide.current) << t;
        c.internalclock();
    }
    EXPECT_EQ(target, c.left.glide.current);
}

}  // namespace zmchorusorlo_test
