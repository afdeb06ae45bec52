/*
 * Tests of ZMVowelFilter built through the Vowel fixture, which places the module in an
 * EffectContext and wraps it in an EffectDriver. Most tests apply the mode attribute and the four
 * vowel parameters with set, start a run with driver.start, and then check one of three things:
 * formant frequencies or coefficient tables, the gliding mix, or the audio the driver pushes
 * through. Where the order of calls is itself under test, the tests call setParameter, clock,
 * prepare and blockprocessWet on the module directly, so no driver tick comes between them. Two
 * such cases are coefficients that update only on clock and a self-clock that counts samples from
 * prepare.
 */
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = ZMVowelFilter;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// The module lives in its aligned block, as the engine makes it.
struct Vowel {
    // Members are built in declaration order, so ctx exists before the module reads ctx.info and
    // the driver binds to the finished module. Destruction runs the other way, so the module
    // leaves ctx.tempoClients before the context goes.
    Vowel() : module(new ZMVowelFilter(V::kFxId, ctx.info, nullptr)), driver(*module) {}

    // The mode goes straight to attribute 0 on the module, while the four parameters go through
    // the driver. All four take raw 0..1 parameter values, so a vowel is given as vowelValue(k) or
    // an end value.
    void set(int mode, float a, float b, float mix, float resonance) {
        module->setAttribute(0, mode);
        driver.setParameter(V::kVowelA, a);
        driver.setParameter(V::kVowelB, b);
        driver.setParameter(V::kVowelMix, mix);
        driver.setParameter(V::kResonance, resonance);
    }

    EffectContext ctx;
    std::unique_ptr<ZMVowelFilter> module;
    EffectDriver driver;
};

// Parameter value of vowel k.
float vowelValue(int k) {
    // Nine vowels spread over 0..1 in steps of 1/8, so k/8 lands exactly on vowel k under the
    // rounding int(8 v + 0.5). For example, k = 3 gives 0.375, and 8 × 0.375 + 0.5 = 3.5 truncates
    // to 3.
    return static_cast<float>(k) / 8.0f;
}

TEST(VowelFilter, IdentityNamesDefaultsAndAlignment) {
    Vowel v;
    ZMVowelFilter& m = *v.module;
    // The module's address must be a multiple of 32 bytes.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&m) % 32, 0u);
    EXPECT_EQ(m.id, 2);
    EXPECT_STREQ(m.effectName, "Vowelfilter");
    const char* names[] = {"Vowel A", "Vowel B", "Vowel Mix", "Resonance", "no name set"};
    // Defaults of 1.0 are stored as 0.99 because values are held inside 0.01..0.99, as the range
    // test below checks. The fifth, unnamed slot stores 0.0 against a default of 0.5.
    const float defaults[] = {0.1099f, 1.0f, 0.7299f, 1.0f, 0.5f};
    const float stored[] = {0.1099f, 0.99f, 0.7299f, 0.99f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(m.getParameterName(i), names[i]) << i;
        EXPECT_EQ(m.defaults[i], defaults[i]) << i;
        EXPECT_EQ(m.values[i], stored[i]) << i;
    }
    // The module asks for a clock and is registered with the context's tempo clients from
    // construction. Self-clocking and keeping filter state both start off.
    EXPECT_TRUE(m.needsClock());
    EXPECT_FALSE(m.selfClock);
    EXPECT_FALSE(m.keepFilterState);
    EXPECT_TRUE(v.ctx.tempoClients.isInside(&m));
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(m.getBipolarDisplay(i), i == V::kVowelMix) << i;
    const std::vector<std::string> vowels = {"U", "O", "A:", "A", "OE", "UE", "AE", "E", "I"};
    for (unsigned i = 0; i < 5; ++i) {
        std::vector<std::string> menu;
        m.fillParamMenu(i, menu);
        // Only the two vowel parameters offer the nine-vowel menu and nine steps. The others have
        // an empty menu and zero steps.
        EXPECT_EQ(menu, i < 2 ? vowels : std::vector<std::string>{}) << i;
        EXPECT_EQ(m.getNumSteps(i), i < 2 ? 9.0f : 0.0f) << i;
    }
    // Vowel A "O" (500, 1000) blends towards vowel B "I" (3200, 320) once
    // prepared at mix 0.7299.
    v.driver.start(1000);
    // Vowel A's default 0.1099 gives int(0.879 + 0.5) = 1, which is O. Vowel B's 1.0 is stored as
    // 0.99, giving int(8.42) = 8, which is I. Formant 1 then moves 2700 Hz up in proportion to the
    // mix: 500 + 2700 × 0.7299 ≈ 2470.7.
    EXPECT_FLOAT_EQ(m.getFormantFrequency(0), 500.0f + 2700.0f * 0.7299f);
    EXPECT_FLOAT_EQ(m.getFormantFrequency(1), 1000.0f - 680.0f * 0.7299f);
}

TEST(VowelFilter, AttributesListAndClampIntoTheirOptions) {
    Vowel v;
    struct Case {
        int index;
        std::vector<std::string> options;
    } cases[] = {
        {0, {"Highpass", "Lowpass", "Bandpass", "Comp"}},
        {4, {"Linear", "Equal", "Dry + Wet", "Wet + Dry", "Wet Only", "Wet Pan", "Dry + Wet Pan"}},
        {1, {}},
        {2, {}},
    };
    // Each attribute is pushed past both ends: 17 must come back as its last option and -2 as 0.
    // Attributes with no options read 0 either way.
    for (const Case& c : cases) {
        std::vector<std::string> got;
        v.module->getAttributeOptions(c.index, got);
        EXPECT_EQ(got, c.options) << c.index;
        const int last = c.options.empty() ? 0 : static_cast<int>(c.options.size()) - 1;
        v.module->setAttribute(c.index, 17);
        EXPECT_EQ(v.module->getAttribute(c.index), last) << c.index;
        v.module->setAttribute(c.index, -2);
        EXPECT_EQ(v.module->getAttribute(c.index), 0) << c.index;
    }
}

TEST(VowelFilter, ValuesAreHeldInsideTheirRange) {
    struct Case {
        unsigned index;
        float value;
        float stored;
    } cases[] = {
        {V::kVowelA, 0.0f, 0.01f}, {V::kVowelA, 1.0f, 0.99f}, {V::kVowelMix, -5.0f, 0.01f}, {V::kResonance, NAN, 0.01f},
        {V::kMix, 1.0f, 0.99f},    {V::kMix, 0.0f, 0.01f},    {V::kVowelB, 0.5f, 0.5f},
    };
    // Each case uses a fresh module. Values are held inside 0.01..0.99: 0 and -5 rise to 0.01, 1.0
    // drops to 0.99 and NaN is stored as 0.01. The unnamed fifth parameter is held the same way,
    // and an in-range 0.5 is kept as is.
    for (const Case& c : cases) {
        Vowel v;
        v.module->setParameter(c.index, c.value);
        EXPECT_EQ(v.module->values[c.index], c.stored) << c.index << " " << c.value;
    }
}

// int(8 v + 0.5) picks the vowel; with both vowels the same, the formants
// are that vowel's.
TEST(VowelFilter, VowelSelection) {
    // Traced through int(8 v + 0.5): 0.0 is stored as 0.01, giving int(0.58) = 0; 0.0624 gives
    // int(0.9992) = 0, while 0.0625 gives exactly 1; 0.5 gives int(4.5) = 4; 1.0 is stored as
    // 0.99, giving int(8.42) = 8.
    struct Case {
        float value;
        int vowel;
    } cases[] = {{0.0f, 0}, {0.0624f, 0}, {0.0625f, 1}, {0.5f, 4}, {1.0f, 8}};
    for (const Case& c : cases) {
        Vowel v;
        v.set(0, c.value, c.value, 0.5f, 0.5f);
        v.driver.start(1000);
        EXPECT_EQ(V::vowelIndex(v.module->values[V::kVowelA]), c.vowel) << c.value;
        // Exact equality holds because, with vowel A and vowel B the same, the blend a + (a − a) ×
        // mix lands on the table entries themselves.
        EXPECT_EQ(v.module->getFormantFrequency(0), V::kFormant1[c.vowel]) << c.value;
        EXPECT_EQ(v.module->getFormantFrequency(1), V::kFormant2[c.vowel]) << c.value;
    }
}

TEST(VowelFilter, ValueTexts) {
    Vowel v;
    struct Case {
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {V::kVowelA, 1.0f, "I"},   {V::kVowelB, 0.06f, "U"},      {V::kVowelA, 0.0625f, "O"},
        {V::kVowelB, 0.4f, "A"},   {V::kVowelA, 1.2f, "keep"},    {V::kVowelB, -0.2f, "keep"},
        {V::kVowelA, NAN, "keep"}, {V::kVowelMix, 0.5f, "50.00"}, {V::kResonance, 1.0f, "100.00"},
        {V::kMix, 0.5f, "keep"},
    };
    // The buffer is primed with "keep" so that a call which writes nothing can be told apart.
    // Vowel texts follow the same rounding, so 0.4 gives int(3.7) = 3, which is A. Vowel values
    // outside 0..1, NaN and the unnamed fifth parameter leave the text alone, while Vowel Mix and
    // Resonance print as percentages with two decimals.
    for (const Case& c : cases) {
        char text[kZMValueTextSize];
        std::strcpy(text, "keep");
        v.module->getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

TEST(VowelFilter, BlendOfUAndIAtHalfMix) {
    Vowel v;
    v.set(0, 0.0f, 1.0f, 0.5f, 0.5f);
    v.driver.start(1000);
    // U's formants are (320, 800) and I's are (3200, 320), so half mix gives (320 + 3200) / 2 =
    // 1760 and (800 + 320) / 2 = 560.
    EXPECT_FLOAT_EQ(v.module->getFormantFrequency(0), 1760.0f);
    EXPECT_FLOAT_EQ(v.module->getFormantFrequency(1), 560.0f);
}

// A change of "Vowel Mix" glides over 24 ms of control ticks: at 44.1 kHz it
// arrives at the 34th tick. prepare jumps to the target.
TEST(VowelFilter, MixGlideAndPrepareJump) {
    Vowel v;
    v.set(0, 0.0f, 1.0f, 0.2f, 0.5f);
    v.driver.start(1e6);
    v.driver.setParameter(V::kVowelMix, 0.8f);
    int ticks = 0;
    // Each 32-sample block counts as one control tick. The loop stops once the current mix equals
    // the 0.8 target exactly, with 100 ticks as a cap so that a glide which never lands fails
    // instead of hanging.
    while (v.module->getCurrentMix() != 0.8f && ticks < 100) {
        StereoBuffer b = testsupport::makeNoise(32, 10 + ticks);
        v.driver.processBuffer(b, 32);
        ++ticks;
        // Halfway through the 34 ticks, the glide from 0.2 towards 0.8 should sit near its
        // midpoint, 0.5.
        if (ticks == 17) {
            EXPECT_GT(v.module->getCurrentMix(), 0.45f);
            EXPECT_LT(v.module->getCurrentMix(), 0.55f);
        }
    }
    EXPECT_EQ(ticks, 34);

    v.driver.setParameter(V::kVowelMix, 0.3f);
    StereoBuffer b = testsupport::makeNoise(32 * 5, 9);
    // A 160-sample buffer in 32-sample blocks gives five ticks, too few for the glide back from
    // 0.8. So the mix is still above 0.3 when start runs prepare.
    v.driver.processBuffer(b, 32);
    ASSERT_GT(v.module->getCurrentMix(), 0.3f);
    v.driver.start(1e6);
    EXPECT_EQ(v.module->getCurrentMix(), 0.3f);
    // After the jump, formant 1 is 320 + (3200 − 320) × 0.3 = 1184 Hz.
    EXPECT_FLOAT_EQ(v.module->getFormantFrequency(0), 320.0f + 2880.0f * 0.3f);
}

// Formant 1's frequency coefficient acts at once; its damping and formant
// 2's coefficients follow at the next clock, which completes the mode.
TEST(VowelFilter, VowelChangeTakesFullEffectAtTheNextTick) {
    // set names which coefficient table each mode fills: table 0 for Highpass, table 1 for
    // Bandpass and Comp.
    struct Case {
        int mode;
        int set;
    } cases[] = {{V::kHighpass, 0}, {V::kBandpass, 1}, {V::kComp, 1}};
    for (const Case& c : cases) {
        Vowel v;
        v.set(c.mode, vowelValue(0), vowelValue(0), 0.5f, 0.5f);
        v.driver.start(1e6);
        // An explicit clock runs first, so the tables hold vowel U's full coefficients before the
        // snapshot is taken.
        v.module->clock();
        const float f0 = v.module->getTableF(c.set, 0), q0 = v.module->getTableQ(c.set, 0);
        const float f1 = v.module->getTableF(c.set, 1), q1 = v.module->getTableQ(c.set, 1);
        // These calls go to the module rather than through the driver, so no clock runs between
        // the change and the checks.
        v.module->setParameter(V::kVowelA, vowelValue(3));
        v.module->setParameter(V::kVowelB, vowelValue(3));
        EXPECT_NE(v.module->getTableF(c.set, 0), f0) << c.mode;
        EXPECT_EQ(v.module->getTableQ(c.set, 0), q0) << c.mode;
        EXPECT_EQ(v.module->getTableF(c.set, 1), f1) << c.mode;
        EXPECT_EQ(v.module->getTableQ(c.set, 1), q1) << c.mode;
        v.module->clock();
        EXPECT_NE(v.module->getTableQ(c.set, 0), q0) << c.mode;
        EXPECT_NE(v.module->getTableF(c.set, 1), f1) << c.mode;
        EXPECT_NE(v.module->getTableQ(c.set, 1), q1) << c.mode;
    }
}

// "Bandpass" with both vowels equal and Resonance 1: the two highest peaks
// of the response lie within 5 % of the vowel's formants.
TEST(VowelFilter, BandpassPeaksSitOnTheFormants) {
    struct Case {
        const char* name;
        int vowel;
    } cases[] = {{"U", 0}, {"E", 7}, {"I", 8}};
    for (const Case& c : cases) {
        Vowel v;
        // Resonance 1 is stored as 0.99, the highest value the range allows.
        v.set(V::kBandpass, vowelValue(c.vowel), vowelValue(c.vowel), 0.5f, 1.0f);
        v.driver.start(1e6);
        // The impulse comes after a few control ticks of the run.
        StereoBuffer ir = testsupport::makeImpulse(8192 + 96, 96);
        v.driver.processBuffer(ir, 512);
        // Dropping the leading 96 samples makes the left channel start at the impulse, so it reads
        // as the impulse response.
        ir.left.erase(ir.left.begin(), ir.left.begin() + 96);
        struct Peak {
            double freq, level;
        };
        std::vector<Peak> peaks;
        const double step = 5.0;
        double prev2 = 0.0, prev = 0.0;
        // The scan covers 100..6000 Hz in 5 Hz steps. A step counts as a peak when its level rose
        // from the one before and is not exceeded by the next, and it is recorded one step back,
        // at f − step.
        for (double f = 100.0; f <= 6000.0; f += step) {
            const double m = testsupport::responseMagnitude(ir.left, f, 44100.0);
            if (prev > prev2 && prev >= m)
                peaks.push_back({f - step, prev});
            prev2 = prev;
            prev = m;
        }
        ASSERT_GE(peaks.size(), 2u) << c.name;
        // The two loudest peaks are taken as the formants, whatever order they fall in by
        // frequency.
        std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.level > b.level; });
        const double formants[2] = {V::kFormant1[c.vowel], V::kFormant2[c.vowel]};
        for (int k = 0; k < 2; ++k) {
            // Each of the two loudest peaks must lie within 5 % of whichever formant is closer to
            // it.
            const double nearest = std::fabs(peaks[k].freq - formants[0]) < std::fabs(peaks[k].freq - formants[1])
                                       ? formants[0]
                                       : formants[1];
            EXPECT_NEAR(peaks[k].freq, nearest, 0.05 * nearest) << c.name << " peak " << k;
        }
        // The two peaks must be closer to different formants, so a single formant cannot satisfy
        // both checks.
        EXPECT_NE(std::fabs(peaks[0].freq - formants[0]) < std::fabs(peaks[0].freq - formants[1]),
                  std::fabs(peaks[1].freq - formants[0]) < std::fabs(peaks[1].freq - formants[1]))
            << c.name << ": one peak per formant";
    }
}

// "Highpass" high-passes formant 1: what lies above it passes, the bass
// does not.
TEST(VowelFilter, HighpassModeKeepsWhatLiesAboveFormantOne) {
    // A 6000 Hz tone must come through within 6 dB, while 40 Hz must fall by at least 20 dB.
    struct Case {
        double freq;
        double minDb, maxDb;
    } cases[] = {{6000.0, -6.0, 0.0}, {40.0, -200.0, -20.0}};
    for (const Case& c : cases) {
        Vowel v;
        v.set(V::kHighpass, vowelValue(0), vowelValue(0), 0.5f, 0.3f);
        v.driver.start(1e6);
        StereoBuffer b = testsupport::makeSine(44100, c.freq, 44100.0);
        v.driver.processBuffer(b, 512);
        // Only the last 22050 samples of the second-long tone are measured, which leaves out the
        // filter's onset. The level is taken in dB relative to 0.5.
        const double db =
            testsupport::toDb(testsupport::sineAmplitude(testsupport::tail(b.left, 22050), c.freq, 44100.0) / 0.5);
        EXPECT_GT(db, c.minDb) << c.freq;
        EXPECT_LT(db, c.maxDb) << c.freq;
    }
}

// With keepFilterState set, prepare changes nothing: the module sounds as
// if no new run had started. Without it, the mix jumps and states clear.
TEST(VowelFilter, KeepStatePrepareChangesNothing) {
    for (int mode = 0; mode < V::kNumModes; ++mode) {
        for (bool keep : {true, false}) {
            Vowel a, b;
            for (Vowel* v : {&a, &b}) {
                v->set(mode, 0.1f, 0.9f, 0.2f, 0.8f);
                // A tick hook raises the Vowel Mix target to 0.9 at tick 120, the same way for
                // both modules, so a prepare that jumped the mix would change the sound.
                v->driver.setTickHook([](long tick, std::vector<float>& p) {
                    if (tick == 120)
                        p[V::kVowelMix] = 0.9f;
                });
                v->driver.start(1e6);
                StereoBuffer warm = testsupport::makeNoise(4096, 81);
                v->driver.processBuffer(warm, 512);
                v->driver.setTickHook(nullptr);
            }
            // Only a starts a new run, while b carries straight on. With keepFilterState set, the
            // two must match sample for sample on both channels. Without it, the jumped mix and
            // cleared states must make a's left channel differ.
            a.module->keepFilterState = keep;
            a.driver.start(1e6);
            StereoBuffer outA = testsupport::makeNoise(2048, 82);
            StereoBuffer outB = outA;
            a.driver.processBuffer(outA, 512);
            b.driver.processBuffer(outB, 512);
            if (keep) {
                EXPECT_EQ(outA.left, outB.left) << "mode " << mode;
                EXPECT_EQ(outA.right, outB.right) << "mode " << mode;
            } else {
                EXPECT_NE(outA.left, outB.left) << "mode " << mode;
            }
        }
    }
}

// reset clears all of mode 0's states but only some of the other modes':
// after reset, mode 0 is silent on silence while the others ring on.
TEST(VowelFilter, ResetClearsOnlyItsStates) {
    // Only Highpass is expected to be silent after reset. The other modes still hold state that
    // rings into the silent block.
    struct Case {
        int mode;
        bool rings;
    } cases[] = {{V::kHighpass, false}, {V::kLowpass, true}, {V::kBandpass, true}, {V::kComp, true}};
    for (const Case& c : cases) {
        Vowel v;
        v.set(c.mode, 0.3f, 0.3f, 0.5f, 0.9f);
        v.driver.start(1e6);
        StereoBuffer noise = testsupport::makeNoise(2048, 91);
        v.driver.processBuffer(noise, 512);
        // reset is called between blocks of the same run, with no new start.
        v.module->reset();
        StereoBuffer silence(256);
        v.driver.processBuffer(silence, 256);
        EXPECT_EQ(testsupport::peak(silence.left) > 0.0, c.rings) << "mode " << c.mode;
    }
}

// A self-clocked module runs clock() itself every 32 of its own samples,
// counted from prepare, whether or not its owner clocks it.
TEST(VowelFilter, SelfClockEveryThirtyTwoSamples) {
    // Both settings run the same calls, and only with selfClock set may the mix move.
    for (bool self : {true, false}) {
        Vowel v;
        v.module->selfClock = self;
        v.set(0, 0.0f, 1.0f, 0.2f, 0.5f);
        float l[64] = {}, r[64] = {};
        v.module->blockprocessWet(l, r, 20);  // before the run: does not count
        v.module->prepare();
        // Raising the target after prepare leaves the current mix where prepare put it until a
        // clock runs.
        v.module->setParameter(V::kVowelMix, 0.8f);
        const float start = v.module->getCurrentMix();
        v.module->blockprocessWet(l, r, 31);
        EXPECT_EQ(v.module->getCurrentMix(), start);
        // This is sample 32 since prepare, which completes the first count of 32.
        v.module->blockprocessWet(l, r, 1);
        const float first = v.module->getCurrentMix();
        if (self) {
            EXPECT_GT(first, start);
        } else {
            EXPECT_EQ(first, start);
        }
        // These 13 + 18 = 31 samples across two blocks do not reach the next 32. The single sample
        // after them, sample 64, does, so the count carries across block boundaries.
        v.module->blockprocessWet(l, r, 13);
        v.module->blockprocessWet(l, r, 18);
        EXPECT_EQ(v.module->getCurrentMix(), first);
        v.module->blockprocessWet(l, r, 1);
        if (self)
            EXPECT_GT(v.module->getCurrentMix(), first);
        else
            EXPECT_EQ(v.module->getCurrentMix(), start);
    }
}

TEST(VowelFilter, SetDryWetDoesNothing) {
    Vowel v;
    // A request of 0.1 is ignored: drywet stays 0.5 and both gains stay at 0.70710677, the square
    // root of one half.
    v.module->setdrywet(0.1f);
    EXPECT_EQ(v.module->drywet, 0.5f);
    EXPECT_EQ(v.module->wetGain, 0.70710677f);
    EXPECT_EQ(v.module->dryGain, 0.70710677f);
}

TEST(VowelFilter, DeletesThroughTheBaseFromItsAlignedBlock) {
    EffectContext ctx;
    // The module is created and deleted through a ZMEffect pointer. The client count going from 1
    // to 0 shows it joins the tempo clients on construction and leaves them on a delete through
    // the base.
    ZMEffect* e = new ZMVowelFilter(V::kFxId, ctx.info, nullptr);
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 1u);
    delete e;
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}

// A block of non-finite input does not lock the filter up.
TEST(VowelFilter, RecoversFromNonFiniteInput) {
    for (int mode = 0; mode < V::kNumModes; ++mode) {
        Vowel v;
        v.set(mode, 0.3f, 0.6f, 0.5f, 0.5f);
        v.driver.start(1e6);
        // One otherwise silent 32-sample block carries a NaN on the left and −∞ on the right. The
        // 2048 samples of noise that follow must all come out finite in every mode.
        StereoBuffer bad(32);
        bad.left[3] = NAN;
        bad.right[9] = -INFINITY;
        v.driver.processBuffer(bad, 32);
        StereoBuffer b = testsupport::makeNoise(2048, 95);
        v.driver.processBuffer(b, 512);
        EXPECT_TRUE(testsupport::allFinite(b)) << mode;
    }
}

}  // namespace
