#include "Shared/ZMLib/TestModules/ZMTestModules.h"

#include "Shared/ZMLib/DSP/ZMWaveShapes.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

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
