// The chord synthesiser: scale degrees, voice tunings, waveforms, the
// pulse-width warp, the modulations, continuing runs and option bounds.
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"

#include "Shared/ZMLib/DSP/ZMWaveTables.h"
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
#include <numbers>
#include <string>
#include <vector>

namespace zmtoneadaptor_test {
namespace {

// Sample rate the frequency helpers and the windowed DFT assume: a tone at f Hz advances f / kRate
// of a cycle per frame.
constexpr double kRate = 44100.0;

double midiHz(double note) {
    // Equal-tempered MIDI note to hertz with note 69 at 440 Hz; note 24 gives about 32.70 Hz (C0
    // in the value texts) and note 0 about 8.18 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The "Root Note" value of a MIDI note 24 ... 84.
float rootValue(int note) {
    // Spreads notes 24 to 84 evenly over 0 to 1, 60 semitones in all, so note 60 gives 36 / 60
    // plus the nudge, about 0.60001; the small nudge keeps the value from falling just short of
    // the note.
    return static_cast<float>(note - 24) / 60.0f + 1e-5f;
}
// The "Note Offset" value of an offset in degrees.
float offsetValue(int degrees) {
    // Spreads offsets -24 to +25 over 49.5 units, so an offset of 0 gives 24.25 / 49.5, about
    // 0.49; a value of 0 reads back as -24 and 0.48 as 0.
    return (static_cast<float>(degrees) + 24.0f + 0.25f) / 49.5f;
}

// Magnitude of a Hann-windowed DFT at a frequency: no leakage from
// components a few hertz or more away.
double windowedMagnitude(std::span<const float> x, double hz) {
    // Correlates the windowed signal with a complex exponential at an arbitrary frequency, not
    // only at a DFT bin, so a harmonic of a non-integer fundamental can be measured directly.
    const double n = static_cast<double>(x.size());
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        // Hann weight, 0 at both ends and 1 in the middle, which suppresses the leakage from
        // nearby components.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        const double a = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += w * x[i] * std::cos(a);
        im -= w * x[i] * std::sin(a);
    }
    return std::hypot(re, im);
}

// Members are built in declaration order, so the context must come before the synthesiser that
// reads its info, and the synthesiser before the driver that wraps it.
struct SynthFixture : ::testing::Test {
    testsupport::EffectContext ctx;
    ZMToneAdaptor synth{ZMToneAdaptor::kFxId, ctx.info};
    testsupport::EffectDriver driver{synth};

    // Parameters go through the driver, while scale (attribute 1) and voice mode (attribute 0) are
    // set on the synthesiser directly.
    void tune(int root, int offsetDegrees, int scale, int mode) {
        driver.setParameter(0, rootValue(root));
        driver.setParameter(1, offsetValue(offsetDegrees));
        synth.setAttribute(1, scale);
        synth.setAttribute(0, mode);
    }

    // Renders in place and returns the buffer; with no input given, the run renders silence of the
    // requested length.
    testsupport::StereoBuffer play(size_t frames, testsupport::StereoBuffer input = testsupport::StereoBuffer()) {
        if (input.size() == 0)
            input = testsupport::StereoBuffer(frames);
        // Starts a fresh run of the given length before processing in blocks of 256 frames; the
        // test of continuing runs shows such a start resets every voice phase.
        driver.start(static_cast<double>(frames));
        driver.processBuffer(input, 256);
        return input;
    }

    std::vector<double> voiceNotes() const {
        std::vector<double> notes;
        for (int k = 0; k < 8; ++k)
            notes.push_back(69.0 + 12.0 * std::log2(synth.getVoiceFrequency(k) / 440.0));
        return notes;
    }
};

}  // namespace

// The degree-to-semitone table: scale 0 moves by semitones, scale 6 by octaves (-24 degrees is
// -288), scale 7 wraps every 7 degrees (8 gives 14, -8 gives -13), and scales outside 0 to 23 give
// 0.
TEST(ZMToneAdaptorNotes, SemitonesOfScaleDegrees) {
    struct Case {
        int degree;
        int scale;
        int semitones;
    };
    for (Case c : {Case{5, 0, 5}, Case{-24, 0, -24}, Case{3, 1, 6}, Case{3, 2, 9}, Case{3, 3, 12}, Case{3, 4, 15},
                   Case{3, 5, 21}, Case{-24, 6, -288}, Case{2, 6, 24}, Case{0, 7, 0}, Case{8, 7, 14}, Case{-1, 7, -1},
                   Case{-8, 7, -13}, Case{5, 10, 12}, Case{6, 12, 12}, Case{1, 18, 1}, Case{4, 23, 7}, Case{3, 24, 0},
                   Case{3, -1, 0}}) {
        EXPECT_EQ(getNoteTAOff(c.degree, c.scale), c.semitones) << c.degree << " " << c.scale;
    }
}

// Converts a slider value to a note for a scale; scale 24 lies outside the list and gives 0, and
// the value 2.0 lands on the same note, 60, as the top of the chromatic range.
TEST(ZMToneAdaptorNotes, GetNoteTaIsGetNoteWithoutItsOffset) {
    struct Case {
        float value;
        int scale;
        float note;
    };
    for (Case c : {Case{0.5f, 0, 30.0f}, Case{0.5f, 1, 36.0f}, Case{0.99f, 6, 60.0f}, Case{37.5f / 60.0f, 7, 36.0f},
                   Case{44.5f / 60.0f, 12, 43.0f}, Case{1.0f, 3, 96.0f}, Case{0.5f, 24, 0.0f}, Case{2.0f, 0, 60.0f}}) {
        EXPECT_FLOAT_EQ(getNoteTA(c.value, c.scale), c.note) << c.value << " " << c.scale;
    }
}

// At construction every stored value is 0 even though each default reads 0.5, the root note starts
// at 24 and the offset at -24 (note 0), and nothing registers for the clock, the tempo clients or
// the memory.
TEST_F(SynthFixture, ConstructionState) {
    EXPECT_STREQ(synth.effectName, "ZMEffect unspecified");
    EXPECT_EQ(synth.id, 14);
    const char* names[] = {"Root Note", "Note Offset", "Modulation", "Pulse Width", "no name set"};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(synth.getParameterName(i), names[i]);
        EXPECT_EQ(synth.values[i], 0.0f);
        EXPECT_EQ(synth.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    EXPECT_EQ(synth.getRootNote(), 24);
    EXPECT_EQ(synth.getOffsetDegrees(), -24);
    EXPECT_NEAR(synth.getBaseFrequency(), midiHz(0.0), 1e-4);
    EXPECT_EQ(synth.getWaveTable(), getTable(0));
    EXPECT_FLOAT_EQ(synth.getWaveGain(), 0.6f);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(synth.getVoiceFrequency(k), 0.0f);
    EXPECT_FALSE(synth.needsClock());
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
    EXPECT_EQ(ctx.memory.getNumEntries(), 0u);
}

// Root 0 maps to note 24 and 0.48 to offset 0, so with the default mode all eight voices sit on
// 32.70 Hz; the spectrum check uses the last 32768 frames, well after the start.
TEST_F(SynthFixture, RootZeroWithoutOffsetPlaysC0OnEveryVoice) {
    driver.setParameter(0, 0.0f);
    driver.setParameter(1, 0.48f);
    EXPECT_EQ(synth.getOffsetDegrees(), 0);
    auto out = play(44100);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(synth.getVoiceFrequency(k), 32.70, 0.01) << k;
    char text[kZMValueTextSize];
    synth.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ(text, "C0");
    EXPECT_NEAR(testsupport::dominantFrequency(testsupport::tail(out.left, 32768), kRate), 32.70, 0.2);
}

// The expected notes are the root 60 less getNoteTAOff(-24, scale): scale 1 moves 2 semitones per
// degree (60 - 48 = 12), scale 7 moves -41 (three octaves of 7 degrees, then 3 more degrees for
// -5), and scale 6 clamps to note 0.
TEST_F(SynthFixture, NoteOffsetZeroIsTwentyFourDegreesDown) {
    struct Case {
        int scale;
        double note;
    };
    // Root 60: 24 semitones down in "Chromatic", 288 in "Octave" (note 0).
    for (Case c : {Case{0, 36.0}, Case{6, 0.0}, Case{1, 12.0}, Case{7, 60.0 - 41.0}}) {
        driver.setParameter(0, rootValue(60));
        driver.setParameter(1, 0.0f);
        synth.setAttribute(1, c.scale);
        play(64);
        EXPECT_EQ(synth.getOffsetDegrees(), -24);
        EXPECT_NEAR(voiceNotes()[0], c.note, 1e-3) << c.scale;
    }
}

// Each list gives the eight voice notes from voice 0 up. Chord3 in the octave scale stacks 24
// semitones per voice, 60, 84, 108 and then 132, which clamps to 127.
TEST_F(SynthFixture, VoiceNotesByMode) {
    struct Case {
        int mode;
        int scale;
        int root;
        std::vector<double> notes;
    };
    const std::vector<Case> cases = {
        {ZMToneAdaptor::VoicesOff, 7, 60, {60, 60, 60, 60, 60, 60, 60, 60}},
        {ZMToneAdaptor::Chord1, 7, 60, {60, 62, 62, 62, 62, 62, 60, 60}},
        {ZMToneAdaptor::Chord2, 7, 60, {60, 62, 64, 65, 67, 69, 71, 72}},
        {ZMToneAdaptor::Chord3, 7, 60, {60, 64, 67, 71, 74, 74, 74, 74}},
        {ZMToneAdaptor::Chord4, 7, 60, {60, 64, 67, 71, 74, 77, 81, 81}},
        {ZMToneAdaptor::Chord5, 7, 60, {60, 64, 67, 71, 74, 77, 81, 84}},
        {ZMToneAdaptor::Chord6, 7, 60, {60, 62, 67, 65, 74, 69, 81, 72}},
        {ZMToneAdaptor::Chord2, 0, 60, {60, 61, 62, 63, 64, 65, 66, 67}},
        {ZMToneAdaptor::Chord3, 6, 60, {60, 84, 108, 127, 127, 127, 127, 127}},
        {ZMToneAdaptor::Cluster, 0, 84, {84, 85, 86, 87, 88, 89, 90, 91}},
    };
    for (const Case& c : cases) {
        tune(c.root, 0, c.scale, c.mode);
        play(64);
        const auto notes = voiceNotes();
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(notes[static_cast<size_t>(k)], c.notes[static_cast<size_t>(k)], 1e-3)
                << "mode " << c.mode << " voice " << k;
    }
}

// 127 plus the cluster's 7 semitones gives 134 on voice 7, and the base frequency reads back as
// that top voice.
TEST_F(SynthFixture, ClusterIsNotClampedAt127) {
    // Offset +25 in "Octave" clamps the root to 127; the cluster runs on.
    tune(84, 25, 6, ZMToneAdaptor::Cluster);
    play(64);
    EXPECT_NEAR(voiceNotes()[0], 127.0, 1e-3);
    EXPECT_NEAR(voiceNotes()[7], 134.0, 1e-3);
    EXPECT_FLOAT_EQ(synth.getBaseFrequency(), synth.getVoiceFrequency(7));
}

// Unison spreads voices by a fixed number of hertz, not semitones: voice k sits at the C0
// frequency plus k times 0.1, 0.3 or 0.6 Hz.
TEST_F(SynthFixture, UnisonDetunesInHertz) {
    struct Case {
        int mode;
        double hzPerVoice;
    };
    for (Case c : {Case{ZMToneAdaptor::UnisonSoft, 0.1}, Case{ZMToneAdaptor::UnisonMiddle, 0.3},
                   Case{ZMToneAdaptor::UnisonHard, 0.6}}) {
        tune(24, 0, 0, c.mode);
        play(64);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(synth.getVoiceFrequency(k), midiHz(24) + c.hzPerVoice * k, 1e-3) << c.mode << " " << k;
    }
}

// The pitch must land within 0.3 % of C4 for every waveform, and left must equal right when the
// input is silent.
TEST_F(SynthFixture, EachWaveformPlaysTheRootNote) {
    for (int wave = 0; wave < 4; ++wave) {
        tune(60, 0, 0, ZMToneAdaptor::VoicesOff);
        synth.setAttribute(3, wave);
        auto out = play(44100);
        EXPECT_NEAR(testsupport::dominantFrequency(testsupport::tail(out.left, 32768), kRate), 261.63, 0.003 * 261.63)
            << wave;
        EXPECT_EQ(out.left, out.right);
    }
    const float gains[] = {0.45f, 0.85f, 0.5f, 0.65f};
    const int tables[] = {0, 3, 2, 1};
    // Changing the waveform attribute alone switches the table and gain; no run is needed.
    // Waveform 1 reads table 3 and waveform 3 reads table 1.
    for (int wave = 0; wave < 4; ++wave) {
        synth.setAttribute(3, wave);
        EXPECT_FLOAT_EQ(synth.getWaveGain(), gains[wave]);
        EXPECT_EQ(synth.getWaveTable(), getTable(static_cast<unsigned>(tables[wave])));
    }
}

TEST_F(SynthFixture, SineHasNoHarmonicsAboveMinusSixtyDb) {
    tune(60, 0, 0, ZMToneAdaptor::VoicesOff);
    synth.setAttribute(3, ZMToneAdaptor::WaveSine);
    auto out = play(44100);
    const auto x = testsupport::tail(out.left, 44100);
    // Four times one voice follows from the start phases: the voice at 0.5 cancels one of the five
    // at 0, and the voices at 0.25 and 0.75 cancel each other.
    const double f0 = synth.getVoiceFrequency(0);
    // Five voices start at phase 0 and three at 0.25, 0.5 and 0.75: their
    // sum has four times one voice's amplitude.
    EXPECT_NEAR(testsupport::sineAmplitude(x, f0, kRate), 0.125 * 0.65 * 0.85 * 4, 0.01);
    // Each harmonic from 2 to 12 is measured relative to the fundamental at exactly its multiple
    // of f0.
    const double fundamental = windowedMagnitude(x, f0);
    for (int h = 2; h <= 12; ++h)
        EXPECT_LT(testsupport::toDb(windowedMagnitude(x, h * f0) / fundamental), -60.0) << h;
}

TEST_F(SynthFixture, PulseWidthWarpsTheCycle) {
    // One voice's cycle read through the warp, against the table itself.
    struct Case {
        float pulseWidth;
        double w;
    };
    const float* table = getTable(0);
    const float* step = getTableStep(0);
    // Reads the 1024-entry table with linear interpolation from the per-entry step; the mask wraps
    // the index into range.
    auto read = [&](double phase) {
        const double x = 1024.0 * phase;
        const int j = static_cast<int>(x);
        return table[j & 1023] + (x - j) * step[j & 1023];
    };
    for (Case c : {Case{0.0f, 0.5}, Case{1.0f, 0.05}, Case{0.5f, 0.275}}) {
        tune(60, 0, 0, ZMToneAdaptor::VoicesOff);
        driver.setParameter(3, c.pulseWidth);
        auto out = play(256);
        const double inc = synth.getVoiceFrequency(0) / kRate;
        for (int i = 0; i < 200; ++i) {
            // Voices 0 to 4 start at phase 0, 5 to 7 at 0.25, 0.5 and 0.75.
            double sum = 0.0;
            const double starts[] = {0, 0, 0, 0, 0, 0.25, 0.5, 0.75};
            for (double s : starts) {
                // Uses i + 1 because the expected sample for frame i is taken after one phase
                // step.
                double p = std::fmod(s + (i + 1) * inc, 1.0);
                const double warped = p <= c.w ? 0.5 * p / c.w : 0.5 + (p - c.w) * 0.5 / (1.0 - c.w);
                sum += read(warped);
            }
            // Scaled by one eighth for the eight voices, 0.6 for the construction-time waveform
            // gain and the 0.85 factor also used in the sine amplitude check.
            ASSERT_NEAR(out.left[static_cast<size_t>(i)], sum * 0.125 * 0.6 * 0.85, 2e-3) << c.pulseWidth << " " << i;
        }
    }
}

TEST_F(SynthFixture, AmplitudeModulationDepth) {
    struct Case {
        float modulation;
        double depth;
    };
    // The envelope of a sine tone at the modulator's peaks (|m| = 1) against
    // its level where m = 0.
    for (Case c : {Case{0.1f, 1.0}, Case{0.5f, 1.0}, Case{0.05f, 0.5}}) {
        tune(84, 0, 0, ZMToneAdaptor::VoicesOff);
        synth.setAttribute(3, ZMToneAdaptor::WaveSine);
        synth.setAttribute(2, ZMToneAdaptor::ModAM);
        driver.setParameter(2, c.modulation);
        auto out = play(44100);
        const double modHz = 50.0 * c.modulation;
        const size_t peakAt = static_cast<size_t>(kRate / modHz / 4.0);  // m = 1
        const size_t zeroAt = static_cast<size_t>(kRate / modHz / 2.0);  // m = 0
        const size_t half = 20;                                          // about one cycle of C5
        // Peak over 40 frames centred on a frame, about one C5 cycle, so the local envelope is
        // read rather than one sample.
        auto level = [&](size_t at) {
            return testsupport::peak(std::span<const float>(out.left).subspan(at - half, 2 * half));
        };
        EXPECT_NEAR(1.0 - level(peakAt) / level(zeroAt), c.depth, 0.06) << c.modulation;
    }
    // Modulation 0: the modulator stands at 0 Hz and nothing changes.
    tune(84, 0, 0, ZMToneAdaptor::VoicesOff);
    synth.setAttribute(2, ZMToneAdaptor::ModFM);
    driver.setParameter(2, 0.0f);
    auto plain = play(4096);
    synth.setAttribute(2, ZMToneAdaptor::ModAM);
    auto am = play(4096);
    EXPECT_EQ(plain.left, am.left);
    EXPECT_EQ(synth.getModulatorFrequency(), 0.0f);
}

// The all-ones input renders the bare tone; because each play restarts the voices, the noisy run
// can be compared with it sample for sample.
TEST_F(SynthFixture, RingModulationMultipliesTheInputByTheTone) {
    tune(60, 0, 0, ZMToneAdaptor::Chord2);
    synth.setAttribute(2, ZMToneAdaptor::ModRing);
    driver.setParameter(2, 1.0f);
    auto ones = play(4096, [] {
        testsupport::StereoBuffer b(4096);
        std::fill(b.left.begin(), b.left.end(), 1.0f);
        std::fill(b.right.begin(), b.right.end(), 1.0f);
        return b;
    }());
    const auto noise = testsupport::makeNoise(4096, 12);
    auto ringed = play(4096, noise);
    for (size_t i = 0; i < 4096; ++i) {
        ASSERT_NEAR(ringed.left[i], noise.left[i] * ones.left[i], 1e-6) << i;
        ASSERT_NEAR(ringed.right[i], noise.right[i] * ones.right[i], 1e-6) << i;
    }
    EXPECT_GT(testsupport::rms(ones.left), 0.05);
    // Silence stays silent here, which holds only if the tone is multiplied with the input and not
    // added to it.
    auto silent = play(4096);
    EXPECT_EQ(testsupport::peak(silent.left), 0.0);
    EXPECT_EQ(testsupport::peak(silent.right), 0.0);

    // At 0 the tone replaces the input.
    driver.setParameter(2, 0.0f);
    auto replaced = play(4096, noise);
    EXPECT_EQ(replaced.left, replaced.right);
}

// A continuing run must keep every voice phase, and the step across the join may be no larger than
// the largest step inside the first run.
TEST_F(SynthFixture, ContinuingRunsMakeOneTone) {
    tune(48, 0, 7, ZMToneAdaptor::Chord3);
    synth.setAttribute(3, ZMToneAdaptor::WaveSine);
    driver.setParameter(3, 0.3f);
    auto first = play(3000);
    float phases[8];
    for (int k = 0; k < 8; ++k)
        phases[k] = synth.getVoicePhase(k);
    testsupport::StereoBuffer second(3000);
    // The second argument asks for a continuing run, so the phases saved above must survive the
    // start unchanged.
    driver.start(3000, true);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(synth.getVoicePhase(k), phases[k]);
    driver.processBuffer(second, 256);

    std::vector<float> joined(first.left);
    joined.insert(joined.end(), second.left.begin(), second.left.end());
    double largestInside = 0.0;
    for (size_t i = 1; i < first.size(); ++i)
        largestInside = std::max(largestInside, std::fabs(static_cast<double>(first.left[i] - first.left[i - 1])));
    const double atJoin = std::fabs(static_cast<double>(joined[first.size()] - joined[first.size() - 1]));
    EXPECT_LE(atJoin, largestInside);

    // A new run restarts the voices.
    driver.start(3000, false);
    const float starts[] = {0, 0, 0, 0, 0, 0.25f, 0.5f, 0.75f};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(synth.getVoicePhase(k), starts[k]);
    EXPECT_EQ(synth.getModulatorPhase(), 0.0f);
}

// Every voice phase must stay within [0, 1) even when a voice runs backwards, so table reads never
// go out of range; each waveform must also give finite output with some level.
TEST_F(SynthFixture, NegativeFrequenciesStayInsideTheTable) {
    // Root 0 with offset 0 plays note 0 (8.18 Hz); the FM deviations take
    // the voices below 0 Hz, where they run backwards.
    for (int type : {ZMToneAdaptor::ModFM, ZMToneAdaptor::ModFM2}) {
        for (int wave = 0; wave < 4; ++wave) {
            driver.setParameter(0, 0.0f);
            driver.setParameter(1, 0.0f);
            driver.setParameter(2, 1.0f);
            driver.setParameter(3, 1.0f);
            synth.setAttribute(0, ZMToneAdaptor::Chord6);
            synth.setAttribute(2, type);
            synth.setAttribute(3, wave);
            auto out = play(44100);
            EXPECT_TRUE(testsupport::allFinite(out)) << type << " " << wave;
            EXPECT_GT(testsupport::rms(out.left), 0.01) << type << " " << wave;
            for (int k = 0; k < 8; ++k) {
                EXPECT_GE(synth.getVoicePhase(k), 0.0f);
                EXPECT_LT(synth.getVoicePhase(k), 1.0f);
            }
        }
    }
}

// The first run sets the ramps up; a clock tick then spreads the jump to 1 over 32 frames, 1/32
// per frame. After those 32 frames the ramp sits on its target, and the next tick with no change
// leaves the step at 0.
TEST_F(SynthFixture, RampsGlideOverOneControlPeriod) {
    play(64);
    synth.setParameter(3, 1.0f);
    synth.clock();
    EXPECT_NEAR(synth.getPulseWidthRamp().step, 1.0 / 32.0, 1e-9);
    float l[32] = {}, r[32] = {};
    synth.blockprocessWet(l, r, 32);
    EXPECT_NEAR(synth.getPulseWidthRamp().current, 1.0, 1e-9);
    synth.clock();
    EXPECT_EQ(synth.getPulseWidthRamp().step, 0.0);
}

// Note Offset reads from -100 to 100 (0.25 gives -50.00), the other percent parameters from 0 to
// 100. The root shows note 24 + 60 × value, so 0.6 gives note 60 as C3.
TEST_F(SynthFixture, ValueTexts) {
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    char text[kZMValueTextSize];
    for (Case c : {Case{1, 0.25f, "-50.00"}, Case{3, 0.5f, "50.00"}, Case{0, 0.6f, "C3"}, Case{0, 1.0f, "C5"},
                   Case{1, 1.0f, "100.00"}, Case{2, 0.1f, "10.00"}, Case{4, 0.7f, "70.00"}}) {
        synth.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

// Each attribute lists its options, and setting an out-of-range index clamps it to the first or
// last option.
TEST_F(SynthFixture, OptionsAreListedAndBroughtIntoTheirLists) {
    struct Case {
        int index;
        int count;
        const char* first;
        const char* last;
    };
    for (Case c : {Case{0, 11, "Off", "Chord 6"}, Case{1, 24, "Chromatic", "Jewish"}, Case{2, 5, "FM", "Ring Mod"},
                   Case{3, 4, "Saw", "Sine"}, Case{4, 7, "Linear", "Dry + Wet Pan"}}) {
        std::vector<std::string> out;
        synth.getAttributeOptions(c.index, out);
        ASSERT_EQ(static_cast<int>(out.size()), c.count) << c.index;
        EXPECT_EQ(out.front(), c.first);
        EXPECT_EQ(out.back(), c.last);
        synth.setAttribute(c.index, c.count + 3);
        EXPECT_EQ(synth.getAttribute(c.index), c.count - 1);
        synth.setAttribute(c.index, -1);
        EXPECT_EQ(synth.getAttribute(c.index), 0);
    }
    // A waveform outside the list plays the last one ("Sine").
    synth.setAttribute(3, 9);
    EXPECT_EQ(synth.getWaveTable(), getTable(1));
    std::vector<std::string> none;
    // Attribute 5 has no options, and the output list is left empty.
    synth.getAttributeOptions(5, none);
    EXPECT_TRUE(none.empty());
}

// Each generated sweep case, driven with full-scale noise, must give finite output.
TEST(ZMToneAdaptorSweep, EverySettingGivesFiniteOutput) {
    const testsupport::EffectFactory make = [](ZMSystemInfo& info) {
        return std::make_unique<ZMToneAdaptor>(ZMToneAdaptor::kFxId, info);
    };
    for (const auto& c : testsupport::makeSweepCases(make, 20)) {
        auto out = testsupport::runSweepCase(make, c, testsupport::makeNoise(44100, 37, 1.0f));
        EXPECT_TRUE(testsupport::allFinite(out)) << c.label;
    }
    // Silence in "Ring Mod" at Modulation 1 gives silence.
    for (int mode = 0; mode < ZMToneAdaptor::kNumVoiceModes; ++mode) {
        testsupport::SweepCase c;
        c.label = "ring mod, mode " + std::to_string(mode);
        c.params = {0.5f, 0.7f, 1.0f, 0.5f, 1.0f};
        c.attributes = {{0, mode}, {2, ZMToneAdaptor::ModRing}};
        auto out = testsupport::runSweepCase(make, c, testsupport::StereoBuffer(44100));
        EXPECT_EQ(testsupport::peak(out.left), 0.0) << c.label;
        EXPECT_EQ(testsupport::peak(out.right), 0.0) << c.label;
    }
}

}  // namespace zmtoneadaptor_test
