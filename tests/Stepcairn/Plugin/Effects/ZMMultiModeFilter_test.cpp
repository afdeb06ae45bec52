/*
 * Checks the multimode filter module from end to end: its name and id, parameter and attribute
 * tables, and how the mode attribute picks a section type and band gain. It also checks how
 * parameters map to cutoff in Hz and Q, the value texts, the measured response against cookbook
 * biquad formulas, and glide timing in control ticks. Further tests cover left-right linking,
 * keepFilterState across run starts, stability at a low sample rate, sample-rate changes and
 * recovery from non-finite input. Most tests build a Filter, call set, then start the driver and
 * process buffers in blocks, reading the result from the buffers in place.
 */
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using F = ZMMultiModeFilter;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Bundles the context, the module and the driver for one test. The members are initialized in
// declaration order, so ctx.info exists before the module is built and the module exists before
// the driver takes it.
struct Filter {
    explicit Filter(float sampleRate = 44100.0f)
        : ctx(sampleRate),
          module(F::kFxId, ctx.info, nullptr),
          driver(module) {}

    void set(int mode, float cutoffL, float resoL, float cutoffR, float resoR) {
        // The mode is attribute 0 and is set directly on the module; the four cutoff and reso
        // values go through the driver.
        module.setAttribute(0, mode);
        driver.setParameter(F::kCutoffLeft, cutoffL);
        driver.setParameter(F::kResoLeft, resoL);
        driver.setParameter(F::kCutoffRight, cutoffR);
        driver.setParameter(F::kResoRight, resoR);
    }

    EffectContext ctx;
    ZMMultiModeFilter module;
    EffectDriver driver;
};

// Noise with the same signal on both channels.
StereoBuffer monoNoise(std::size_t frames, std::uint32_t seed) {
    StereoBuffer b = testsupport::makeNoise(frames, seed);
    // Copying the left noise into the right gives both channels the same input, so the two outputs
    // can only differ through the filter settings.
    b.right = b.left;
    return b;
}

// |H| of one cookbook section (type 0 LP, 1 HP, 2 notch, 3 BP 0 dB peak) at f.
double cookbookMagnitude(int type, double f0, double q, double f, double fs) {
    // Cookbook biquad: w0 = 2 pi f0 / fs and alpha = sin(w0) / (2q). The numerator depends on the
    // type, the denominator is shared, and the result is |H| at z = e^(-j 2 pi f / fs). At f = f0
    // the low-pass gives q, the band-pass 1 and the notch 0.
    const double w0 = 2.0 * std::numbers::pi * f0 / fs;
    const double c = std::cos(w0), s = std::sin(w0), alpha = s / (2.0 * q);
    double b0, b1, b2;
    switch (type) {
    case 0:
        b0 = b2 = (1 - c) / 2;
        b1 = 1 - c;
        break;
    case 1:
        b0 = b2 = (1 + c) / 2;
        b1 = -(1 + c);
        break;
    case 2:
        b0 = b2 = 1;
        b1 = -2 * c;
        break;
    default:
        // The band-pass uses the form with a 0 dB peak (b0 = alpha, b2 = -alpha), so any extra
        // band gain has to be applied by the caller.
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    // Both polynomials are written in z = e^(-jw), so the quotient is the response at f directly.
    return std::abs((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z));
}

TEST(MultiModeFilter, IdentityNamesAndStart) {
    Filter f;
    EXPECT_EQ(f.module.id, 1);
    EXPECT_STREQ(f.module.effectName, "Multi_Mode_Filter");
    const char* names[] = {"Cutoff Left", "Reso Left", "Cutoff Right", "Reso Right", "no name set"};
    const float defaults[] = {0.0f, 0.5f, 0.0f, 0.5f, 0.5f};
    // Parameter 4, "no name set", has a default of 0.5 but starts at 0.0, unlike the other four,
    // whose start values equal their defaults.
    const float start[] = {0.0f, 0.5f, 0.0f, 0.5f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(f.module.getParameterName(i), names[i]) << i;
        EXPECT_EQ(f.module.defaults[i], defaults[i]) << i;
        EXPECT_EQ(f.module.values[i], start[i]) << i;
    }
    EXPECT_TRUE(f.module.needsClock());
    EXPECT_TRUE(f.ctx.tempoClients.isInside(&f.module));
    // Both direct filters stay in the comb type until the first prepare.
    EXPECT_EQ(f.module.getDirectFilter(0).getType(), 3u);
    EXPECT_EQ(f.module.getDirectFilter(1).getType(), 3u);
    f.driver.start(1000);
    EXPECT_EQ(f.module.getDirectFilter(0).getType(), 0u);
    EXPECT_EQ(f.module.getDirectFilter(1).getType(), 0u);
}

TEST(MultiModeFilter, AttributesListAndClampIntoTheirOptions) {
    Filter f;
    struct Case {
        int index;
        std::vector<std::string> options;
    } cases[] = {
        {0,
         {"Highpass", "Bandpass", "Lowpass", "Comb", "12dB LP", "12dB HP", "12dB BR", "12dB BP", "24dB LP", "24dB HP",
          "24dB BR", "24dB BP"}},
        {2, {"Unlink", "Link"}},
        {4, {"Linear", "Equal", "Dry + Wet", "Wet + Dry", "Wet Only", "Wet Pan", "Dry + Wet Pan"}},
        {1, {}},
        {3, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        f.module.getAttributeOptions(c.index, got);
        EXPECT_EQ(got, c.options) << c.index;
        // Attribute 0 has twelve options, so 40 must clamp to 11; attributes 1 and 3 have none, so
        // 40 clamps to 0. -1 always clamps to 0.
        const int last = c.options.empty() ? 0 : static_cast<int>(c.options.size()) - 1;
        f.module.setAttribute(c.index, 40);
        EXPECT_EQ(f.module.getAttribute(c.index), last) << c.index;
        f.module.setAttribute(c.index, -1);
        EXPECT_EQ(f.module.getAttribute(c.index), 0) << c.index;
    }
}

TEST(MultiModeFilter, ModesDeriveSectionTypeAndBandGain) {
    Filter f;
    // Modes 0 to 3 all use section type 0. Modes 4 to 7 and 8 to 11 each run types 0 to 3 (LP, HP,
    // BR, BP).
    const int types[] = {0, 0, 0, 0, 0, 1, 2, 3, 0, 1, 2, 3};
    for (int mode = 0; mode < F::kNumModes; ++mode) {
        f.module.setAttribute(0, mode);
        EXPECT_EQ(f.module.getSectionType(), types[mode]) << mode;
        // Band gain belongs only to the three band-pass modes: "Bandpass" (1), "12dB BP" (7) and
        // "24dB BP" (11).
        EXPECT_EQ(f.module.hasBandGain(), mode == 1 || mode == 7 || mode == 11) << mode;
    }
}

TEST(MultiModeFilter, ParametersStoreClampedValuesAndSectionSettings) {
    struct Case {
        unsigned index;
        float value;
        float stored;
        float setting;  // section frequency in Hz or Q
    } cases[] = {
        {F::kCutoffLeft, 1.0f, 1.0f, 18030.0f}, {F::kCutoffLeft, 0.0f, 0.0f, 30.0f},
        {F::kResoLeft, 1.0f, 1.0f, 2.6f},       {F::kResoLeft, 0.0f, 0.0f, 0.1f},
        {F::kCutoffLeft, 1.7f, 1.0f, 18030.0f}, {F::kResoLeft, -0.3f, 0.0f, 0.1f},
        {F::kCutoffRight, 0.5f, 0.5f, 2280.0f}, {F::kResoRight, 0.5f, 0.5f, 1.35f},
        {F::kCutoffRight, NAN, 0.0f, 30.0f},
    };
    for (const Case& c : cases) {
        Filter f;
        f.module.setParameter(c.index, c.value);
        EXPECT_EQ(f.module.values[c.index], c.stored) << c.index << " " << c.value;
        const float got = c.index == F::kCutoffLeft    ? f.module.getLeftFrequency()
                          : c.index == F::kResoLeft    ? f.module.getLeftQ()
                          : c.index == F::kCutoffRight ? f.module.getRightFrequency()
                                                       : f.module.getRightQ();
        EXPECT_FLOAT_EQ(got, c.setting) << c.index << " " << c.value;
    }
}

TEST(MultiModeFilter, ValueTexts) {
    Filter f;
    struct Case {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {{0, 0.5f, "50.00"}, {1, 1.0f, "100.00"}, {3, 0.0f, "0.00"}, {4, 0.5f, "keep"}};
    for (const Case& c : cases) {
        char text[kZMValueTextSize];
        std::strcpy(text, "keep");
        f.module.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index;
    }
}

// Cutoff 0.5 (2280 Hz), Reso 0.5 (Q 1.35), settled: each biquad mode
// measures as the cookbook section (squared for two sections, x 2.4 for
// the band modes), and the notch swallows its own frequency.
TEST(MultiModeFilter, BiquadModesMatchTheCookbook) {
    const double fs = 44100.0, f0 = 2280.0, q = 1.35;
    for (int mode = 4; mode < F::kNumModes; ++mode) {
        // The mode is turned back into its cookbook type; modes 7 and up run two sections, so
        // their magnitude is squared.
        const int type = mode < 8 ? mode - 4 : mode - 8;
        const int sections = mode >= 7 ? 2 : 1;
        // The band modes carry a 2.4 gain on top of the 0 dB peak of the cookbook band-pass.
        const double gain = (mode == 7 || mode == 11) ? 2.4 : 1.0;
        // The probe frequencies lie an octave below, at and an octave above the 2280 Hz cutoff.
        for (double freq : {1140.0, 2280.0, 4560.0}) {
            Filter f;
            f.set(mode, 0.5f, 0.5f, 0.5f, 0.5f);
            f.driver.start(fs);
            StereoBuffer b = testsupport::makeSine(44100, freq, fs);
            f.driver.processBuffer(b, 512);
            // Only the second half of the one-second sine is measured, after the filter has
            // settled; dividing by the 0.5 input amplitude gives the gain.
            const double measured = testsupport::sineAmplitude(testsupport::tail(b.left, 22050), freq, fs) / 0.5;
            const double measuredRight = testsupport::sineAmplitude(testsupport::tail(b.right, 22050), freq, fs) / 0.5;
            // At f0 the cookbook notch is exactly zero, so its dB value cannot serve as a target;
            // the output must instead lie below -60 dB.
            if (type == 2 && freq == f0) {
                EXPECT_LT(testsupport::toDb(measured), -60.0) << "mode " << mode;
                EXPECT_LT(testsupport::toDb(measuredRight), -60.0) << "mode " << mode;
                continue;
            }
            const double expected = gain * std::pow(cookbookMagnitude(type, f0, q, freq, fs), sections);
            // With mode 4 at 2280 Hz, for example, the expected gain is the low-pass value at f0,
            // which equals q = 1.35, about 2.6 dB.
            EXPECT_NEAR(testsupport::toDb(measured), testsupport::toDb(expected), 0.1)
                << "mode " << mode << " at " << freq;
            EXPECT_NEAR(testsupport::toDb(measuredRight), testsupport::toDb(expected), 0.1) << "mode " << mode;
        }
    }
}

// "12dB BP" runs two sections like "24dB BP": the same output, sample for
// sample, with the cutoff moving.
TEST(MultiModeFilter, TwelveAndTwentyFourDecibelBandPassAreTheSame) {
    StereoBuffer out[2];
    const int modes[] = {7, 11};
    for (int k = 0; k < 2; ++k) {
        Filter f;
        f.set(modes[k], 0.4f, 0.7f, 0.6f, 0.2f);
        // p[0] is the left cutoff; it swings sinusoidally between 0.1 and 0.9 so the comparison
        // covers coefficient updates as well as a steady state.
        f.driver.setTickHook(
            [](long tick, std::vector<float>& p) { p[0] = 0.5f + 0.4f * static_cast<float>(std::sin(tick * 0.05)); });
        f.driver.start(22050);
        out[k] = testsupport::makeNoise(22050, 31);
        f.driver.processBuffer(out[k], 256);
    }
    // Bitwise equality, not a tolerance: mode 7 must run exactly the same two-section path as mode
    // 11.
    EXPECT_EQ(out[0].left, out[1].left);
    EXPECT_EQ(out[0].right, out[1].right);
}

// A cutoff change glides over 15 ms (direct modes) or 25 ms (biquad modes)
// of whole control ticks: 20 and 34 ticks at 44.1 kHz.
TEST(MultiModeFilter, CutoffGlideTicks) {
    struct Case {
        int mode;
        int ticks;
    } cases[] = {{0, 20}, {3, 20}, {4, 34}, {11, 34}};
    for (const Case& c : cases) {
        Filter f;
        f.set(c.mode, 0.1f, 0.5f, 0.1f, 0.5f);
        // A long run length keeps the driver from ending the run during the test.
        f.driver.start(1e6);
        StereoBuffer b = testsupport::makeNoise(64, 3);
        // The first 64 samples let the start settings take effect before the cutoff changes.
        f.driver.processBuffer(b, 64);
        f.driver.setParameter(F::kCutoffLeft, 0.8f);
        // Glide 0 holds the normalized cutoff in the direct modes, and glide 2 holds the cutoff in
        // Hz in the biquad modes, so each mode compares against a different goal.
        const int glide = c.mode <= 3 ? 0 : 2;
        const float goal = c.mode <= 3 ? 0.8f : f.module.getLeftFrequency();
        // Each 32-sample block counts as one control tick. At 44.1 kHz that is 1378.1 ticks per
        // second, so 15 ms gives 20.67 ticks and 25 ms gives 34.45, truncated to 20 and 34.
        int ticks = 0;
        while (f.module.getGlide(glide).current != goal && ticks < 100) {
            StereoBuffer block = testsupport::makeNoise(32, 4 + ticks);
            f.driver.processBuffer(block, 32);
            ++ticks;
            if (ticks == 1) {
                // The starting point is cutoff 0.1 as a normalized value, or 18000 * 0.001 + 30 =
                // 30.018 Hz; after the first tick the glide must already have left it.
                const float start = c.mode <= 3 ? 0.1f : 18000.0f * 0.001f + 30.0f;
                EXPECT_NE(f.module.getGlide(glide).current, start) << "moves from the first tick";
            }
        }
        EXPECT_EQ(ticks, c.ticks) << "mode " << c.mode;
    }
}

// A module built before the control rate is set (as the plug-in object
// builds its modules) glides in the ticks in force once it plays.
TEST(MultiModeFilter, GlidesCountTheControlRateInForce) {
    EffectContext ctx;
    ctx.info.setCRate(200);
    ZMMultiModeFilter module(F::kFxId, ctx.info, nullptr);
    // The control rate of 200 is in force at construction but replaced before the module plays.
    ctx.info.setCRate(32);
    EffectDriver driver(module);
    module.setAttribute(0, 8);
    driver.start(1e6);
    driver.setParameter(F::kCutoffLeft, 0.7f);
    int ticks = 0;
    while (module.getGlide(2).current != module.getLeftFrequency() && ticks < 100) {
        StereoBuffer block(32);
        driver.processBuffer(block, 32);
        ++ticks;
    }
    // Matching the 34 ticks of the biquad modes in the test above shows that the glide used the
    // rate of 32 in force at play time, not the 200 set at construction.
    EXPECT_EQ(ticks, 34);
}

// A change of Q alone reaches the section within the 32 samples after the
// next tick; the frequency glide stays idle.
TEST(MultiModeFilter, QChangeAloneRampsOverOneControlPeriod) {
    Filter f;
    f.set(4, 0.5f, 0.2f, 0.5f, 0.2f);
    f.driver.start(1e6);
    StereoBuffer b = testsupport::makeNoise(64, 5);
    f.driver.processBuffer(b, 64);
    // current[2] is recorded so that a frequency-side value can be shown to stay put while only Q
    // changes.
    const float before = f.module.getSection(0).current[2];
    f.driver.setParameter(F::kResoLeft, 0.9f);
    StereoBuffer c = testsupport::makeNoise(32, 6);
    f.driver.processBuffer(c, 32);  // the tick sends the new Q
    const biquad_d1& s = f.module.getSection(0);
    EXPECT_EQ(s.current[2], before);
    // After the tick the target a2 already holds the new Q while current[3] still holds the old
    // value: the change ramps rather than jumping.
    EXPECT_NE(s.a2, s.current[3]);
    StereoBuffer d = testsupport::makeNoise(31, 7);
    // After 31 of the 32 samples the ramp has not yet arrived; the 32nd sample completes it
    // exactly.
    f.driver.processBuffer(d, 31);
    EXPECT_NE(s.current[3], s.a2);
    StereoBuffer e = testsupport::makeNoise(1, 8);
    f.driver.processBuffer(e, 1);
    EXPECT_EQ(s.current[3], s.a2);
    EXPECT_EQ(s.currentB0, s.b0);
    EXPECT_EQ(f.module.getGlide(2).current, f.module.getGlide(2).target);
    // The section's Q is 2.5 * 0.9 + 0.1 = 2.35, and glide 2 never moved because the cutoff did
    // not change.
    EXPECT_FLOAT_EQ(s.lastQ, 2.35f);
}

// "Link" gives the right side the left settings at once; "Unlink" brings
// back values 2 and 3.
TEST(MultiModeFilter, LinkCopiesLeftSettingsAndUnlinkRestores) {
    Filter f;
    f.set(4, 0.3f, 0.4f, 0.8f, 0.9f);
    // Attribute 2 set to 1 is "Link": the right side takes the left frequency and Q as soon as it
    // is set, and keeps following later left changes.
    f.module.setAttribute(2, 1);
    EXPECT_EQ(f.module.getRightFrequency(), f.module.getLeftFrequency());
    EXPECT_EQ(f.module.getRightQ(), f.module.getLeftQ());
    f.module.setParameter(F::kCutoffLeft, 0.6f);
    EXPECT_EQ(f.module.getRightFrequency(), f.module.getLeftFrequency());
    f.module.setAttribute(2, 0);
    // Unlinking restores the right settings from stored values 2 and 3: 0.8 gives 18000 * 0.512 +
    // 30 = 9246 Hz, and 0.9 gives Q 2.35.
    EXPECT_FLOAT_EQ(f.module.getRightFrequency(), 18000.0f * 0.512f + 30.0f);
    EXPECT_FLOAT_EQ(f.module.getRightQ(), 2.5f * 0.9f + 0.1f);
}

// While linked the right channel is filtered with the left settings: its
// own settings do not matter. Unlinked they do.
TEST(MultiModeFilter, LinkedRightChannelFollowsTheLeftFilter) {
    for (int mode : {0, 1, 2, 3, 4, 9, 11}) {
        for (int link : {1, 0}) {
            StereoBuffer out[2];
            const float rightCutoff[] = {0.2f, 0.9f};
            for (int k = 0; k < 2; ++k) {
                Filter f;
                // Only the right settings differ between the two runs: cutoff 0.2 with reso 0.1,
                // against cutoff 0.9 with reso 0.8.
                f.set(mode, 0.45f, 0.6f, rightCutoff[k], 0.1f + 0.7f * k);
                f.module.setAttribute(2, link);
                f.driver.start(8192);
                out[k] = monoNoise(8192, 41);
                f.driver.processBuffer(out[k], 512);
            }
            if (link)
                EXPECT_EQ(out[0].right, out[1].right) << "mode " << mode;
            else
                EXPECT_NE(out[0].right, out[1].right) << "mode " << mode;
            // The left channel must match in every case, since its settings and input never
            // differ.
            EXPECT_EQ(out[0].left, out[1].left) << "mode " << mode;
        }
    }
}

// With keepFilterState set, prepare changes nothing: a module that starts a
// new run sounds like one that never stopped. Without it the run restarts
// (the pending glide jumps, states clear).
TEST(MultiModeFilter, KeepStatePrepareChangesNothing) {
    for (int mode : {0, 1, 3, 4, 8, 11}) {
        for (bool keep : {true, false}) {
            Filter a, b;
            for (Filter* f : {&a, &b}) {
                f->set(mode, 0.3f, 0.7f, 0.4f, 0.6f);
                // A cutoff change at tick 120 of the warm-up leaves a glide pending when the
                // warm-up ends, so a restart that jumps the glide would show in the output.
                f->driver.setTickHook([](long tick, std::vector<float>& p) {
                    if (tick == 120)
                        p[0] = p[2] = 0.7f;
                });
                // Both twins run the same warm-up; afterwards only a starts a new run, while b
                // carries straight on.
                f->driver.start(1e6);
                StereoBuffer warm = testsupport::makeNoise(4096, 51);
                f->driver.processBuffer(warm, 512);
                f->driver.setTickHook(nullptr);
            }
            a.module.keepFilterState = keep;
            a.driver.start(1e6);
            StereoBuffer outA = testsupport::makeNoise(4096, 52);
            StereoBuffer outB = outA;
            a.driver.processBuffer(outA, 512);
            b.driver.processBuffer(outB, 512);
            if (keep) {
                EXPECT_EQ(outA.left, outB.left) << "mode " << mode;
                EXPECT_EQ(outA.right, outB.right) << "mode " << mode;
            } else {
                // Without keepFilterState the restart clears states and jumps the glide, so the
                // left output must differ from the twin's.
                EXPECT_NE(outA.left, outB.left) << "mode " << mode;
            }
        }
    }
}

// At 22.05 kHz the top cutoff (18030 Hz) lies above Nyquist: every biquad
// mode must stay finite and bounded.
TEST(MultiModeFilter, TopCutoffBelowNyquistStaysStable) {
    for (int mode = 4; mode < F::kNumModes; ++mode) {
        for (float reso : {0.0f, 0.5f, 1.0f}) {
            Filter f(22050.0f);
            // At 22.05 kHz, Nyquist is 11025 Hz, well below the top cutoff of 18030 Hz, so every
            // reso setting is tried at the top.
            f.set(mode, 1.0f, reso, 1.0f, reso);
            f.driver.start(22050);
            StereoBuffer b = testsupport::makeNoise(22050, 61, 1.0f);
            f.driver.processBuffer(b, 512);
            ASSERT_TRUE(testsupport::allFinite(b)) << "mode " << mode << " reso " << reso;
            // A finite peak below 20 from full-scale noise counts as stable.
            EXPECT_LT(testsupport::peak(b.left), 20.0) << "mode " << mode << " reso " << reso;
        }
    }
}

// A sample-rate change reaches the direct filters and the glides.
TEST(MultiModeFilter, FollowsSampleRateChanges) {
    Filter f;
    f.ctx.info.setSampleRate(22050.0f);
    // Only the notification passes the new rate on; the comb length of 800 and the glide's
    // ticksPerMs must both follow it.
    f.ctx.tempoClients.informClientsSRate();
    EXPECT_EQ(f.module.getDirectFilter(0).getCombLength(), 800u);
    EXPECT_EQ(f.module.getDirectFilter(1).getCombLength(), 800u);
    EXPECT_FLOAT_EQ(f.module.getGlide(2).ticksPerMs, f.ctx.info.cTicksPerMs);
    // The top cutoff now lies above Nyquist and is held below it.
    f.set(8, 1.0f, 0.5f, 1.0f, 0.5f);
    f.driver.start(22050);
    StereoBuffer b = testsupport::makeNoise(22050, 62, 1.0f);
    f.driver.processBuffer(b, 512);
    EXPECT_TRUE(testsupport::allFinite(b));
    EXPECT_LT(testsupport::peak(b.left), 20.0);
}

// A block of non-finite input does not lock a section up.
TEST(MultiModeFilter, RecoversFromNonFiniteInput) {
    Filter f;
    f.set(8, 0.5f, 0.5f, 0.5f, 0.5f);
    f.driver.start(1e6);
    StereoBuffer bad(32);
    bad.left[3] = NAN;
    bad.right[5] = INFINITY;
    // A NaN on the left and an infinity on the right land in the same 32-sample block.
    f.driver.processBuffer(bad, 32);
    StereoBuffer b = testsupport::makeNoise(4096, 71);
    f.driver.processBuffer(b, 512);
    // After 4096 samples of ordinary noise the output must be all finite again: the bad block must
    // not stay in the section state.
    EXPECT_TRUE(testsupport::allFinite(b));
}

}  // namespace
