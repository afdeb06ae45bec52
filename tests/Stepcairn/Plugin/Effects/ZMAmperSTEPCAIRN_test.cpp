/*
 * Checks ZMAmperSTEPCAIRN against fixed numbers: identity, attribute clamping, crush curves, hold
 * modes, pan and volume gains, value texts and smoothing across prepare. Each test builds a fresh
 * Amp that bundles the context, module and driver. Attributes are set on the module directly and
 * parameters through the driver; the test then calls start with a sample rate and feeds buffers
 * through processBuffer in fixed chunk sizes. Expectations read samples late in a buffer, after
 * the smoothers have settled, or compare the whole buffer exactly.
 */
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Members are initialised in declaration order: ctx before module, which reads ctx.info, and
// module before driver, which binds to it. Reordering the fields would use them before
// construction.
struct Amp {
    Amp() : module(ZMAmperSTEPCAIRN::kFxId, ctx.info, nullptr), driver(module) {}
    EffectContext ctx;
    ZMAmperSTEPCAIRN module;
    EffectDriver driver;
};

StereoBuffer constant(std::size_t frames, float l, float r) {
    StereoBuffer b(frames);
    std::fill(b.left.begin(), b.left.end(), l);
    std::fill(b.right.begin(), b.right.end(), r);
    return b;
}

// The fifth parameter has no name of its own, and the module must not be registered as a tempo
// client even though it reports needing a clock.
TEST(Amper, IdentityAndNames) {
    Amp a;
    EXPECT_EQ(a.module.id, 10);
    EXPECT_STREQ(a.module.effectName, "Amper");
    const char* names[] = {"Volume", "Pan", "Crush", "Samplerate", "no name set"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_STREQ(a.module.getParameterName(i), names[i]) << i;
    const float start[] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(a.module.values[i], start[i]) << i;
    EXPECT_TRUE(a.module.needsClock());
    EXPECT_FALSE(a.module.keepSmoothing);
    EXPECT_FALSE(a.ctx.tempoClients.isInside(&a.module));
}

// Indices with no options ignore setAttribute and read back 0; listed ones clamp, so last + 5
// gives last and -3 gives 0.
TEST(Amper, AttributesListAndClampIntoTheirOptions) {
    Amp a;
    struct Case {
        int index;
        std::vector<std::string> options;
    } cases[] = {
        {2, {"Normal", "Hi", "Low", "Clip"}},
        {3, {"Normal", "Dynamic", "Absurd"}},
        {4, {"Linear", "Equal", "Dry + Wet", "Wet + Dry", "Wet Only", "Wet Pan", "Dry + Wet Pan"}},
        {0, {}},
        {1, {}},
        {5, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        a.module.getAttributeOptions(c.index, got);
        EXPECT_EQ(got, c.options) << c.index;
        if (c.options.empty()) {
            a.module.setAttribute(c.index, 1);
            EXPECT_EQ(a.module.getAttribute(c.index), 0) << c.index;
            continue;
        }
        const int last = static_cast<int>(c.options.size()) - 1;
        a.module.setAttribute(c.index, last);
        EXPECT_EQ(a.module.getAttribute(c.index), last);
        a.module.setAttribute(c.index, last + 5);
        EXPECT_EQ(a.module.getAttribute(c.index), last) << "above the list";
        a.module.setAttribute(c.index, -3);
        EXPECT_EQ(a.module.getAttribute(c.index), 0) << "below the list";
    }
}

// One settled sample through the crusher (Volume and Pan at unity, no hold).
TEST(Amper, CrushCurvesQuantise) {
    struct Case {
        int curve;
        float crush;
        float in;
        float out;
    } cases[] = {
        {ZMAmperSTEPCAIRN::kCurveNormal, 1.0f, 0.5f, 0.4f},
        {ZMAmperSTEPCAIRN::kCurveNormal, 1.0f, 0.3f, 0.0f},
        {ZMAmperSTEPCAIRN::kCurveNormal, 1.0f, -0.5f, -0.4f},
        {ZMAmperSTEPCAIRN::kCurveHi, 1.0f, 0.5f, 0.16f},
        {ZMAmperSTEPCAIRN::kCurveHi, 1.0f, -0.5f, -0.16f},
        {ZMAmperSTEPCAIRN::kCurveLow, 1.0f, 0.9f, 0.894427191f},
        {ZMAmperSTEPCAIRN::kCurveLow, 1.0f, -0.9f, -0.894427191f},
        {ZMAmperSTEPCAIRN::kCurveClip, 1.0f, 0.05f, 0.4f / 9.0f},
        {ZMAmperSTEPCAIRN::kCurveClip, 1.0f, 0.5f, 1.0f / 9.0f},
        {ZMAmperSTEPCAIRN::kCurveNormal, 0.0f, 0.3f, 0.3f},
    };
    // A fresh Amp per case, so no smoother or hold state leaks between curves; at rate 1000,
    // sample 40 is taken as settled.
    for (const Case& c : cases) {
        Amp a;
        a.module.setAttribute(2, c.curve);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kCrush, c.crush);
        a.driver.start(1000);
        StereoBuffer b = constant(64, c.in, c.in);
        a.driver.processBuffer(b, 64);
        EXPECT_NEAR(b.left[40], c.out, 1e-6) << "curve " << c.curve << " in " << c.in;
        EXPECT_NEAR(b.right[40], c.out, 1e-6);
    }
}

// A step of 4e-10 makes x / step far larger than any int: the quantiser must
// still give the sample back.
TEST(Amper, TinyCrushStepPassesFullScale) {
    Amp a;
    a.driver.setParameter(ZMAmperSTEPCAIRN::kCrush, 0.001f);
    a.driver.start(44100);
    // Full-scale 441 Hz at 44100 gives 100 samples per cycle over 44.1 cycles, so peaks of ±1 are
    // covered.
    StereoBuffer in = testsupport::makeSine(4410, 441.0, 44100.0, 1.0f);
    StereoBuffer out = in;
    a.driver.processBuffer(out, 512);
    double worst = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(out.left[i] - in.left[i])));
    EXPECT_LT(worst, 1e-6);
}

// Holds start at t = 0, 50, 100 ...; for example, t = 73 reads the ramp value held from t = 50,
// which is 51.
TEST(Amper, HoldModes) {
    // Samplerate 0.5: holds of int(200 x 0.25) = 50 samples.
    {
        Amp a;
        a.driver.setParameter(ZMAmperSTEPCAIRN::kSamplerate, 0.5f);
        a.driver.start(1000);
        StereoBuffer b = testsupport::makeIndexRamp(300);
        a.driver.processBuffer(b, 64);
        for (std::size_t t = 0; t < b.size(); ++t)
            ASSERT_EQ(b.left[t], static_cast<float>((t / 50) * 50 + 1)) << t;
    }
    // After silence, Dynamic passes the first sound at once (it held
    // nothing); Normal at Samplerate 1 still holds the silence.
    struct Case {
        int mode;
        float expectedAt100;
    } cases[] = {{ZMAmperSTEPCAIRN::kHoldDynamic, 0.5f}, {ZMAmperSTEPCAIRN::kHoldNormal, 0.0f}};
    // The sound starts at sample 100 of 128, inside the fourth 32-sample chunk.
    for (const Case& c : cases) {
        Amp a;
        a.module.setAttribute(3, c.mode);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kSamplerate, 1.0f);
        a.driver.start(1000);
        StereoBuffer b(128);
        std::fill(b.left.begin() + 100, b.left.end(), 0.5f);
        std::fill(b.right.begin() + 100, b.right.end(), 0.5f);
        a.driver.processBuffer(b, 32);
        EXPECT_EQ(b.left[100], c.expectedAt100) << "mode " << c.mode;
    }
    // Absurd: the held pair decays by 0.95 on every sample, the first too.
    {
        // Sample k should be 0.95^(k + 1): 0.95 at k = 0, 0.9025 at k = 1.
        Amp a;
        a.module.setAttribute(3, ZMAmperSTEPCAIRN::kHoldAbsurd);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kSamplerate, 0.5f);
        a.driver.start(1000);
        StereoBuffer b = constant(50, 1.0f, 1.0f);
        a.driver.processBuffer(b, 50);
        for (int k = 0; k < 50; ++k)
            ASSERT_NEAR(b.left[k], std::pow(0.95, k + 1), 1e-5) << k;
    }
}

TEST(Amper, PanGains) {
    struct Case {
        float pan, left, right;
    } cases[] = {{0.75f, 0.5f, 1.0f}, {0.25f, 1.0f, 0.5f}, {0.5f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    // Pan 0.5 leaves both sides at 1; moving away from centre lowers only the opposite side,
    // reaching 0 at the ends. Sample 63 is the last of the single chunk.
    for (const Case& c : cases) {
        Amp a;
        a.driver.setParameter(ZMAmperSTEPCAIRN::kPan, c.pan);
        a.driver.start(1000);
        StereoBuffer b = constant(64, 1.0f, 1.0f);
        a.driver.processBuffer(b, 64);
        EXPECT_FLOAT_EQ(b.left[63], c.left) << c.pan;
        EXPECT_FLOAT_EQ(b.right[63], c.right) << c.pan;
    }
}

// A gain of 0.5 is 20·log10(0.5) ≈ -6.02 dB; only the last 22050 samples are measured, after the
// glide.
TEST(Amper, VolumeQuarterLowersBySixDecibels) {
    Amp a;
    a.driver.setParameter(ZMAmperSTEPCAIRN::kVolume, 0.25f);
    a.driver.start(44100);
    StereoBuffer b = testsupport::makeSine(44100, 1000.0, 44100.0);
    a.driver.processBuffer(b, 512);
    const double gain = testsupport::sineAmplitude(testsupport::tail(b.left, 22050), 1000.0, 44100.0) / 0.5;
    EXPECT_NEAR(testsupport::toDb(gain), -6.02, 0.05);
}

// From other settings, gliding to Volume 0.5, Pan 0.5, Crush 0: once the
// smoothers have settled the signal passes unchanged.
TEST(Amper, UnitySettingsPassUnchangedOnceSettled) {
    // The first pass moves the smoothers away from unity; the 128 samples that follow let them
    // glide back before the exact comparison.
    Amp a;
    a.driver.setParameter(ZMAmperSTEPCAIRN::kVolume, 0.9f);
    a.driver.setParameter(ZMAmperSTEPCAIRN::kPan, 0.1f);
    a.driver.setParameter(ZMAmperSTEPCAIRN::kCrush, 0.7f);
    a.driver.start(44100);
    StereoBuffer warm = testsupport::makeNoise(256, 3);
    a.driver.processBuffer(warm, 32);
    a.driver.setParameter(ZMAmperSTEPCAIRN::kVolume, 0.5f);
    a.driver.setParameter(ZMAmperSTEPCAIRN::kPan, 0.5f);
    a.driver.setParameter(ZMAmperSTEPCAIRN::kCrush, 0.0f);
    StereoBuffer settle = testsupport::makeNoise(128, 4);
    a.driver.processBuffer(settle, 32);
    const StereoBuffer in = testsupport::makeNoise(4096, 5);
    StereoBuffer out = in;
    a.driver.processBuffer(out, 100);
    // Vector equality is exact, so any residual gain or quantisation fails here.
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// All four curves are tried with crush and hold active; zero input must give a peak of exactly 0,
// not a small residue.
TEST(Amper, SilenceGivesExactSilence) {
    for (int curve = 0; curve < 4; ++curve) {
        Amp a;
        a.module.setAttribute(2, curve);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kCrush, 0.6f);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kSamplerate, 0.3f);
        a.driver.start(44100);
        StereoBuffer b(4410);
        a.driver.processBuffer(b, 512);
        EXPECT_EQ(testsupport::peak(b.left), 0.0) << curve;
        EXPECT_EQ(testsupport::peak(b.right), 0.0) << curve;
    }
}

TEST(Amper, ValueTexts) {
    Amp a;
    struct Case {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {0, 0.5f, "100.00%"}, {0, 1.0f, "200.00%"}, {1, 0.25f, "25.00%"},
        {2, 1.0f, "100.00%"}, {3, 0.0f, "0.00%"},   {4, 0.5f, "keep"},
    };
    for (const Case& c : cases) {
        char text[kZMValueTextSize];
        // Prefilled, so an index the module leaves untouched (parameter 4) still reads "keep".
        std::strcpy(text, "keep");
        a.module.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index;
    }
}

// keepSmoothing: prepare leaves a running glide alone; otherwise it snaps.
TEST(Amper, KeepSmoothingLeavesSmoothersGliding) {
    for (bool keep : {false, true}) {
        Amp a;
        a.driver.start(44100);
        StereoBuffer b = testsupport::makeNoise(64, 8);
        a.driver.processBuffer(b, 32);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kVolume, 1.0f);
        a.driver.setParameter(ZMAmperSTEPCAIRN::kPan, 0.9f);
        StereoBuffer c = testsupport::makeNoise(48, 9);
        a.driver.processBuffer(c, 48);  // one tick with the new targets, then 16 samples of the glide
        const double volume = a.module.getSmoother(ZMAmperSTEPCAIRN::kVolume).current;
        const double pan = a.module.getSmoother(ZMAmperSTEPCAIRN::kPan).current;
        // Volume 1.0 shows as 200% and the smoother ends at 2.0, so a value strictly between 1 and
        // 2 means the glide is still running.
        ASSERT_GT(volume, 1.0);
        ASSERT_LT(volume, 2.0);
        a.module.keepSmoothing = keep;
        // Restarted with keep passed through, after setting the flag on the module.
        a.driver.start(44100, keep);
        const auto& v = a.module.getSmoother(ZMAmperSTEPCAIRN::kVolume);
        const auto& p = a.module.getSmoother(ZMAmperSTEPCAIRN::kPan);
        if (keep) {
            EXPECT_EQ(v.current, volume);
            EXPECT_EQ(p.current, pan);
            EXPECT_NE(v.step, 0.0);
        } else {
            // Without keep, prepare snaps each smoother to its target and zeroes its step.
            EXPECT_EQ(v.current, 2.0);
            EXPECT_EQ(p.current, 0.9f);
            EXPECT_EQ(v.step, 0.0);
        }
        // The hold counter is reset by prepare in both cases.
        EXPECT_EQ(a.module.getHoldCount(), 0);
    }
}

}  // namespace
