#include "Shared/ZMLib/Modulation/ZMPitcher.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zmpitcher_test {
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

// Pitch 0.5 holds the window: tap A alone plays the input exactly a window
// (100 ms) late, wherever the impulse falls in the ring (before, the ring's
// period and its read mask disagreed and most positions came back one
// sample later than others), also after the owner's rate change.
TEST(ZMPitcher, CentrePitchDelaysEveryPositionByTheWindow) {
    struct Case {
        float built, played;
    };
    for (const Case c :
         {Case{44100.0f, 44100.0f}, Case{48000.0f, 48000.0f}, Case{44100.0f, 96000.0f}, Case{96000.0f, 22050.0f}}) {
        EffectContext ctx(c.built);
        ZMPitcher p(1, ctx.info);
        if (c.played != c.built) {
            ctx.info.setSampleRate(c.played);
            p.onSRATEChange();
        }
        p.setParameter(0, 0.5f);
        p.setdrywet(1.0f);
        const std::size_t window = static_cast<std::size_t>(std::lround(0.1 * c.played));
        const std::size_t length = 3 * static_cast<std::size_t>(p.ringMask + 1);
        StereoBuffer b(length);
        for (std::size_t i = 1; i + window < length; i += window + 7)
            b.left[i] = b.right[i] = 1.0f;
        const StereoBuffer in = b;
        play(p, b);
        for (std::size_t i = 0; i < length; ++i) {
            const float want = i >= window ? in.left[i - window] : 0.0f;
            ASSERT_EQ(want, b.left[i]) << c.built << " -> " << c.played << " at " << i;
            ASSERT_EQ(want, b.right[i]) << c.built << " -> " << c.played << " at " << i;
        }
    }
}

// Pitch 1 plays the input an octave up, Pitch 0 an octave down: a 500 Hz
// sine comes back at 1000 and 250 Hz, within 1 % (before: 1016.8 and
// 241.6 Hz), and so does 523.25 Hz, of which the window holds no whole
// number of periods.
TEST(ZMPitcher, PitchShiftsSinesByAnOctave) {
    struct Case {
        float pitch;
        double in, out;
    };
    for (const Case c : {Case{1.0f, 500.0, 1000.0}, Case{0.0f, 500.0, 250.0}, Case{1.0f, 523.25, 1046.5},
                         Case{0.0f, 523.25, 261.625}}) {
        EffectContext ctx;
        ZMPitcher p(1, ctx.info);
        p.setParameter(0, c.pitch);
        p.setdrywet(1.0f);
        StereoBuffer b = testsupport::makeSine(3 * 44100, c.in, 44100.0, 0.5f);
        play(p, b);
        const double heard = testsupport::dominantFrequency(testsupport::tail(b.left, 2 * 44100), 44100.0);
        EXPECT_NEAR(c.out, heard, 0.01 * c.out) << "Pitch " << c.pitch << " from " << c.in << " Hz";
    }
}

// A negative speed moves the phase down and wraps it from 0 to just below
// the window.
TEST(ZMPitcher, NegativeSpeedWrapsBelowTheWindow) {
    EffectContext ctx;
    ZMPitcher p(1, ctx.info);
    p.setParameter(0, 0.0f);
    EXPECT_FLOAT_EQ(-0.5f, p.speed);
    float l = 0.0f;
    float r = 0.0f;
    p.blockprocess(&l, &r, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(p.window) - 0.5f, p.phase);
}

// The crossfade keeps constant power over the whole window.
TEST(ZMPitcher, CrossfadeKeepsConstantPower) {
    for (float phase = 0.0f; phase < 4410.0f; phase += 3.7f) {
        float a = 0.0f;
        float b = 0.0f;
        ZMPitcher::weights(phase, 1.0f / 4410.0f, a, b);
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

}  // namespace zmpitcher_test
