// The tonalizer: note and scale lookups, note names, delay lengths, the
// resonators as heard, glides, tempo changes, run starts and option bounds.
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"

#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zmtonalizerstepcairn_test {
namespace {

// This is the rate the test contexts run at: 88200-sample lines below are two seconds of it.
constexpr double kRate = 44100.0;

// Equal temperament with note 69 at 440 Hz; for example, 54 gives 440 · 2^(-15/12) ≈ 185.0 Hz, 24
// gives 32.70 Hz and 84 gives 1046.5 Hz.
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Fundamental frequency of a periodic signal: the first normalised
// autocorrelation peak (lags for 2 kHz down to 25 Hz) that reaches 90 % of
// the strongest one, refined by a parabola. Uses the first 16384 samples
// after skip.
double fundamental(std::span<const float> x, double rate, size_t skip = 2048) {
    // At 44100 Hz the searched lags run from 22 to 1764 samples.
    const int minLag = static_cast<int>(rate / 2000.0);
    const int maxLag = static_cast<int>(rate / 25.0);
    const std::span<const float> y = x.subspan(skip);
    // The extra -2 keeps y[i + lag] in range for the widest lag, maxLag + 1: i + lag is at most
    // size - 2.
    const int n = std::min(16384, static_cast<int>(y.size()) - maxLag - 2);
    // r is indexed by the lag itself and sized so maxLag + 1 fits; lags below minLag - 1 stay 0
    // and are never read.
    std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
    // One lag past each end is computed so the neighbour test and the parabola have values at
    // minLag and maxLag.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double s = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < n; ++i) {
            const double a = y[static_cast<size_t>(i)], b = y[static_cast<size_t>(i + lag)];
            s += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        // The tiny term keeps the division finite when a window is all zeros, which then gives a
        // correlation of 0.
        r[static_cast<size_t>(lag)] = s / std::sqrt(e0 * e1 + 1e-300);
    }
    double strongest = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        strongest = std::max(strongest, r[static_cast<size_t>(lag)]);
    // If no lag passes the test, minLag is used.
    int best = minLag;
    // Taking the first local peak within 90 % of the strongest picks the true period over its
    // multiples, which correlate almost as well and would read an octave low.
    for (int lag = minLag; lag <= maxLag; ++lag) {
        const double v = r[static_cast<size_t>(lag)];
        if (v >= 0.9 * strongest && v >= r[static_cast<size_t>(lag - 1)] && v >= r[static_cast<size_t>(lag + 1)]) {
            best = lag;
            break;
        }
    }
    const double a = r[static_cast<size_t>(best - 1)], b = r[static_cast<size_t>(best)],
                 c = r[static_cast<size_t>(best + 1)];
    // This is the vertex of the parabola through the three values, as a fraction of a lag added to
    // best.
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    // For example, a refined lag of 238.4 samples gives 44100 / 238.4 ≈ 185.0 Hz.
    return rate / (best + shift);
}

// Members initialise in declaration order: the tonalizer needs ctx.info and the driver needs the
// tonalizer, so this order must stay.
struct TonalizerFixture : ::testing::Test {
    testsupport::EffectContext ctx;
    ZMTonalizerSTEPCAIRN tonalizer{ZMTonalizerSTEPCAIRN::kFxId, ctx.info, nullptr};
    testsupport::EffectDriver driver{tonalizer};

    // The ringing of an impulse, in host blocks of 256.
    testsupport::StereoBuffer ring(size_t frames) {
        auto ir = testsupport::makeImpulse(frames);
        driver.start(static_cast<double>(frames));
        // The buffer is processed in place, so the returned impulse now holds the effect's output.
        driver.processBuffer(ir, 256);
        return ir;
    }
};

}  // namespace

TEST(ZMTonalizerNotes, GetNoteByScale) {
    struct Case {
        int scale;
        float value;
        float note;
    };
    // The chromatic scale 0 maps a value linearly onto notes 24 to 84 (0.51 → 54.6), scales 1 and
    // 6 reach 96, scale 3 reaches 120 and scale 5 reaches 108. Named scales snap down: 24 + 37.5 =
    // 61.5 in Major gives 60. Scale options 24 and -1 give 0, and values above 1, below 0 or NaN
    // are clamped to the ends of the range.
    const Case cases[] = {
        {0, 0.0f, 24.0f},           {0, 1.0f, 84.0f},          {0, 0.5f, 54.0f},  {0, 0.51f, 54.6f},
        {1, 0.5f, 60.0f},           {1, 1.0f, 96.0f},          {2, 1.0f, 96.0f},  {3, 1.0f, 120.0f},
        {4, 1.0f, 84.0f},           {5, 1.0f, 108.0f},         {6, 0.99f, 84.0f}, {6, 1.0f, 96.0f},
        {6, 0.5f, 60.0f},           {7, 37.5f / 60.0f, 60.0f}, {7, 1.0f, 84.0f},  {12, 44.5f / 60.0f, 67.0f},
        {18, 38.5f / 60.0f, 61.0f}, {23, 0.0f, 24.0f},         {24, 0.5f, 0.0f},  {-1, 0.5f, 0.0f},
        {0, 2.0f, 84.0f},           {0, -1.0f, 24.0f},         {0, NAN, 24.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(getNote(c.value, c.scale), c.note) << c.scale << " " << c.value;
}

TEST(ZMTonalizerNotes, NamedScalesSnapDownWithinTheOctave) {
    // Every named scale: each note of an octave snaps to the largest degree
    // of the scale's pattern not above it.
    const std::vector<std::vector<int>> degrees = {
        {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 11},    {0, 2, 3, 5, 7, 9, 11},    {0, 2, 4, 7, 9},
        {0, 3, 5, 7, 10},       {0, 3, 5, 6, 7, 10},       {0, 2, 4, 5, 7, 8, 9, 11}, {0, 1, 3, 5, 7, 9, 11},
        {0, 1, 3, 5, 7, 8, 11}, {0, 1, 3, 4, 5, 6, 8, 10}, {0, 2, 3, 5, 7, 9, 11},    {0, 1, 5, 7, 8},
        {0, 1, 3, 7, 8},        {0, 2, 4, 5, 6, 8, 10},    {0, 2, 4, 5, 7, 8, 10},    {0, 1, 4, 5, 7, 9, 10},
        {0, 1, 4, 5, 7, 8, 10}};
    // Options 7 to 23 are the named scales from "Major" on; degrees[option - 7] holds each one's
    // pattern.
    for (int option = 7; option < 24; ++option) {
        const auto& deg = degrees[static_cast<size_t>(option - 7)];
        for (int n = 48; n < 60; ++n) {
            // v sits midway inside note n on the chromatic mapping (24 + 60·v = n + 0.5), so float
            // error cannot tip it across a semitone.
            const float v = (static_cast<float>(n) + 0.5f - 24.0f) / 60.0f;
            // g is the largest degree not above the pitch class; for example, in Major, n = 49 has
            // class 1, g = 0, and the note snaps to 48.
            int g = 0;
            for (int d : deg)
                if (d <= n % 12)
                    g = d;
            EXPECT_FLOAT_EQ(getNote(v, option), static_cast<float>(n - n % 12 + g)) << option << " " << n;
        }
    }
}

TEST(ZMTonalizerNotes, NoteNames) {
    struct Case {
        float note;
        const char* text;
    };
    char text[kZMValueTextSize];
    // Note 60 is C3, so the octave is note / 12 - 2 and 12 gives C-1; fractions are dropped (61.9
    // → C#3). The remaining cases pin what negative, huge and NaN notes print.
    for (Case c : {Case{24.0f, "C0"}, Case{60.0f, "C3"}, Case{84.0f, "C5"}, Case{61.9f, "C#3"}, Case{59.0f, "B2"},
                   Case{54.0f, "F#2"}, Case{12.0f, "C-1"}, Case{-1.0f, "Err"}, Case{-13.0f, "Err"}, Case{-12.0f, "C-3"},
                   Case{1e30f, "E83331"}, Case{NAN, "C-2"}}) {
        converttonotes(c.note, text);
        EXPECT_STREQ(text, c.text) << c.note;
    }
}

TEST(ZMTonalizerNotes, ScaleOptionList) {
    std::vector<std::string> names;
    ZMAppendToneScaleNames(names);
    // The position of each name in this list is the scale option used by getNote and setAttribute,
    // for example 6 "Octave" and 7 "Major".
    const std::vector<std::string> expected = {"Chromatic",
                                               "Whole",
                                               "3rd",
                                               "4rd",
                                               "5th",
                                               "7th",
                                               "Octave",
                                               "Major",
                                               "Harmonic Minor",
                                               "Melodic Minor",
                                               "Major Pentatonic",
                                               "Minor Pentatonic",
                                               "Blues",
                                               "General Bebop",
                                               "Neapolitan Major",
                                               "Neapolitan Minor",
                                               "Spanish 8 tone",
                                               "JazzMinor",
                                               "Japanese",
                                               "Balinese",
                                               "Arabian",
                                               "Hindu",
                                               "Gypsy",
                                               "Jewish"};
    EXPECT_EQ(names, expected);
}

TEST_F(TonalizerFixture, ConstructionState) {
    EXPECT_STREQ(tonalizer.effectName, "Tonalizer");
    EXPECT_EQ(tonalizer.id, 8);
    // There are five slots; the fifth has no name of its own.
    const char* names[] = {"Note Left", "Note Right", "Feedback", "Filter", "no name set"};
    const float start[] = {0.0f, 0.0f, 0.85f, 0.25f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(tonalizer.getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(tonalizer.values[i], start[i]);
        // Every default is 0.5, even where the starting value differs.
        EXPECT_EQ(tonalizer.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    EXPECT_EQ(tonalizer.getLineLength(), 88200u);  // four beats at 120 BPM
    EXPECT_EQ(tonalizer.getLine(0).size(), 88200u);
    EXPECT_EQ(tonalizer.getWriteIndex(), 0u);
    EXPECT_FLOAT_EQ(static_cast<float>(tonalizer.getFeedbackRamp().target), 0.925f);
    EXPECT_FLOAT_EQ(static_cast<float>(tonalizer.getLimiterAttack()), std::pow(0.01f, 199.99998f / 44100.0f));
    EXPECT_EQ(tonalizer.getLimiterAttack(), tonalizer.getLimiterRelease());
    EXPECT_FALSE(tonalizer.needsClock());
    // Construction registers the effect for tempo and rate changes; the next test shows
    // destruction removes it.
    EXPECT_TRUE(ctx.tempoClients.isInside(&tonalizer));
    // The lines are not registered: a memory reset leaves them alone.
    EXPECT_EQ(ctx.memory.countEntries(tonalizer.getLine(0).data()), 0u);
}

TEST(ZMTonalizer, DestructionLeavesTheTempoClients) {
    testsupport::EffectContext ctx;
    { ZMTonalizerSTEPCAIRN t(8, ctx.info, nullptr); }
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}

TEST_F(TonalizerFixture, DelayIsOnePeriodOfTheNote) {
    struct Case {
        float value;
        int scale;
        double note;
    };
    for (Case c : {Case{0.0f, 0, 24.0}, Case{1.0f, 0, 84.0}, Case{0.5f, 0, 54.0}, Case{0.25f, 0, 39.0},
                   Case{0.5f, 6, 60.0}, Case{1.0f, 3, 120.0}, Case{0.625f, 7, 60.0}}) {
        // getFreq returns a delay in samples, one period of the note: value 0.5 in scale 0 is note
        // 54, about 44100 / 185.0 ≈ 238.4 samples, and 0.25 is note 39.
        EXPECT_NEAR(tonalizer.getFreq(c.value, c.scale), kRate / midiHz(c.note), 1e-4 * kRate / midiHz(c.note))
            << c.value << " " << c.scale;
    }
    // Between semitones "Chromatic" is linear in frequency.
    const double f = midiHz(54.0) + 0.6 * (midiHz(55.0) - midiHz(54.0));
    EXPECT_NEAR(tonalizer.getFreq(0.51f, 0), kRate / f, 1e-3);
    // Option 24 has no note, and getFreq gives 0 samples rather than the period of note 0.
    EXPECT_EQ(tonalizer.getFreq(0.5f, 24), 0.0f);
    // The chromatic ends are about 1348.6 samples (32.70 Hz) and 42.1 samples (1046.5 Hz).
    EXPECT_NEAR(tonalizer.getFreq(0.0f, 0), 44100.0 / 32.70, 0.2);
    EXPECT_NEAR(tonalizer.getFreq(1.0f, 0), 44100.0 / 1046.5, 0.01);
}

TEST_F(TonalizerFixture, ValueTexts) {
    char text[kZMValueTextSize];
    // Feedback and Filter are shown as percentages with two decimals, and the two note slots are
    // shown as note names in their scale.
    tonalizer.getParameterValueString(2, 0.85f, text);
    EXPECT_STREQ(text, "85.00");
    tonalizer.getParameterValueString(3, 0.25f, text);
    EXPECT_STREQ(text, "25.00");
    tonalizer.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ(text, "C0");
    tonalizer.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ(text, "C5");
    tonalizer.setAttribute(0, 1);  // "Whole"
    tonalizer.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ(text, "C3");
    tonalizer.setAttribute(1, 6);  // "Octave"
    // "Octave" maps 0.99 onto 84 (C5), while 0.6 lands above 60 and snaps down to C3.
    tonalizer.getParameterValueString(1, 0.99f, text);
    EXPECT_STREQ(text, "C5");
    tonalizer.getParameterValueString(1, 0.6f, text);
    EXPECT_STREQ(text, "C3");
    // Linked: the right's own value, in the left scale ("Whole").
    tonalizer.setAttribute(1, ZMTonalizerSTEPCAIRN::kLinkToLeft);
    // The value 0.6 read in "Whole" (24 + 72 · 0.6 = 67.2) snaps down to the whole tone 66, so
    // F#3.
    tonalizer.getParameterValueString(1, 0.6f, text);
    EXPECT_STREQ(text, "F#3");
    std::strcpy(text, "keep");
    // Slot 4 has no text, so the buffer is left as it was.
    tonalizer.getParameterValueString(4, 0.5f, text);
    EXPECT_STREQ(text, "keep");
}

TEST_F(TonalizerFixture, OptionsAreListedAndBroughtIntoTheirLists) {
    struct Case {
        int index;
        int option;
        int stored;
    };
    // Option 24 ("Link to Left") exists only on the right.
    for (Case c : {Case{0, 24, 23}, Case{0, 23, 23}, Case{0, -1, 0}, Case{1, 24, 24}, Case{1, 25, 24}, Case{2, 1, 1},
                   Case{2, 2, 1}, Case{3, 11, 11}, Case{3, 12, 11}, Case{3, -5, 0}, Case{4, 6, 6}, Case{4, 9, 6},
                   Case{5, 3, 0}}) {
        tonalizer.setAttribute(c.index, c.option);
        EXPECT_EQ(tonalizer.getAttribute(c.index), c.stored) << c.index << " " << c.option;
    }
    std::vector<std::string> out;
    tonalizer.getAttributeOptions(0, out);
    EXPECT_EQ(out.size(), 24u);
    out.clear();
    tonalizer.getAttributeOptions(1, out);
    ASSERT_EQ(out.size(), 25u);
    EXPECT_EQ(out[24], "Link to Left");
    out.clear();
    tonalizer.getAttributeOptions(2, out);
    EXPECT_EQ(out, (std::vector<std::string>{"Normal", "Inverse"}));
    out.clear();
    tonalizer.getAttributeOptions(3, out);
    EXPECT_EQ(out, (std::vector<std::string>{"HP", "BP", "LP", "Comb", "HP+", "BP+", "LP+", "Comb+", "HP++", "BP++",
                                             "LP++", "Comb++"}));
    out.clear();
    tonalizer.getAttributeOptions(4, out);
    EXPECT_EQ(out.size(), 7u);
    out.clear();
    tonalizer.getAttributeOptions(5, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(TonalizerFixture, FilterOptionSetsTypeAndResonance) {
    struct Case {
        int option;
        unsigned type;
        float resonance;
    };
    // The type is option % 4 (HP, BP, LP, Comb), and the resonance steps by group of four: 0.5 for
    // the plain options, 0.74 for "+" and 0.98 for "++".
    for (Case c : {Case{0, 0, 0.5f}, Case{2, 2, 0.5f}, Case{7, 3, 0.74f}, Case{9, 1, 0.98f}, Case{11, 3, 0.98f}}) {
        tonalizer.setAttribute(3, c.option);
        EXPECT_FLOAT_EQ(tonalizer.getResonance(), c.resonance);
        // The resonance is read at once, but the filter type is checked only after a start, which
        // is where the test expects it to take effect.
        driver.start(64);
        EXPECT_EQ(tonalizer.getInputFilter().getType(), c.type);
    }
}

TEST_F(TonalizerFixture, ImpulseRingsAtTheNote) {
    struct Case {
        int scale;
        float value;
        double hz;
    };
    // The cases are note 54 (185.0 Hz), "Octave" at 0.5 (note 60, 261.6 Hz), and the lowest and
    // highest notes, 24 and 84.
    for (Case c : {Case{0, 0.5f, 185.0}, Case{6, 0.5f, 261.6}, Case{0, 0.0f, 32.70}, Case{7, 1.0f, 1046.5}}) {
        tonalizer.setAttribute(0, c.scale);
        // With the right linked, both channels must ring at the same pitch.
        tonalizer.setAttribute(1, ZMTonalizerSTEPCAIRN::kLinkToLeft);
        tonalizer.setAttribute(3, 2);  // "LP"
        driver.setParameter(0, c.value);
        driver.setParameter(2, 0.8f);
        driver.setParameter(3, 1.0f);
        auto out = ring(44100);
        // The tolerance is 0.5 %, and the first 2048 output samples are skipped by fundamental.
        EXPECT_NEAR(fundamental(out.left, kRate), c.hz, 0.005 * c.hz) << c.scale << " " << c.value;
        EXPECT_NEAR(fundamental(out.right, kRate), c.hz, 0.005 * c.hz) << c.scale << " " << c.value;
    }
}

TEST_F(TonalizerFixture, FeedbackSetsTheDecayPerPeriod) {
    tonalizer.setAttribute(3, 2);
    driver.setParameter(0, 0.5f);  // MIDI 54, 185.0 Hz: 238.4 samples per period
    driver.setParameter(3, 1.0f);
    // This is about 238.4 samples, the delay getFreq gives for note 54.
    const double period = kRate / midiHz(54.0);

    struct Case {
        float feedback;
        int polarity;
    };
    // Over two periods the sign flip of "Inverse" cancels out, so polarity 1 must give the same
    // ratio as polarity 0.
    for (Case c : {Case{0.0f, 0}, Case{0.0f, 1}, Case{0.5f, 0}}) {
        tonalizer.setAttribute(2, c.polarity);
        driver.setParameter(2, c.feedback);
        auto out = ring(8192);
        // The fundamental, fitted over two periods, one and three periods on.
        const size_t window = static_cast<size_t>(std::lround(2 * period));
        const size_t a = static_cast<size_t>(std::lround(period));
        const size_t b = static_cast<size_t>(std::lround(3 * period));
        std::span<const float> left(out.left);
        const double first = testsupport::sineAmplitude(left.subspan(a, window), midiHz(54.0), kRate);
        const double second = testsupport::sineAmplitude(left.subspan(b, window), midiHz(54.0), kRate);
        // g is the loop gain per period, and two periods apart the amplitude falls by g²: 0.25 at
        // Feedback 0 and 0.5625 at 0.5.
        const double g = 0.5 + 0.5 * c.feedback;
        EXPECT_NEAR(second / first, g * g, 0.02 * g * g) << c.feedback << " " << c.polarity;
    }

    // Feedback 1: the ringing holds its level over two seconds.
    tonalizer.setAttribute(2, 0);
    driver.setParameter(2, 1.0f);
    // 88200 + 4410 = 92610 samples, so the late window ends exactly at the buffer's end.
    auto out = ring(2 * 44100 + 4410);
    std::span<const float> left(out.left);
    // The early window starts 2205 samples in; the late one is two seconds later.
    const double early = testsupport::sineAmplitude(left.subspan(2205, 4410), midiHz(54.0), kRate);
    const double late = testsupport::sineAmplitude(left.subspan(88200, 4410), midiHz(54.0), kRate);
    EXPECT_GT(early, 0.001);
    // With a gain of 1 there is no decay, so the level stays within 1 dB.
    EXPECT_NEAR(testsupport::toDb(late / early), 0.0, 1.0);
}

TEST_F(TonalizerFixture, InversePolarityNegatesTheLoopGain) {
    tonalizer.setAttribute(3, 2);
    driver.setParameter(0, 0.5f);
    driver.setParameter(2, 1.0f);
    driver.setParameter(3, 1.0f);
    auto normal = ring(4096);
    tonalizer.setAttribute(2, 1);
    auto inverse = ring(4096);
    // Odd trips round the loop change sign, even ones do not: the first
    // echo one period after the first output is negated.
    const size_t p = static_cast<size_t>(kRate / midiHz(54.0));
    double sumNormal = 0.0, sumInverse = 0.0;
    // The first output leaves the line one period after the impulse.
    for (size_t i = 2 * p; i < 3 * p; ++i) {
        sumNormal += normal.left[i] * normal.left[i - p];
        sumInverse += inverse.left[i] * inverse.left[i - p];
    }
    EXPECT_GT(sumNormal, 0.0);
    EXPECT_LT(sumInverse, 0.0);
    // Only the sign differs: the magnitudes agree within 1 %.
    EXPECT_NEAR(sumInverse, -sumNormal, 0.01 * sumNormal);
}

TEST_F(TonalizerFixture, LimiterScalesALoudLoopDown) {
    driver.setParameter(0, 0.5f);
    driver.setParameter(2, 1.0f);
    driver.setParameter(3, 1.0f);
    tonalizer.setAttribute(3, 2);
    // Noise at full scale builds up in a loop of gain 1: the envelope rises
    // above 1 and the loop's output is divided by it.
    auto loud = testsupport::makeNoise(44100, 3, 1.0f);
    driver.start(44100);
    double highest = 0.0;
    // The envelope is read after every 128-sample block, so its highest value over the run is
    // caught.
    for (size_t pos = 0; pos < loud.size(); pos += 128) {
        driver.process(loud.left.data() + pos, loud.right.data() + pos,
                       static_cast<int>(std::min<size_t>(128, loud.size() - pos)));
        highest = std::max(highest, tonalizer.getLimiterEnvelope(0));
    }
    // Without the limiter the loop would add up 185 periods of noise a
    // second (an RMS level near 8); it holds the level near 1.
    EXPECT_GT(highest, 1.0);
    // The RMS of the last half second is held between 0.3 and 1.5.
    EXPECT_LT(testsupport::rms(testsupport::tail(loud.left, 22050)), 1.5);
    EXPECT_GT(testsupport::rms(testsupport::tail(loud.left, 22050)), 0.3);

    // A quiet input passes the limiter untouched: the envelope stays below 1.
    testsupport::EffectContext quietCtx;
    ZMTonalizerSTEPCAIRN quiet(8, quietCtx.info, nullptr);
    testsupport::EffectDriver quietDriver(quiet);
    quietDriver.setParameter(2, 0.0f);
    auto soft = testsupport::makeNoise(8192, 3, 0.01f);
    quietDriver.start(8192);
    quietDriver.processBuffer(soft, 128);
    EXPECT_LT(quiet.getLimiterEnvelope(0), 1.0);
    EXPECT_GT(quiet.getLimiterEnvelope(0), 0.0);
}

TEST_F(TonalizerFixture, NoteChangesGlideInNamedScalesAndArriveInChromatic) {
    struct Case {
        int leftScale;
        int rightScale;
    };
    for (Case c : {Case{0, 0}, Case{7, 0}, Case{6, 6}, Case{0, 7}}) {
        tonalizer.setAttribute(0, c.leftScale);
        tonalizer.setAttribute(1, c.rightScale);
        driver.setParameter(0, 0.1f);
        driver.setParameter(1, 0.1f);
        auto buf = testsupport::makeNoise(64, 1);
        // The run length is far longer than the processed audio, so the run never ends during the
        // test.
        driver.start(1 << 20);
        driver.processBuffer(buf, 32);  // two ticks at the start notes
        driver.setParameter(0, 0.9f);
        driver.setParameter(1, 0.9f);
        auto first = testsupport::makeNoise(32, 2);
        driver.processBuffer(first, 32);  // the first tick that sees the new notes
        const double toL = tonalizer.getFreq(0.9f, c.leftScale);
        const double toR = tonalizer.getFreq(0.9f, c.rightScale);
        // The left scale decides for both sides: in {0, 7} the right is in "Major" yet still
        // arrives at once.
        const bool glide = c.leftScale > 0;
        for (int tick = 0; tick < 5; ++tick) {
            const double fromL = tonalizer.getDelayRamp(0).current;
            const double fromR = tonalizer.getDelayRamp(1).current;
            // 32 samples on the ramp of the last tick, then the next tick.
            auto block = testsupport::makeNoise(32, 2);
            driver.processBuffer(block, 32);
            // Each tick moves the delay a tenth of the remaining way to its target.
            const double expectL = glide ? fromL + 0.1 * (toL - fromL) : toL;
            const double expectR = glide ? fromR + 0.1 * (toR - fromR) : toR;
            EXPECT_NEAR(tonalizer.getDelayRamp(0).current, expectL, 1e-3) << c.leftScale << " tick " << tick;
            EXPECT_NEAR(tonalizer.getDelayRamp(1).current, expectR, 1e-3) << c.rightScale << " tick " << tick;
        }
        // Six gliding ticks leave 0.9^6 ≈ 0.53 of the distance, so more than 0.3 must remain.
        if (glide) {
            EXPECT_GT(std::fabs(tonalizer.getDelayRamp(0).current - toL),
                      0.3 * std::fabs(toL - tonalizer.getFreq(0.1f, c.leftScale)));
        }
    }
}

TEST_F(TonalizerFixture, LinkedRightPlaysTheLeftNoteFromTheFirstSample) {
    tonalizer.setAttribute(0, 6);
    tonalizer.setAttribute(1, ZMTonalizerSTEPCAIRN::kLinkToLeft);
    driver.setParameter(0, 0.5f);
    driver.setParameter(1, 0.0f);
    driver.start(4096);
    // At the start of a run the linked right takes the left's delay at once with no glide, and its
    // own value 0 is ignored.
    EXPECT_EQ(tonalizer.getDelayRamp(1).current, tonalizer.getFreq(0.5f, 6));
    EXPECT_EQ(tonalizer.getDelayRamp(0).current, tonalizer.getDelayRamp(1).current);
}

TEST_F(TonalizerFixture, ContinuingRunKeepsLinesRampsAndWriteIndex) {
    driver.setParameter(0, 0.3f);
    auto noise = testsupport::makeNoise(1000, 4);
    driver.start(1000);
    driver.processBuffer(noise, 100);
    const unsigned w = tonalizer.getWriteIndex();
    const std::vector<float> line(tonalizer.getLine(0).begin(), tonalizer.getLine(0).end());
    driver.setParameter(0, 0.7f);
    // A clock tick starts a glide toward 0.7, so step becomes non-zero.
    tonalizer.clock();
    const double current = tonalizer.getDelayRamp(0).current;
    const double step = tonalizer.getDelayRamp(0).step;
    ASSERT_NE(step, 0.0);

    // A continued run keeps the write index, the ramp and the lines.
    EXPECT_TRUE(tonalizer.prepareWithTotalRunTime(5000, true));
    EXPECT_TRUE(tonalizer.getKeepState());
    EXPECT_EQ(tonalizer.getWriteIndex(), w);
    EXPECT_EQ(tonalizer.getDelayRamp(0).current, current);
    EXPECT_EQ(tonalizer.getDelayRamp(0).step, step);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), tonalizer.getLine(0).begin()));

    // A new run clears them.
    EXPECT_TRUE(tonalizer.prepareWithTotalRunTime(5000, false));
    EXPECT_EQ(tonalizer.getWriteIndex(), 0u);
    EXPECT_EQ(tonalizer.getDelayRamp(0).step, 0.0);
    EXPECT_EQ(tonalizer.getDelayRamp(0).current, tonalizer.getFreq(0.7f, 0));
    for (float v : tonalizer.getLine(0))
        ASSERT_EQ(v, 0.0f);
}

TEST_F(TonalizerFixture, PrepareKeepsTheLimiterEnvelopes) {
    driver.setParameter(2, 1.0f);
    auto loud = testsupport::makeNoise(8192, 3, 1.0f);
    driver.start(8192);
    driver.processBuffer(loud, 128);
    const double envelope = tonalizer.getLimiterEnvelope(0);
    ASSERT_GT(envelope, 0.0);
    driver.start(8192);
    // A start does not reset the limiter envelope.
    EXPECT_EQ(tonalizer.getLimiterEnvelope(0), envelope);
}

TEST_F(TonalizerFixture, SlowerTempoDoublesTheLinesAndKeepsTheirContents) {
    driver.setParameter(2, 1.0f);
    auto noise = testsupport::makeNoise(20000, 6);
    driver.start(20000);
    driver.processBuffer(noise, 256);
    const std::vector<float> before(tonalizer.getLine(1).begin(), tonalizer.getLine(1).end());
    const unsigned w = tonalizer.getWriteIndex();

    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    // At 60 BPM four beats last four seconds: 176400 samples.
    EXPECT_EQ(tonalizer.getLineLength(), 176400u);
    EXPECT_EQ(tonalizer.getLine(1).size(), 176400u);
    EXPECT_EQ(tonalizer.getWriteIndex(), w);
    // The old samples keep their positions, and the added part is zero.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), tonalizer.getLine(1).begin()));
    for (size_t i = before.size(); i < tonalizer.getLine(1).size(); ++i)
        ASSERT_EQ(tonalizer.getLine(1)[i], 0.0f);
}

TEST_F(TonalizerFixture, FasterTempoWrapsTheWriteIndexIntoTheShorterLines) {
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    driver.setParameter(2, 1.0f);
    auto noise = testsupport::makeNoise(100000, 6);
    driver.start(100000);
    driver.processBuffer(noise, 512);
    // 100000 samples fit inside the 176400-sample line without wrapping.
    ASSERT_EQ(tonalizer.getWriteIndex(), 100000u);
    const std::vector<float> before(tonalizer.getLine(0).begin(), tonalizer.getLine(0).end());

    ctx.info.setTempo(120.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_EQ(tonalizer.getLineLength(), 88200u);
    // The index is brought into the shorter line by subtracting its length: 100000 - 88200 =
    // 11800.
    EXPECT_EQ(tonalizer.getWriteIndex(), 100000u - 88200u);
    // The contents stay; processing goes on inside the shorter lines.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 88200, tonalizer.getLine(0).begin()));
    auto more = testsupport::makeNoise(100000, 7);
    driver.processBuffer(more, 512);
    EXPECT_LT(tonalizer.getWriteIndex(), 88200u);
    EXPECT_TRUE(testsupport::allFinite(more));
}

TEST_F(TonalizerFixture, SampleRateChangeResizesLinesAndTheInputFilter) {
    ctx.info.setSampleRate(96000.0f);
    ctx.tempoClients.informClientsSRate();
    // Four beats at 120 BPM are two seconds, so 192000 samples.
    EXPECT_EQ(tonalizer.getLineLength(), 192000u);
    // The comb's 1600 samples at 44100 Hz scale to 1600 · 96000 / 44100 ≈ 3482.99, truncated to
    // 3482.
    EXPECT_EQ(tonalizer.getInputFilter().getCombLength(), static_cast<unsigned>(1600.0f * 96000.0f / 44100.0f));
    // The note period is recomputed at the new rate: 96000 / 185.0 ≈ 518.9 samples.
    EXPECT_NEAR(tonalizer.getFreq(0.5f, 0), 96000.0 / midiHz(54.0), 1e-2);
    // The limiter keeps the coefficients of construction.
    EXPECT_FLOAT_EQ(static_cast<float>(tonalizer.getLimiterAttack()), std::pow(0.01f, 199.99998f / 44100.0f));
}

TEST_F(TonalizerFixture, MemoryResetLeavesTheLines) {
    driver.setParameter(2, 1.0f);
    auto noise = testsupport::makeNoise(4096, 6);
    driver.start(4096);
    driver.processBuffer(noise, 256);
    const std::vector<float> before(tonalizer.getLine(0).begin(), tonalizer.getLine(0).end());
    // The lines are not registered with the memory manager, so filling it leaves them unchanged.
    ctx.memory.fillAll();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), tonalizer.getLine(0).begin()));
}

TEST(ZMTonalizerSweep, EverySettingGivesFiniteOutputAndSilenceStaysSilent) {
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) {
        return std::make_unique<ZMTonalizerSTEPCAIRN>(ZMTonalizerSTEPCAIRN::kFxId, info, nullptr);
    };
    for (const auto& c : testsupport::makeSweepCases(make, 20)) {
        auto out = testsupport::runSweepCase(make, c, testsupport::makeNoise(44100, 29, 1.0f));
        EXPECT_TRUE(testsupport::allFinite(out)) << c.label;
        // The output must be exactly zero, not merely small, for a buffer of 8820 frames built
        // without a signal.
        auto quiet = testsupport::runSweepCase(make, c, testsupport::StereoBuffer(8820));
        EXPECT_EQ(testsupport::peak(quiet.left), 0.0) << c.label;
        EXPECT_EQ(testsupport::peak(quiet.right), 0.0) << c.label;
    }
}

TEST(ZMTonalizerSweep, RingingDiesAwayAtLowAndMiddleFeedback) {
    // One second of noise, then silence: below -100 dBFS two seconds after
    // the noise stopped, for every filter option and note, at Feedback 0 and
    // 0.5. The one exception is the input filter's own resonance: "Comb++"
    // at "Filter" 0 is a 20 Hz comb with feedback 0.98, which by itself
    // rings for about fifteen seconds; it gets twenty.
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) {
        return std::make_unique<ZMTonalizerSTEPCAIRN>(ZMTonalizerSTEPCAIRN::kFxId, info, nullptr);
    };
    for (int filter = 0; filter < 12; ++filter) {
        for (float v : {0.0f, 0.5f, 1.0f}) {
            for (float feedback : {0.0f, 0.5f}) {
                testsupport::SweepCase c;
                c.label = "filter " + std::to_string(filter) + " value " + std::to_string(v) + " feedback "
                          + std::to_string(feedback);
                // Every slot except Feedback takes v, so the notes, the filter and slot 4 move
                // together.
                c.params = {v, v, feedback, v, v};
                c.attributes = {{3, filter}};
                // "Comb++" at Filter 0 gets twenty seconds of silence to decay, while the others
                // get two.
                const size_t seconds = (filter == 11 && v == 0.0f) ? 21 : 3;
                auto input = testsupport::makeNoise(seconds * 44100, 31, 1.0f);
                // Only the first second is noise; the rest is zeroed.
                std::fill(input.left.begin() + 44100, input.left.end(), 0.0f);
                std::fill(input.right.begin() + 44100, input.right.end(), 0.0f);
                auto out = testsupport::runSweepCase(make, c, input);
                // The last 441 samples (10 ms) of either channel must be below -100 dBFS, about
                // 1e-5.
                const double level = std::max(testsupport::peak(testsupport::tail(out.left, 441)),
                                              testsupport::peak(testsupport::tail(out.right, 441)));
                EXPECT_LT(testsupport::toDb(level), -100.0) << c.label;
            }
        }
    }
}

}  // namespace zmtonalizerstepcairn_test
