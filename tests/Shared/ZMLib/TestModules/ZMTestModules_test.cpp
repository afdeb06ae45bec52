#include "Shared/ZMLib/TestModules/ZMTestModules.h"

#include "Shared/ZMLib/DSP/ZMWaveShapes.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using testsupport::EffectContext;
using testsupport::StereoBuffer;

TEST(TestModules, WaveFunctions) {
    struct Case {
        float (*f)(float);
        float x, y;
    };
    for (const Case& c :
         {Case{zmtri, 0.25f, 1.0f}, Case{zmtri, 0.75f, -1.0f}, Case{zmtri, -0.25f, -0.25f}, Case{zmtri, 0.5f, 0.0f},
          Case{zmpowi, 2.75f, 0.75f}, Case{zmtripow, -1.5f, -1.5f}, Case{zmtripow, 0.125f, 0.5f},
          Case{zmtripow, 0.6f, zmtri(0.6f)}, Case{zmtripow, 0.3f, zmtri(6.28318548f * 0.3f)}})
        EXPECT_EQ(c.y, c.f(c.x)) << c.x;
    EXPECT_TRUE(std::isnan(zmtripow(NAN)));
}

TEST(TestModules, BtestLeavesBlocksUntouched) {
    EffectContext ctx;
    ZMBtest m(1, nullptr, ctx.info);
    StereoBuffer b = testsupport::makeNoise(64, 1);
    const StereoBuffer in = b;
    m.blockprocess(b.left.data(), b.right.data(), 64);
    m.blockprocessWet(b.left.data(), b.right.data(), 32);
    EXPECT_EQ(in.left, b.left);
    EXPECT_EQ(in.right, b.right);
    char text[32];
    m.getParameterName(0, text);
    EXPECT_EQ(std::string("no name set"), text);
    EXPECT_EQ(std::string("ZMEffect unspecified"), m.effectName);
}

// The wave shapes of the speed sweep: "pow" is a saw; past the list the read
// step is the shift alone.
TEST(TestModules, ScratchWaveShapes) {
    for (float e : {0.1f, 0.4f, 0.9f, 1.3f})
        EXPECT_FLOAT_EQ(e - std::trunc(e), ScratchTest::wave(3, e));
    EXPECT_EQ(0.0f, ScratchTest::wave(4, 0.3f));
    EXPECT_NEAR(std::sin(4.0 * M_PI * 0.1), ScratchTest::wave(0, 0.1f), 1e-5);
    EffectContext ctx;
    ScratchTest m(1, ctx.info, nullptr);
    std::vector<std::string> names;
    m.getAttributeOptions(0, names);
    EXPECT_EQ((std::vector<std::string>{"sin", "tri", "tripow", "pow"}), names);
}

// A whole run: 16 steps recorded and replayed with a fast swinging read
// (ASan sees every read), the read position starting over outside the
// recording, a fade-in over 40 samples and the input back after the 16 steps.
TEST(TestModules, ScratchRecordsReplaysAndFadesBack) {
    EffectContext ctx;
    ScratchTest m(1, ctx.info, nullptr);
    const unsigned steps16 = static_cast<unsigned>(16.0 * ctx.info.samplesPerStep);
    ASSERT_EQ(steps16, m.recordLength);
    m.setAttribute(0, 1);
    m.setParameter(0, 1.0f);  // shift
    m.setParameter(1, 1.0f);  // scale: the read swings from -0.5 to 2.5 samples per sample
    m.setParameter(2, 1.0f);
    testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Wet);
    driver.start(1e6);
    const StereoBuffer in = testsupport::makeNoise(steps16 + 4096, 17, 0.5f);
    StereoBuffer b = in;
    driver.processBuffer(b, 32);
    EXPECT_FALSE(m.recording);
    EXPECT_EQ(steps16, m.writeIndex);
    EXPECT_EQ(steps16, m.fadeEnd);
    EXPECT_TRUE(testsupport::allFinite(b));
    // The first sample is the input, the fade-in takes 40 samples.
    EXPECT_EQ(in.left[0], b.left[0]);
    // After the 16 steps the input comes back.
    for (std::size_t i = steps16 + 1; i < in.size(); ++i)
        ASSERT_EQ(in.left[i], b.left[i]) << i;
    // The read position never leaves the recording.
    EXPECT_LE(m.readPosition, static_cast<float>(m.writeIndex) + 2.5f);

    float l[1] = {0.0f}, r[1] = {0.0f};
    for (float outside : {-3.0f, 1e9f}) {
        m.prepare();
        m.readPosition = outside;
        m.blockprocessWet(l, r, 1);
        EXPECT_GE(m.readPosition, -0.5f) << outside;
        EXPECT_LT(m.readPosition, 3.0f) << outside;
    }
}

namespace {

// A recording that tells where it is read: sample i holds i x kSlope.
constexpr float kSlope = 1e-5f;

StereoBuffer ramp(std::size_t n) {
    StereoBuffer b(n);
    for (std::size_t i = 0; i < n; ++i)
        b.left[i] = b.right[i] = static_cast<float>(i) * kSlope;
    return b;
}

}  // namespace

// With scale 0 the replay reads the recording at the shift, half speed at
// 0.5: output sample c is the recording at c / 2 once the 40-sample fade-in
// from the input is over; over the last 40 samples of the 16 steps it fades
// back to the input (weights 1 - u and u, u = (c - (end - 40)) / 40) and
// after them the input passes.
TEST(TestModules, ScratchReplaysTheRecordingAndFadesBack) {
    EffectContext ctx;
    ScratchTest m(1, ctx.info, nullptr);
    testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Wet);
    driver.setParameter(0, 0.5f);
    driver.setParameter(1, 0.0f);
    driver.start(1e6);
    const std::size_t end = m.fadeEnd;
    ASSERT_EQ(static_cast<std::size_t>(16.0 * ctx.info.samplesPerStep), end);
    const StereoBuffer in = ramp(end + 256);
    StereoBuffer b = in;
    driver.processBuffer(b, 64);
    for (std::size_t c = 0; c < b.size(); ++c) {
        const float replay = 0.5f * static_cast<float>(c) * kSlope;
        float want = replay;
        if (c < 40) {
            want = in.left[c] + (replay - in.left[c]) * static_cast<float>(c) * 0.025f;
        } else if (c > end) {
            want = in.left[c];
        } else if (c > end - 40) {
            const float u = static_cast<float>(c - (end - 40)) * 0.025f;
            want = replay * (1.0f - u) + in.left[c] * u;
        }
        ASSERT_NEAR(want, b.left[c], 1e-6f) << c;
        ASSERT_EQ(b.left[c], b.right[c]) << c;
    }
}

// The wave swings the read step above the shift: with "pow" (a saw from 0 to
// 1) the step runs from shift to shift + 1.5 x scale, so the replay moves
// through the recording at shift + 0.75 x scale samples per sample on
// average (0.625 at shift 0.25 and scale 0.5).
TEST(TestModules, ScratchSawSwingsTheReadStepUpFromTheShift) {
    EffectContext ctx;
    ScratchTest m(1, ctx.info, nullptr);
    m.setAttribute(0, 3);
    testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Wet);
    driver.setParameter(0, 0.25f);
    driver.setParameter(1, 0.5f);
    driver.setParameter(2, 1.0f);  // eight sweeps per step
    driver.start(1e6);
    StereoBuffer b = ramp(m.fadeEnd);
    driver.processBuffer(b, 64);
    double low = 1e9, high = -1e9;
    for (std::size_t c = 1000; c < 20000; ++c) {
        const double step = (static_cast<double>(b.left[c + 1]) - b.left[c]) / kSlope;
        low = std::min(low, step);
        high = std::max(high, step);
    }
    EXPECT_NEAR(0.25, low, 0.01);
    EXPECT_NEAR(1.0, high, 0.01);
    const double average = (static_cast<double>(b.left[80000]) - b.left[1000]) / kSlope / 79000.0;
    EXPECT_NEAR(0.625, average, 0.01);
}

// Both wet paths run under the denormal guard: denormal input leaves no
// denormal in ScratchTest's output nor in the test oscillator's detector.
TEST(TestModules, DenormalInputStaysOutOfTheArithmetic) {
    auto subnormal = [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; };
    const float tiny = 1e-39f;
    ASSERT_TRUE(subnormal(tiny));
    EffectContext ctx;
    ScratchTest scratch(1, ctx.info, nullptr);
    scratch.prepare();
    float l[32], r[32];
    std::fill(l, l + 32, tiny);
    std::fill(r, r + 32, tiny);
    scratch.blockprocessWet(l, r, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_FALSE(subnormal(l[i]) || subnormal(r[i])) << i;

    // Half a detector step: its own flush of tiny states at each step has
    // not run yet.
    ZMTestFX fx(1, ctx.info);
    std::fill(l, l + 32, tiny);
    fx.blockprocessWet(l, r, 16);
    for (int k = 0; k < ZMPitchDetector::kBands; ++k) {
        ASSERT_FALSE(subnormal(fx.detector.bandPass[k]) || subnormal(fx.detector.lowPass[k])
                     || subnormal(fx.detector.highPass[k]))
            << k;
    }
}

// The test oscillator is silent until the detector's note first changes,
// then plays the note the detector holds; the right channel passes.
TEST(TestModules, TestFxFollowsThePitch) {
    EffectContext ctx;
    ZMTestFX m(1, ctx.info);
    EXPECT_EQ(std::string("TEst"), m.effectName);
    std::vector<std::string> names;
    m.getAttributeOptions(4, names);
    EXPECT_EQ(7u, names.size());
    EXPECT_EQ("Dry + Wet Pan", names.back());

    testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Wet);
    driver.setParameter(2, 0.1f);  // the detector's threshold, low enough for this sine
    driver.start(1e6);
    StereoBuffer quiet(4096);
    driver.processBuffer(quiet, 32);
    EXPECT_EQ(0.0, testsupport::peak(quiet.left));

    const StereoBuffer in = testsupport::makeSine(88200, 440.0, 44100.0, 0.9f);
    StereoBuffer b = in;
    driver.processBuffer(b, 32);
    EXPECT_EQ(in.right, b.right);
    ASSERT_NE(24, m.detector.currentNote);
    const double hz = 440.0 * std::pow(2.0, (m.detector.currentNote - 69) / 12.0);
    EXPECT_NEAR(hz, testsupport::dominantFrequency(testsupport::tail(b.left, 22050), 44100.0), 0.02 * hz);
}

// Two instances on two threads keep their own oscillators: each sounds as
// it does alone.
TEST(TestModules, TestFxInstancesAreIndependent) {
    auto render = [](double freq) {
        EffectContext ctx;
        ZMTestFX m(1, ctx.info);
        testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Wet);
        driver.start(1e6);
        StereoBuffer b = testsupport::makeSine(44100, freq, 44100.0, 0.5f);
        driver.processBuffer(b, 32);
        return b.left;
    };
    const std::vector<float> aloneA = render(220.0), aloneB = render(660.0);
    std::vector<float> a, b;
    std::thread ta([&] { a = render(220.0); });
    std::thread tb([&] { b = render(660.0); });
    ta.join();
    tb.join();
    EXPECT_EQ(aloneA, a);
    EXPECT_EQ(aloneB, b);
}
