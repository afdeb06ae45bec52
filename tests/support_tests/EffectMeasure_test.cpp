/*
 * Checks the signal sources and measurements from EffectMeasure against inputs whose answers are
 * known exactly: seeded noise, sines, impulses, index ramps, short FIR filters, exponential decays
 * and non-finite samples. The first test pins the sources' determinism and shape, because the
 * later tests build their inputs from those same sources.
 */
#include "tests/support/EffectMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace testsupport;

namespace {
constexpr double kRate = 44100.0;
}

TEST(EffectSignals, SourcesAreDeterministicAndShaped) {
    const StereoBuffer a = makeNoise(4096, 42), b = makeNoise(4096, 42), c = makeNoise(4096, 43);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_NE(a.left, c.left);
    EXPECT_NE(a.left, a.right);  // independent channels
    EXPECT_LE(peak(a.left), 0.5);
    EXPECT_GT(peak(a.left), 0.45);
    // Uniform noise with peak a has rms a/√3; for a = 0.5 that is about 0.2887.
    EXPECT_NEAR(rms(a.left), 0.5 / std::sqrt(3.0), 0.01);  // uniform noise

    const StereoBuffer s = makeSine(44100, 1000, kRate, 0.25f);
    EXPECT_NEAR(peak(s.left), 0.25, 1e-4);
    EXPECT_EQ(s.left, s.right);

    const StereoBuffer imp = makeImpulse(100, 10, 0.5f);
    EXPECT_EQ(imp.left[10], 0.5f);
    // One sample of 0.5 among 100 gives a mean square of 0.25/100 and an rms of 0.05; the right
    // channel carries the impulse as well.
    EXPECT_EQ(rms(imp.right), std::sqrt(0.25 / 100.0));

    const StereoBuffer ramp = makeIndexRamp(1000);
    // Sample i holds i + 1, and the right channel is its negative, so every sample of either
    // channel is distinct.
    EXPECT_EQ(ramp.left[0], 1.0f);
    EXPECT_EQ(ramp.left[999], 1000.0f);
    EXPECT_EQ(ramp.right[999], -1000.0f);
}

TEST(EffectMeasure, LevelsOfKnownSignals) {
    struct Case {
        double freq;
        float amplitude;
    } cases[] = {{1000.0, 0.5f}, {1234.567, 0.1f}, {55.5, 0.8f}, {15000.0, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        StereoBuffer s = makeSine(44100, c.freq, kRate, c.amplitude, 0.7);
        for (float& v : s.left)
            v += 0.05f;  // an offset does not disturb the fit
        EXPECT_NEAR(sineAmplitude(s.left, c.freq, kRate), c.amplitude, 1e-5);
        EXPECT_NEAR(sineAmplitude(s.right, c.freq, kRate), c.amplitude, 1e-5);
        EXPECT_NEAR(sineAmplitude(s.right, c.freq * 1.5, kRate), 0.0, 1e-2);  // nothing at another frequency
        // A sine's rms is its amplitude over √2, e.g. 0.5 gives 0.3536; the looser tolerance
        // allows for 55.5 Hz leaving half a cycle over in 44100 samples.
        EXPECT_NEAR(rms(s.right), c.amplitude / std::sqrt(2.0), 2e-3);
        EXPECT_NEAR(dominantFrequency(s.right, kRate), c.freq, 1.0);
    }
    // Silence has no dominant frequency and reports 0.
    EXPECT_EQ(dominantFrequency(std::vector<float>(1000, 0.0f), kRate), 0.0);
    EXPECT_NEAR(toDb(0.5), -6.0206, 1e-4);
    EXPECT_EQ(rms({}), 0.0);
}

TEST(EffectMeasure, ResponseMagnitudeOfKnownFilters) {
    // Two-tap average: |cos(w / 2)|; unit impulse: 1 everywhere.
    const std::vector<float> average = {0.5f, 0.5f};
    const std::vector<float> unit = {1.0f};
    for (double f : {0.0, 100.0, 5512.5, 11025.0, 22000.0}) {
        const double w = 2.0 * std::numbers::pi * f / kRate;
        // The average's response is e^(-jw/2)·cos(w/2); at 11025 Hz, w = π/2 and the magnitude is
        // cos(π/4) ≈ 0.7071.
        EXPECT_NEAR(responseMagnitude(average, f, kRate), std::fabs(std::cos(w / 2.0)), 1e-7) << f;
        EXPECT_NEAR(responseMagnitude(unit, f, kRate), 1.0, 1e-12) << f;
    }
}

TEST(EffectMeasure, T30OfExponentialDecays) {
    for (double t60 : {0.3, 1.0, 2.5}) {
        SCOPED_TRACE(t60);
        // Noise whose level falls by 60 dB in t60 seconds, kept for twice that.
        const size_t n = static_cast<size_t>(2.0 * t60 * kRate);
        StereoBuffer x = makeNoise(n, 9, 1.0f);
        for (size_t i = 0; i < n; ++i) {
            // The amplitude gain is 10^(-3i/(t60·rate)), which reaches 10^-3, i.e. -60 dB, at i =
            // t60·rate and -120 dB at the end of the buffer.
            const float g = static_cast<float>(std::pow(10.0, -3.0 * static_cast<double>(i) / (t60 * kRate)));
            x.left[i] *= g;
            x.right[i] *= g;
        }
        EXPECT_NEAR(t30Seconds(x.left, kRate), t60, 0.05 * t60);
        EXPECT_NEAR(t30Seconds(x, kRate), t60, 0.05 * t60);
    }
    // A signal that never decays has no T30 and reports -1.
    EXPECT_EQ(t30Seconds(std::vector<float>(1000, 0.0f), kRate), -1.0);
    EXPECT_EQ(t30Seconds(std::vector<float>(1000, 0.5f), kRate),
              -1.0);  // 1000 samples of a constant level end at -30 dB
}

TEST(EffectMeasure, FiniteCheck) {
    StereoBuffer x = makeNoise(64, 1);
    EXPECT_TRUE(allFinite(x));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        StereoBuffer y = x;
        // The bad value sits in the last right sample only, so the stereo check and the right
        // channel's check must see the final sample, while the left channel still passes.
        y.right[63] = bad;
        EXPECT_FALSE(allFinite(y));
        EXPECT_TRUE(allFinite(y.left));
        EXPECT_FALSE(allFinite(y.right));
    }
}
