#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

namespace {

// Index of the first sample at or after `from` whose size exceeds 1e-3 in
// either channel; -1 when none.
long firstSound(const StereoBuffer& b, std::size_t from = 0) {
    for (std::size_t i = from; i < b.size(); ++i)
        if (std::fabs(b.left[i]) > 1e-3f || std::fabs(b.right[i]) > 1e-3f)
            return static_cast<long>(i);
    return -1;
}

// A delay playing its echo alone (dry 0, wet 1), one repeat, unfiltered.
struct EchoDelay {
    explicit EchoDelay(float sampleRate = 44100.0f, int mode = 0, int smooth = 0)
        : ctx(sampleRate),
          delay(1, ctx.info) {
        delay.setAttribute(0, mode);
        delay.setAttribute(-1, smooth);
        delay.setdrywet(1.0f);
        driver.setParameter(1, 0.0f);
    }
    StereoBuffer play(float delayValue, StereoBuffer input) {
        driver.setParameter(0, delayValue);
        driver.start(static_cast<double>(input.size()));
        driver.processBuffer(input, 64);
        return input;
    }
    EffectContext ctx;
    ZMDelay delay;
    EffectDriver driver{delay, EffectCallForm::Block};
};

// The lowest frequency at which the response whose impulse response is ir
// reaches -3 dB of unit gain (found by halving the interval between 10 Hz and
// 20 kHz); 0 when it passes 10 Hz already.
double cornerHz(std::span<const float> ir) {
    const double threshold = std::sqrt(0.5);
    double low = 10.0, high = 20000.0;
    if (testsupport::responseMagnitude(ir, low, 44100.0) >= threshold)
        return 0.0;
    for (int step = 0; step < 30; ++step) {
        const double mid = std::sqrt(low * high);
        (testsupport::responseMagnitude(ir, mid, 44100.0) >= threshold ? high : low) = mid;
    }
    return high;
}

// Distance from the read position back to the write index.
float distance(const ZMDelaySteering& s, unsigned length) {
    float d = static_cast<float>(s.writeIndex) - s.readPosition;
    return d < 0.0f ? d + static_cast<float>(length) : d;
}

}  // namespace

TEST(ConvertToNotes, NamesAndOctaves) {
    struct Case {
        float note;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "C-2"}, Case{13, "C#-1"}, Case{23, "B-1"}, Case{24, "C0"}, Case{25, "C#0"}, Case{60, "C3"},
          Case{69, "A3"}, Case{126, "F#8"}, Case{-12, "C-3"}, Case{-1, "Err"}, Case{69.9f, "A3"}}) {
        char text[32] = "";
        ZMLibrary::converttonotes(c.note, text);
        EXPECT_STREQ(c.text, text) << c.note;
    }
    char text[32] = "";
    ZMLibrary::converttonotes(NAN, text);
    EXPECT_STREQ("C-2", text);
}

TEST(ZMDelay, FreeLengthsEchoAfterTheirSamples) {
    EchoDelay d;
    const unsigned length = d.delay.bufferLength;
    EXPECT_EQ(static_cast<unsigned>(44100 * 60 / 120 * 4), length);
    for (const auto& [value, expected] : {std::pair{0.0f, 128L}, std::pair{1.0f, static_cast<long>(length) - 1}}) {
        const StereoBuffer out = d.play(value, testsupport::makeImpulse(length + 100, 0, 1.0f));
        EXPECT_EQ(expected, firstSound(out)) << value;
    }
}

TEST(ZMDelay, SyncListLengthsAndLabels) {
    EffectContext ctx;
    ZMDelay delay(1, ctx.info);
    delay.setAttribute(0, 1);
    const char* labels[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                              "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",    "1/1"};
    const double beats[15] = {1.0 / 32, 3.0 / 64, 1.0 / 16, 3.0 / 32, 1.0 / 8, 3.0 / 16, 1.0 / 4, 3.0 / 8,
                              1.0 / 2,  3.0 / 4,  1.0,      3.0 / 2,  2.0,     3.0,      4.0};
    for (int k = 0; k <= 14; ++k) {
        const float x = static_cast<float>(k) / 14.0f;
        delay.setParameter(0, x);
        const int expected = std::min(static_cast<int>(beats[k] * 22050.0), static_cast<int>(delay.bufferLength) - 1);
        EXPECT_EQ(expected, delay.steer.delayLength) << k;
        EXPECT_EQ(1.0f, delay.steer.readIncrement) << k;
        EXPECT_EQ(static_cast<float>(expected), distance(delay.steer, delay.bufferLength)) << k;
        char text[32] = "";
        delay.getParameterValueString(0, x, text);
        EXPECT_STREQ(labels[k], text) << k;
    }
    delay.setParameter(0, 0.5f);
    EXPECT_EQ(static_cast<int>(22050 * 3 / 8), delay.steer.delayLength);
    char text[32] = "";
    delay.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ("1/8 T", text);
}

// Halving a synced length with smoothing plays the last old echoes at twice
// the density; without smoothing the buffer is left and only the read moves.
TEST(ZMDelay, HalvingASyncedLengthSqueezesTheEchoes) {
    for (int smooth : {1, 0}) {
        EchoDelay d(44100.0f, 1, smooth);
        StereoBuffer ramp = testsupport::makeIndexRamp(30000);
        d.driver.setParameter(0, 10.0f / 14.0f);  // one beat, 22050
        d.driver.start(1e6);
        d.driver.processBuffer(ramp, 64);
        d.driver.setParameter(0, 8.0f / 14.0f);  // half a beat
        const int T = d.delay.steer.delayLength;
        ASSERT_EQ(11025, T);
        StereoBuffer silence(static_cast<std::size_t>(T));
        d.driver.processBuffer(silence, 64);
        const float expectedStep = smooth ? 2.0f : 1.0f;
        for (int i = 1; i < T; ++i)
            ASSERT_EQ(expectedStep,
                      silence.left[static_cast<std::size_t>(i)] - silence.left[static_cast<std::size_t>(i - 1)])
                << "smooth " << smooth << " at " << i;
        // The squeezed echoes end on the newest sample before the change.
        if (smooth) {
            EXPECT_NEAR(30000.0f, silence.left.back(), 2.0f);
        }
    }
}

// A longer free length lowers the read speed (squared while more than a
// control period is missing) until the distance arrives.
TEST(ZMDelay, FreeLengthGlides) {
    EchoDelay d(44100.0f, 0, 1);
    StereoBuffer noise = testsupport::makeNoise(44100, 4);
    d.play(0.1f, noise);
    const unsigned L = d.delay.bufferLength;
    const int T = static_cast<int>(static_cast<float>(L - 1) * 0.2f);
    const float dist = distance(d.delay.steer, L);
    d.driver.setParameter(0, 0.2f);
    const float speed = (dist + 32.0f) / static_cast<float>(T + 32);
    EXPECT_FLOAT_EQ(speed, d.delay.steer.readIncrement);
    EXPECT_LT(d.delay.steer.readIncrement, 1.0f);
    d.delay.clock();
    EXPECT_NEAR(speed * speed, d.delay.steer.readIncrement, 1e-3f);
    for (int s = 0; s < 4; ++s) {
        StereoBuffer more = testsupport::makeNoise(44100, 5 + static_cast<std::uint32_t>(s));
        d.driver.processBuffer(more, 64);
    }
    // Within a sample or so; the float read position's rounding may hold the
    // last glide a few samples short.
    EXPECT_NEAR(static_cast<float>(T), distance(d.delay.steer, L), 1e-3f * static_cast<float>(T) + 2.0f);
    // A shorter length speeds the read up.
    d.driver.setParameter(0, 0.1f);
    EXPECT_GT(d.delay.steer.readIncrement, 1.0f);
}

TEST(ZMDelay, NoteModeRingsAtTheNote) {
    EchoDelay d(44100.0f, 2, 0);
    const StereoBuffer out = d.play(0.0f, testsupport::makeImpulse(8000, 0, 1.0f));
    const long at = firstSound(out);
    ASSERT_GT(at, 0);
    EXPECT_NEAR(8.42, 44100.0 / static_cast<double>(at), 0.01);
    char text[32] = "";
    d.delay.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ("C-2", text);
    d.delay.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ("F#8", text);

    for (int mode : {0, 1, 2}) {
        d.delay.setAttribute(0, mode);
        EXPECT_EQ(mode == 2 ? 127.0f : 0.0f, d.delay.getNumSteps(0)) << mode;
        EXPECT_EQ(0.0f, d.delay.getNumSteps(1)) << mode;
    }
}

// The echo's high-pass has the coefficient Cutoff^4: its frequency
// fs / pi x asin(c / 2) is 439 Hz at Cutoff 0.5 and 7350 Hz at 1, and with the
// damping 0.89 the echo is 3 dB down at about three quarters of it. Cutoff 0
// passes the echo whole. Both reference delays share the filter.
TEST(ZMDelay, EchoHighPassCornerFollowsTheFourthPowerOfCutoff) {
    struct Module {
        const char* name;
        std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)> make;
    };
    const Module modules[] = {
        {"Delay",
         [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             auto d = std::make_unique<ZMDelay>(1, info);
             d->setAttribute(-1, 0);
             d->setParameter(0, 0.0f);  // 128 samples
             return d;
         }},
        {"TonalDelay",
         [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             auto d = std::make_unique<ZMTonalDelay>(1, info);
             d->setAttribute(-1, 0);
             d->setParameter(0, 0.5f);
             d->setParameter(4, 0.0f);  // the echo alone
             return d;
         }},
    };
    struct Row {
        float cutoff;
        double corner;  // Hz, 0: none
    };
    for (const Module& m : modules) {
        for (const Row& row : {Row{0.0f, 0.0}, Row{0.5f, 331.0}, Row{1.0f, 5815.0}}) {
            EffectContext ctx;
            std::unique_ptr<ZMEffect> delay = m.make(ctx.info);
            delay->setdrywet(1.0f);
            EffectDriver driver(*delay, EffectCallForm::Block);
            driver.setParameter(1, 0.0f);
            driver.setParameter(3, row.cutoff);
            driver.start(1e6);
            StereoBuffer silence(256);
            driver.processBuffer(silence, 64);
            // A small impulse: the tonal delay's soft clip stays linear.
            StereoBuffer ir = testsupport::makeImpulse(16384, 0, 0.01f);
            driver.processBuffer(ir, 64);
            for (float& v : ir.left)
                v *= 100.0f;
            const double corner = cornerHz(ir.left);
            if (row.corner == 0.0) {
                EXPECT_EQ(0.0, corner) << m.name;
            } else {
                EXPECT_NEAR(row.corner, corner, 0.02 * row.corner) << m.name << " at Cutoff " << row.cutoff;
            }
        }
    }
}

// The wet-only form plays the echoes without the filters: each echo is the
// one before times the feedback (Feedback x 0.98).
TEST(ZMDelay, WetOnlyEchoesDecayByTheFeedback) {
    EffectContext ctx;
    ZMDelay delay(1, ctx.info);
    delay.setAttribute(-1, 0);
    EffectDriver driver(delay, EffectCallForm::Wet);
    driver.setParameter(0, 0.0f);  // 128 samples
    driver.setParameter(1, 0.5f);
    driver.setParameter(3, 1.0f);
    driver.start(1e6);
    StereoBuffer in = testsupport::makeImpulse(128 * 6, 0, 1.0f);
    driver.processBuffer(in, 64);
    float echo = 1.0f;
    for (std::size_t n = 1; n < 6; ++n) {
        EXPECT_FLOAT_EQ(echo, in.left[128 * n]) << "echo " << n;
        EXPECT_EQ(0.0f, in.left[128 * n - 1]) << "echo " << n;
        echo *= 0.49f;
    }
}

TEST(ZMDelay, WidthKeepsMixesOrSwapsTheEchoes) {
    struct Case {
        float width, left, right;
    };
    for (const Case& c : {Case{0.0f, 1.0f, 0.0f}, Case{0.5f, 0.5f, 0.5f}, Case{1.0f, 0.0f, 1.0f}}) {
        EchoDelay d;
        d.driver.setParameter(2, c.width);
        StereoBuffer in(400);
        in.left[0] = 1.0f;
        const StereoBuffer out = d.play(0.0f, in);
        EXPECT_NEAR(c.left, out.left[128], 1e-6f) << c.width;
        EXPECT_NEAR(c.right, out.right[128], 1e-6f) << c.width;
    }
}

// The first tempo change and every change that lengthens the lines start
// them clear; a shorter length keeps what they hold. Positions stay inside.
TEST(ZMDelay, TempoChangesClearGrowingLines) {
    EchoDelay d(44100.0f, 1, 1);
    d.driver.setParameter(1, 0.9f);
    StereoBuffer noise = testsupport::makeNoise(44100, 8);
    d.play(12.0f / 14.0f, noise);  // two beats, ringing
    struct Step {
        double bpm;
        bool cleared;
    };
    for (const Step& s : {Step{140.0, true}, Step{100.0, true}, Step{130.0, false}, Step{45.0, true},
                          Step{testsupport::kFastestTempo, false}}) {
        d.ctx.info.setTempo(s.bpm);
        ASSERT_EQ(s.bpm, d.ctx.info.tempo);
        d.ctx.tempoClients.informClientsBPM();
        EXPECT_EQ(static_cast<unsigned>(std::floor(d.ctx.info.samplesPerBeat * 4.0)), d.delay.bufferLength) << s.bpm;
        EXPECT_LT(d.delay.steer.writeIndex, static_cast<int>(d.delay.bufferLength)) << s.bpm;
        EXPECT_LT(d.delay.steer.readPosition, static_cast<float>(d.delay.bufferLength)) << s.bpm;
        StereoBuffer quiet(d.delay.bufferLength);
        d.driver.processBuffer(quiet, 64);
        EXPECT_EQ(s.cleared, testsupport::peak(quiet.left) < 1e-4) << s.bpm;
        StereoBuffer refill = testsupport::makeNoise(d.delay.bufferLength, 9);
        d.driver.processBuffer(refill, 64);
    }
}

TEST(ZMTonalDelay, SettledDryPassIsBitExactAndWritesNothing) {
    EffectContext ctx;
    ZMTonalDelay delay(1, ctx.info);
    EffectDriver driver(delay, EffectCallForm::Block);
    driver.setParameter(1, 0.9f);
    driver.setParameter(4, 1.0f);
    delay.setdrywet(1.0f);
    driver.start(1e6);
    StereoBuffer ring = testsupport::makeNoise(8192, 2);
    driver.processBuffer(ring, 64);
    delay.setdrywet(0.0f);
    StereoBuffer settle = testsupport::makeNoise(256, 3);
    driver.processBuffer(settle, 64);
    const std::vector<float> held(delay.lines.left, delay.lines.left + delay.bufferLength);
    const StereoBuffer input = testsupport::makeNoise(4096, 4, 3.0f);
    StereoBuffer out = input;
    driver.processBuffer(out, 64);
    EXPECT_EQ(input.left, out.left);
    EXPECT_EQ(input.right, out.right);
    EXPECT_EQ(held, std::vector<float>(delay.lines.left, delay.lines.left + delay.bufferLength));
}

TEST(ZMTonalDelay, LoudInputClipsToExactlyOne) {
    for (float level : {2.0f, 3.0f, -2.0f, -50.0f}) {
        EffectContext ctx;
        ZMTonalDelay delay(1, ctx.info);
        EffectDriver driver(delay, EffectCallForm::Block);
        delay.setdrywet(1.0f);
        driver.setParameter(1, 1.0f);
        driver.setParameter(4, 1.0f);
        driver.start(1e6);
        StereoBuffer in(6000);
        std::fill(in.left.begin(), in.left.end(), level);
        std::fill(in.right.begin(), in.right.end(), level);
        driver.processBuffer(in, 64);
        // Untouched until the first control tick ramps the levels.
        for (std::size_t i = 32; i < in.size(); ++i)
            ASSERT_EQ(level > 0 ? 1.0f : -1.0f, in.left[i]) << level << " at " << i;
    }
}

// Note 0 fits the lines at every rate: its echo comes one period later.
TEST(ZMTonalDelay, LowestNoteEchoesAfterItsPeriodAtEveryRate) {
    for (float rate : {44100.0f, 96000.0f, 176400.0f, 192000.0f}) {
        EffectContext ctx(rate);
        ZMTonalDelay delay(1, ctx.info);
        EXPECT_EQ(std::max(21576u, static_cast<unsigned>(21576.0 * rate / 44100.0) + 1), delay.bufferLength);
        EffectDriver driver(delay, EffectCallForm::Block);
        delay.setAttribute(-1, 0);
        delay.setdrywet(1.0f);
        driver.setParameter(0, 0.0f);
        driver.setParameter(1, 0.0f);
        driver.setParameter(4, 0.0f);
        driver.start(1e6);
        StereoBuffer in(static_cast<std::size_t>(rate / 4.0f));
        in.left[1000] = 1.0f;
        driver.processBuffer(in, 64);
        const long expected = static_cast<long>(static_cast<double>(rate) / 8.1758127);
        EXPECT_EQ(1000 + expected, firstSound(in, 1001)) << rate;
    }
}
