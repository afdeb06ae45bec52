// The ring modulator: drive stage, carrier, ring amount, stereo width,
// option bounds and value texts.
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"
#include "Shared/ZMLib/DSP/ZMWaveShapes.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <memory>
#include <string>
#include <vector>

namespace zmwarpiring_test {
namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = std::numbers::pi;

// The drive stage for a drive amount d, in double.
double driven(double x, double d) {
    // At d = 0, t = 0.99 and u = 0, so k = 0 and the output is x itself. At d = 1, t = 0 and the
    // 0.00999999 keeps the division finite, giving k ≈ 198 and a final scale of 1 − 0.85 × 0.99² ≈
    // 0.167.
    const double t = 0.99 * (1.0 - d) * (1.0 - d);
    const double u = 0.99 - t;
    const double k = 2.0 * u / (t + 0.00999999);
    return (k + 1.0) * x / (std::fabs(x) * k + 1.0) * (1.0 - 0.85 * u * u);
}

// The effect is a direct member built after ctx, whose info it reads, and the driver binds to it
// afterwards. set writes parameters 0..3 (Drive, Ring Amt, Ring Freq and Lfo Speed) through the
// driver.
struct RingFixture : ::testing::Test {
    testsupport::EffectContext ctx;
    ZMWarpiRing ring{ZMWarpiRing::kFxId, ctx.info, nullptr};
    testsupport::EffectDriver driver{ring};

    void set(float drive, float amount, float freq, float lfo) {
        driver.setParameter(0, drive);
        driver.setParameter(1, amount);
        driver.setParameter(2, freq);
        driver.setParameter(3, lfo);
    }
};

// This buffer holds one value on both channels and serves as DC input, so the output traces the
// carrier itself.
testsupport::StereoBuffer constant(size_t frames, float value) {
    testsupport::StereoBuffer b(frames);
    std::fill(b.left.begin(), b.left.end(), value);
    std::fill(b.right.begin(), b.right.end(), value);
    return b;
}

}  // namespace

TEST(ZMWaveShapes, TriangleOfAPhaseInCycles) {
    struct Case {
        float x;
        float y;
    };
    // 0, 1, 0, -1, 0 over each cycle; a negative fractional part comes back
    // unchanged.
    for (Case c :
         {Case{0.0f, 0.0f}, Case{0.125f, 0.5f}, Case{0.25f, 1.0f}, Case{0.5f, 0.0f}, Case{0.75f, -1.0f},
          Case{0.875f, -0.5f}, Case{1.0f, 0.0f}, Case{3.25f, 1.0f}, Case{-0.25f, -0.25f}, Case{-1.75f, -0.75f}}) {
        // Two cases follow the rule: 3.25 has fractional part 0.25 and gives 1, and −1.75 has
        // fractional part −0.75, which comes back as is.
        EXPECT_FLOAT_EQ(__zmtri__(c.x), c.y) << c.x;
        // zmtri__ must agree with __zmtri__ exactly, not just closely.
        EXPECT_EQ(zmtri__(c.x), __zmtri__(c.x)) << c.x;
    }
}

TEST_F(RingFixture, ConstructionNamesAndStartValues) {
    EXPECT_STREQ(ring.effectName, "Ring");
    EXPECT_EQ(ring.id, 16);
    EXPECT_EQ(ring.numParams, 5u);
    const char* names[] = {"Drive", "Ring Amt", "Ring Freq", "Lfo Speed", "no name set"};
    // The stored start values differ from the reported default, which is 0.5 for every index.
    const float start[] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(ring.getParameterName(i), names[i]);
        EXPECT_EQ(ring.values[i], start[i]);
        EXPECT_EQ(ring.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    // Attributes 0 to 5 all start at 0.
    for (int a = 0; a <= 5; ++a)
        EXPECT_EQ(ring.getAttribute(a), 0);
    EXPECT_TRUE(ring.needsClock());
    // Unlike the vowel filter, the ring modulator asks for a clock yet does not join the tempo
    // clients.
    EXPECT_FALSE(ctx.tempoClients.isInside(&ring));
}

TEST_F(RingFixture, DriveZeroAndRingAmountZeroPassTheInput) {
    set(0.0f, 0.0f, 0.5f, 0.5f);
    // An LFO mode is on, yet with Ring Amt 0 the carrier has no effect, and drive 0 is the
    // identity in the reference stage. So the output must equal the input.
    ring.setAttribute(3, ZMWarpiRing::LfoHiSine);
    auto noise = testsupport::makeNoise(4096, 5, 0.9f);
    auto out = noise;
    driver.start(4096);
    driver.processBuffer(out, 100);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_FLOAT_EQ(out.left[i], noise.left[i]) << i;
        ASSERT_FLOAT_EQ(out.right[i], noise.right[i]) << i;
    }
}

TEST_F(RingFixture, RingAmountZeroPassesTheDrivenSignal) {
    for (float drive : {0.25f, 0.5f, 1.0f}) {
        set(drive, 0.0f, 0.7f, 0.0f);
        auto noise = testsupport::makeNoise(2048, 9, 0.8f);
        auto out = noise;
        driver.start(2048);
        driver.processBuffer(out, 64);
        for (size_t i = 0; i < out.size(); ++i) {
            // The float effect is compared with the double reference within 2e-5 at three drive
            // amounts.
            ASSERT_NEAR(out.left[i], driven(noise.left[i], drive), 2e-5) << drive << " " << i;
            ASSERT_NEAR(out.right[i], driven(noise.right[i], drive), 2e-5) << drive << " " << i;
        }
    }
}

TEST_F(RingFixture, RingAmountOneMultipliesByTheCarrier) {
    // Phase in radians advanced by f / fs per sample, starting from 0.
    struct Case {
        int shape;
        float freq;
    };
    // Each case pairs one carrier shape with its own Ring Freq value.
    for (Case c : {Case{ZMWarpiRing::ShapeSine, 0.5f}, Case{ZMWarpiRing::ShapeTriangular, 0.8f},
                   Case{ZMWarpiRing::ShapeParabol, 0.2f}}) {
        set(0.0f, 1.0f, c.freq, 0.0f);
        ring.setAttribute(2, c.shape);
        auto noise = testsupport::makeNoise(4096, 2, 0.7f);
        auto out = noise;
        driver.start(4096);
        driver.processBuffer(out, 32);
        const double f = ZMWarpiRing::carrierFrequency(c.freq, 1.0f);
        double phase = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            // The reference phase advances before the sample is used, so the first sample already
            // carries f / fs radians, and the phase wraps at 2π.
            phase = std::fmod(phase + f / kRate, 2.0 * kPi);
            double carrier = 0.0;
            const double x = phase / (2.0 * kPi);
            // The triangle comes from the cycle fraction x: it rises from 0 to 1 over the first
            // quarter, falls to −1 at three quarters and returns to 0. Parabol is tri × |tri|,
            // which squares the shape while keeping its sign.
            const double tri = x < 0.25 ? 4 * x : (x < 0.75 ? 2 - 4 * x : 4 * x - 4);
            if (c.shape == ZMWarpiRing::ShapeSine)
                carrier = std::sin(phase);
            else if (c.shape == ZMWarpiRing::ShapeTriangular)
                carrier = tri;
            else
                carrier = tri * std::fabs(tri);
            // Drive 0 passes the input, so with Ring Amt 1 the left output is the input times the
            // carrier, within 2e-3.
            ASSERT_NEAR(out.left[i], noise.left[i] * carrier, 2e-3) << c.shape << " " << i;
        }
    }
}

TEST_F(RingFixture, RingFrequencyInSoundAndText) {
    struct Case {
        float value;
        double hz;
        const char* text;
    };
    char text[kZMValueTextSize];
    // The Ring Freq values 0, 0.3 and 1 map to 1, 31 and 6331 on the scale carrierFrequency
    // returns, with its second argument at 1.
    for (Case c : {Case{0.0f, 1.0, "1.0%HZ"}, Case{0.3f, 31.0, "31.0%HZ"}, Case{1.0f, 6331.0, "6331%HZ"}}) {
        set(0.0f, 1.0f, c.value, 0.0f);
        auto buf = testsupport::makeNoise(100, 1);
        driver.start(100);
        driver.processBuffer(buf, 100);
        // 100 samples advance the carrier by 100 f / fs radians (mod 2 pi).
        const double expected = std::fmod(100.0 * c.hz / kRate, 2.0 * kPi);
        EXPECT_NEAR(ring.getCarrierPhase(), expected, 1e-3) << c.value;
        EXPECT_NEAR(ZMWarpiRing::carrierFrequency(c.value, 1.0f), c.hz, 1e-3);
        ring.getParameterValueString(2, c.value, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(RingFixture, ValueTexts) {
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    char text[kZMValueTextSize];
    // Lfo Speed 0 and 1 read 0.1 and 250.1, the two ends of 250 v + 0.1. Ring Freq 0.1 and 0.5
    // read 11 and 1831.
    for (Case c : {Case{0, 0.5f, "50.00%"}, Case{1, 1.0f, "100.00%"}, Case{2, 0.1f, "11.0%HZ"},
                   Case{2, 0.5f, "1831%HZ"}, Case{3, 0.0f, " 0.1%HZ"}, Case{3, 1.0f, "250.1%HZ"}}) {
        ring.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
    // The buffer is primed with "keep" so that index 4, which writes nothing, can be detected.
    std::strcpy(text, "keep");
    ring.getParameterValueString(4, 0.5f, text);
    EXPECT_STREQ(text, "keep");
}

TEST_F(RingFixture, DcThroughSineCarrierIsASineOfTwoPiFsOverFSamples) {
    // f = 1831 advances the phase by 1831 / fs radians per sample: a tone
    // of 1831 / (2 pi) = 291.4 Hz.
    set(0.0f, 1.0f, 0.5f, 0.0f);
    // Two seconds of DC at 0.5 are processed, and only the second second is analysed. A peak near
    // 0.5 shows that the carrier swings fully.
    auto dc = constant(88200, 0.5f);
    driver.start(88200);
    driver.processBuffer(dc, 512);
    const double hz = testsupport::dominantFrequency(testsupport::tail(dc.left, 44100), kRate);
    EXPECT_NEAR(hz, 1831.0 / (2.0 * kPi), 291.4 * 0.005);
    EXPECT_NEAR(testsupport::peak(dc.left), 0.5, 1e-3);
}

TEST_F(RingFixture, WidthOffsetsTheRightCarrier) {
    struct Case {
        int width;
        double offset;
    };
    // Lo, Mid and Hi shift the right carrier by 7π/4, 3π/2 and π, and at π the right channel is
    // the left one negated.
    for (Case c : {Case{ZMWarpiRing::WidthOff, 0.0}, Case{ZMWarpiRing::WidthLo, 7.0 * kPi / 4.0},
                   Case{ZMWarpiRing::WidthMid, 3.0 * kPi / 2.0}, Case{ZMWarpiRing::WidthHi, kPi}}) {
        set(0.0f, 1.0f, 0.4f, 0.0f);
        ring.setAttribute(1, c.width);
        auto dc = constant(2048, 1.0f);
        driver.start(2048);
        driver.processBuffer(dc, 64);
        const double f = ZMWarpiRing::carrierFrequency(0.4f, 1.0f);
        for (size_t i = 0; i < dc.size(); i += 7) {
            // The index is i + 1 because the phase advances before the first sample is produced,
            // and every seventh sample is checked.
            const double phase = static_cast<double>(i + 1) * f / kRate;
            ASSERT_NEAR(dc.left[i], std::sin(phase), 2e-3) << c.width << " " << i;
            ASSERT_NEAR(dc.right[i], std::sin(phase + c.offset), 2e-3) << c.width << " " << i;
            if (c.width == ZMWarpiRing::WidthHi) {
                ASSERT_NEAR(dc.right[i], -dc.left[i], 1e-5) << i;
            }
        }
    }
}

TEST_F(RingFixture, LfoModesScaleTheCarrierFrequency) {
    // The carrier's frequency swings with the factor m between the mode's
    // least and greatest factor, and its mean over whole LFO cycles is the
    // mean of m, times the base (Ring Freq 0.5: 1831 - 31 = 1800 Hz above
    // 31).
    struct Case {
        int mode;
        double meanFactor;
        double lowFactor;
        double highFactor;
    };
    // For LfoLoSine, the factor swings over 0.75..1.75 with mean 1.25. The frequency therefore
    // runs from 1800 × 0.75 + 31 = 1381 up to 3181, with mean 2281.
    for (Case c : {Case{ZMWarpiRing::LfoOff, 1.0, 1.0, 1.0}, Case{ZMWarpiRing::LfoLoSine, 1.25, 0.75, 1.75},
                   Case{ZMWarpiRing::LfoHiSine, 1.5, 0.3, 2.7}, Case{ZMWarpiRing::LfoLoSquare, 1.375, 0.75, 2.0},
                   Case{ZMWarpiRing::LfoHiSquare, 1.4, 0.3, 2.5}}) {
        // The LFO phase advances by (250 v + 0.1) / fs radians per sample:
        // 20 pi / fs makes ten whole cycles in one second.
        set(0.0f, 1.0f, 0.5f, static_cast<float>((20.0 * kPi - 0.1) / 250.0));
        ring.setAttribute(3, c.mode);
        double travelled = 0.0;
        double lowest = 1e9, highest = 0.0;  // per-sample frequency
        float last = 0.0f;
        driver.start(44100);
        std::vector<float> l(1), r(1);
        // One-sample blocks let the phase be read after each sample. The step between readings,
        // times fs, is that sample's frequency on the carrier's scale.
        for (int i = 0; i < 44100; ++i) {
            l[0] = r[0] = 1.0f;
            driver.process(l.data(), r.data(), 1);
            float p = ring.getCarrierPhase();
            float d = p - last;
            // A negative step means the phase wrapped past 2π, so one turn is added back.
            if (d < 0)
                d += static_cast<float>(2.0 * kPi);
            travelled += d;
            lowest = std::min(lowest, d * kRate);
            highest = std::max(highest, d * kRate);
            last = p;
        }
        // Total radians times fs, over the 44100 samples, gives the mean frequency across exactly
        // ten LFO cycles.
        const double meanHz = travelled * kRate / 44100.0;
        EXPECT_NEAR(meanHz, 1800.0 * c.meanFactor + 31.0, 0.01 * meanHz) << c.mode;
        EXPECT_NEAR(lowest, 1800.0 * c.lowFactor + 31.0, 0.002 * lowest) << c.mode;
        EXPECT_NEAR(highest, 1800.0 * c.highFactor + 31.0, 0.002 * highest) << c.mode;
    }
}

TEST_F(RingFixture, OptionsAreListedAndBroughtIntoTheirLists) {
    struct Case {
        int index;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {1, {"Off", "Lo Width", "MID Width", "HI Width"}},
        {2, {"Sine", "Triangular", "Parabol"}},
        {3, {"OFF", "LO Amt Sine", "HI Amt Sine", "LO Amt Square", "HI Amt Square"}},
        {4, {"Linear", "Equal", "Dry + Wet", "Wet + Dry", "Wet Only", "Wet Pan", "Dry + Wet Pan"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        ring.getAttributeOptions(c.index, out);
        EXPECT_EQ(out, c.options);
        const int last = static_cast<int>(c.options.size()) - 1;
        // The value 1 is inside every list and is kept. One past the last option drops back to the
        // last, and −3 rises to 0.
        ring.setAttribute(c.index, 1);
        EXPECT_EQ(ring.getAttribute(c.index), 1);
        ring.setAttribute(c.index, last + 1);
        EXPECT_EQ(ring.getAttribute(c.index), last);
        ring.setAttribute(c.index, -3);
        EXPECT_EQ(ring.getAttribute(c.index), 0);
    }
    // Indices 0, 5 and −1 have no options, so they list nothing and read 0 whatever is set.
    for (int index : {0, 5, -1}) {
        std::vector<std::string> out;
        ring.getAttributeOptions(index, out);
        EXPECT_TRUE(out.empty());
        ring.setAttribute(index, 2);
        EXPECT_EQ(ring.getAttribute(index), 0);
    }
}

TEST_F(RingFixture, ParametersGlideOverOneControlPeriodAndPrepareSnaps) {
    set(0.0f, 0.0f, 0.0f, 0.0f);
    auto buf = testsupport::makeNoise(64, 3);
    driver.start(64);
    // One block of 64 samples starts the run with every parameter at 0.
    driver.processBuffer(buf, 64);
    ring.setParameter(1, 1.0f);
    ring.clock();
    // The change from 0 to 1, spread over the 32 samples of one control period, gives a step of
    // 1/32 per sample.
    EXPECT_NEAR(ring.getSmoother(1).step, 1.0 / 32.0, 1e-9);
    ring.setParameter(1, 0.25f);
    // prepare skips the glide: the smoother lands on the new target 0.25 with no step left, and
    // both the carrier and LFO phases return to 0.
    ring.prepare();
    EXPECT_EQ(ring.getSmoother(1).current, 0.25);
    EXPECT_EQ(ring.getSmoother(1).step, 0.0);
    EXPECT_EQ(ring.getCarrierPhase(), 0.0f);
    EXPECT_EQ(ring.getLfoPhase(), 0.0f);
}

TEST(ZMWarpiRingSweep, EverySettingGivesFiniteOutputAndSilenceStaysSilent) {
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) {
        return std::make_unique<ZMWarpiRing>(ZMWarpiRing::kFxId, info, nullptr);
    };
    // Each sweep case sets the effect up one way. Full-scale noise must give only finite samples,
    // and 4410 samples of silence must give exact zeros on both channels.
    for (const auto& c : testsupport::makeSweepCases(make, 20)) {
        auto out = testsupport::runSweepCase(make, c, testsupport::makeNoise(44100, 17, 1.0f));
        EXPECT_TRUE(testsupport::allFinite(out)) << c.label;
        auto quiet = testsupport::runSweepCase(make, c, testsupport::StereoBuffer(4410));
        EXPECT_EQ(testsupport::peak(quiet.left), 0.0) << c.label;
        EXPECT_EQ(testsupport::peak(quiet.right), 0.0) << c.label;
    }
}

}  // namespace zmwarpiring_test
