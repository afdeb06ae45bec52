// The phaser: stages and options, sweep positions, LFO rates, notches of
// the magnitude response, feedback and the dry part.
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"

#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace zmquorvexphaser_test {
namespace {

// Sample rate that every expected value below is computed at; the sweep ends checked at
// construction divide by the same 44100.
constexpr double kRate = 44100.0;
constexpr double kPi = std::numbers::pi;

// Maps a sweep position v (a frequency divided by the sample rate) to the coefficient the ramps
// should target. For example, v = 880/44100 ≈ 0.01995 gives 0.98005 / 1.01995 ≈ 0.9609, and v = 0
// gives 1.
double coefficientFor(double v) {
    return (1.0 - v) / (1.0 + v);
}

// Members initialise in declaration order, so ctx exists before the phaser takes ctx.info, and the
// phaser exists before the driver binds to it; reordering these fields would hand a constructor an
// unbuilt object.
struct PhaserFixture : ::testing::Test {
    testsupport::EffectContext ctx;
    ZMQuorvexPhaser phaser{ZMQuorvexPhaser::kFxId, ctx.info};
    testsupport::EffectDriver driver{phaser};

    // Indices 0 to 3 are Phase, Feedback, Depth and Width, the order ConstructionState checks by
    // name.
    void set(float phase, float feedback, float depth, float width) {
        driver.setParameter(0, phase);
        driver.setParameter(1, feedback);
        driver.setParameter(2, depth);
        driver.setParameter(3, width);
    }
};

// |H(f)| of an impulse response, by a rotating phasor.
double magnitudeAt(const std::vector<float>& ir, double hz) {
    // Sums h[n] e^(-j 2 pi f n / fs), the response at f, by multiplying a unit phasor once per tap
    // instead of calling sin and cos per tap; the running product stays in double across the 16384
    // taps.
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / kRate);
    std::complex<double> rot(1.0, 0.0), sum(0.0, 0.0);
    for (float h : ir) {
        sum += static_cast<double>(h) * rot;
        rot *= step;
    }
    return std::abs(sum);
}

// The frequencies of the two deepest local minima of |H| on a log grid.
std::vector<double> deepestNotches(const std::vector<float>& ir) {
    std::vector<double> freqs, mags;
    // Steps 0.2 % at a time, about 2966 points from 40 Hz to 15 kHz, fine enough for the 2 %
    // tolerances on notch frequencies.
    for (double f = 40.0; f < 15000.0; f *= 1.002) {
        freqs.push_back(f);
        mags.push_back(magnitudeAt(ir, f));
    }
    std::vector<std::pair<double, double>> minima;  // (magnitude, frequency)
    // Strict on the left and non-strict on the right, so a flat-bottomed minimum is recorded once,
    // at its first point; the two grid ends can never count.
    for (size_t i = 1; i + 1 < mags.size(); ++i)
        if (mags[i] < mags[i - 1] && mags[i] <= mags[i + 1])
            minima.emplace_back(mags[i], freqs[i]);
    // Sorting the (magnitude, frequency) pairs puts the deepest minima first; the second sort then
    // orders the kept two by frequency, so notches[0] is the lower notch. With fewer than two
    // minima the result is shorter, which the callers assert against.
    std::sort(minima.begin(), minima.end());
    std::vector<double> out;
    for (size_t i = 0; i < minima.size() && i < 2; ++i)
        out.push_back(minima[i].second);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The stored values (0.2, 0.7, 0.7, 0.7) differ from getDefaultValue, which reports 0.5 for all
// four parameters.
TEST_F(PhaserFixture, ConstructionState) {
    EXPECT_STREQ(phaser.effectName, "Phaser");
    EXPECT_EQ(phaser.id, 9);
    EXPECT_EQ(phaser.numParams, 4u);
    const char* names[] = {"Phase", "Feedback", "Depth", "Width"};
    const float start[] = {0.2f, 0.7f, 0.7f, 0.7f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(phaser.getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(phaser.values[i], start[i]);
        EXPECT_EQ(phaser.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    // "Width" holds 0.7, but its offset starts at 0.
    EXPECT_EQ(phaser.getWidthOffset(), 0.0f);
    // Stage option 0 means 3 stages.
    EXPECT_EQ(phaser.getStages(), 3);
    EXPECT_EQ(phaser.getPhaseMode(), ZMQuorvexPhaser::PhaseDirect);
    EXPECT_EQ(phaser.getPhase(), 0.0f);
    EXPECT_FLOAT_EQ(phaser.getFeedbackGoal(), 0.63f);
    EXPECT_FLOAT_EQ(phaser.getSweepLow(), 880.0f / 44100.0f);
    EXPECT_FLOAT_EQ(phaser.getSweepHigh(), 3200.0f / 44100.0f);
    EXPECT_TRUE(phaser.needsClock());
    EXPECT_TRUE(ctx.tempoClients.isInside(&phaser));
    // Four memory entries in all, and each of the two state arrays is registered exactly once.
    EXPECT_EQ(ctx.memory.getNumEntries(), 4u);
    EXPECT_EQ(ctx.memory.countEntries(phaser.getStates(0)), 1u);
    EXPECT_EQ(ctx.memory.countEntries(phaser.getStates(1)), 1u);
}

// The inner scope ends the phaser's life, after which it must have left both the tempo client list
// and the memory manager.
TEST(ZMQuorvexPhaser, DestructionLeavesTheManagers) {
    testsupport::EffectContext ctx;
    {
        ZMQuorvexPhaser phaser(9, ctx.info);
        EXPECT_EQ(ctx.tempoClients.getNumClients(), 1u);
    }
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
    EXPECT_EQ(ctx.memory.getNumEntries(), 0u);
}

// The table covers each case: stages clamp to 0 to 5, the invert option clamps to 0 to 1, the
// phase mode to 0 to 2 and the mixer to 0 to 6, while indices 3 and 5 always store 0.
TEST_F(PhaserFixture, OptionsAreListedAndBroughtIntoTheirLists) {
    struct Case {
        int index;
        int option;
        int stored;
    };
    // Stages: option 5 is 8 stages; options outside the list are clamped.
    for (Case c :
         {Case{0, 5, 5}, Case{0, 9, 5}, Case{0, -2, 0}, Case{0, 2, 2}, Case{1, 1, 1}, Case{1, 4, 1}, Case{2, 2, 2},
          Case{2, 3, 2}, Case{2, -1, 0}, Case{4, 6, 6}, Case{4, 7, 6}, Case{3, 2, 0}, Case{5, 1, 0}}) {
        phaser.setAttribute(c.index, c.option);
        EXPECT_EQ(phaser.getAttribute(c.index), c.stored) << c.index << " " << c.option;
    }
    // The stage count is the option plus 3, so option 9, clamped to 5, gives 8 stages.
    phaser.setAttribute(0, 9);
    EXPECT_EQ(phaser.getStages(), 8);
    phaser.setAttribute(0, 0);
    EXPECT_EQ(phaser.getStages(), 3);

    std::vector<std::string> out;
    phaser.getAttributeOptions(0, out);
    EXPECT_EQ(out, (std::vector<std::string>{"3 Stages", "4 Stages", "5 Stages", "6 Stages", "7 Stages", "8 Stages"}));
    out.clear();
    phaser.getAttributeOptions(1, out);
    EXPECT_EQ(out, (std::vector<std::string>{"Normal", "Invert"}));
    out.clear();
    phaser.getAttributeOptions(2, out);
    EXPECT_EQ(out, (std::vector<std::string>{"Phase Direct", "Phase Lfo Sync", "Phase Lfo Free"}));
    out.clear();
    phaser.getAttributeOptions(4, out);
    EXPECT_EQ(out.size(), 7u);
    EXPECT_EQ(out.front(), "Linear");
    out.clear();
    phaser.getAttributeOptions(3, out);
    EXPECT_TRUE(out.empty());
}

// Uses the largest stage count with Feedback, Depth and Width at 1 and full-scale noise, the
// setting most likely to blow up.
TEST_F(PhaserFixture, StageOptionOutsideTheListProcessesEightStages) {
    set(0.3f, 1.0f, 1.0f, 1.0f);
    phaser.setAttribute(0, 9);
    auto noise = testsupport::makeNoise(8192, 4, 1.0f);
    driver.start(8192);
    driver.processBuffer(noise, 32);
    EXPECT_TRUE(testsupport::allFinite(noise));
    EXPECT_EQ(phaser.getStages(), 8);
}

TEST_F(PhaserFixture, DirectPhaseSetsTheSweepEndsAndWidthLeadsTheRight) {
    struct Case {
        float phase;
        float width;
        double leftV;
        double rightV;
    };
    const double low = 880.0 / kRate, high = 3200.0 / kRate, mid = 0.5 * (low + high);
    // Phase 0.25 gives the low end, 0.75 the high end and 0 the middle. Width 1 moves the right
    // channel a quarter cycle ahead: at phase 0.25 the left sits at low and the right at mid, and
    // at 0.5 the left sits at mid and the right at high.
    for (Case c : {Case{0.25f, 0.0f, low, low}, Case{0.75f, 0.0f, high, high}, Case{0.25f, 1.0f, low, mid},
                   Case{0.5f, 1.0f, mid, high}, Case{0.0f, 0.0f, mid, mid}}) {
        phaser.setParameter(3, c.width);
        phaser.setParameter(0, c.phase);
        // All 8 coefficient slots carry the same target, even though only 3 stages are active.
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(phaser.getRamp(0).target[i], coefficientFor(c.leftV), 1e-5) << c.phase << " " << c.width;
            EXPECT_NEAR(phaser.getRamp(1).target[i], coefficientFor(c.rightV), 1e-5) << c.phase << " " << c.width;
        }
    }
}

TEST_F(PhaserFixture, SyncedLfoRateAndTexts) {
    char text[kZMValueTextSize];
    // In the default direct mode, Phase is shown as a plain number.
    phaser.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ(text, "0.00");
    phaser.setAttribute(2, ZMQuorvexPhaser::PhaseLfoSync);
    phaser.setParameter(0, 0.0f);
    // "1/1" at 120 BPM: 88200 samples per cycle, 2 pi 32 / 88200 per tick.
    EXPECT_NEAR(phaser.getPhaseIncrement(), 2.0 * kPi * 32.0 / 88200.0, 1e-7);
    // The same increment as a literal, reused by LfoAdvancesPerTickAndPrepareParksItMidRange.
    EXPECT_NEAR(phaser.getPhaseIncrement(), 0.0022796, 1e-7);
    phaser.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ(text, "1/1");
    phaser.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ(text, "1/128P");
    phaser.getParameterValueString(1, 0.5f, text);
    EXPECT_STREQ(text, "50.00");
    phaser.setAttribute(2, ZMQuorvexPhaser::PhaseLfoFree);
    phaser.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ(text, "0.00");
    // An out-of-range index must leave the caller's text untouched.
    std::strcpy(text, "keep");
    phaser.getParameterValueString(4, 0.5f, text);
    EXPECT_STREQ(text, "keep");

    // The synced rate follows the tempo when "Phase" is set again.
    phaser.setAttribute(2, ZMQuorvexPhaser::PhaseLfoSync);
    // A tempo change alone does not move the rate; only setting Phase again recomputes it. At 60
    // BPM a 1/1 cycle lasts 176400 samples.
    ctx.info.setTempo(60.0);
    phaser.setParameter(0, 0.0f);
    EXPECT_NEAR(phaser.getPhaseIncrement(), 2.0 * kPi * 32.0 / 176400.0, 1e-7);
}

TEST_F(PhaserFixture, FreeLfoRate) {
    phaser.setAttribute(2, ZMQuorvexPhaser::PhaseLfoFree);
    struct Case {
        float value;
        double hz;
    };
    for (Case c : {Case{0.0f, 1.0 / 1.0001}, Case{1.0f, 1.0 / 0.0801}}) {
        phaser.setParameter(0, c.value);
        // Converts back to Hz, since the increment is per 32-sample tick. For example, 0.0022796 /
        // 2 pi x 44100 / 32 = 0.5 Hz, the rate of a 1/1 cycle at 120 BPM.
        const double hz = phaser.getPhaseIncrement() / (2.0 * kPi) * kRate / 32.0;
        EXPECT_NEAR(hz, c.hz, 1e-3 * c.hz) << c.value;
    }
}

TEST_F(PhaserFixture, LfoAdvancesPerTickAndPrepareParksItMidRange) {
    phaser.setParameter(3, 0.0f);
    phaser.setAttribute(2, ZMQuorvexPhaser::PhaseLfoSync);
    phaser.setParameter(0, 0.0f);
    // After 100 ticks the phase is about 0.228, within 1e-4.
    for (int i = 0; i < 100; ++i)
        phaser.clock();
    EXPECT_NEAR(phaser.getPhase(), 100 * 0.0022796, 1e-4);

    // After prepare, the phase stays at 0 and the left target stays mid-range on every tick until
    // Phase is set again. Width is 0, so mid is the phase-0 position.
    phaser.prepare();
    const double mid = coefficientFor(0.5 * (880.0 + 3200.0) / kRate);
    for (int tick = 0; tick < 50; ++tick) {
        phaser.clock();
        EXPECT_EQ(phaser.getPhase(), 0.0f);
        EXPECT_NEAR(phaser.getRamp(0).target[0], mid, 1e-5);
    }
    phaser.setParameter(0, 0.0f);
    phaser.clock();
    // After Phase is set again, a single tick advances exactly one increment.
    EXPECT_NEAR(phaser.getPhase(), 0.0022796, 1e-6);
}

TEST_F(PhaserFixture, NotchesOfTheMagnitudeResponse) {
    // Four stages, no feedback, depth 0.75: 0.75 (x + allpass^4 x) has its
    // notches where the chain turns the phase by pi and 3 pi.
    phaser.setAttribute(0, 1);
    struct Case {
        float phase;
        double v;
    };
    for (Case c : {Case{0.25f, 880.0 / kRate}, Case{0.75f, 3200.0 / kRate}}) {
        set(c.phase, 0.0f, 0.75f, 0.0f);
        auto ir = testsupport::makeImpulse(16384);
        driver.start(16384);
        driver.processBuffer(ir, 512);
        const std::vector<double> notches = deepestNotches(ir.left);
        ASSERT_EQ(notches.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            // Expected notch k is fs/pi atan(v tan((2k+1) pi / 8)). For v = 880/44100, k = 0 gives
            // 14037.5 x atan(0.01995 x 0.41421) ≈ 116 Hz, and k = 1 gives about 676 Hz, the
            // figures the next test pins.
            const double expected = kRate / kPi * std::atan(c.v * std::tan(kPi * (2 * k + 1) / 8.0));
            EXPECT_NEAR(notches[static_cast<size_t>(k)], expected, 0.02 * expected) << c.phase << " " << k;
        }
        // The depth at the lower notch must be below 0.05, against up to 1.5 where the dry and
        // chain signals add in phase.
        EXPECT_LT(magnitudeAt(ir.left, notches[0]), 0.05);
    }
}

TEST_F(PhaserFixture, NotchFrequenciesOfTheSweepEnds) {
    // The figures users see: 116 / 676 Hz at Phase 0.25, 422 / 2434 Hz at 0.75.
    phaser.setAttribute(0, 1);
    struct Case {
        float phase;
        double first;
        double second;
    };
    for (Case c : {Case{0.25f, 116.0, 676.0}, Case{0.75f, 422.0, 2434.0}}) {
        set(c.phase, 0.0f, 0.75f, 0.0f);
        auto ir = testsupport::makeImpulse(16384);
        driver.start(16384);
        driver.processBuffer(ir, 64);
        // Width is 0, so the right channel must show the same notches as the left.
        const std::vector<double> notches = deepestNotches(ir.right);
        ASSERT_EQ(notches.size(), 2u);
        EXPECT_NEAR(notches[0], c.first, 0.02 * c.first);
        EXPECT_NEAR(notches[1], c.second, 0.02 * c.second);
    }
}

TEST_F(PhaserFixture, OutputKeepsThreeQuartersOfTheInputInEveryMixerMode) {
    for (int mode = 0; mode < 7; ++mode) {
        set(0.4f, 0.5f, 0.0f, 0.5f);
        // Depth 0 leaves exactly 0.75 x input in every one of the 7 mixer modes, whatever the
        // other settings are.
        phaser.setAttribute(4, mode);
        auto noise = testsupport::makeNoise(1024, 8);
        auto out = noise;
        driver.start(1024);
        driver.processBuffer(out, 100);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out.left[i], 0.75f * noise.left[i], 1e-7) << mode << " " << i;
            ASSERT_NEAR(out.right[i], 0.75f * noise.right[i], 1e-7) << mode << " " << i;
        }
    }
}

TEST_F(PhaserFixture, InvertActsAtTheNextSampleAndFeedbackGlidesOverOneTick) {
    set(0.5f, 1.0f, 1.0f, 0.0f);
    driver.start(64);
    // Feedback 1 reaches the chain as 0.9.
    EXPECT_NEAR(phaser.getFeedbackCurrent(), 0.9, 1e-6);
    // A step input: with "Invert" the feedback subtracts, so the chain's
    // output differs from the first sample on.
    auto a = testsupport::makeNoise(64, 3);
    auto b = a;
    driver.processBuffer(a, 64);
    phaser.setAttribute(1, 1);
    driver.start(64);
    driver.processBuffer(b, 64);
    EXPECT_EQ(a.left[0], b.left[0]);  // no feedback sample yet
    EXPECT_NE(a.left[1], b.left[1]);

    phaser.setParameter(1, 0.0f);
    phaser.clock();
    float l[16] = {}, r[16] = {};
    phaser.blockprocessWet(l, r, 16);
    // One tick starts a glide that is half done after 16 samples and finished after 32, one
    // control period.
    EXPECT_NEAR(phaser.getFeedbackCurrent(), 0.9 * 0.5, 1e-6);
    phaser.blockprocessWet(l, r, 16);
    EXPECT_NEAR(phaser.getFeedbackCurrent(), 0.0, 1e-6);
}

TEST_F(PhaserFixture, CoefficientsGlideOverOneControlPeriod) {
    set(0.25f, 0.0f, 1.0f, 0.0f);
    driver.start(64);
    const float from = phaser.getRamp(0).current[0];
    phaser.setParameter(0, 0.75f);
    const float to = phaser.getRamp(0).target[0];
    phaser.clock();
    float l[32] = {}, r[32] = {};
    phaser.blockprocessWet(l, r, 16);
    // The coefficient moves linearly: it is halfway after 16 of the 32 samples.
    EXPECT_NEAR(phaser.getRamp(0).current[0], from + 0.5f * (to - from), 1e-5);
    phaser.blockprocessWet(l, r, 16);
    EXPECT_NEAR(phaser.getRamp(0).current[0], to, 1e-5);
    phaser.clock();
    // The next tick stops the glide and leaves current exactly at the target.
    EXPECT_EQ(phaser.getRamp(0).increment[0], 0.0f);
    EXPECT_EQ(phaser.getRamp(0).current[0], to);
}

TEST_F(PhaserFixture, MemoryResetAndResetClearTheStates) {
    set(0.3f, 0.8f, 1.0f, 0.5f);
    auto noise = testsupport::makeNoise(256, 2);
    driver.start(256);
    driver.processBuffer(noise, 64);
    // Filling the memory manager must leave both registered state arrays at zero, as reset does
    // for the left array.
    ctx.memory.fillAll();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(phaser.getStates(0)[i], 0.0f);
        EXPECT_EQ(phaser.getStates(1)[i], 0.0f);
    }
    driver.processBuffer(noise, 64);
    phaser.reset();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(phaser.getStates(0)[i], 0.0f);
}

TEST_F(PhaserFixture, SampleRateChangeMovesTheSweepRange) {
    ctx.info.setSampleRate(96000.0f);
    // Only the notification to tempo clients makes the phaser recompute its sweep ends for the new
    // rate.
    ctx.tempoClients.informClientsSRate();
    EXPECT_FLOAT_EQ(phaser.getSweepLow(), 880.0f / 96000.0f);
    EXPECT_FLOAT_EQ(phaser.getSweepHigh(), 3200.0f / 96000.0f);
}

TEST(ZMQuorvexPhaserSweep, EverySettingGivesFiniteOutputAndSilenceStaysSilent) {
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) {
        return std::make_unique<ZMQuorvexPhaser>(ZMQuorvexPhaser::kFxId, info);
    };
    // For every one of 20 sweep settings, full-scale noise must come out finite and silent input
    // must stay below 1e-8 peak.
    for (const auto& c : testsupport::makeSweepCases(make, 20)) {
        auto out = testsupport::runSweepCase(make, c, testsupport::makeNoise(44100, 23, 1.0f));
        EXPECT_TRUE(testsupport::allFinite(out)) << c.label;
        auto quiet = testsupport::runSweepCase(make, c, testsupport::StereoBuffer(44100));
        EXPECT_LT(testsupport::peak(quiet.left), 1e-8) << c.label;
        EXPECT_LT(testsupport::peak(quiet.right), 1e-8) << c.label;
    }
}

}  // namespace zmquorvexphaser_test
