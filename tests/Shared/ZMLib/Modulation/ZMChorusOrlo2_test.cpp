/*
 * Checks ZMChorusOrlo2 by reading its fields after set calls and clock ticks. It covers how rate
 * maps to LFO frequency, how width shapes the right LFO and delay targets, and how long a depth
 * change glides. It also checks the defaults and mix scaling, silence at zero mix, and read bounds
 * at a low sample rate.
 */
#include "Shared/ZMLib/Modulation/ZMChorusOrlo2.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zmchorusorlo2_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

void play(ZMEffect& m, StereoBuffer& b) {
    for (std::size_t pos = 0; pos < b.size(); pos += 100) {
        // The last block takes whatever is left; 1000 samples give ten full blocks of 100.
        const int n = static_cast<int>(std::min<std::size_t>(100, b.size() - pos));
        m.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}
}  // namespace

// Rate 0 and 1 give one LFO period per 16 beats and per 0.020833 beat.
TEST(ZMChorusOrlo2, RateSetsBeatsPerPeriod) {
    EffectContext ctx;
    ZMChorusOrlo2 c(1, ctx.info);
    // Assumes the context runs at 120 BPM, two beats per second. Rate 0 then gives 2 / 16 = 0.125
    // Hz and rate 1 about 96 Hz.
    const double beatHz = 120.0 / 60.0;
    c.setParameter(0, 0.0f);
    EXPECT_NEAR(beatHz / 16.0, c.frequency, 1e-5);
    c.setParameter(0, 1.0f);
    EXPECT_NEAR(beatHz / 0.020833, c.frequency, 1e-3);
}

// Width 0.5 stops the right LFO; Width 1 inverts it and adds 16 samples.
TEST(ZMChorusOrlo2, WidthMorphsTheRightLfo) {
    struct Case {
        float width;
        float sign;
        float extra;
    };
    // Each case gives the sign of the right LFO and the fixed extra samples. At width 0.5 the
    // right LFO is 0, so the right targets are 2D + 8 and 3D.
    for (const Case w : {Case{0.5f, 0.0f, 8.0f}, Case{1.0f, -1.0f, 16.0f}}) {
        EffectContext ctx;
        ZMChorusOrlo2 c(1, ctx.info);
        c.setParameter(0, 1.0f);
        c.setParameter(3, w.width);
        for (int k = 0; k < 80; ++k)
            c.internalclock();
        const float D = c.base.current;
        EXPECT_FLOAT_EQ(w.sign * c.lfo, c.rightLfo) << w.width;
        EXPECT_FLOAT_EQ((2.0f + w.sign * c.lfo) * D + w.extra, c.right.first.target) << w.width;
        EXPECT_FLOAT_EQ((2.0f + w.sign * c.lfo) * D + D, c.right.second.target) << w.width;
    }
}

// A Depth change reaches its base delay after 36 ms of control periods.
TEST(ZMChorusOrlo2, DepthGlidesOver36ms) {
    EffectContext ctx;
    ZMChorusOrlo2 c(1, ctx.info);
    for (int k = 0; k < 100; ++k)
        c.internalclock();
    c.setParameter(1, 0.5f);
    const float target = c.depthTarget;
    // The glide must finish on the first tick at or after 36 ms, so the tick count is rounded up.
    const int ticks = static_cast<int>(std::ceil(36.0 * ctx.info.cTicksPerMs));
    for (int k = 1; k <= ticks + 1; ++k) {
        c.internalclock();
        // Equality must hold from that tick on and not before, so the glide neither ends early nor
        // leaves its target afterwards.
        EXPECT_EQ(k >= ticks, c.base.current == target) << k;
    }
}

TEST(ZMChorusOrlo2, MixAndDefaults) {
    EffectContext ctx;
    ZMChorusOrlo2 c(1, ctx.info);
    const float defaults[4] = {0.2899f, 0.0499f, 0.0f, 0.07f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(defaults[i], c.getDefaultValue(i)) << i;
    EXPECT_STREQ("zm_cr2", c.effectName);
    c.setdrywet(1.0f);
    // A mix of 1 lands at a target of 0.99, not at 1.
    EXPECT_FLOAT_EQ(0.99f, c.mix.target);
}

// While mix and target are 0 blocks stay untouched; the first sample after
// the mix rises runs the internal clock.
TEST(ZMChorusOrlo2, SilentUntilTheMixRises) {
    EffectContext ctx;
    ZMChorusOrlo2 c(1, ctx.info);
    const StereoBuffer in = testsupport::makeNoise(1000, 2);
    StereoBuffer b = in;
    play(c, b);
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, b.right));
    // Set to a nonzero value so that the reset to 0 shows the clock ran on the first sample.
    c.counter = 5;
    c.setdrywet(1.0f);
    float l = 0.5f;
    float r = 0.5f;
    c.blockprocess(&l, &r, 1);
    EXPECT_EQ(0, c.counter);
    EXPECT_GT(c.mix.current, 0.0f);
}

// At 32 kHz with Depth 1 the longest read stays two samples inside the lines.
TEST(ZMChorusOrlo2, DeepestDepthStaysInsideTheLinesAtLowRates) {
    EffectContext ctx(32000.0f);
    ZMChorusOrlo2 c(1, ctx.info);
    c.setParameter(0, 1.0f);
    c.setParameter(1, 1.0f);
    c.setParameter(2, 1.0f);
    c.setParameter(3, 1.0f);
    c.setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(64000, 3, 0.3f);
    float longest = 0.0f;
    for (std::size_t pos = 0; pos < b.size(); pos += 32) {
        c.blockprocess(b.left.data() + pos, b.right.data() + pos, 32);
        longest = std::max({longest, c.left.second.current, c.right.first.current, c.right.second.current});
    }
    // The deepest reads must stay at least two samples short of the line length yet come within 40
    // of it, so depth 1 nearly fills the line.
    EXPECT_LE(longest, static_cast<float>(c.length - 2));
    EXPECT_GT(longest, static_cast<float>(c.length - 40));
    EXPECT_TRUE(testsupport::allFinite(b));
}

}  // namespace zmchorusorlo2_test
