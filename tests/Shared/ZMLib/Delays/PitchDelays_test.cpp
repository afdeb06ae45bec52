// The pitch-shifting and level-driven delays: what a listener hears of
// their pitch, timing, loop gain and level control, their texts and
// options, and the cases that used to break them (tempo rises under long
// delays, long calls, texts formatted on several threads).
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Delays/ZMDynPitchDelay.h"
#include "Shared/ZMLib/Delays/ZMGrooveDelay.h"
#include "Shared/ZMLib/Delays/ZMIcebergDelay.h"
#include "Shared/ZMLib/Delays/ZMPitchDelay.h"
#include "Shared/ZMLib/Delays/ZMPitchDelayBrisqua.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "tests/Shared/ZMLib/Delays/LibraryDelays.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

namespace {

// Frequency and time checks convert with this, so it must match the 44100 Hz rate every context
// here runs at.
constexpr double kRate = 44100.0;

// A view, not a copy; from + n must not pass x.size().
std::span<const float> window(const std::vector<float>& x, std::size_t from, std::size_t n) {
    return std::span<const float>(x).subspan(from, n);
}

// Only a strictly larger magnitude replaces the best, so ties keep the earliest index; a start
// past the end comes back unchanged.
std::size_t peakIndex(const std::vector<float>& x, std::size_t from = 0) {
    std::size_t best = from;
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

// A module played by its owner: blockprocess on the control grid, clock
// after every period.
template <class Module>
struct Played {
    // Module id 1, a null third argument, and a 44.1 kHz context at the given tempo.
    explicit Played(double tempo = 120.0) : ctx(44100.0f, tempo) {
        module = std::make_unique<Module>(1, ctx.info, nullptr);
    }
    void start() {
        // The driver is made only here, so every setting made between construction and start() is
        // in place before it runs.
        driver = std::make_unique<EffectDriver>(*module, EffectCallForm::Block);
        driver->start(1e9);
    }
    // 64-sample blocks unless a test asks for another size.
    void play(StereoBuffer& b, int block = 64) { driver->processBuffer(b, block); }
    EffectContext ctx;
    std::unique_ptr<Module> module;
    std::unique_ptr<EffectDriver> driver;
};

// ---------------------------------------------------------------- pitch delay

// A 500 Hz burst through the pitch delay in free time at one beat (22114
// samples), mix wet only.
struct BrisquaEcho {
    // Pitch setting, then the expected dominant frequency of the first echo and of the second,
    // which has passed the loop twice.
    float pitch;
    float firstHz;
    float secondHz;
};

StereoBuffer burstThroughBrisqua(float pitch, float feedback, int option, std::size_t frames) {
    Played<ZMPitchDelayBrisqua> p;
    ZMPitchDelayBrisqua& m = *p.module;
    // Attribute 0 set to option 2, "Free" in the pitch delay's option list; attribute 1 gets the
    // same value.
    m.setAttribute(0, 2);
    m.setAttribute(1, 2);
    m.setAttribute(3, option);
    m.setParameter(0, 1.0f);
    m.setParameter(1, 1.0f);
    m.setParameter(2, feedback);
    // Parameter 2 is the loop feedback and parameter 3 the pitch; parameters 0 and 1 at 1 give the
    // longest free time.
    m.setParameter(3, pitch);
    m.setdrywet(1.0f);
    p.start();
    // A 500 Hz sine at 0.4 for the first 16384 samples, then silence, so each echo can be heard
    // alone.
    StereoBuffer b = testsupport::makeSine(frames, 500.0, kRate, 0.4f);
    for (std::size_t i = 16384; i < frames; ++i)
        b.left[i] = b.right[i] = 0.0f;
    p.play(b);
    return b;
}

constexpr std::size_t kFreeBeat = 22114;  // trunc(22050) + 64

TEST(PitchDelayBrisqua, EchoesShiftTheirPitchOnEveryPass) {
    for (const BrisquaEcho& c :
         {BrisquaEcho{0.5f, 500.0f, 500.0f}, BrisquaEcho{1.0f, 1000.0f, 2000.0f}, BrisquaEcho{0.0f, 250.0f, 125.0f}}) {
        // Three beats hold the dry burst and two echoes.
        const StereoBuffer out = burstThroughBrisqua(c.pitch, 0.9f, 0, 3 * kFreeBeat);
        // The windows start 1024 and 2048 samples into the first and second echo, past their
        // onsets.
        const double first = testsupport::dominantFrequency(window(out.left, kFreeBeat + 1024, 8192), kRate);
        const double second = testsupport::dominantFrequency(window(out.left, 2 * kFreeBeat + 2048, 8192), kRate);
        // Downward shifts read the taps more slowly: the cross-fade's
        // sidebands (about 11 Hz apart) sit closer to a lower pitch.
        const double tolerance = c.pitch < 0.5f ? 0.05 : 0.02;
        EXPECT_NEAR(first, c.firstHz, tolerance * c.firstHz) << "pitch " << c.pitch;
        // The twice-shifted echo gets 2.5 times the tolerance: at pitch 1 that is 2000 Hz +/- 100
        // Hz.
        EXPECT_NEAR(second, c.secondHz, 2.5 * tolerance * c.secondHz) << "pitch " << c.pitch;
        EXPECT_NEAR(testsupport::dominantFrequency(window(out.right, kFreeBeat + 1024, 8192), kRate), c.firstHz,
                    tolerance * c.firstHz);
    }
}

TEST(PitchDelayBrisqua, HighUpwardShiftsLowerTheFeedback) {
    // Above a = 0.85 the loop loses 1.5 a - 1.275: at Pitch 1 exactly the
    // 0.225 that a feedback of 0.225 gives it, so no second echo.
    struct Case {
        float pitch;
        bool secondEcho;
    };
    // At 0.97 the loss is 1.5 x 0.97 - 1.275 = 0.18, less than the feedback of 0.225, so some loop
    // gain is left for a second echo.
    for (const Case& c : {Case{1.0f, false}, Case{0.97f, true}}) {
        const StereoBuffer out = burstThroughBrisqua(c.pitch, 0.225f, 0, 3 * kFreeBeat);
        const double first = testsupport::rms(window(out.left, kFreeBeat, 16384));
        // This window starts 1024 samples early so a slightly early second echo is still caught.
        const double second = testsupport::rms(window(out.left, 2 * kFreeBeat - 1024, 16384 + 4096));
        EXPECT_GT(first, 0.1) << c.pitch;
        if (c.secondEcho)
            EXPECT_GT(second, 0.1 * first) << c.pitch;
        else
            EXPECT_LT(second, 1e-4 * first) << c.pitch;
    }
}

TEST(PitchDelayBrisqua, FilterOnlyOptionsNeverShift) {
    // Options 13 to 18 are "LP" to "HP Q" in the option list.
    for (int option = 13; option <= 18; ++option) {
        Played<ZMPitchDelayBrisqua> p;
        p.module->setAttribute(3, option);
        p.module->setParameter(3, 1.0f);
        p.start();
        StereoBuffer b = testsupport::makeNoise(8192, 3);
        p.play(b);
        // With the pitch at 1, both tap phases must still be at 1024 and 0 after 8192 samples:
        // neither advanced.
        EXPECT_EQ(1024.0, p.module->phaseA) << option;
        EXPECT_EQ(0.0, p.module->phaseB) << option;
    }
    // The low-pass at Pitch 1 is open: the echo keeps 500 Hz.
    const StereoBuffer out = burstThroughBrisqua(1.0f, 0.5f, 13, 2 * kFreeBeat);
    EXPECT_NEAR(testsupport::dominantFrequency(window(out.left, kFreeBeat + 1024, 8192), kRate), 500.0, 10.0);
}

TEST(PitchDelayBrisqua, OptionsNamesAndResonances) {
    EffectContext ctx;
    ZMPitchDelayBrisqua m(1, ctx.info, nullptr);
    std::vector<std::string> names;
    m.getAttributeOptions(3, names);
    const std::vector<std::string> expected = {"Pitch", "+LP ",  "+LP Q",  "+Comb ",  "+Comb Q", "+HP",   "+HP Q",
                                               "-LP ",  "-LP Q", "-Comb ", "-Comb Q", "-HP",     "-HP Q", "LP",
                                               "LP Q",  "Comb ", "Comb Q", "HP",      "HP Q"};
    EXPECT_EQ(expected, names);
    std::vector<std::string> modes;
    m.getAttributeOptions(0, modes);
    EXPECT_EQ((std::vector<std::string>{"Sync", "SyncTP", "Free"}), modes);
    std::vector<std::string> none;
    m.getAttributeOptions(2, none);
    EXPECT_TRUE(none.empty());
    m.setAttribute(2, 5);
    // Attribute 2 has no options, so any value reads back as 0.
    EXPECT_EQ(0, m.getAttribute(2));

    // Filter type for each option of attribute 3; odd options take resonance 0.74 and even ones,
    // the "Q" variants, 0.99, both passed through scaleResonance.
    const int types[19] = {2, 2, 2, 3, 3, 0, 0, 2, 2, 3, 3, 0, 0, 2, 2, 3, 3, 0, 0};
    for (int option = 1; option < 19; ++option) {
        m.setAttribute(3, option);
        m.prepare();
        const float r = option % 2 == 1 ? 0.74f : 0.99f;
        EXPECT_EQ(types[option], m.filterType) << option;
        EXPECT_EQ(ZMDirectFilter::scaleResonance(types[option], r), m.filter.getResonance()) << option;
    }
    m.setAttribute(3, 19);
    // An option past the end of the list falls back to 0, "Pitch".
    EXPECT_EQ(0, m.getAttribute(3));
}

TEST(PitchDelayBrisqua, TimeTexts) {
    EffectContext ctx;  // 120 BPM, 44.1 kHz
    ZMPitchDelayBrisqua m(1, ctx.info, nullptr);
    struct Case {
        int mode;
        float value;
        const char* text;
    };
    // Mode 2 shows milliseconds, mode 0 note lengths, and mode 1 note lengths with "P" or "T"
    // added.
    for (const Case& c : {Case{2, 0.0f, "1.00 ms"}, Case{2, 1.0f, "501 ms"}, Case{0, 1.0f, "1/2"},
                          Case{0, 0.0f, "1/128"}, Case{1, 1.0f, "1/2P"}, Case{1, 0.0f, "1/128T"}}) {
        m.setAttribute(0, c.mode);
        char text[kZMValueTextSize] = {};
        m.getParameterValueString(0, c.value, text);
        EXPECT_STREQ(c.text, text) << c.mode << " " << c.value;
    }
    // The module reads the tempo from the shared info when formatting, so the change needs no
    // notice.
    ctx.info.setTempo(45.0);  // 58800 samples a beat: "%2.2f s"
    char text[kZMValueTextSize] = {};
    // 1.33 s is 58800 / 44100 seconds, one beat at 45 BPM.
    EXPECT_STREQ("1.33 s", m.getTextForSyncMode(2, 0.0f, text));
}

TEST(PitchDelayBrisqua, FreeTimeChangeFadesOnlyItsSide) {
    // Feedback 0 and no shift: the lines hold the input alone, so after the
    // fade the changed side sounds exactly like a run set to the new time.
    auto run = [](float startLeft, float changeTo, long changeAt) {
        Played<ZMPitchDelayBrisqua> p;
        // Both sides run in free time. Only the left time changes, and the right stays at 0.6
        // throughout.
        p.module->setAttribute(0, 2);
        p.module->setAttribute(1, 2);
        p.module->setParameter(0, startLeft);
        p.module->setParameter(1, 0.6f);
        p.module->setParameter(2, 0.0f);
        p.module->setParameter(3, 0.5f);
        p.module->setdrywet(1.0f);
        p.start();
        StereoBuffer b = testsupport::makeNoise(60000, 9, 0.3f);
        // The change goes through the driver between two process calls, so it lands exactly at
        // changeAt.
        p.driver->process(b.left.data(), b.right.data(), static_cast<int>(changeAt));
        p.driver->setParameter(0, changeTo);
        p.driver->process(b.left.data() + changeAt, b.right.data() + changeAt,
                          static_cast<int>(b.size() - static_cast<std::size_t>(changeAt)));
        return b;
    };
    // 40000 = 625 x 64 falls on a period boundary.
    constexpr long kAt = 40000;  // on the control grid
    const StereoBuffer steady = run(0.8f, 0.8f, kAt);
    const StereoBuffer changed = run(0.8f, 0.3f, kAt);
    const StereoBuffer target = run(0.3f, 0.3f, kAt);
    EXPECT_TRUE(testsupport::sameSamples(steady.right, changed.right));
    EXPECT_TRUE(testsupport::sameSamples(window(steady.left, 0, kAt), window(changed.left, 0, kAt)));
    // Silent at the end of the first period after the change...
    EXPECT_EQ(0.0f, changed.left[kAt + 63]);
    EXPECT_LT(testsupport::rms(window(changed.left, kAt + 56, 8)),
              0.3 * testsupport::rms(window(steady.left, kAt + 56, 8)));
    // ...then back in at the new time.
    const std::size_t back = kAt + 96;
    // From kAt + 96 on, the changed run must match bit for bit a run that had the new time from
    // the start.
    EXPECT_TRUE(testsupport::sameSamples(window(changed.left, back, changed.size() - back),
                                         window(target.left, back, target.size() - back)));
}

TEST(PitchDelayBrisqua, TempoRiseUnderLongDelaysStaysInsideTheLines) {
    // Three-beat "SyncTP" delays written at 60 BPM, then the tempo doubles:
    // the taps lie more than a line length back until the fade moves them.
    Played<ZMPitchDelayBrisqua> p(60.0);
    ZMPitchDelayBrisqua& m = *p.module;
    m.setAttribute(0, 1);
    m.setAttribute(1, 1);
    m.setParameter(0, 1.0f);
    m.setParameter(1, 1.0f);
    m.setParameter(3, 0.9f);
    m.setdrywet(0.8f);
    p.start();
    StereoBuffer b = testsupport::makeNoise(100032, 5, 0.5f);
    // 32-sample blocks.
    p.play(b, 32);
    // At 60 BPM the lines are longer than the 88200 they will have at 120 BPM, and writing has
    // already passed that point.
    EXPECT_GT(m.writeIndex, 88200);
    p.ctx.info.setTempo(120.0);
    // The module learns of the new tempo through the tempo clients, after setTempo.
    p.ctx.tempoClients.informClientsBPM();
    // 88200 samples is two seconds at 44.1 kHz: four beats at 120 BPM, so the write index must be
    // brought back inside.
    EXPECT_EQ(88200, m.lineLength);
    EXPECT_LT(m.writeIndex, m.lineLength);
    StereoBuffer after = testsupport::makeNoise(120000, 6, 0.5f);
    p.play(after, 32);
    EXPECT_TRUE(testsupport::allFinite(after));
    // 66150 = 3 x 22050, three beats at 120 BPM.
    EXPECT_EQ(66150.0f + 1024.0f, m.offset[0]);  // three beats at the new tempo
}

TEST(PitchDelayBrisqua, LongCallsSoundLikeControlPeriods) {
    // Drives the module directly, one blockprocess and one clock per call; 8192 divides by both
    // call sizes, 256 short calls against 8 long ones.
    auto run = [](int call) {
        EffectContext ctx;
        ZMPitchDelayBrisqua m(1, ctx.info, nullptr);
        m.setAttribute(3, 2);  // "+LP Q"
        m.setParameter(0, 0.5f);
        m.setParameter(3, 0.9f);
        m.setdrywet(0.7f);
        m.prepare();
        StereoBuffer b = testsupport::makeNoise(8192, 11, 0.5f);
        for (std::size_t pos = 0; pos < b.size(); pos += static_cast<std::size_t>(call)) {
            m.blockprocess(b.left.data() + pos, b.right.data() + pos, call);
            m.clock();
        }
        return b;
    };
    const StereoBuffer shortCalls = run(32);
    const StereoBuffer longCalls = run(1024);
    double worst = 0.0;
    for (std::size_t i = 0; i < shortCalls.size(); ++i)
        worst = std::max({worst, std::fabs(static_cast<double>(shortCalls.left[i]) - longCalls.left[i]),
                          std::fabs(static_cast<double>(shortCalls.right[i]) - longCalls.right[i])});
    EXPECT_LE(worst, 1e-6);
    // The output must carry sound, so the match above is not a match of silence.
    EXPECT_GT(testsupport::rms(longCalls.left), 0.05);
}

TEST(PitchDelayBrisqua, TextsFormatOnSeveralThreadsAtOnce) {
    EffectContext ctx;
    // Two instances with their own ids, both in free time.
    ZMPitchDelayBrisqua a(1, ctx.info, nullptr);
    ZMPitchDelayBrisqua b(2, ctx.info, nullptr);
    a.setAttribute(0, 2);
    b.setAttribute(0, 2);
    // Each thread formats its own module's value 2000 times and clears only its own flag when a
    // text differs from that module's expected string.
    auto format = [](ZMPitchDelayBrisqua* m, float value, const char* expected, bool* ok) {
        for (int i = 0; i < 2000; ++i) {
            char text[kZMValueTextSize] = {};
            m->getParameterValueString(0, value, text);
            if (std::strcmp(text, expected) != 0)
                *ok = false;
        }
    };
    bool okA = true, okB = true;
    std::thread ta(format, &a, 0.0f, "1.00 ms", &okA);
    std::thread tb(format, &b, 1.0f, "501 ms", &okB);
    ta.join();
    tb.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

// ---------------------------------------------------------------- groove delay

TEST(GrooveDelay, DryUntilTheMixIsSet) {
    // No mix is set, so the output must equal the input bit for bit.
    Played<ZMGrooveDelay> p;
    p.start();
    const StereoBuffer in = testsupport::makeNoise(30000, 4);
    StereoBuffer b = in;
    p.play(b);
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, b.right));
}

// An impulse into the left line only, loops of 1/16, heard at once ("1"),
// wet only, flat tone, long tail.
StereoBuffer grooveImpulse(float rotate, float stereo, int note = 3, std::size_t frames = 24000) {
    Played<ZMGrooveDelay> p;
    ZMGrooveDelay& m = *p.module;
    // Attributes 0 and 1 set both loop lengths; attributes 2 and 3 get option 3.
    for (int a : {0, 1})
        m.setAttribute(a, note);
    for (int a : {2, 3})
        m.setAttribute(a, 3);
    // Parameter 1 is the rotation, parameter 2 the tone (0.5 flat) and parameter 3 the stereo
    // width.
    m.setParameter(0, 1.0f);
    m.setParameter(1, rotate);
    m.setParameter(2, 0.5f);
    m.setParameter(3, stereo);
    m.setdrywet(1.0f);
    p.start();
    StereoBuffer b(frames);
    b.left[100] = 1.0f;
    p.play(b);
    return b;
}

TEST(GrooveDelay, RotationCrossesOrSeparatesTheLoops) {
    // 44100 x 0.125 = 5512.5, truncated.
    constexpr std::size_t kLoop = 5512;  // a sixteenth at 120 BPM
    // Straight: the right side never hears the left loop.
    const StereoBuffer straight = grooveImpulse(1.0f, 1.0f);
    EXPECT_LT(testsupport::peak(straight.right), 1e-6);
    // Searching from half a loop past the impulse skips the impulse's own position.
    EXPECT_GT(straight.left[peakIndex(straight.left, 100 + kLoop / 2)], 0.45f);
    EXPECT_GT(straight.left[peakIndex(straight.left, 100 + 3 * kLoop / 2)], 0.3f);
    // Crossed: the left loop returns on the right, the right one inverted on the left.
    const StereoBuffer crossed = grooveImpulse(0.0f, 1.0f);
    const std::size_t r = peakIndex(crossed.right);
    // Crossed, the left impulse first shows on the right after two loops and comes back inverted
    // on the left after three.
    EXPECT_NEAR(static_cast<double>(r), 100.0 + 2 * kLoop, 8.0);
    EXPECT_GT(crossed.right[r], 0.3f);
    const std::size_t l3 = peakIndex(crossed.left, 100 + 5 * kLoop / 2);
    EXPECT_NEAR(static_cast<double>(l3), 100.0 + 3 * kLoop, 8.0);
    EXPECT_LT(crossed.left[l3], -0.3f);
}

TEST(GrooveDelay, StereoZeroGivesBothSidesTheSum) {
    const StereoBuffer narrow = grooveImpulse(1.0f, 0.0f);
    EXPECT_TRUE(testsupport::sameSamples(narrow.left, narrow.right));
    const std::size_t i = peakIndex(narrow.left, 1000);
    const StereoBuffer wide = grooveImpulse(1.0f, 1.0f);
    // 0.70710677 is 1 / sqrt(2): a narrow output is the scaled sum of both wide outputs.
    EXPECT_NEAR(narrow.left[i], 0.70710677f * (wide.left[i] + wide.right[i]), 1e-5);
}

// Magnitude of the loop's tone stage (shelf and output gain) at a frequency.
double toneGainAt(const ZMGrooveDelay& m, double hz) {
    // Evaluates the shelf's biquad as (b0 + b1 z + b2 z^2) / (1 + a1 z + a2 z^2), with z = e^(-j
    // w) standing for one sample of delay, and scales by toneGain.
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / kRate);
    const auto& c = m.shelf;
    const std::complex<double> num =
        static_cast<double>(c.b0) + static_cast<double>(c.b1) * z + static_cast<double>(c.b2) * z * z;
    const std::complex<double> den = 1.0 + static_cast<double>(c.a1) * z + static_cast<double>(c.a2) * z * z;
    return std::abs(num / den) * static_cast<double>(m.toneGain);
}

TEST(GrooveDelay, ToneShapesTheLoop) {
    struct Case {
        float tone;
        double hz;
        double db;
    };
    EffectContext ctx;
    ZMGrooveDelay m(1, ctx.info, nullptr);
    for (const Case& c :
         {Case{0.5f, 40.0, 0.0}, Case{0.5f, 1400.0, 0.0}, Case{0.5f, 15000.0, 0.0}, Case{0.0f, 30.0, 0.0},
          Case{0.0f, 18000.0, -6.0}, Case{1.0f, 30.0, -6.0}, Case{1.0f, 15000.0, 0.0}}) {
        m.setParameter(2, c.tone);
        // At tone 0.5 the stage must be flat within 0.001 dB. Tone 0 cuts about 6 dB at 18 kHz,
        // and tone 1 cuts about 6 dB at 30 Hz, both within 0.6 dB.
        EXPECT_NEAR(testsupport::toDb(toneGainAt(m, c.hz)), c.db, c.db == 0.0 && c.tone == 0.5f ? 1e-3 : 0.6)
            << c.tone << " at " << c.hz;
    }
}

TEST(GrooveDelay, LoopTimesAndGains) {
    EffectContext ctx;  // 120 BPM
    ZMGrooveDelay m(1, ctx.info, nullptr);
    m.setAttribute(0, 14);  // 1/1: two seconds, held to rate - 3
    // Held to rate - 3: 44100 - 3 = 44097.
    EXPECT_EQ(44097.0f, m.delayTarget[ZMGrooveDelay::kDelayLeftLoop]);
    m.setAttribute(0, 6);
    m.setAttribute(1, 6);  // 1/8: 0.25 s
    m.setParameter(0, 1.0f);
    EXPECT_NEAR(m.loopGain, std::exp(-0.0041446530 / 0.25), 1e-6);
    m.setParameter(0, 0.0f);
    // Parameter 0 at 0 gives a loop gain of about 2e-6, close to silence after one pass.
    EXPECT_GT(m.loopGain, 1.5e-6f);
    EXPECT_LT(m.loopGain, 2.5e-6f);

    // Options beyond the lists act as their last entry; negative ones keep
    // the length.
    m.setAttribute(0, 14);
    const float whole = m.delayTarget[ZMGrooveDelay::kDelayLeftLoop];
    m.setAttribute(0, 3);
    m.setAttribute(0, 40);
    // Option 40 reads as the last entry, 14, and leaves the length unchanged.
    EXPECT_EQ(whole, m.delayTarget[ZMGrooveDelay::kDelayLeftLoop]);
    m.setAttribute(0, 3);
    const float sixteenth = m.delayTarget[ZMGrooveDelay::kDelayLeftLoop];
    m.setAttribute(0, -2);
    // A negative option leaves the 1/16 length set before it.
    EXPECT_EQ(sixteenth, m.delayTarget[ZMGrooveDelay::kDelayLeftLoop]);
    m.setAttribute(2, 9);
    const float twice = m.delayTarget[ZMGrooveDelay::kDelayLeftListen];
    m.setAttribute(2, 0);
    m.setAttribute(2, 12);
    // Attribute 2 acts the same way: 12 reads as its last entry, 9, and -1 keeps it.
    EXPECT_EQ(twice, m.delayTarget[ZMGrooveDelay::kDelayLeftListen]);
    m.setAttribute(2, -1);
    EXPECT_EQ(twice, m.delayTarget[ZMGrooveDelay::kDelayLeftListen]);
    // The 1/16 triplet is the truncated 0.666 sixteenth.
    m.setAttribute(1, 2);
    // About 44100 x 0.666 x 0.125 - 1 = 3670.3 samples; the 14.999999 / 120 factor, computed in
    // double, is cast to float before the multiply.
    EXPECT_FLOAT_EQ(44100.0f * 0.666f * static_cast<float>(14.999999 / 120.0) - 1.0f,
                    m.delayTarget[ZMGrooveDelay::kDelayRightLoop]);
}

TEST(GrooveDelay, WholeNoteLoopEchoesAfterOneSecond) {
    // 46000 frames hold the 1/1 echo, which lands 44097 samples after the impulse.
    const StereoBuffer out = grooveImpulse(1.0f, 1.0f, 14, 46000);
    EXPECT_NEAR(static_cast<double>(peakIndex(out.left)), 100.0 + 44097.0, 2.0);
}

TEST(GrooveDelay, Texts) {
    EffectContext ctx;
    ZMGrooveDelay m(1, ctx.info, nullptr);
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    for (const Case& c : {Case{0, 0.0f, "1"}, Case{0, 0.5f, "500"}, Case{0, 1.0f, "1000"}, Case{1, 0.05f, "5.00 %"},
                          Case{2, 0.5f, "50.0 %"}, Case{3, 1.0f, "100 %"}}) {
        char text[kZMValueTextSize] = {};
        m.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(c.text, text);
    }
}

TEST(GrooveDelay, DrawsOneSeedPerSample) {
    Played<ZMGrooveDelay> p;
    p.start();
    // Copies the seed and advances the copy by 1000 draws.
    std::int32_t expected = p.ctx.info.creationTime;
    for (int i = 0; i < 1000; ++i)
        ZMKernels::seedDraw(expected);
    StereoBuffer b = testsupport::makeNoise(1000, 2);
    p.play(b);
    // 1000 samples must move the shared seed to that same value: one draw for each sample.
    EXPECT_EQ(expected, p.ctx.info.creationTime);
}

// ---------------------------------------------------------------- dynamic pitch delay

TEST(DynPitchDelay, WithoutAmountTheEchoComesAtTheSetTime) {
    // 110.25 BPM: 24000 samples a beat, so 0.0925 beat is 2220 samples.
    Played<ZMDynPitchDelay> p(110.25);
    ZMDynPitchDelay& m = *p.module;
    m.setParameter(0, 0.02f);
    m.setParameter(1, 0.0f);
    m.setParameter(2, 0.0f);
    m.setdrywet(1.0f);
    p.start();
    StereoBuffer b(20000);
    // Two impulses, each expected to echo 2220 samples later.
    for (std::size_t at : {100u, 9000u}) {
        b.left[at] = 0.8f;
        b.right[at] = 0.8f;
    }
    p.play(b);
    EXPECT_EQ(100u + 2220u, peakIndex(b.left));
    // The search starts at 5000, past the first echo.
    EXPECT_EQ(9000u + 2220u, peakIndex(b.left, 5000));
    EXPECT_GT(std::fabs(b.left[9000 + 2220]), 0.5f);
    // The right output lags the left by one sample.
    for (std::size_t i = 200; i + 1 < b.size(); ++i)
        ASSERT_EQ(b.left[i], b.right[i + 1]) << i;
}

TEST(DynPitchDelay, LevelBendsTheEchoDownAndBackUp) {
    Played<ZMDynPitchDelay> p;
    ZMDynPitchDelay& m = *p.module;
    // Parameter 2 at 1 sets the full bend amount.
    m.setParameter(0, 0.0f);  // 0.0125 beat
    m.setParameter(1, 0.0f);
    m.setParameter(2, 1.0f);
    m.setParameter(3, 0.5f);  // 6.5 Hz smoother, 1.26 s release
    m.setdrywet(1.0f);
    p.start();
    // The left channel carries the tone to be bent; the right, silent apart from a 400-sample
    // burst at 0.9, drives the level.
    StereoBuffer b = testsupport::makeSine(70000, 1000.0, kRate, 0.1f);
    std::fill(b.right.begin(), b.right.end(), 0.0f);
    for (std::size_t i = 20000; i < 20400; ++i)
        b.right[i] = 0.9f;  // the attack
    p.play(b);
    // Before the burst the echo must keep 1000 Hz.
    const double before = testsupport::dominantFrequency(window(b.left, 6000, 8192), kRate);
    const double attack = testsupport::dominantFrequency(window(b.left, 20300, 2048), kRate);
    const double release = testsupport::dominantFrequency(window(b.left, 30000, 16384), kRate);
    EXPECT_NEAR(before, 1000.0, 5.0);
    // During the burst the echo drops below 900 Hz; while the level falls back it sits above 1010
    // Hz.
    EXPECT_LT(attack, 900.0);
    EXPECT_GT(release, 1010.0);
}

TEST(DynPitchDelay, NegativeInputLeavesTheFollowerFalling) {
    Played<ZMDynPitchDelay> p;
    p.start();
    StereoBuffer up(64);
    std::fill(up.left.begin(), up.left.end(), 0.5f);
    p.play(up);
    // A 0.5 input first raises the follower above 0.
    float last = p.module->follower.value;
    EXPECT_GT(last, 0.0f);
    for (int k = 0; k < 50; ++k) {
        StereoBuffer down(64);
        std::fill(down.left.begin(), down.left.end(), -0.9f);
        std::fill(down.right.begin(), down.right.end(), -0.7f);
        p.play(down);
        // Under a steady negative input the follower must fall in every block, so negative samples
        // never count as level.
        EXPECT_LT(p.module->follower.value, last);
        last = p.module->follower.value;
    }
}

TEST(DynPitchDelay, FullFeedbackStaysBounded) {
    Played<ZMDynPitchDelay> p;
    p.module->setParameter(1, 1.0f);
    p.module->setdrywet(1.0f);
    p.start();
    // Noise at amplitude 4 with the feedback at 1.
    StereoBuffer b = testsupport::makeNoise(88200, 8, 4.0f);
    p.play(b);
    const ZMDynPitchDelay& m = *p.module;
    float worst = 0.0f;
    for (unsigned i = 0; i < m.lines.length; ++i)
        worst = std::max({worst, std::fabs(m.lines.lines.left[i]), std::fabs(m.lines.lines.right[i])});
    // Everything stored in the lines stays within +/-1, but above 0.5, so a silent line cannot
    // pass.
    EXPECT_LE(worst, 1.0f);
    EXPECT_GT(worst, 0.5f);
}

// ---------------------------------------------------------------- iceberg delay

TEST(IcebergDelay, UsesTheLandedFilterGrids) {
    // Expected first value of each of the 121 entries in the two filter grids, laid out eleven to
    // a row.
    const float frequency[121] = {
        0.0f, 0.28179f, 0.50392f, 0.67389f, 0.79907f, 0.88669f, 0.94379f, 0.97723f, 0.99363f, 0.99928f, 1.0f,
        0.0f, 0.26786f, 0.48407f, 0.65359f, 0.78162f, 0.87363f, 0.93532f, 0.97267f, 0.99182f, 0.99893f, 1.0f,
        0.0f, 0.26856f, 0.48734f, 0.65972f, 0.78975f, 0.88224f, 0.94279f, 0.97777f, 0.99423f, 0.99942f, 1.0f,
        0.0f, 0.27649f, 0.50324f, 0.68198f, 0.81531f, 0.90772f, 0.96477f, 0.99359f, 1.00275f, 1.00181f, 1.0f,
        0.0f, 0.28623f, 0.52349f, 0.71124f, 0.85073f, 0.94503f, 0.9993f,  1.02091f, 1.01969f, 1.0079f,  1.0f,
        0.0f, 0.29479f, 0.54314f, 0.74218f, 0.89103f, 0.99094f, 1.04567f, 1.06171f, 1.0489f,  1.02123f, 1.0f,
        0.0f, 0.30096f, 0.56004f, 0.77212f, 0.93399f, 1.04458f, 1.10525f, 1.12022f, 1.09724f, 1.04906f, 1.0f,
        0.0f, 0.30477f, 0.57404f, 0.80089f, 0.97993f, 1.10753f, 1.18205f, 1.20407f, 1.17679f, 1.10642f, 1.0f,
        0.0f, 0.30704f, 0.58651f, 0.83036f, 1.03154f, 1.18417f, 1.28356f, 1.32609f, 1.30851f, 1.22458f, 1.0f,
        0.0f, 0.30915f, 0.6f,     0.86424f, 1.09408f, 1.28234f, 1.42234f, 1.50739f, 1.52901f, 1.46875f, 1.0f,
        0.0f, 0.31287f, 0.61803f, 0.90798f, 1.17557f, 1.41421f, 1.61803f, 1.78201f, 1.90211f, 1.97538f, 1.0f};
    const float damping[121] = {
        2.0f,     1.71821f, 1.49608f, 1.32611f, 1.20093f, 1.11331f, 1.05621f, 1.02277f, 1.00637f, 1.00072f, 1.0f,
        1.91489f, 1.67581f, 1.48093f, 1.32643f, 1.20819f, 1.12193f, 1.06314f, 1.02696f, 1.00814f, 1.00107f, 1.0f,
        1.70715f, 1.531f,   1.38353f, 1.26343f, 1.16909f, 1.0987f,  1.05009f, 1.02033f, 1.0055f,  1.00057f, 1.0f,
        1.45825f, 1.34133f, 1.24241f, 1.16103f, 1.09683f, 1.04942f, 1.0181f,  1.0014f,  0.99642f, 0.99816f, 1.0f,
        1.21543f, 1.14522f, 1.0866f,  1.03954f, 1.00412f, 0.9806f,  0.96907f, 0.96905f, 0.97842f, 0.99199f, 1.0f,
        0.99227f, 0.95591f, 0.9278f,  0.90798f, 0.8968f,  0.89479f, 0.90257f, 0.92044f, 0.94731f, 0.9785f,  1.0f,
        0.78587f, 0.77299f, 0.76648f, 0.76669f, 0.77413f, 0.78964f, 0.81432f, 0.84938f, 0.89542f, 0.95031f, 1.0f,
        0.58928f, 0.59101f, 0.59814f, 0.61116f, 0.63087f, 0.65844f, 0.69558f, 0.74466f, 0.80887f, 0.89204f, 1.0f,
        0.39527f, 0.40389f, 0.41692f, 0.43503f, 0.45924f, 0.49105f, 0.53275f, 0.588f,   0.6631f,  0.77138f, 1.0f,
        0.1992f,  0.2072f,  0.21803f, 0.23231f, 0.25094f, 0.27533f, 0.30773f, 0.35206f, 0.41611f, 0.52063f, 1.0f,
        0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     0.0f,     1.0f};
    for (int e = 0; e < 121; ++e) {
        // Only element 0 of each entry is compared, within 1e-5.
        EXPECT_NEAR(frequency[e], s121FILTER1[static_cast<unsigned>(e)][0], 1e-5f) << e;
        EXPECT_NEAR(damping[e], s121FILTER2[static_cast<unsigned>(e)][0], 1e-5f) << e;
    }
}

TEST(IcebergDelay, ResonanceFollowsTheInputGate) {
    struct Case {
        int option;
        float running;  // resonance position while the input runs
    };
    // Option -3 acts as 0 and option 9 as 3: a resonance position of 0 or 7.5 while noise keeps
    // the input gate open.
    for (const Case& c : {Case{0, 0.0f}, Case{-3, 0.0f}, Case{3, 7.5f}, Case{9, 7.5f}}) {
        Played<ZMIcebergDelay> p;
        p.module->setAttribute(2, c.option);
        p.module->setdrywet(0.8f);
        p.start();
        StereoBuffer b = testsupport::makeNoise(44100, 12, 0.5f);
        p.play(b, 512);
        EXPECT_TRUE(testsupport::allFinite(b)) << c.option;
        EXPECT_EQ(c.running, p.module->resonancePosition(p.module->gateFollower.value)) << c.option;
    }
    // "Max": after the input stops the resonance falls linearly over 100 s.
    Played<ZMIcebergDelay> p;
    // Option 3, "Max".
    p.module->setAttribute(2, 3);
    p.start();
    StereoBuffer in = testsupport::makeNoise(4410, 13, 0.5f);
    p.play(in, 512);
    StereoBuffer quiet(441000);  // 10 s
    // Ten seconds of silence at 44.1 kHz.
    p.play(quiet, 512);
    const float g10 = p.module->gateFollower.value;
    StereoBuffer quieter(441000);
    p.play(quieter, 512);
    const float g20 = p.module->gateFollower.value;
    EXPECT_NEAR(g10, 1.0f - 9.7f / 100.0f, 0.01f);  // the input follower's 200 ms and the noise's fade first
    // Linear: a tenth in 10 s (the single-precision steps round up by a few
    // per cent at this level).
    EXPECT_NEAR(g10 - g20, 0.1f, 0.01f);
}

TEST(IcebergDelay, CutoffNoteOfASilentLoop) {
    struct Case {
        int mode;
        float note;
    };
    // With a silent loop, modes 0 and 1 rest at cutoff note 62 and mode 2 at 0, all in column 0.
    for (const Case& c : {Case{0, 62.0f}, Case{1, 62.0f}, Case{2, 0.0f}}) {
        Played<ZMIcebergDelay> p;
        p.module->setAttribute(3, c.mode);
        p.start();
        StereoBuffer b(4096);
        p.play(b);
        EXPECT_NEAR(c.note, p.module->note, 1e-4f) << c.mode;
        EXPECT_EQ(0, p.module->column) << c.mode;
    }
}

TEST(IcebergDelay, NegativeEchoesDoNotOpenTheFilter) {
    // One echo of an impulse (no feedback, a whole 300-sample delay at
    // 24000 samples a beat, so no interpolation lobes): the highest cutoff
    // note it opens the filter to.
    auto highestNote = [](float sign) {
        Played<ZMIcebergDelay> p(110.25);
        p.module->setParameter(0, 0.0f);
        p.module->setParameter(1, 0.0f);
        p.module->setParameter(3, 0.5f);
        p.start();
        StereoBuffer b(30016);
        b.left[4000] = b.right[4000] = sign;
        float highest = 0.0f;
        // Reads the note after every 32 samples so the peak is not missed.
        for (std::size_t pos = 0; pos < b.size(); pos += 32) {
            p.driver->process(b.left.data() + pos, b.right.data() + pos, 32);
            highest = std::max(highest, p.module->note);
        }
        return highest;
    };
    // Each value is measured from the resting note 62.
    const float opened = highestNote(1.0f) - 62.0f;
    const float negative = highestNote(-1.0f) - 62.0f;
    EXPECT_GT(opened, 5.0f);
    // A negative echo may open the filter by at most 5 % of what the positive one does.
    EXPECT_LT(negative, 0.05f * opened);
}

TEST(IcebergDelay, TimeChangesGlideOver16Milliseconds) {
    Played<ZMIcebergDelay> p;
    p.start();
    StereoBuffer settle(8192);
    p.play(settle, 32);
    const float from = p.module->delay.current;
    // After 8192 samples the delay has reached its target.
    EXPECT_NEAR(p.module->delayTarget, from, 0.05f);
    p.driver->setParameter(0, 0.2f);
    const float to = p.module->delayTarget;
    StereoBuffer part(32 * 10);  // ten ticks: on the way
    p.play(part, 32);
    // After ten 32-sample ticks the delay must be between 20 % and 80 % of the way.
    EXPECT_GT(p.module->delay.current, from + 0.2f * (to - from));
    EXPECT_LT(p.module->delay.current, from + 0.8f * (to - from));
    StereoBuffer rest(32 * 14);  // 16 ms = 22.05 ticks: arrived
    p.play(rest, 32);
    // 16 ms is 705.6 samples, 22.05 ticks; ten plus fourteen ticks gives 24, past that.
    EXPECT_NEAR(to, p.module->delay.current, 0.05f);
}

TEST(IcebergDelay, ModeChangeFromHighToLowPassesTheBand) {
    Played<ZMIcebergDelay> p;
    // Starts in mode 2 and then switches to 0.
    p.module->setAttribute(3, 2);
    p.start();
    StereoBuffer a(256);
    p.play(a, 32);
    p.module->setAttribute(3, 0);
    StereoBuffer tick(32);
    p.play(tick, 32);  // the ramp towards "LP" starts
    StereoBuffer some(8);
    p.play(some, 8);
    // One tick and 8 samples after the switch, both sides read mode 1, so the ramp from 2 to 0
    // passes through 1.
    EXPECT_EQ(1, static_cast<int>(p.module->modeLeft.current));
    EXPECT_EQ(1, static_cast<int>(p.module->modeRight.current));
}

// ---------------------------------------------------------------- rotating-head pitch delay

TEST(PitchDelay, NeutralRateKeepsTheHeadsInPlace) {
    Played<ZMPitchDelay> p;
    ZMPitchDelay& m = *p.module;
    m.setParameter(0, 0.47368f);
    m.setParameter(2, 0.0f);
    m.setdrywet(1.0f);
    const int N = m.ringLength;
    // 22050 / 8 = 2756.25, truncated.
    EXPECT_EQ(2756, N);  // a thirty-second note at 120 BPM
    EXPECT_NEAR(0.0, m.rate, 1e-4);
    p.start();
    StereoBuffer b(44100);
    b.left[2000] = 1.0f;
    p.play(b);
    // With the rate near zero the heads stay at N - 1 and N / 2 = 1378.
    EXPECT_NEAR(static_cast<double>(N - 1), m.headA, 0.5);
    EXPECT_NEAR(static_cast<double>(N) / 2.0, m.headB, 0.5);
    // The echo of the head half a ring back, at its Hann weight x 0.77 (the
    // impulse went into the ring as 1 x (1 - 1 / 4)).
    const std::size_t echo = peakIndex(b.left, 2001);
    EXPECT_NEAR(static_cast<double>(echo), 2000.0 + N / 2.0, 2.0);
    // 0.77 x 0.75 is about 0.58.
    EXPECT_NEAR(b.left[echo], 0.77f * 0.75f, 0.02f);
}

TEST(PitchDelay, RateSetsThePitch) {
    struct Case {
        float x;
        double ratio;
    };
    // Setting 1 should give an octave up; setting 0 a ratio of 0.1, checked within 10 % instead of
    // 3 %.
    for (const Case& c : {Case{1.0f, 2.0}, Case{0.0f, 0.1}}) {
        Played<ZMPitchDelay> p;
        p.module->setParameter(0, c.x);
        p.module->setParameter(2, 0.0f);
        p.module->setdrywet(1.0f);
        p.start();
        StereoBuffer b = testsupport::makeSine(60000, 1000.0, kRate, 0.5f);
        p.play(b);
        // The heads' restarts leave sidebands near the slow pitch.
        EXPECT_NEAR(testsupport::dominantFrequency(window(b.left, 10000, 32768), kRate), 1000.0 * c.ratio,
                    (c.ratio < 1.0 ? 0.1 : 0.03) * 1000.0 * c.ratio)
            << c.x;
    }
}

TEST(PitchDelay, WindowChoice) {
    EffectContext ctx;
    ZMPitchDelay m(1, ctx.info, nullptr);
    // The default window is Hann.
    EXPECT_EQ(hannwindow, m.window.table);
    struct Case {
        float x;
        const float* table;
    };
    for (const Case& c : {Case{0.1f, tukeywindow}, Case{0.3f, sinewindow}, Case{1.0f, sinewindow},
                          Case{0.8f, triwindow}, Case{1.0f, triwindow}}) {
        m.setParameter(1, c.x);
        EXPECT_EQ(c.table, m.window.table) << c.x;
    }
}

TEST(PitchDelay, RingValueFoldsBackBeyondTwo) {
    // A constant input u fills the ring with u (1 - |u| / 4); the heads read
    // it back at their fixed weights.
    auto level = [](float u) {
        Played<ZMPitchDelay> p;
        p.module->setParameter(0, 0.47368f);
        p.module->setParameter(2, 0.0f);
        p.module->setdrywet(1.0f);
        p.start();
        StereoBuffer b(8192);
        std::fill(b.left.begin(), b.left.end(), u);
        p.play(b);
        return b.left.back();
    };
    // u = 2 fills the ring with 2 x (1 - 2 / 4) = 1, so its reading is the head gain on a ring
    // value of 1.
    const float two = level(2.0f);
    EXPECT_GT(two, 0.5f);
    struct Case {
        float u;
        float ring;
    };
    // 3 x (1 - 3 / 4) = 0.75, like u = 1; u = 4 gives 4 x 0 = 0.
    for (const Case& c : {Case{1.0f, 0.75f}, Case{3.0f, 0.75f}, Case{-3.0f, -0.75f}, Case{4.0f, 0.0f}})
        EXPECT_NEAR(level(c.u), c.ring * two, 1e-4f) << c.u;
}

TEST(PitchDelay, TempoChangeRestartsTheHeads) {
    Played<ZMPitchDelay> p;
    p.module->setParameter(0, 0.9f);
    p.module->setdrywet(1.0f);
    p.start();
    StereoBuffer b = testsupport::makeNoise(10000, 3);
    p.play(b);
    p.ctx.info.setTempo(90.0);
    p.ctx.tempoClients.informClientsBPM();
    const int N = p.module->ringLength;
    // At 90 BPM a beat is 29400 samples, so the ring is 3675.
    EXPECT_EQ(static_cast<int>(p.ctx.info.samplesPerBeat * 0.125), N);
    EXPECT_EQ(static_cast<float>(N - 1), p.module->headA);
    EXPECT_EQ(static_cast<float>(N) * 0.5f, p.module->headB);
    // The write index must land inside the shorter ring.
    EXPECT_LT(p.module->writeIndex, N);
    StereoBuffer after = testsupport::makeNoise(10000, 4);
    p.play(after);
    EXPECT_TRUE(testsupport::allFinite(after));
}

// ---------------------------------------------------------------- all five

TEST(PitchAndLevelDelays, OutOfRangeValuesAndOptionsStayInside) {
    for (const testsupport::LibraryModule& m : libraryDelays()) {
        // Keeps the pitch, groove and iceberg rows; the name filter also lets in the dynamic and
        // rotating pitch delays.
        if (m.name.find("Pitch") == std::string::npos && m.name.find("Groove") == std::string::npos
            && m.name.find("Iceberg") == std::string::npos)
            continue;
        testsupport::checkOutOfRangeValues(m);
        // Attribute values far outside every list.
        for (int v : {-1000, -1, 1000}) {
            EffectContext ctx;
            std::unique_ptr<ZMEffect> module = testsupport::makeLibraryModule(m, ctx.info);
            // Every one of attributes 0 to 4 gets the same far-off value before the driver starts.
            for (int a = 0; a < 5; ++a)
                module->setAttribute(a, v);
            EffectDriver driver(*module, EffectCallForm::Block);
            driver.start(8192.0);
            StereoBuffer b = testsupport::makeNoise(8192, 22, 0.5f);
            // Plays in 100-sample blocks.
            driver.processBuffer(b, 100);
            EXPECT_TRUE(testsupport::allFinite(b)) << m.name << " at option " << v;
        }
    }
}

}  // namespace
