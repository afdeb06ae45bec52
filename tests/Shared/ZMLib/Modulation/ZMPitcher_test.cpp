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

constexpr std::size_t kL = 512;

void play(ZMEffect& m, StereoBuffer& b) {
    for (std::size_t pos = 0; pos < b.size(); pos += 64) {
        const int n = static_cast<int>(std::min<std::size_t>(64, b.size() - pos));
        m.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}

// The wet signal alone of a fresh module at pitch x.
StereoBuffer shifted(float x, StereoBuffer b, float rate = 44100.0f) {
    EffectContext ctx(rate);
    ZMPitcher p(1, ctx.info);
    p.setParameter(0, x);
    p.setdrywet(1.0f);
    play(p, b);
    return b;
}
}  // namespace

// Pitch 0.5 is tap A alone: the input comes back exactly 511 samples late at
// full weight, wherever it falls in the ring (six positions, two of them at
// the ring's turn; a ring whose write period and read mask disagree brings
// some back a sample later than others), at every rate.
TEST(ZMPitcher, CentrePitchDelaysEveryPositionBy511Samples) {
    for (const float rate : {44100.0f, 96000.0f}) {
        const std::size_t length = 3 * ZMPitcher::kRing + kL;
        StereoBuffer in(length);
        const std::size_t positions[] = {1, 1400, ZMPitcher::kRing - 1, ZMPitcher::kRing, 3000, 2 * ZMPitcher::kRing};
        for (std::size_t k = 0; k < std::size(positions); ++k) {
            in.left[positions[k]] = 1.0f - 0.1f * static_cast<float>(k);
            in.right[positions[k]] = -in.left[positions[k]];
        }
        const StereoBuffer out = shifted(0.5f, in, rate);
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t from = i >= kL - 1 ? i - (kL - 1) : length;
            ASSERT_EQ(from < length ? in.left[from] : 0.0f, out.left[i]) << rate << " Hz at " << i;
            ASSERT_EQ(from < length ? in.right[from] : 0.0f, out.right[i]) << rate << " Hz at " << i;
        }
    }
}

// Each tap reads the input at a position that advances by exactly 1 + speed
// samples per output sample (0.5 at Pitch 0, 2 at Pitch 1), across the ring's
// turns and from tap to tap where the phase wraps. The input is the frame's
// own index (left) and 1 (right) in every other stretch of L frames, 0
// elsewhere and in a guard of 3 frames at each stretch's ends: while one tap
// reads inside a stretch, the other, L away, reads silence, so left / right
// is the first tap's read position. The stretches are shifted so that the
// wraps fall inside them.
TEST(ZMPitcher, EachTapAdvancesByOnePlusSpeedPerSample) {
    for (const float pitch : {0.0f, 1.0f}) {
        SCOPED_TRACE(pitch);
        const double step = pitch > 0.5f ? 2.0 : 0.5;
        const std::size_t length = 4 * ZMPitcher::kRing;
        StereoBuffer in(length);
        const std::size_t shift = 200;
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t offset = (i + shift) % kL;
            if (((i + shift) / kL) % 2 == 0 && offset >= 3 && offset < kL - 3) {
                in.left[i] = static_cast<float>(i);
                in.right[i] = 1.0f;
            }
        }
        const StereoBuffer out = shifted(pitch, in);
        // Positions read at full enough weight, clear of the guards.
        std::vector<double> position(length, -1.0);
        for (std::size_t j = 0; j < length; ++j) {
            if (out.right[j] < 0.1f)
                continue;
            const double at = static_cast<double>(out.left[j]) / out.right[j];
            const double offset = std::fmod(at + static_cast<double>(shift), static_cast<double>(kL));
            if (offset >= 4.0 && offset <= static_cast<double>(kL) - 5.0)
                position[j] = at;
        }
        int pairs = 0;
        for (std::size_t j = 0; j + 1 < length; ++j) {
            if (position[j] < 0.0 || position[j + 1] < 0.0)
                continue;
            ++pairs;
            ASSERT_NEAR(step, position[j + 1] - position[j], 0.01) << "at " << j;
        }
        EXPECT_GT(pairs, static_cast<int>(length / 2));
    }
}

// A sine whose period divides the window (six periods in 512 samples) is
// read in the same phase by both taps, so it comes back an octave down at
// Pitch 0 and an octave up at Pitch 1, within 0.5 %.
TEST(ZMPitcher, SineDividingTheWindowShiftsByAnOctave) {
    const double freq = 6.0 * 44100.0 / static_cast<double>(kL);
    for (const float pitch : {0.0f, 1.0f}) {
        const double want = freq * (pitch > 0.5f ? 2.0 : 0.5);
        const StereoBuffer out = shifted(pitch, testsupport::makeSine(2 * 44100, freq, 44100.0, 0.5f));
        const double heard = testsupport::dominantFrequency(testsupport::tail(out.left, 44100), 44100.0);
        EXPECT_NEAR(want, heard, 0.005 * want) << "Pitch " << pitch;
    }
}

// The output hangs only on the last 2 L input samples: after a step, once
// both taps read inside it, the output is the one an input that was always
// on gives, also in the last sample before a wrap, where tap A would reach
// past the newest sample.
TEST(ZMPitcher, StepComesBackSteadyOnceTheTapsAreInsideIt) {
    for (const float pitch : {0.0f, 0.3f, 0.7f, 0.95f}) {
        SCOPED_TRACE(pitch);
        const std::size_t onset = 3000;
        const std::size_t length = onset + 2 * ZMPitcher::kRing;
        StereoBuffer step(length);
        StereoBuffer steady(length);
        for (std::size_t i = 0; i < length; ++i) {
            steady.left[i] = 0.5f;
            steady.right[i] = -0.25f;
            if (i >= onset) {
                step.left[i] = steady.left[i];
                step.right[i] = steady.right[i];
            }
        }
        const StereoBuffer a = shifted(pitch, step);
        const StereoBuffer b = shifted(pitch, steady);
        for (std::size_t i = onset + 2 * kL; i < length; ++i) {
            ASSERT_EQ(b.left[i], a.left[i]) << "at " << i - onset << " after the step";
            ASSERT_EQ(b.right[i], a.right[i]) << "at " << i - onset << " after the step";
        }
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
    EXPECT_FLOAT_EQ(511.5f, p.phase);
}

// The crossfade keeps constant power over the whole window.
TEST(ZMPitcher, CrossfadeKeepsConstantPower) {
    for (float phase = 0.0f; phase < static_cast<float>(kL); phase += 0.37f) {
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

}  // namespace zmpitcher_test
