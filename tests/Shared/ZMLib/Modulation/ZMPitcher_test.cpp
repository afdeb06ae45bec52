#include "Shared/ZMLib/Modulation/ZMPitcher.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

void play(ZMEffect& m, StereoBuffer& b) {
    for (std::size_t pos = 0; pos < b.size(); pos += 64) {
        const int n = static_cast<int>(std::min<std::size_t>(64, b.size() - pos));
        m.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}
}  // namespace

// Pitch 0.5 holds the window: tap A alone plays the input 511 samples late.
TEST(ZMPitcher, CentrePitchDelaysBy511Samples) {
    EffectContext ctx;
    ZMPitcher p(1, ctx.info);
    p.setParameter(0, 0.5f);
    p.setdrywet(1.0f);
    // The ring wraps once per 1025 samples; the impulse and its echo fall
    // between two wraps.
    StereoBuffer b = testsupport::makeImpulse(2048, 600);
    play(p, b);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const float want = i == 600 + 511 ? 1.0f : 0.0f;
        ASSERT_NEAR(want, b.left[i], 1e-6) << i;
        ASSERT_NEAR(want, b.right[i], 1e-6) << i;
    }
}

// Pitch 1 plays the input at twice its rate (a 500 Hz sine at 1000 Hz),
// Pitch 0 at half (250 Hz). Fed the sample index, tap A's read follows from
// the output and the crossfade weights (tap B reads the window before it):
// its step per sample is the playback rate.
TEST(ZMPitcher, PitchScalesThePlaybackRate) {
    struct Case {
        float pitch;
        double rate;
    };
    for (const Case c : {Case{1.0f, 2.0}, Case{0.0f, 0.5}}) {
        EffectContext ctx;
        ZMPitcher p(1, ctx.info);
        p.setParameter(0, c.pitch);
        p.setdrywet(1.0f);
        std::vector<double> steps;
        double previous = 0.0;
        for (int n = 0; n < 6000; ++n) {
            float l = static_cast<float>(n);
            float r = l;
            p.blockprocess(&l, &r, 1);
            float wA = 0.0f;
            float wB = 0.0f;
            ZMPitcher::weights(p.phase, wA, wB);
            const double readA = (static_cast<double>(l) + 512.0 * wB) / (wA + wB);
            if (n > 2100)
                steps.push_back(readA - previous);
            previous = readA;
        }
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        EXPECT_NEAR(c.rate, steps[steps.size() / 2], c.rate * 0.02) << c.pitch;
    }
}

// A negative speed moves the phase down and wraps it from 0 to just below 512.
TEST(ZMPitcher, NegativeSpeedWrapsBelowTheWindow) {
    EffectContext ctx;
    ZMPitcher p(1, ctx.info);
    p.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ(-0.5f, p.speed);
    float l = 0.0f;
    float r = 0.0f;
    p.blockprocess(&l, &r, 1);
    EXPECT_FLOAT_EQ(511.5f, p.phase);
}

// The crossfade keeps constant power over the whole window.
TEST(ZMPitcher, CrossfadeKeepsConstantPower) {
    for (float phase = 0.0f; phase < 512.0f; phase += 0.37f) {
        float a = 0.0f;
        float b = 0.0f;
        ZMPitcher::weights(phase, a, b);
        ASSERT_NEAR(1.0, static_cast<double>(a) * a + static_cast<double>(b) * b, 1e-6) << phase;
    }
}

// Base mix 0 passes the input bit-exact at any pitch.
TEST(ZMPitcher, DryMixPassesTheInput) {
    EffectContext ctx;
    ZMPitcher p(1, ctx.info);
    p.setParameter(0, 0.9f);
    p.setdrywet(0.0f);
    const StereoBuffer in = testsupport::makeNoise(4096, 5);
    StereoBuffer b = in;
    play(p, b);
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, b.right));
}

TEST(ZMPitcher, TextsAndDisplay) {
    EffectContext ctx;
    ZMPitcher p(1, ctx.info);
    char text[64];
    p.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ("0.00", text);
    p.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ("12.00", text);
    EXPECT_TRUE(p.getBipolarDisplay(0));
    EXPECT_STREQ("ZMEffect unspecified", p.effectName);
    EXPECT_FLOAT_EQ(0.5f, p.getDefaultValue(0));
}
