#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"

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

using L = ZMPanLooperSTEPCAIRN;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

struct Settings {
    int sync = L::kSyncRelative;
    int rhythm = L::kRhythmOff;
    bool tone = false;
    float repeats = 0.5f;
    float pan = 0.0f;
    float pitch = 0.5f;
    float amp = 1.0f;
};

struct Looper {
    explicit Looper(float sampleRate = 44100.0f, double tempo = 120.0)
        : ctx(sampleRate, tempo),
          module(L::kFxId, ctx.info, nullptr),
          driver(module) {}

    void apply(const Settings& s) {
        module.setAttribute(0, s.sync);
        module.setAttribute(2, s.tone ? 1 : 0);
        module.setAttribute(3, s.rhythm);
        driver.setParameter(L::kRepeats, s.repeats);
        driver.setParameter(L::kPan, s.pan);
        driver.setParameter(L::kPitch, s.pitch);
        driver.setParameter(L::kAmp, s.amp);
    }

    // Plays an index ramp (left i + 1, right -(i + 1)) through a new run.
    StereoBuffer playRamp(std::size_t frames, double runSamples) {
        driver.start(runSamples);
        StereoBuffer b = testsupport::makeIndexRamp(frames);
        driver.processBuffer(b, 512);
        return b;
    }

    EffectContext ctx;
    ZMPanLooperSTEPCAIRN module;
    EffectDriver driver;
};

// Repeat starts: the repeat's first sample is silent (read position 0) and
// its second plays recorded sample 1 (value 2) at the fade-in gain 1 / 64.
std::vector<long> repeatStarts(const StereoBuffer& b) {
    std::vector<long> starts;
    for (std::size_t t = 0; t + 1 < b.size(); ++t)
        if (b.left[t] == 0.0f && b.left[t + 1] == 2.0f / 64.0f)
            starts.push_back(static_cast<long>(t));
    return starts;
}

TEST(PanLooper, IdentityNamesAndStartValues) {
    Looper l;
    EXPECT_EQ(l.module.id, 0);
    EXPECT_STREQ(l.module.effectName, "PanLooper");
    const char* names[] = {"Repeats", "Pan", "Pitch", "Amp", "no name set"};
    const float start[] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(l.module.getParameterName(i), names[i]) << i;
        EXPECT_EQ(l.module.values[i], start[i]) << i;
        EXPECT_EQ(l.module.defaults[i], 0.5f) << i;
    }
    EXPECT_EQ(l.module.getAttribute(0), L::kSyncAbsolute);
    EXPECT_EQ(l.module.getAttribute(2), 0);
    EXPECT_EQ(l.module.getAttribute(3), 0);
    EXPECT_EQ(l.module.getAttribute(4), 0);
    EXPECT_TRUE(l.ctx.tempoClients.isInside(&l.module));
    // Four beats at 120 BPM, 44.1 kHz, and one sample.
    EXPECT_EQ(l.module.getRecordLength(), 88200);
    EXPECT_EQ(l.module.getRecordingSize(), 88201u);
}

TEST(PanLooper, LeavesTheTempoClientListOnDestruction) {
    EffectContext ctx;
    {
        ZMPanLooperSTEPCAIRN m(0, ctx.info, nullptr);
        EXPECT_EQ(ctx.tempoClients.getNumClients(), 1u);
    }
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}

TEST(PanLooper, AttributesListAndClampIntoTheirOptions) {
    Looper l;
    struct Case {
        int index;
        std::vector<std::string> options;
        int above;  // what a value past the list gives
    } cases[] = {
        {0, {"Sync Relative", "Sync Absolute", "Free"}, 2},
        {2, {"Free", "Tone"}, 1},
        {3, {"Off", "2nd", "3rd Off", "3rd On", "Rhythm 1", "Shuffle", "Swing Soft", "Swing Hard"}, 7},
        {4, {"Linear", "Equal", "Dry + Wet", "Wet + Dry", "Wet Only", "Wet Pan", "Dry + Wet Pan"}, 6},
        {1, {}, 0},
        {5, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        l.module.getAttributeOptions(c.index, got);
        EXPECT_EQ(got, c.options) << c.index;
        l.module.setAttribute(c.index, 99);
        EXPECT_EQ(l.module.getAttribute(c.index), c.above) << c.index;
        l.module.setAttribute(c.index, -4);
        EXPECT_EQ(l.module.getAttribute(c.index), 0) << c.index;
    }
}

// n = int(v x 6 + 0.5) + 2; in Sync Relative the repeat is the step / n.
TEST(PanLooper, RepeatsPerStep) {
    struct Case {
        float value;
        int n;
        int length;
        const char* text;
    } cases[] = {{0.5f, 5, 4410, "5"}, {0.0f, 2, 11025, "2"}, {1.0f, 8, 2756, "8"}};
    for (const Case& c : cases) {
        EXPECT_EQ(L::repeatsForValue(c.value), c.n);
        Looper l;
        Settings s;
        s.repeats = c.value;
        l.apply(s);
        l.driver.start(22050);
        EXPECT_EQ(l.module.getRepeatLength(), c.length) << c.value;
        char text[kZMValueTextSize] = {};
        l.module.getParameterValueString(L::kRepeats, c.value, text);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(getSamplesForSyncModeGW(L::kSyncRelative, l.ctx.info, c.value, 0.0), static_cast<unsigned>(c.length));
    }
}

TEST(PanLooper, SyncModesGiveTheirLengths) {
    EffectContext ctx;
    struct Case {
        unsigned mode;
        float value;
        double run;
        unsigned length;
    } cases[] = {
        {L::kSyncAbsolute, 0.5f, 44100.0, 8820},  // run / 5
        {L::kSyncFree, 1.0f, 0.0, 80},            // 80 samples at 44.1 kHz
        {L::kSyncFree, 0.0f, 0.0, 11105},         // half a step + 80
        {3, 0.5f, 44100.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getSamplesForSyncModeGW(c.mode, ctx.info, c.value, c.run), c.length) << c.mode << " " << c.value;
}

// "Rhythm 1" at 120 BPM, step 22050, Repeats 0.5: half, half, full, ...
TEST(PanLooper, RhythmOneLengths) {
    Looper l;
    Settings s;
    s.rhythm = L::kRhythm1;
    l.apply(s);
    StereoBuffer out = l.playRamp(20000, 8 * 22050.0);

    const std::vector<long> starts = repeatStarts(out);
    ASSERT_GE(starts.size(), 6u);
    // The first pass is live input, faded to zero by its last sample; the
    // first repeat starts on that sample.
    for (long t = 0; t < starts[0] + 1 - 64; ++t)
        ASSERT_EQ(out.left[t], static_cast<float>(t + 1)) << t;
    std::vector<long> lengths = {starts[0] + 1};
    for (std::size_t k = 1; k < 6; ++k)
        lengths.push_back(starts[k] - starts[k - 1]);
    EXPECT_EQ(lengths, (std::vector<long>{2205, 2205, 4410, 2205, 2205, 4410}));
}

TEST(PanLooper, StretchRhythmsAlternateLengths) {
    struct Case {
        int rhythm;
        std::vector<long> lengths;
    } cases[] = {
        {L::kRhythmShuffle, {6615, 2205, 6615, 2205}},
        {L::kRhythmSwingSoft, {5292, 3528, 5292, 3528}},
        {L::kRhythmSwingHard, {5879, 2939, 5879, 2939}},
        {L::kRhythmOff, {4410, 4410, 4410, 4410}},
    };
    for (const Case& c : cases) {
        Looper l;
        Settings s;
        s.rhythm = c.rhythm;
        l.apply(s);
        StereoBuffer out = l.playRamp(24000, 8 * 22050.0);
        const std::vector<long> starts = repeatStarts(out);
        ASSERT_GE(starts.size(), 4u) << c.rhythm;
        std::vector<long> lengths = {starts[0] + 1};
        for (std::size_t k = 1; k < 4; ++k)
            lengths.push_back(starts[k] - starts[k - 1]);
        EXPECT_EQ(lengths, c.lengths) << "rhythm " << c.rhythm;
    }
}

// Pitch 0.5, Pan 0, Amp 1: every repeat replays recorded samples 64 to
// L - 65 exactly, on both channels.
TEST(PanLooper, RepeatsReplayTheRecordingExactly) {
    Looper l;
    l.apply(Settings{});
    StereoBuffer out = l.playRamp(6 * 4410, 8 * 22050.0);
    const long length = 4410;
    for (long k = 0; k < 4; ++k) {
        const long start = (length - 1) + k * length;
        for (long r = 64; r <= length - 65; ++r) {
            ASSERT_EQ(out.left[start + r], static_cast<float>(r + 1)) << "repeat " << k << " sample " << r;
            ASSERT_EQ(out.right[start + r], -static_cast<float>(r + 1)) << "repeat " << k << " sample " << r;
        }
    }
}

// Which side of each of the first six repeats is heard, with Pan 1 (the
// attenuated side silent): L left only, R right only, M muted.
TEST(PanLooper, GateRhythmsAndPanFlips) {
    struct Case {
        int rhythm;
        const char* pattern;
    } cases[] = {
        {L::kRhythmOff, "RLRLRL"},
        {L::kRhythm2nd, "MRMLMR"},
        {L::kRhythm3rdOff, "RLMRLM"},
        {L::kRhythm3rdOn, "MMRMML"},
    };
    const long length = 4410;
    for (const Case& c : cases) {
        Looper l;
        Settings s;
        s.rhythm = c.rhythm;
        s.pan = 1.0f;
        l.apply(s);
        StereoBuffer out = l.playRamp(8 * 4410, 16 * 22050.0);
        // The first pass is heard on both sides, whatever the rhythm.
        EXPECT_EQ(out.left[100], 101.0f);
        EXPECT_EQ(out.right[100], -101.0f);
        std::string heard;
        for (long k = 0; k < 6; ++k) {
            const long start = (length - 1) + k * length;
            double left = 0.0, right = 0.0;
            for (long r = 64; r <= length - 65; ++r) {
                left += std::fabs(out.left[start + r]);
                right += std::fabs(out.right[start + r]);
            }
            heard += left > 0.0 && right == 0.0
                         ? 'L'
                         : (right > 0.0 && left == 0.0 ? 'R' : (left + right == 0.0 ? 'M' : '?'));
        }
        EXPECT_EQ(heard, c.pattern) << "rhythm " << c.rhythm;
    }
}

// The attenuated side carries over from run to run.
TEST(PanLooper, PanSideCarriesOverRuns) {
    Looper l;
    Settings s;
    s.pan = 1.0f;
    l.apply(s);
    // Run 1: the pass and two repeats end: three flips.
    StereoBuffer first = l.playRamp(3 * 4410, 8 * 22050.0);
    ASSERT_TRUE(l.module.getPanFlip());
    StereoBuffer second = l.playRamp(2 * 4410, 8 * 22050.0);
    // A fresh module hears the first repeat on the right; here the flip at
    // the pass end brings it to the left.
    const long at = 4409 + 1000;
    EXPECT_GT(second.left[at], 0.0f);
    EXPECT_EQ(second.right[at], 0.0f);
}

// Pitch 0.75 (+12 semitones) reads at rate 2: the second half of every
// repeat is silent, the first half plays every other recorded sample.
TEST(PanLooper, OctaveUpLeavesSecondHalfSilent) {
    Looper l;
    Settings s;
    s.pitch = 0.75f;
    l.apply(s);
    StereoBuffer out = l.playRamp(5 * 4410, 8 * 22050.0);
    const long length = 4410;
    for (long k = 0; k < 3; ++k) {
        const long start = (length - 1) + k * length;
        for (long r = 32; r <= (length - 64) / 2; ++r)
            ASSERT_EQ(out.left[start + r], static_cast<float>(2 * r + 1)) << k << " " << r;
        for (long r = length / 2; r < length; ++r) {
            ASSERT_EQ(out.left[start + r], 0.0f) << k << " " << r;
            ASSERT_EQ(out.right[start + r], 0.0f) << k << " " << r;
        }
    }
}

// Pitch 0.51 is +0.48 semitones: Tone plays whole semitones (rate 1), Free
// interpolates between the whole-semitone ratios.
TEST(PanLooper, PitchModesRate) {
    struct Case {
        bool tone;
        double rate;
    } cases[] = {{true, 1.0}, {false, 1.0 + 0.48 * (std::pow(2.0, 1.0 / 12.0) - 1.0)}};
    for (const Case& c : cases) {
        Looper l;
        Settings s;
        s.pitch = 0.51f;
        s.tone = c.tone;
        l.apply(s);
        StereoBuffer out = l.playRamp(2 * 4410, 8 * 22050.0);
        const long start = 4409;
        const double slope = (out.left[start + 1064] - out.left[start + 64]) / 1000.0;
        EXPECT_NEAR(slope, c.rate, 1e-4) << (c.tone ? "Tone" : "Free");
        EXPECT_NEAR(l.module.getRate(), c.rate, 1e-6);
    }
}

TEST(PanLooper, ValueTexts) {
    struct Case {
        int sync;
        bool tone;
        unsigned index;
        float value;
        const char* text;
    } cases[] = {
        {L::kSyncAbsolute, false, L::kRepeats, 0.5f, "5"},
        {L::kSyncFree, false, L::kRepeats, 1.0f, "275"},  // 22050 / 80
        {L::kSyncFree, false, L::kRepeats, 0.0f, "1"},    // 22050 / 11105
        {L::kSyncRelative, false, L::kPan, 0.5f, "50.00"},
        {L::kSyncRelative, false, L::kPitch, 0.75f, "12.00"},
        {L::kSyncRelative, true, L::kPitch, 0.75f, "12"},
        {L::kSyncRelative, true, L::kPitch, 0.51f, "0"},
        {L::kSyncRelative, false, L::kPitch, 0.51f, "0.48"},
        {L::kSyncRelative, false, L::kAmp, 1.0f, "100.00 "},
        {L::kSyncRelative, false, L::kMix, 0.5f, "keep"},
    };
    for (const Case& c : cases) {
        Looper l;
        l.module.setAttribute(0, c.sync);
        l.module.setAttribute(2, c.tone ? 1 : 0);
        char text[kZMValueTextSize];
        std::strcpy(text, "keep");
        l.module.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}

// Runs whose repeats would be longer than the recording, and tempo changes
// that shrink or grow it mid-run: every repeat stays inside the recording,
// the recording stops at its end, and the output stays finite.
TEST(PanLooper, RepeatsStayInsideTheRecording) {
    struct Case {
        const char* name;
        int sync;
        int rhythm;
        float repeats;
        double runBeats;
        double tempo;
        double newTempo;  // 0: no change
        long changeAt;
    } cases[] = {
        {"absolute 12 beats", L::kSyncAbsolute, L::kRhythmOff, 0.0f, 12, 120, 0, 0},
        {"absolute shuffle", L::kSyncAbsolute, L::kRhythmShuffle, 0.0f, 12, 120, 0, 0},
        {"absolute swing hard", L::kSyncAbsolute, L::kRhythmSwingHard, 0.2f, 12, 120, 0, 0},
        {"60 to 240 while recording", L::kSyncAbsolute, L::kRhythmOff, 0.0f, 12, 60, 240, 100000},
        {"60 to 240 while repeating", L::kSyncRelative, L::kRhythmShuffle, 0.0f, 12, 60, 240, 200000},
        {"240 to 60", L::kSyncAbsolute, L::kRhythmShuffle, 0.0f, 12, 240, 60, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Looper l(44100.0f, c.tempo);
        Settings s;
        s.sync = c.sync;
        s.rhythm = c.rhythm;
        s.repeats = c.repeats;
        s.pan = 0.3f;
        s.pitch = 1.0f;  // reads fastest
        l.apply(s);
        const double run = c.runBeats * l.ctx.info.samplesPerBeat;
        l.driver.start(run);
        const long total = static_cast<long>(run);
        StereoBuffer noise = testsupport::makeNoise(static_cast<std::size_t>(total), 17, 1.0f);
        for (long pos = 0; pos < total; pos += 32) {
            if (c.newTempo > 0 && pos == c.changeAt) {
                l.ctx.info.setTempo(c.newTempo);
                l.ctx.info.updateSamplesPerStep();
                l.ctx.tempoClients.informClientsBPM();
                ASSERT_EQ(l.module.getRecordLength(), static_cast<int>(l.ctx.info.samplesPerBeat * 4));
            }
            const int n = static_cast<int>(std::min<long>(32, total - pos));
            l.driver.process(noise.left.data() + pos, noise.right.data() + pos, n);
            ASSERT_GE(l.module.getRepeatLength(), 1) << pos;
            ASSERT_LE(l.module.getRepeatLength(), l.module.getRecordLength()) << pos;
            ASSERT_LE(l.module.getRecordPos(), static_cast<int>(l.module.getRecordingSize())) << pos;
            ASSERT_LT(l.module.getRepeatPos(), l.module.getRepeatLength()) << pos;
            ASSERT_TRUE(!l.module.isRecording()
                        || l.module.getRecordPos() < static_cast<int>(l.module.getRecordingSize()));
        }
        EXPECT_TRUE(testsupport::allFinite(noise));
        EXPECT_GT(testsupport::rms(noise.left), 0.0);
    }
}

// Free sync at 22.05 kHz with Repeats 1 gives 40-sample repeats: the fades
// shrink to the repeat, the first pass still ends on its 40th sample, and
// no gain turns negative.
TEST(PanLooper, ShortRepeatsShrinkTheirFades) {
    Looper l(22050.0f, 120.0);
    Settings s;
    s.sync = L::kSyncFree;
    s.repeats = 1.0f;
    l.apply(s);
    StereoBuffer out = l.playRamp(400, 22050.0);
    ASSERT_EQ(l.module.getRepeatLength(), 40);
    EXPECT_EQ(out.left[39], 0.0f);
    EXPECT_GT(out.left[38], 0.0f);
    for (long k = 1; k < 9; ++k) {
        const long start = 39 + 40 * k;
        EXPECT_EQ(out.left[start - 1], 0.0f) << k;  // end of the previous repeat
        EXPECT_EQ(out.left[start], 0.0f) << k;      // read position 0
        EXPECT_GT(out.left[start + 20], 0.0f) << k;
    }
    for (std::size_t t = 0; t < out.size(); ++t) {
        ASSERT_GE(out.left[t], 0.0f) << t;
        ASSERT_LE(out.left[t], static_cast<float>(t + 1)) << t;
    }
}

TEST(PanLooper, SilenceGivesSilence) {
    Looper l;
    Settings s;
    s.rhythm = L::kRhythmShuffle;
    s.pan = 0.7f;
    s.pitch = 0.3f;
    l.apply(s);
    l.driver.start(44100);
    StereoBuffer b(44100);
    l.driver.processBuffer(b, 512);
    EXPECT_EQ(testsupport::peak(b.left), 0.0);
    EXPECT_EQ(testsupport::peak(b.right), 0.0);
}

}  // namespace
