/*
 * Tests the band pitch detector: a bank of filters, one per semitone up from a base note, whose
 * levels fall linearly and, once smoothed past a threshold, choose the current note after a hold.
 * Tests drive it with generated sines and sawtooths. For the selection rules they still the
 * filters with zero coefficients and set levels by hand. Byte-wise comparison of whole detectors
 * checks that rejected calls change nothing and that every lane form matches the scalar sums
 * exactly.
 */
#include "Shared/ZMLib/Analysis/ZMPitchDetector.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/PitchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Holds the ZMSystemInfo that every detector here is built from, set to the given sample rate,
// 44100 by default.
struct Context {
    explicit Context(float sampleRate = 44100.0f) : info(64, nullptr, nullptr, nullptr) {
        info.setSampleRate(sampleRate);
    }
    ZMSystemInfo info;
};

double noteFrequency(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Whole-object comparison: the detector holds only floats and ints.
bool sameState(const ZMPitchDetector& a, const ZMPitchDetector& b) {
    // Equal bytes also count NaN fields as equal, which == on floats would not.
    return std::memcmp(&a, &b, sizeof(ZMPitchDetector)) == 0;
}

}  // namespace

TEST(ZMPitchDetector, ConstructionSetsTheBandsAndTheDefaults) {
    Context ctx;
    ZMPitchDetector d(ctx.info, 12);
    EXPECT_EQ(12, d.currentNote);
    EXPECT_EQ(0.0f, d.heldLevel);
    EXPECT_EQ(ZMPitchDetector::kPickLoudest, d.selectionMode);
    // 109.5 ms is the decay time that parameter 1 gives at 0.05. Each decay constant is one over
    // that time in samples, 44.1 per ms times 109.5.
    EXPECT_FLOAT_EQ(109.5f, d.decayTime);
    EXPECT_FLOAT_EQ(1.0f, d.threshold);
    EXPECT_FLOAT_EQ(0.9964f, d.resonance);
    for (int b = 0; b < ZMPitchDetector::kBands; ++b) {
        EXPECT_EQ(static_cast<float>(12 + b), d.note[b]);
        EXPECT_NEAR(noteFrequency(12 + b), d.frequency[b], 0.001 * d.frequency[b]);
        EXPECT_GT(d.f[b], 0.0f);
        EXPECT_FLOAT_EQ(1.0f / (44.1f * 109.5f), d.decayConstant[b]);
    }
    // The coefficients of the plain filter at full resonance: 2 sin(pi f / rate), no damping.
    d.setParameter(0, 1.0f);
    // Every ninth band is checked against the closed form within 2%; for 220 Hz it is 2
    // sin(0.015672) = 0.031343.
    for (int b = 0; b < ZMPitchDetector::kBands; b += 9) {
        const double w = 2.0 * std::sin(std::numbers::pi * d.frequency[b] / 44100.0);
        EXPECT_NEAR(w, d.f[b], 0.02 * w) << b;
        EXPECT_EQ(0.0f, d.q[b]);
    }
}

TEST(ZMPitchDetector, TheTablesHoldValuesAndDifferences) {
    // Entries 110 to 119 of the 146 table follow 2 sin(pi c / 20); for c = 5 that is 2 sin(pi/4) =
    // 1.41421.
    for (int c = 0; c < 10; ++c)
        EXPECT_NEAR(2.0 * std::sin(std::numbers::pi * c / 20.0), sftable146table[2 * (110 + c)], 1e-5) << c;
    // Entry 11 c + 10 ends each group of 11 and holds 1 in both tables. In the 183 table the last
    // group is 0 up to its final 1.
    for (int c = 0; c <= 10; ++c) {
        EXPECT_EQ(1.0f, sftable146table[2 * (11 * c + 10)]);
        EXPECT_EQ(1.0f, sftable183table[2 * (11 * c + 10)]);
        EXPECT_EQ(c < 10 ? 0.0f : 1.0f, sftable183table[2 * (110 + c)]);
    }
    for (const ZMPitchTable* t : {&sftable146table, &sftable183table}) {
        // Values sit at even slots with the difference to the next value beside them, so 120
        // differences of 121 values are checked. Slot 241, after the last value, holds 0.
        for (int i = 0; i + 1 < 121; ++i)
            EXPECT_FLOAT_EQ((*t)[2 * (i + 1)] - (*t)[2 * i], (*t)[2 * i + 1]) << i;
        EXPECT_EQ(0.0f, (*t)[241]);
    }
    // Spot checks against the printed tables.
    EXPECT_EQ(0.86424f, sftable146table[2 * (11 * 9 + 3)]);
    EXPECT_EQ(0.94731f, sftable183table[2 * (11 * 5 + 8)]);
}

// Band 57 - 12 = 45 is the 220 Hz band. The note stays at the base 12 until 1984 samples, which is
// 62 * 32, have gone in.
TEST(ZMPitchDetector, A220HzSineBecomesNote57AtThe62ndStep) {
    Context ctx;
    ZMPitchDetector d(ctx.info, 12);
    const std::vector<float> x = testsupport::makeMonoSine(44100, 220.0, 44100.0, 1.0f);
    for (std::size_t i = 0; i < x.size(); ++i) {
        d.analyse(&x[i], 1);
        // The switch is checked after the 1984th sample, at index 1983.
        if (i + 1 < 1984)
            ASSERT_EQ(12, d.currentNote) << i;
        else
            ASSERT_EQ(57, d.currentNote) << i;
    }
}

TEST(ZMPitchDetector, SinesAndSawtoothsAreFoundOnTheirNote) {
    const struct {
        float rate;
        bool saw;
        int note;
    } cases[] = {{44100.0f, false, 33}, {44100.0f, false, 69}, {44100.0f, true, 45},  {44100.0f, true, 74},
                 {48000.0f, false, 50}, {48000.0f, true, 61},  {96000.0f, false, 40}, {96000.0f, true, 57},
                 {22050.0f, false, 72}, {22050.0f, true, 28}};
    // Each case runs half a second (22050 frames at 44100, 48000 at 96000), and the note must be
    // found within it.
    for (const auto& c : cases) {
        Context ctx(c.rate);
        ZMPitchDetector d(ctx.info, 12);
        const std::size_t frames = static_cast<std::size_t>(c.rate / 2);
        const double freq = noteFrequency(c.note);
        const std::vector<float> x = c.saw ? testsupport::makeSawtooth(frames, freq, c.rate, 1.0f)
                                           : testsupport::makeMonoSine(frames, freq, c.rate, 1.0f);
        d.analyse(x.data(), static_cast<int>(x.size()));
        EXPECT_EQ(c.note, d.currentNote) << c.rate << " Hz, saw " << c.saw;
    }
    // A new note takes over once the hold has passed.
    Context ctx;
    ZMPitchDetector d(ctx.info, 24);
    for (int note : {45, 52, 40}) {
        const std::vector<float> x = testsupport::makeMonoSine(22050, noteFrequency(note), 44100.0, 1.0f);
        d.analyse(x.data(), static_cast<int>(x.size()));
        EXPECT_EQ(note, d.currentNote);
    }
}

TEST(ZMPitchDetector, DecayTimeFollowsParameter1AndLevelsFallLinearly) {
    const struct {
        float value;
        float ms;
    } cases[] = {{0.0f, 10.0f}, {0.05f, 109.5f}, {1.0f, 2000.0f}, {-2.0f, 10.0f}, {7.0f, 2000.0f}};
    for (const auto& c : cases) {
        Context ctx;
        ZMPitchDetector d(ctx.info, 12);
        d.setParameter(1, c.value);
        EXPECT_FLOAT_EQ(c.ms, d.decayTime);
        // The tone stops dead and the filters are stilled: the levels fall
        // from their peaks in equal steps and reach 0 within the decay time.
        const std::vector<float> tone = testsupport::makeMonoSine(4410, 220.0, 44100.0, 1.0f);
        d.analyse(tone.data(), static_cast<int>(tone.size()));
        // With the filter states zeroed and only zeros fed, no band gets input, so only the decay
        // moves the levels.
        for (int b = 0; b < ZMPitchDetector::kBands; ++b)
            d.bandPass[b] = d.lowPass[b] = d.highPass[b] = 0.0f;
        // Band 45 of base 12 is note 57, the 220 Hz of the tone.
        const int band = 57 - 12;
        const float start = d.level[band];
        ASSERT_GT(start, 1.0f);
        // (Float steps leave a rounding remainder of at most a step or two.)
        const int limit = static_cast<int>(std::ceil(c.ms * 44.1f * 1.001f)) + 2;
        const float zero = 0.0f;
        std::vector<float> levels{start};
        for (int i = 0; i < limit; ++i) {
            d.analyse(&zero, 1);
            levels.push_back(d.level[band]);
        }
        for (int b = 0; b < ZMPitchDetector::kBands; ++b)
            EXPECT_EQ(0.0f, d.level[b]) << c.ms << " ms, band " << b;
        const float step = levels[0] - levels[1];
        // Steps are compared only while the level is above 0, since the last step to 0 may be
        // shorter.
        for (int i = 0; i + 1 < limit && levels[i + 1] > 0.0f; ++i)
            ASSERT_NEAR(step, levels[i] - levels[i + 1], 1e-6f * start) << c.ms << " ms, sample " << i;
        // The step takes the last peak (at most one period of the tone ago,
        // so between the level now and about twice it) to 0 in the decay time.
        const float peak = step * c.ms * 44.1f;
        EXPECT_GE(peak, start * 0.999f) << c.ms;
        EXPECT_LE(peak, start * 2.2f) << c.ms;
    }
}

TEST(ZMPitchDetector, SilenceLetsEveryBandDieAwayWithoutDenormals) {
    Context ctx;
    ZMPitchDetector d(ctx.info, 12);
    const std::vector<float> tone = testsupport::makeSawtooth(22050, 220.0, 44100.0, 1.0f);
    d.analyse(tone.data(), static_cast<int>(tone.size()));
    // Twenty seconds of zeros after half a second of sawtooth.
    const std::vector<float> silence(44100 * 20, 0.0f);
    d.analyse(silence.data(), static_cast<int>(silence.size()));
    // The lowest bands ring for seconds at the default resonance; every level
    // is far below any threshold, and no state is a denormal number.
    for (int b = 0; b < ZMPitchDetector::kBands; ++b) {
        EXPECT_LT(d.level[b], 1e-3f) << b;
        // Each filter state is either exactly 0 or a normal float; numeric_limits<float>::min is
        // the smallest normal value.
        for (float s : {d.bandPass[b], d.lowPass[b], d.highPass[b]})
            EXPECT_TRUE(s == 0.0f || std::fabs(s) >= std::numeric_limits<float>::min()) << b;
    }
    // Smoothed levels only follow levels above the threshold: they stay.
    EXPECT_GT(d.smoothedLevel[57 - 12], 1.0f);
    // With no level above the threshold no band can take the lead, so the tone's note stays.
    EXPECT_EQ(57, d.currentNote);
}

TEST(ZMPitchDetector, ABandMustLeadTheCurrentOneBy01) {
    // Two bands with fixed levels (the filters are stilled), the hold long
    // past: the louder one wins only with a lead of 0.1 or more.
    for (float lead : {0.05f, 0.09f, 0.11f, 0.5f}) {
        Context ctx;
        ZMPitchDetector d(ctx.info, 12);
        // Zero coefficients still every filter, so the hand-set levels are the only ones that
        // matter.
        for (int b = 0; b < ZMPitchDetector::kBands; ++b)
            d.f[b] = d.q[b] = 0.0f;
        // For base 12, note 22 is band 10 and note 32 is band 20.
        d.currentNote = 22;
        // A count of steps well past the hold lets a change happen at the first step.
        d.stepsSinceChange = 100;
        d.level[10] = d.smoothedLevel[10] = 2.0f;
        d.level[20] = d.smoothedLevel[20] = 2.0f + lead;
        const std::vector<float> silence(32, 0.0f);
        d.analyse(silence.data(), 32);
        // 0.09 stays on 22 and 0.11 moves to 32, so the needed lead lies between them.
        EXPECT_EQ(lead >= 0.1f ? 32 : 22, d.currentNote) << lead;
    }
}

TEST(ZMPitchDetector, SelectionModesPickLowestHighestOrLoudest) {
    const struct {
        int mode;
        int note;
    } cases[] = {{ZMPitchDetector::kPickLowest, 20},
                 {ZMPitchDetector::kPickHighest, 40},
                 {ZMPitchDetector::kPickLoudest, 30},
                 {7, 12}};
    for (const auto& c : cases) {
        Context ctx;
        ZMPitchDetector d(ctx.info, 12);
        for (int b = 0; b < ZMPitchDetector::kBands; ++b)
            d.f[b] = d.q[b] = 0.0f;
        d.selectionMode = c.mode;
        d.currentNote = 50;
        d.stepsSinceChange = 100;
        const float levels[3] = {1.5f, 3.0f, 2.0f};
        // Bands 8, 18 and 28 are notes 20, 30 and 40 with levels 1.5, 3 and 2: lowest gives 20,
        // loudest 30 and highest 40.
        for (int k = 0; k < 3; ++k)
            d.level[8 + 10 * k] = d.smoothedLevel[8 + 10 * k] = levels[k];
        d.analyse(std::vector<float>(32, 0.0f).data(), 32);
        // Band 0 (mode 7) has no lead over the current band: nothing changes.
        EXPECT_EQ(c.mode == 7 ? 50 : c.note, d.currentNote) << c.mode;
    }
}

TEST(ZMPitchDetector, IgnoredCallsAndOutOfRangeParameters) {
    Context ctx;
    ZMPitchDetector d(ctx.info, 12);
    const std::vector<float> x = testsupport::makeMonoSine(3000, 220.0, 44100.0, 1.0f);
    d.analyse(x.data(), static_cast<int>(x.size()));
    // A copy taken after some input, so the rejected calls below can be checked byte for byte.
    const ZMPitchDetector before = d;
    d.setParameter(7, 0.5f);
    d.setParameter(-1, 0.5f);
    d.analyse(x.data(), 0);
    d.analyse(x.data(), -5);
    // A null pointer with a positive count is ignored like the zero and negative counts.
    d.analyse(nullptr, 10);
    for (int p = 0; p < 4; ++p) {
        // Unlike 7, which clamps to 1, NaN and infinity leave every byte unchanged for each of the
        // four parameters.
        d.setParameter(p, std::numeric_limits<float>::quiet_NaN());
        d.setParameter(p, std::numeric_limits<float>::infinity());
    }
    EXPECT_TRUE(sameState(before, d));

    // Out of range is clamped: the coefficients of 1.2 are those of 1.0 and
    // every coefficient stays finite (ASan sees a read past a table).
    ZMPitchDetector at1(ctx.info, 12), over(ctx.info, 12), under(ctx.info, 12), at0(ctx.info, 12);
    at1.setParameter(0, 1.0f);
    over.setParameter(0, 1.2f);
    under.setParameter(0, -0.5f);
    at0.setParameter(0, 0.0f);
    EXPECT_TRUE(sameState(at1, over));
    EXPECT_TRUE(sameState(at0, under));
    // Base notes at the ends of the note table read no entry outside it.
    for (int base : {-100, -36, 130, 400}) {
        // Bases far outside the note range still give finite coefficients in every band.
        ZMPitchDetector edge(ctx.info, base);
        edge.setParameter(0, 1.0f);
        for (int b = 0; b < ZMPitchDetector::kBands; ++b) {
            ASSERT_TRUE(std::isfinite(edge.f[b])) << base;
            ASSERT_TRUE(std::isfinite(edge.q[b])) << base;
        }
    }
}

TEST(ZMPitchDetector, ResetKeepsTheFiltersAndInitClearsEverything) {
    Context ctx;
    ZMPitchDetector d(ctx.info, 12);
    const std::vector<float> x = testsupport::makeMonoSine(22050, 220.0, 44100.0, 1.0f);
    d.analyse(x.data(), static_cast<int>(x.size()));
    ASSERT_EQ(57, d.currentNote);
    // The 220 Hz band's filter state, which reset keeps.
    const float band = d.bandPass[45];
    d.reset();
    EXPECT_EQ(12, d.currentNote);
    EXPECT_EQ(0.0f, d.heldLevel);
    EXPECT_EQ(0.0f, d.smoothedLevel[45]);
    EXPECT_EQ(band, d.bandPass[45]);

    // init also zeroes the coefficients, so the filters never move and the note stays at the base
    // 12.
    d.init();
    d.analyse(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(12, d.currentNote);
    EXPECT_EQ(0.0f, d.f[45]);
    EXPECT_EQ(0.0f, d.level[45]);
    // calcinit rebuilds the bands from the info. Parameters 0 and 1 at 0.9964 and 0.05 restore the
    // default resonance and the 109.5 ms decay, so 220 Hz is found again.
    d.calcinit(ctx.info);
    d.setParameter(0, 0.9964f);
    d.setParameter(1, 0.05f);
    d.analyse(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(57, d.currentNote);
}

TEST(ZMPitchDetector, LaneFormsEqualTheScalarRuleBitForBit) {
    Context ctx;
    std::vector<float> x = testsupport::makeSawtooth(10000, 180.0, 44100.0, 0.9f);
    const std::vector<float> noise = testsupport::makeMonoNoise(10000, 9, 0.4f);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += noise[i] + (i > 5000 ? 0.8f * std::sin(0.05f * static_cast<float>(i)) : 0.0f);
    for (ZMSumLanes form : {ZMSumLanes::Four, ZMSumLanes::Eight, ZMSumLanes::Best}) {
        // Block sizes that are and are not multiples of the lane widths, so whole lanes and
        // leftovers both run.
        for (int block : {1, 7, 32, 64, 333}) {
            ZMPitchDetector lanes(ctx.info, 24), scalar(ctx.info, 24);
            for (std::size_t i = 0; i < x.size(); i += static_cast<std::size_t>(block)) {
                const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - i));
                // Every parameter moves now and then.
                if (i % 2000 < static_cast<std::size_t>(block))
                    for (ZMPitchDetector* d : {&lanes, &scalar})
                        d->setParameter(static_cast<int>(i / 2000) % 4, static_cast<float>(i % 7) / 6.0f);
                lanes.analyseWith(&x[i], n, form);
                scalar.analyseWith(&x[i], n, ZMSumLanes::One);
                // States must agree byte for byte after every block, not only at the end.
                ASSERT_TRUE(sameState(lanes, scalar))
                    << "form " << static_cast<int>(form) << ", block " << block << ", sample " << i;
            }
        }
    }
}

TEST(ZMPitchDetector, NonFiniteInputIsForgottenAtTheNextStep) {
    Context ctx;
    ZMPitchDetector d(ctx.info, 12);
    std::vector<float> bad(100, std::numeric_limits<float>::quiet_NaN());
    // An infinity among the NaNs.
    bad[50] = std::numeric_limits<float>::infinity();
    d.analyse(bad.data(), static_cast<int>(bad.size()));
    const std::vector<float> x = testsupport::makeMonoSine(22050, 220.0, 44100.0, 1.0f);
    // After half a second of sine the non-finite input has left no trace: every level is finite
    // and the 220 Hz note is found.
    d.analyse(x.data(), static_cast<int>(x.size()));
    for (int b = 0; b < ZMPitchDetector::kBands; ++b) {
        ASSERT_TRUE(std::isfinite(d.level[b]));
        ASSERT_TRUE(std::isfinite(d.smoothedLevel[b]));
    }
    EXPECT_EQ(57, d.currentNote);
}
