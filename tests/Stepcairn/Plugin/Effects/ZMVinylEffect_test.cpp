// The vinyl modules: scratch shapes, options and texts, buffer sizing, and
// the playback as heard: speed 1 is transparent, stops fade to silence,
// stages, scratches and reverse play, and every read stays inside the
// recording of the current run, also where the recording wraps.
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"

#include "Shared/ZMLib/DSP/ZMWaveShapes.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"
#include "tests/support/VinylModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zmvinyleffect_test {
namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
using testsupport::WithVinylBuffers;

constexpr double kRate = 44100.0;

StereoBuffer makeConstant(size_t frames, float value) {
    StereoBuffer b(frames);
    std::fill(b.left.begin(), b.left.end(), value);
    std::fill(b.right.begin(), b.right.end(), value);
    return b;
}

// The three modules on one shared pair of buffers, as in the bank.
struct VinylFixture : ::testing::Test {
    EffectContext ctx;
    ZMArray<float> left;
    ZMArray<float> right;
    ZMVinylStop stop{11, ctx.info, left, right};
    ZMVinylScratch scratch{12, ctx.info, left, right};
    ZMVinylStopUser vinyl{13, ctx.info, left, right};

    // One run of the module over the buffer in host blocks of 64.
    void play(ZMEffect& module, StereoBuffer& b, double runSamples = -1.0, EffectDriver::TickHook hook = nullptr) {
        EffectDriver driver(module);
        if (hook)
            driver.setTickHook(std::move(hook));
        driver.start(runSamples > 0.0 ? runSamples : static_cast<double>(b.size()));
        driver.processBuffer(b, 64);
    }
};

}  // namespace

// ---- Shapes of the scratch motions

TEST(ZMVinylShapes, SawAndSquare) {
    struct Case {
        float t;
        float saw;
        float square;
    };
    for (Case c : {Case{0.0f, 0.0f, -1.0f}, Case{0.25f, 0.25f, -1.0f}, Case{0.5f, 0.5f, -1.0f},
                   Case{0.75f, 0.75f, 1.0f}, Case{1.75f, 0.75f, 1.0f}, Case{2.0f, 0.0f, -1.0f},
                   Case{-0.25f, -0.25f, -1.0f}, Case{-0.75f, -0.75f, -1.0f}}) {
        EXPECT_FLOAT_EQ(zmpowi__(c.t), c.saw) << c.t;
        EXPECT_EQ(zmsqri__(c.t), c.square) << c.t;
    }
}

TEST(ZMVinylShapes, ScratchAlgorithm) {
    struct Case {
        float time, rampTime;
        int rampMode;
        float phase, rate, offset, depth;
        int waveform;
        float expected;
    };
    const Case cases[] = {
        // Ramps before rampTime.
        {0.5f, 1.0f, 0, 0.0f, 1.0f, 0.3f, 2.0f, 1, 0.375f},
        {0.5f, 1.0f, 2, 0.0f, 1.0f, 0.3f, 2.0f, 1, 0.5f},
        {0.5f, 1.0f, 1, 0.0f, 1.0f, 0.3f, 2.0f, 1, 1.0f},
        {0.5f, 1.0f, 7, 0.0f, 1.0f, 0.3f, 2.0f, 1, 1.0f},
        // Waveforms at t = time x rate + phase.
        {0.125f, 0.0f, 0, 0.0f, 2.0f, 0.5f, 1.0f, 0, 1.5f},    // triangle peak at t 0.25
        {0.0625f, 0.0f, 0, 0.0f, 2.0f, 0.5f, 1.0f, 1, 1.5f},   // sin(4 pi t): peak at t 0.125
        {0.1875f, 0.0f, 0, 0.0f, 2.0f, 0.5f, 1.0f, 1, -0.5f},  // trough at t 0.375
        {0.0f, 0.0f, 0, 0.25f, 1.0f, 0.0f, 1.0f, 1, 0.0f},     // sin(pi) (two cycles per unit)
        {1.2f, 0.0f, 0, 0.1f, 1.0f, 0.0f, 2.0f, 2, 0.6f},      // saw of 1.3
        {0.8f, 0.0f, 0, 0.0f, 1.0f, 0.0f, 3.0f, 3, 3.0f},      // square of 0.8
        {0.5f, 0.0f, 0, 1.0f, 2.0f, 1.0f, 1.0f, 4, 3.0f},      // t itself
        {0.5f, 0.0f, 0, 1.0f, 2.0f, 1.0f, 1.0f, 5, 1.0f},      // no waveform: offset
    };
    for (const Case& c : cases)
        EXPECT_NEAR(zmScratchAlgo1(c.time, c.rampTime, c.rampMode, c.phase, c.rate, c.offset, c.depth, c.waveform),
                    c.expected, 1e-5)
            << c.time << " mode " << c.rampMode << " waveform " << c.waveform;
}

// ---- Options, names, texts

TEST_F(VinylFixture, NamesAndStartValues) {
    EXPECT_STREQ(stop.effectName, "ZMEffect unspecified");
    EXPECT_STREQ(scratch.effectName, "ZMEffect unspecified");
    EXPECT_STREQ(vinyl.effectName, "TapeStop");
    const char* const vinylNames[5] = {"Speed Left", "Speed Right", "Lfo Amount", "Lfo Speed", "no name set"};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(stop.getParameterName(i), "no name set");
        EXPECT_STREQ(vinyl.getParameterName(i), vinylNames[i]);
        EXPECT_EQ(vinyl.values[i], 0.0f);
        EXPECT_EQ(vinyl.getDefaultValue(static_cast<int>(i)), 0.5f);
    }
    EXPECT_EQ(stop.id, 11);
    EXPECT_EQ(scratch.id, 12);
    EXPECT_EQ(vinyl.id, 13);
    EXPECT_TRUE(stop.needsClock() && scratch.needsClock() && vinyl.needsClock());
}

TEST_F(VinylFixture, OptionListsAndOptionsBroughtIntoThem) {
    struct Case {
        ZMEffect* module;
        int index;
        std::vector<std::string> options;
    };
    const std::vector<std::string> mixer = {"Linear",   "Equal",   "Dry + Wet",    "Wet + Dry",
                                            "Wet Only", "Wet Pan", "Dry + Wet Pan"};
    const std::vector<std::string> play = {"Stop Play", "Stop Playx2", "Reverse Play", "Reverse Playx2"};
    const Case cases[] = {
        {&stop, 0, {"1 Stage", "2 Stages", "3 Stages"}},
        {&stop, 4, mixer},
        {&scratch, 0, {"1 ", "2 ", "3 ", "4 ", "5 "}},
        {&scratch, 4, mixer},
        {&vinyl, 0, play},
        {&vinyl, 1, play},
        {&vinyl, 4, mixer},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options;
        c.module->getAttributeOptions(c.index, options);
        EXPECT_EQ(options, c.options) << c.module->id << " " << c.index;
        const int count = static_cast<int>(c.options.size());
        EXPECT_EQ(c.module->getAttribute(c.index), 0);
        c.module->setAttribute(c.index, count - 1);
        EXPECT_EQ(c.module->getAttribute(c.index), count - 1);
        c.module->setAttribute(c.index, count);
        EXPECT_EQ(c.module->getAttribute(c.index), count - 1) << c.module->id << " " << c.index;
        c.module->setAttribute(c.index, -3);
        EXPECT_EQ(c.module->getAttribute(c.index), 0) << c.module->id << " " << c.index;
    }
    // No other attribute has options; VINYL's attribute 2 is only stored.
    for (ZMEffect* m : {static_cast<ZMEffect*>(&stop), static_cast<ZMEffect*>(&scratch)}) {
        for (int index : {1, 2, 3, 5, -1}) {
            std::vector<std::string> options;
            m->getAttributeOptions(index, options);
            EXPECT_TRUE(options.empty());
            m->setAttribute(index, 2);
            EXPECT_EQ(m->getAttribute(index), 0);
        }
    }
    std::vector<std::string> none;
    vinyl.getAttributeOptions(2, none);
    EXPECT_TRUE(none.empty());
    vinyl.setAttribute(2, 77);
    EXPECT_EQ(vinyl.getAttribute(2), 77);
    vinyl.setAttribute(3, 2);
    EXPECT_EQ(vinyl.getAttribute(3), 0);
}

TEST_F(VinylFixture, ValueTexts) {
    struct Case {
        ZMEffect* module;
        int leftMode;
        unsigned index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {&stop, 0, 0, 0.5f, "50.00%"},     {&stop, 0, 1, 0.5f, "100.00%"},   {&stop, 0, 3, 1.0f, "200.00%"},
        {&scratch, 0, 2, 0.25f, "50.00%"}, {&vinyl, 2, 0, 0.25f, "-50.00%"}, {&vinyl, 0, 0, 0.25f, "25.00%"},
        {&vinyl, 3, 0, 1.0f, "200.00%"},   {&vinyl, 0, 1, 1.0f, "100.00%"},  {&vinyl, 0, 2, 0.5f, "50.00%"},
        {&vinyl, 0, 3, 1.0f, "30.10% hz"}, {&vinyl, 0, 3, 0.0f, "0.10% hz"},
    };
    for (const Case& c : cases) {
        vinyl.setAttribute(0, c.leftMode);
        char text[kZMValueTextSize] = "";
        c.module->getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.module->id << " " << c.index << " " << c.value;
    }
    // Other indexes leave the text alone.
    for (ZMEffect* m :
         {static_cast<ZMEffect*>(&stop), static_cast<ZMEffect*>(&scratch), static_cast<ZMEffect*>(&vinyl)}) {
        char text[kZMValueTextSize] = "kept";
        m->getParameterValueString(4, 0.5f, text);
        EXPECT_STREQ(text, "kept");
    }
    char text[kZMValueTextSize];
    vinyl.getParameterValueStringSpeed(2, 0.75f, text);
    EXPECT_STREQ(text, "50.00%");
    vinyl.getParameterValueStringSpeed(9, 1.0f, text);  // brought to "Reverse Playx2"
    EXPECT_STREQ(text, "200.00%");
    vinyl.getParameterValueStringSpeed(-4, 1.0f, text);  // brought to "Stop Play"
    EXPECT_STREQ(text, "100.00%");
}

TEST_F(VinylFixture, TempoClientsInConstructionOrder) {
    ASSERT_EQ(ctx.tempoClients.getNumClients(), 3u);
    EXPECT_EQ(ctx.tempoClients.getClient(0), &stop);
    EXPECT_EQ(ctx.tempoClients.getClient(1), &scratch);
    EXPECT_EQ(ctx.tempoClients.getClient(2), &vinyl);
    {
        ZMVinylStop extra(11, ctx.info, left, right);
        EXPECT_EQ(ctx.tempoClients.getNumClients(), 4u);
    }
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 3u);
    EXPECT_TRUE(ctx.tempoClients.isInside(&stop));
}

// ---- Buffer sizing

// Sixteen steps rounded up plus the guard, for every tempo mode and a spread
// of tempi; a longer step grows the buffers keeping their contents, a
// shorter one only changes their size.
TEST(ZMVinylBuffers, SizedForSixteenStepsPlusGuard) {
    for (float factor : {0.5f, 1.0f, 2.0f, 3.0f, 0.75f}) {
        for (double tempo : {45.0, 97.3, 120.0, 177.7, 499.0}) {
            EffectContext ctx(44100.0f, tempo);
            ctx.info.tempoFactor = factor;
            ctx.info.updateSamplesPerStep();
            ZMArray<float> left, right;
            ZMVinylStopUser vinyl(13, ctx.info, left, right);
            const unsigned long want =
                static_cast<unsigned long>(std::ceil(16.0 * ctx.info.samplesPerStep)) + ZMVinylEffect::kGuardSamples;
            EXPECT_EQ(left.size(), want) << factor << " " << tempo;
            EXPECT_EQ(right.size(), want);
            EXPECT_GE(vinyl.recordingCapacity(), 16ul * static_cast<unsigned long>(ctx.info.samplesPerStepInt) + 15);
        }
    }

    EffectContext ctx(44100.0f, 120.0);
    ZMArray<float> left, right;
    left.alloc(100);
    right.alloc(50);
    right[10] = 0.25f;
    ZMVinylStop stop(11, ctx.info, left, right);
    const unsigned long at120 = 16 * 22050 + ZMVinylEffect::kGuardSamples;
    EXPECT_EQ(stop.recordingCapacity(), at120);
    EXPECT_EQ(right[10], 0.25f);
    ctx.info.setTempo(60.0);
    ctx.info.updateSamplesPerStep();
    ctx.tempoClients.informClientsBPM();
    EXPECT_EQ(left.capacity(), 2 * 16 * 22050 + ZMVinylEffect::kGuardSamples);
    EXPECT_EQ(right[10], 0.25f);
    ctx.info.setTempo(240.0);
    ctx.info.updateSamplesPerStep();
    ctx.tempoClients.informClientsBPM();
    EXPECT_EQ(left.size(), 16 * 11025 + ZMVinylEffect::kGuardSamples);
    EXPECT_EQ(left.capacity(), 2 * 16 * 22050 + ZMVinylEffect::kGuardSamples);
}

// A run longer than the buffers grows them at its start, up to the limit.
TEST_F(VinylFixture, LongerRunGrowsTheBuffersUpToTheLimit) {
    const unsigned long before = stop.recordingCapacity();
    stop.prepareWithTotalRunTime(static_cast<double>(before) + 1000.0, false);
    EXPECT_EQ(stop.recordingCapacity(), before + 1000);
    vinyl.prepareWithTotalRunTime(1e12, false);
    EXPECT_EQ(vinyl.recordingCapacity(), ZMVinylEffect::kMaxRecordingSamples);
    scratch.prepareWithTotalRunTime(NAN, false);
    EXPECT_EQ(scratch.recordingCapacity(), ZMVinylEffect::kMaxRecordingSamples);
}

// A tempo change in the middle of a run (the buffers grow and move) leaves
// the playback exactly as without it.
TEST(ZMVinylBuffers, GrowingDuringARunKeepsThePlayback) {
    auto render = [](bool changeTempo) {
        EffectContext ctx(44100.0f, 480.0);
        ZMArray<float> left, right;
        ZMVinylStop stop(11, ctx.info, left, right);
        EffectDriver driver(stop);
        driver.setParameter(0, 0.45f);
        StereoBuffer b = testsupport::makeNoise(40000, 3);
        driver.start(40000);
        for (size_t pos = 0; pos < b.size(); pos += 500) {
            if (changeTempo && pos == 20000) {
                ctx.info.setTempo(60.0);
                ctx.info.updateSamplesPerStep();
                ctx.tempoClients.informClientsBPM();
            }
            driver.process(b.left.data() + pos, b.right.data() + pos, 500);
        }
        return b;
    };
    const StereoBuffer plain = render(false);
    const StereoBuffer changed = render(true);
    EXPECT_EQ(plain.left, changed.left);
    EXPECT_EQ(plain.right, changed.right);
}

// ---- VINYLSTOP

TEST_F(VinylFixture, StopAtFullSpeedIsTransparent) {
    stop.setParameter(0, 1.0f);
    const StereoBuffer in = testsupport::makeNoise(30000, 11);
    StereoBuffer out = in;
    play(stop, out);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// Parameter 0 moving from 1 to 0 over the run: on a constant input the
// output is 1 while the speed is at least 0.2, (5 speed)^2 below, and
// silence at the standstill. The speed glides within each 32-sample block
// from the last block's value to the new one.
TEST_F(VinylFixture, StopSlowsDownAndFadesToSilence) {
    constexpr int kRun = 32 * 400;
    StereoBuffer out = makeConstant(kRun, 1.0f);
    stop.setParameter(0, 1.0f);
    stop.setParameter(1, 0.0f);
    play(stop, out, kRun,
         [](long tick, std::vector<float>& p) { p[0] = std::max(0.0f, 1.0f - static_cast<float>(tick) / 380.0f); });
    float last = 1.0f;
    for (int block = 0; block * 32 < static_cast<int>(out.size()); ++block) {
        const float target = block == 0 ? 1.0f : std::max(0.0f, 1.0f - static_cast<float>(block) / 380.0f);
        const float inc = (last - target) / 32.0f;
        float r = last;
        for (int i = 0; i < 32; ++i) {
            r -= inc;
            const float s = 5.0f * std::max(r, 0.0f);
            const float expected = r < 0.2f ? s * s : 1.0f;
            const size_t k = static_cast<size_t>(block * 32 + i);
            ASSERT_NEAR(out.left[k], expected, 2e-5) << k;
            ASSERT_NEAR(out.right[k], expected, 2e-5) << k;
        }
        last = target;
    }
    EXPECT_EQ(testsupport::peak(std::span<const float>(out.left).subspan(32 * 381)), 0.0);
}

// "2 Stages", stage 0 at speed 0 and stage 1 at 0.5 (speed 1): after the
// first block's glide down the first half stands still in silence; the
// second half plays at speed 1 from where the playback stopped.
TEST_F(VinylFixture, TwoStagesStandStillThenPlayOn) {
    constexpr int kRun = 44100;
    stop.setAttribute(0, 1);
    stop.setParameter(0, 0.0f);
    stop.setParameter(1, 0.5f);
    StereoBuffer out = testsupport::makeIndexRamp(kRun);
    play(stop, out);
    EXPECT_GT(out.left[0], 0.0f);
    EXPECT_EQ(testsupport::peak(std::span<const float>(out.left).subspan(32, kRun / 2 - 32)), 0.0);
    EXPECT_EQ(testsupport::peak(std::span<const float>(out.right).subspan(32, kRun / 2 - 32)), 0.0);
    // Where the glide stopped: the sum of the speeds of the first block.
    const float resume = out.left[kRun / 2];
    EXPECT_GT(resume, 10.0f);
    EXPECT_LT(resume, 20.0f);
    for (int i = kRun / 2 + 1; i < kRun; ++i) {
        ASSERT_EQ(out.left[static_cast<size_t>(i)] - out.left[static_cast<size_t>(i - 1)], 1.0f) << i;
        ASSERT_EQ(out.right[static_cast<size_t>(i)], -out.left[static_cast<size_t>(i)]) << i;
    }
}

// The glide of a block keeps going after a stage change within it; a speed
// it carries below 0 counts as standstill and never amplifies the output.
TEST_F(VinylFixture, StopFadeNeverAmplifies) {
    stop.setAttribute(0, 2);  // three stages of 10 samples
    stop.setParameter(0, 0.0f);
    stop.setParameter(1, 0.05f);
    stop.setParameter(2, 0.0f);
    StereoBuffer out = makeConstant(256, 1.0f);
    play(stop, out, 30.0);
    EXPECT_LE(testsupport::peak(out.left), 1.0);
    EXPECT_LE(testsupport::peak(out.right), 1.0);
    EXPECT_EQ(stop.getStage(), 3u);
    // The glide carried past the change to stage 1 (speed 0.1) within the
    // first block.
    EXPECT_LT(out.left[12], 0.1f);
}

// ---- VINYLSCRATCH

// Motion "1 ": the speed swings between about -0.33 and 1.33, 2.64 times a
// second.
TEST(ZMVinylScratchMotion, FirstMotionSwingsItsSpeed) {
    const ZMVinylMotion& m = sVinylMotions[0];
    float lo = 10.0f, hi = -10.0f;
    int rises = 0;
    float previous = 0.0f;
    for (int i = 1; i <= 44100; ++i) {
        const float phase = static_cast<float>(i) * 3.0f / 44100.0f;
        const float speed = zmScratchAlgo1(phase, 0.0f, 0, m.phase, m.rate, m.offset, m.depth, m.waveform);
        lo = std::min(lo, speed);
        hi = std::max(hi, speed);
        if (i > 1 && previous < 0.5f && speed >= 0.5f)
            ++rises;
        previous = speed;
    }
    EXPECT_NEAR(lo, -0.328f, 0.005f);
    EXPECT_NEAR(hi, 1.328f, 0.005f);
    EXPECT_GE(rises, 2);
    EXPECT_LE(rises, 3);
}

// Every motion: the output only ever holds recorded samples of this run
// (never below its first sample, never past the newest), and it does
// scratch: it goes backwards somewhere.
TEST_F(VinylFixture, ScratchReadsStayInsideTheRecording) {
    for (int motion = 0; motion < kZMNumVinylMotions; ++motion) {
        scratch.setAttribute(0, motion);
        StereoBuffer out = testsupport::makeIndexRamp(88200);
        play(scratch, out);
        bool backwards = false;
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_GE(out.left[i], 1.0f) << motion << " " << i;
            ASSERT_LE(out.left[i], static_cast<float>(i + 1)) << motion << " " << i;
            ASSERT_EQ(out.right[i], -out.left[i]);
            if (i > 0 && out.left[i] < out.left[i - 1])
                backwards = true;
        }
        EXPECT_TRUE(backwards) << motion;
    }
}

// ---- VINYL

TEST_F(VinylFixture, VinylAtFullSpeedIsTransparent) {
    vinyl.setParameter(0, 1.0f);
    vinyl.setParameter(1, 1.0f);
    const StereoBuffer in = testsupport::makeNoise(30000, 5);
    StereoBuffer out = in;
    play(vinyl, out);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// "Reverse Play" with both speeds at 0: speed -1, the read positions held at
// 0, the first pair repeated. With the speeds at 0.5 the speed is 0 and the
// output silent from the second sample on.
TEST_F(VinylFixture, ReversePlayAtTheRecordingStart) {
    vinyl.setAttribute(0, 2);
    vinyl.setAttribute(1, 2);
    StereoBuffer held = testsupport::makeIndexRamp(4096);
    play(vinyl, held);
    for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_EQ(held.left[i], 1.0f) << i;
        ASSERT_EQ(held.right[i], -1.0f) << i;
    }
    EXPECT_EQ(vinyl.getSpeed(0), -1.0);
    EXPECT_EQ(vinyl.getReadPosition(0), 0.0);

    vinyl.setParameter(0, 0.5f);
    vinyl.setParameter(1, 0.5f);
    StereoBuffer still = testsupport::makeIndexRamp(4096);
    play(vinyl, still);
    EXPECT_EQ(still.left[0], 1.0f);
    EXPECT_EQ(still.right[0], -1.0f);
    EXPECT_EQ(testsupport::peak(std::span<const float>(still.left).subspan(1)), 0.0);
    EXPECT_EQ(testsupport::peak(std::span<const float>(still.right).subspan(1)), 0.0);
}

// The wobble: with the LFO amount at 1 and "Lfo Speed" at 1 the playback
// falls behind and catches up 30.1 times a second.
TEST_F(VinylFixture, LfoWobblesAtItsRate) {
    vinyl.setParameter(0, 1.0f);
    vinyl.setParameter(1, 1.0f);
    vinyl.setParameter(2, 1.0f);
    vinyl.setParameter(3, 1.0f);
    StereoBuffer out = testsupport::makeIndexRamp(88200);
    play(vinyl, out);
    std::vector<float> lag(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        lag[i] = static_cast<float>(i + 1) - out.left[i];
    const auto steady = std::span<const float>(lag).subspan(44100);
    double mean = 0.0;
    for (float v : steady)
        mean += v;
    mean /= static_cast<double>(steady.size());
    std::vector<float> centred(steady.begin(), steady.end());
    for (float& v : centred)
        v -= static_cast<float>(mean);
    EXPECT_GT(testsupport::peak(centred), 50.0);
    EXPECT_NEAR(testsupport::dominantFrequency(centred, kRate), 30.1, 0.5);
}

// The ramps: a speed change glides over the control period; at the run
// start the ramps take the parameter values at once.
TEST_F(VinylFixture, SpeedRampsGlideOverAControlPeriod) {
    vinyl.setParameter(0, 1.0f);
    vinyl.setParameter(1, 1.0f);
    vinyl.prepareWithTotalRunTime(1000, false);
    EXPECT_EQ(vinyl.getRamp(0).current, 1.0);
    vinyl.setParameter(0, 0.5f);
    vinyl.clock();
    EXPECT_DOUBLE_EQ(vinyl.getRamp(0).step, -0.5 / 32.0);
    StereoBuffer b = testsupport::makeNoise(32, 2);
    vinyl.blockprocessWet(b.left.data(), b.right.data(), 16);
    EXPECT_DOUBLE_EQ(vinyl.getSpeed(0), 0.75);
    EXPECT_DOUBLE_EQ(vinyl.getSpeed(1), 1.0);
    vinyl.blockprocessWet(b.left.data() + 16, b.right.data() + 16, 16);
    EXPECT_DOUBLE_EQ(vinyl.getSpeed(0), 0.5);
    vinyl.clock();
    EXPECT_EQ(vinyl.getRamp(0).step, 0.0);
    EXPECT_EQ(vinyl.getRamp(0).current, 0.5);
}

// ---- Reads inside the recording, at the buffers' end and across wraps

namespace {

struct WrapCase {
    const char* label;
    int module;  // 0 VINYLSTOP, 1 VINYLSCRATCH, 2 VINYL
    std::vector<float> params;
    std::vector<std::pair<int, int>> attributes;
    bool transparent;  // speed 1: output equals input throughout
};

class VinylWrap : public ::testing::TestWithParam<WrapCase> {};

}  // namespace

// Small buffers (steps of 1/64 beat) and a run four times as long as they
// are: the recording wraps again and again. Every read stays inside the
// buffers (ASan) and inside this run's recording (index ramp); at speed 1
// the output still equals the input.
TEST_P(VinylWrap, ReadsStayInsideAcrossWraps) {
    const WrapCase& c = GetParam();
    EffectContext ctx;
    ctx.info.tempoFactor = 64.0f;
    ctx.info.updateSamplesPerStep();
    ZMArray<float> left, right;
    std::unique_ptr<ZMEffect> module;
    if (c.module == 0)
        module = std::make_unique<ZMVinylStop>(11, ctx.info, left, right);
    else if (c.module == 1)
        module = std::make_unique<ZMVinylScratch>(12, ctx.info, left, right);
    else
        module = std::make_unique<ZMVinylStopUser>(13, ctx.info, left, right);
    const unsigned long capacity = static_cast<ZMVinylEffect&>(*module).recordingCapacity();
    ASSERT_LT(capacity, 6000ul);

    EffectDriver driver(*module);
    for (unsigned i = 0; i < c.params.size(); ++i)
        driver.setParameter(i, c.params[i]);
    for (const auto& [index, option] : c.attributes)
        module->setAttribute(index, option);
    const StereoBuffer in = testsupport::makeIndexRamp(4 * capacity + 100);
    StereoBuffer out = in;
    driver.start(1000.0);
    driver.processBuffer(out, 61);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_LE(std::fabs(out.left[i]), static_cast<float>(i + 1)) << c.label << " " << i;
        ASSERT_LE(std::fabs(out.right[i]), static_cast<float>(i + 1)) << c.label << " " << i;
        if (c.module != 2) {
            ASSERT_EQ(out.right[i], -out.left[i]) << c.label << " " << i;
        }
        if (c.transparent) {
            ASSERT_EQ(out.left[i], in.left[i]) << c.label << " " << i;
            ASSERT_EQ(out.right[i], in.right[i]) << c.label << " " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vinyl, VinylWrap,
    ::testing::Values(WrapCase{"StopSpeed1", 0, {1.0f, 0.5f, 0.5f, 0.5f, 1.0f}, {}, true},
                      WrapCase{"StopSlow", 0, {0.3f, 0.5f, 0.5f, 0.5f, 1.0f}, {}, false},
                      WrapCase{"StopStagesFast", 0, {0.8f, 1.0f, 0.9f, 0.0f, 1.0f}, {{0, 2}}, false},
                      WrapCase{"Scratch1", 1, {}, {{0, 0}}, false}, WrapCase{"Scratch4", 1, {}, {{0, 3}}, false},
                      WrapCase{"VinylSpeed1", 2, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f}, {}, true},
                      WrapCase{"VinylDouble", 2, {1.0f, 0.7f, 0.0f, 0.0f, 1.0f}, {{0, 1}, {1, 3}}, false},
                      WrapCase{"VinylWobble", 2, {0.9f, 1.0f, 1.0f, 0.4f, 1.0f}, {{1, 1}}, false},
                      WrapCase{"VinylReverse", 2, {0.2f, 0.4f, 0.3f, 1.0f, 1.0f}, {{0, 2}, {1, 3}}, false}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.label); });

// ---- Every setting, as a table

namespace {

struct VinylKind {
    const char* name;
    testsupport::EffectFactory make;
};

const VinylKind kVinylKinds[] = {
    {"VINYLSTOP", testsupport::makeWithVinylBuffers<ZMVinylStop>},
    {"VINYLSCRATCH", testsupport::makeWithVinylBuffers<ZMVinylScratch>},
    {"VINYL", testsupport::makeWithVinylBuffers<ZMVinylStopUser>},
};

class VinylSweep : public ::testing::TestWithParam<int> {};

}  // namespace

// Every option of every attribute (and one on each side outside its list)
// with all parameters at 0, 0.5 and 1 and at 20 seeded vectors: a second of
// full-scale noise gives finite output no louder than the input. After
// that, a run of silence gives exact silence: nothing recorded in an
// earlier run is ever heard.
TEST_P(VinylSweep, EverySettingFiniteAndSilenceStaysSilent) {
    const VinylKind& kind = kVinylKinds[GetParam()];
    EffectContext probeContext;
    const auto lists = testsupport::attributeLists(*kind.make(probeContext.info));
    ASSERT_FALSE(lists.empty());
    std::uint32_t seed = 1;
    for (const auto& a : lists) {
        for (int option = -1; option <= a.count; ++option) {
            EffectContext ctx;
            auto module = kind.make(ctx.info);
            EffectDriver driver(*module);
            module->setAttribute(a.index, option);
            for (const auto& params : testsupport::sweepParameterSets(module->numParams, 20, 500 + seed)) {
                for (unsigned i = 0; i < module->numParams; ++i)
                    driver.setParameter(i, params[i]);
                StereoBuffer b = testsupport::makeNoise(44100, ++seed, 1.0f);
                driver.start(44100.0);
                driver.processBuffer(b, 512);
                ASSERT_TRUE(testsupport::allFinite(b)) << kind.name << " " << a.index << " " << option;
                ASSERT_LE(testsupport::peak(b.left), 1.0) << kind.name << " " << a.index << " " << option;
                ASSERT_LE(testsupport::peak(b.right), 1.0) << kind.name << " " << a.index << " " << option;

                StereoBuffer quiet(11025);
                driver.start(11025.0);
                driver.processBuffer(quiet, 512);
                ASSERT_EQ(testsupport::peak(quiet.left), 0.0) << kind.name << " " << a.index << " " << option;
                ASSERT_EQ(testsupport::peak(quiet.right), 0.0) << kind.name << " " << a.index << " " << option;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vinyl, VinylSweep, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& info) {
    return std::string(kVinylKinds[info.param].name);
});

}  // namespace zmvinyleffect_test
