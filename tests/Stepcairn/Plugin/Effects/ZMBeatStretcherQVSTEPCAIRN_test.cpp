// GRAIN: parameter mappings and texts, the read head (frozen, in time,
// scrubbed, wrapping), the first grain's wait and the pitch as heard, the
// overtaking rules, ping-pong stepping, windows and options, run starts,
// the full recording, tempo and sample-rate changes during a run, and the
// settings sweep.
#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"

#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweepGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
using Grain = ZMBeatStretcherQVSTEPCAIRN;

// Rate at which the pitch test makes its tone and measures the frequency that comes out.
constexpr double kRate = 44100.0;
// Grain length of the default Grainsize 0.7 at 44.1 kHz.
constexpr int kDefaultLength = 3153;

// Members are built in declaration order, so ctx exists before the module takes its info, and the
// module exists before the driver wraps it; each test gets a fresh set of all three.
struct GrainFixture : ::testing::Test {
    EffectContext ctx;
    Grain grain{Grain::kFxId, ctx.info, nullptr};
    EffectDriver driver{grain};

    // Sets the four parameters through the driver in the order of the arguments: amount, grain
    // size, distance, pitch.
    void set(float amount, float size, float distance, float pitch) {
        driver.setParameter(Grain::kAmount, amount);
        driver.setParameter(Grain::kGrainsize, size);
        driver.setParameter(Grain::kDistance, distance);
        driver.setParameter(Grain::kPitch, pitch);
    }

    // Input is taken by value, so the caller's buffer stays untouched; the run's total time is the
    // input length in samples, played in host blocks of 256.
    StereoBuffer play(StereoBuffer input) {
        driver.start(static_cast<double>(input.size()));
        driver.processBuffer(input, 256);
        return input;
    }

    // Every sounding grain reads inside the recording.
    void expectGrainsInside() {
        // Held as a double because grain starts are fractional; a grain's last read must not pass
        // size - 1, the last index of the recording.
        const double size = static_cast<double>(grain.getRecordingSize());
        for (int s = 0; s < Grain::kNumGrains; ++s) {
            const ZMBeatStretcherQVLOOP& g = grain.getGrain(s);
            if (g.active) {
                EXPECT_LE(g.start + g.length, size - 1.0) << s;
            }
        }
    }
};

// The lag (within +-maxLag) at which y correlates best with x.
int bestLag(std::span<const float> x, std::span<const float> y, int maxLag) {
    // Tries every lag from -maxLag to +maxLag and sums x[i] * y[i + lag] with i kept maxLag away
    // from both ends, so i + lag stays inside y when y is as long as x. The strict > keeps the
    // earliest lag on a tie, and -1e300 lets the first lag always win. Example: y equal to x
    // delayed by 5 samples peaks at lag 5.
    int best = 0;
    double bestValue = -1e300;
    const int n = static_cast<int>(x.size());
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double s = 0.0;
        for (int i = maxLag; i < n - maxLag; ++i)
            s += static_cast<double>(x[static_cast<size_t>(i)]) * y[static_cast<size_t>(i + lag)];
        if (s > bestValue) {
            bestValue = s;
            best = lag;
        }
    }
    return best;
}

}  // namespace

TEST(ZMBeatStretcherQVSTEPCAIRNMapping, GrainLengthDistanceAndPitchByRate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        EffectContext ctx(rate);
        Grain grain(Grain::kFxId, ctx.info, nullptr);
        for (float v : {0.0f, 0.2f, 0.7f, 1.0f}) {
            grain.setParameter(Grain::kGrainsize, v);
            // Grain length is (0.095 v + 0.005) s of samples, truncated and allowed to be off by
            // one: v = 0.7 at 44100 gives 0.0715 x 44100 = 3153.15, so 3153, which is
            // kDefaultLength.
            EXPECT_NEAR(grain.getGrainLength(), static_cast<int>((0.095 * v + 0.005) * rate), 1) << rate << " " << v;
            grain.setParameter(Grain::kDistance, v);
            // Distance is (0.09 v + 0.01) s and stays fractional: v = 0.2 at 44100 gives 0.028 x
            // 44100 = 1234.8 samples; the tolerance is a hundredth of a millisecond.
            EXPECT_NEAR(grain.getGrainDistance(), (0.09 * v + 0.01) * rate, 0.01 * rate / 1000.0) << rate << " " << v;
        }
    }
    EffectContext ctx;
    Grain grain(Grain::kFxId, ctx.info, nullptr);
    // Pitch factor rises linearly from 0.5 to 1 over the lower half of the range and from 1 to 2
    // over the upper half.
    const float pitches[][2] = {{0.0f, 0.5f}, {0.25f, 0.75f}, {0.5f, 1.0f}, {0.75f, 1.5f}, {1.0f, 2.0f}};
    for (const auto& p : pitches) {
        grain.setParameter(Grain::kPitch, p[0]);
        EXPECT_NEAR(grain.getPitchFactor(), p[1], 1e-6) << p[0];
    }
    grain.setParameter(Grain::kAmount, 0.3f);
    EXPECT_NEAR(grain.getStretch(), 0.3, 1e-6);
    // The mix is only stored.
    grain.setParameter(Grain::kMix, 0.25f);
    EXPECT_EQ(grain.values[Grain::kMix], 0.25f);
}

TEST(ZMBeatStretcherQVSTEPCAIRNMapping, NamesDefaultsAndTexts) {
    EffectContext ctx;
    Grain grain(Grain::kFxId, ctx.info, nullptr);
    EXPECT_STREQ(grain.effectName, "Stretcher");
    EXPECT_EQ(grain.id, 7);
    EXPECT_EQ(grain.numParams, 5u);
    // Index 4 has a name of "no name set" and a default, but only the first four stored values are
    // compared with the defaults.
    EXPECT_EQ(grain.syncList, getDefaultPowerSyncList());
    EXPECT_FALSE(grain.needsClock());
    const char* names[] = {"Amount", "Grainsize", "Distance", "Pitch", "no name set"};
    const float defaults[] = {0.5f, 0.7f, 0.2f, 0.5f, 0.5f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(grain.getParameterName(i), names[i]);
        EXPECT_EQ(grain.getDefaultValue(static_cast<int>(i)), defaults[i]);
        if (i < 4) {
            EXPECT_EQ(grain.values[i], defaults[i]);
        }
    }
    EXPECT_EQ(grain.getGrainLength(), kDefaultLength);

    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // Amount prints as a percentage with two decimals, Grainsize and Distance in whole
    // milliseconds (0.7 gives "71 ms", 0.2 gives "28 ms"), Pitch as a signed whole number from -12
    // to 12.
    const Case cases[] = {{0, 0.5f, "50.00"},  {0, 1.0f, "100.00"}, {1, 0.7f, "71 ms"},  {1, 0.0f, "5 ms"},
                          {1, 1.0f, "100 ms"}, {2, 0.2f, "28 ms"},  {2, 1.0f, "100 ms"}, {3, 0.0f, "-12"},
                          {3, 1.0f, "12"},     {3, 0.49f, "0"},     {3, 0.45f, "-1"},    {3, 0.55f, "1"}};
    char text[kZMValueTextSize];
    for (const Case& c : cases) {
        grain.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
    // A sentinel text shows that index 4 leaves the buffer as it was.
    std::strcpy(text, "kept");
    grain.getParameterValueString(4, 0.5f, text);
    EXPECT_STREQ(text, "kept");
}

TEST(ZMBeatStretcherQVSTEPCAIRNMapping, BuiltWhileTheControlRateIsStill200) {
    // As in the plug-in: the module is built before the control rate is
    // set to 32; its scratch buffers keep the size of that moment.
    ZMMemoryManager memory;
    ZMBPMChangeManager clients;
    QXSystemInfo info(nullptr, &memory, &clients);
    info.setSampleRate(44100.0f);
    info.setTempo(120.0);
    Grain grain(Grain::kFxId, info, nullptr);
    // Scratch size taken at construction; the later setCRate(32) does not change it.
    EXPECT_EQ(grain.getScratchSize(), 200);
    info.setCRate(32);
    EffectDriver driver(grain);
    // Distance 0 is the shortest spacing, 0.01 s or 441 samples at 44.1 kHz, so grains start
    // often.
    driver.setParameter(Grain::kDistance, 0.0f);
    StereoBuffer b = testsupport::makeNoise(22050, 36);
    driver.start(22050);
    driver.processBuffer(b, 512);
    EXPECT_TRUE(testsupport::allFinite(b));
    // Sound in the last 4096 samples shows grains still play with the scratch buffers sized at
    // 200.
    EXPECT_GT(testsupport::rms(testsupport::tail(b.left, 4096)), 0.05);
}

TEST_F(GrainFixture, RecordingIsRegisteredAndSizedForEightBeatsAndTheSpare) {
    // 8 beats of 22050 samples; the spare adds 5512 samples to what is allocated.
    EXPECT_EQ(grain.getRecordLength(), 8 * 22050);
    EXPECT_EQ(grain.getSpareLength(), 5512);
    EXPECT_EQ(grain.getRecordingSize(), static_cast<unsigned long>(8 * 22050 + 5512));
    // Two entries registered with the context's memory manager by construction.
    EXPECT_EQ(ctx.memory.getNumEntries(), 2u);
    EXPECT_TRUE(ctx.tempoClients.isInside(&grain));
    EXPECT_FALSE(grain.isRecording());
    EXPECT_GE(grain.getScratchSize(), 32);
}

TEST_F(GrainFixture, AmountOneFreezesTheReadHead) {
    // Noise for 0.2 s, then silence: with the head frozen every grain
    // replays the run's first grain length, so the stutter goes on; with
    // the head moving the grains fall silent with the recording.
    StereoBuffer in = testsupport::makeNoise(44100, 21);
    // 8820 samples is 0.2 s at 44.1 kHz; everything after it is zeroed in both channels.
    std::fill(in.left.begin() + 8820, in.left.end(), 0.0f);
    std::fill(in.right.begin() + 8820, in.right.end(), 0.0f);

    set(1.0f, 0.2f, 0.2f, 0.5f);
    driver.start(44100);
    StereoBuffer out = in;
    // Driven directly in blocks of 256 so the head and every sounding grain's start can be checked
    // after each block.
    for (std::size_t pos = 0; pos < out.size(); pos += 256) {
        const int n = static_cast<int>(std::min<std::size_t>(256, out.size() - pos));
        driver.process(out.left.data() + pos, out.right.data() + pos, n);
        EXPECT_EQ(grain.getReadPosition(), 0.0);
        for (int s = 0; s < Grain::kNumGrains; ++s)
            if (grain.getGrain(s).active) {
                EXPECT_EQ(grain.getGrain(s).start, 0.0) << pos;
            }
    }
    // The last 17640 samples (0.4 s) lie well past the noise, so any level there comes from grains
    // replaying the start.
    EXPECT_GT(testsupport::rms(testsupport::tail(out.left, 17640)), 0.03);

    set(0.0f, 0.2f, 0.2f, 0.5f);
    const StereoBuffer moving = play(in);
    // With the head moving, the same tail is exactly zero.
    EXPECT_EQ(testsupport::peak(testsupport::tail(moving.left, 17640)), 0.0);
}

TEST_F(GrainFixture, AmountZeroReplaysTheInputInTime) {
    set(0.0f, 0.7f, 0.2f, 0.5f);
    const StereoBuffer in = testsupport::makeNoise(44100, 22);
    const StereoBuffer out = play(in);
    // Skips the first 4410 samples (0.1 s) so grains are already sounding before 16384 samples are
    // compared.
    const auto x = std::span<const float>(in.left).subspan(4410, 16384);
    const auto y = std::span<const float>(out.left).subspan(4410, 16384);
    EXPECT_EQ(bestLag(x, y, 200), 0);
    EXPECT_GT(testsupport::rms(y), 0.1);
}

TEST_F(GrainFixture, PitchOneWaitsHalfAGrainAndDoublesTheFrequency) {
    // Pitch 1 (factor 2): nothing sounds (exact silence) until half a grain
    // length has passed; a 500 Hz tone comes out at 1000 Hz.
    set(0.0f, 0.7f, 0.2f, 1.0f);
    const StereoBuffer out = play(testsupport::makeSine(44100, 500.0, kRate, 0.5f));
    std::size_t first = 0;
    while (first < out.size() && out.left[first] == 0.0f && out.right[first] == 0.0f)
        ++first;
    // Half of 3153 is 1576 in integer division; the first sound must come between 1576 and 1640
    // samples.
    EXPECT_GE(first, static_cast<std::size_t>(kDefaultLength / 2));
    EXPECT_LE(first, static_cast<std::size_t>(kDefaultLength / 2 + 64));
    // Measured on the last half second, after the wait.
    EXPECT_NEAR(testsupport::dominantFrequency(testsupport::tail(out.left, 22050), kRate), 1000.0, 20.0);
}

TEST_F(GrainFixture, SilenceUntilAGrainSounds) {
    // With every grain stopped by a run start, a loud previous run leaves
    // nothing behind: silence in gives exact silence out.
    play(testsupport::makeNoise(22050, 23, 1.0f));
    // A fresh run on a silent buffer, on the same module that just played loud noise.
    const StereoBuffer out = play(StereoBuffer(22050));
    EXPECT_EQ(testsupport::peak(out.left), 0.0);
    EXPECT_EQ(testsupport::peak(out.right), 0.0);
}

TEST(ZMBeatStretcherQVSTEPCAIRNSchedule, OvertakingRulesByDirectionAndPitch) {
    // The first grain of a run while recording (grain length 3153): block
    // start of the first start and the grain's start position.
    struct Case {
        const char* name;
        float pitch;
        int direction;
        float amount;
        int blockStart;
        double start;
    };
    const Case cases[] = {
        {"forward p 1, no test", 0.5f, Grain::kForward, 1.0f, 0, 0.0},
        // The write head at the period start, so that the grain never reads
        // a sample that a later call of its period records.
        {"backward p 1, w - n - pos > L", 0.5f, Grain::kBackward, 1.0f, 3168, 0.0},
        {"backward p 1, pos - L", 0.5f, Grain::kBackward, 0.0f, 3168, 15.0},
        {"forward p 2, w - n - pos > L - L/2", 1.0f, Grain::kForward, 1.0f, 1600, 0.0},
        {"forward p 2, pos - (L - L/2)", 1.0f, Grain::kForward, 0.0f, 1600, 24.0},
        {"backward p 2, w - n - pos > L", 1.0f, Grain::kBackward, 1.0f, 3168, 0.0},
        {"backward p 2, pos - L", 1.0f, Grain::kBackward, 0.0f, 3168, 15.0},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        Grain grain(Grain::kFxId, ctx.info, nullptr);
        grain.setParameter(Grain::kAmount, c.amount);
        grain.setParameter(Grain::kPitch, c.pitch);
        grain.setAttribute(2, c.direction);
        // The run must prepare; no clock calls follow, only 32-sample wet blocks.
        ASSERT_TRUE(grain.prepareWithTotalRunTime(44100, false));
        StereoBuffer b = testsupport::makeNoise(8192, 24);
        int at = -1;
        // Stops at the first block that leaves a grain active. 3168 is the first multiple of 32
        // above L = 3153, and 1600 the first above L - L/2 = 1577.
        for (int pos = 0; pos < 8192 && at < 0; pos += 32) {
            grain.blockprocessWet(b.left.data() + pos, b.right.data() + pos, 32);
            if (grain.getActiveGrains() > 0)
                at = pos;
        }
        EXPECT_EQ(at, c.blockStart) << c.name;
        const ZMBeatStretcherQVLOOP& g = grain.getGrain(0);
        EXPECT_TRUE(g.active) << c.name;
        EXPECT_EQ(g.start, c.start) << c.name;
        EXPECT_EQ(g.length, static_cast<unsigned>(kDefaultLength)) << c.name;
        // A forward grain runs at positive speed, a backward one at negative speed.
        EXPECT_EQ(g.speed > 0.0, c.direction == Grain::kForward) << c.name;
        // The first grain takes slot 0, so the scheduler moves on to slot 1.
        EXPECT_EQ(grain.getNextSlot(), 1) << c.name;
    }
}

TEST_F(GrainFixture, PingPongTogglesAtEverySlotStepBusyOrNot) {
    // Grains of 4410 source samples at speed 0.5 last 8820 samples, twice
    // the time the scheduler takes to come round to their slot: every
    // other attempt finds its slot busy, and still steps and toggles.
    set(0.5f, 1.0f, 0.0f, 0.0f);
    grain.setAttribute(2, Grain::kPingPong);
    // The run is as long as the noise buffer.
    driver.start(88192);
    StereoBuffer b = testsupport::makeNoise(88192, 25);
    int busySteps = 0, starts[2] = {0, 0};
    for (std::size_t pos = 0; pos < b.size(); pos += 32) {
        // Slot, ping-pong state and a copy of the slot's grain are taken before each 32-sample
        // block, to compare after it.
        const int slot = grain.getNextSlot();
        const bool state = grain.getPingPongState();
        const ZMBeatStretcherQVLOOP before = grain.getGrain(slot);
        driver.process(b.left.data() + pos, b.right.data() + pos, 32);
        // No step in this block: the ping-pong state must not change either.
        if (grain.getNextSlot() == slot) {
            EXPECT_EQ(grain.getPingPongState(), state);
            continue;
        }
        // A step moves to the next slot, wrapping at kNumGrains, and flips the state whether or
        // not a grain started.
        EXPECT_EQ(grain.getNextSlot(), (slot + 1) % Grain::kNumGrains);
        EXPECT_NE(grain.getPingPongState(), state);
        const ZMBeatStretcherQVLOOP& after = grain.getGrain(slot);
        // A busy slot keeps its grain: same start, same speed.
        if (before.active) {
            ++busySteps;
            EXPECT_EQ(after.start, before.start);
            EXPECT_EQ(after.speed, before.speed);
        } else {
            ASSERT_TRUE(after.active);
            // A new grain plays in reverse exactly when the state before the step was set.
            EXPECT_EQ(after.speed < 0.0, state);
            ++starts[state ? 1 : 0];
        }
    }
    EXPECT_GT(busySteps, 5);
    EXPECT_GT(starts[0], 2);
    EXPECT_GT(starts[1], 2);
}

TEST_F(GrainFixture, ScrubModeSetsTheHeadFromAmount) {
    // 3 is above attribute 0's range and is stored as 1, the setting this test drives.
    grain.setAttribute(0, 3);
    EXPECT_EQ(grain.getAttribute(0), 1);
    set(0.5f, 0.2f, 0.2f, 0.5f);
    driver.start(44100);
    StereoBuffer b = testsupport::makeNoise(4096, 26);
    driver.process(b.left.data(), b.right.data(), 32);
    EXPECT_EQ(grain.getReadPosition(), 16.0);  // 0.5 x the 32 samples recorded
    driver.process(b.left.data() + 32, b.right.data() + 32, 992);
    EXPECT_EQ(grain.getReadPosition(), 16.0);  // unchanged Amount: the head stays
    driver.setParameter(Grain::kAmount, 0.25f);
    driver.process(b.left.data() + 1024, b.right.data() + 1024, 32);
    // 1056 = 32 + 992 + 32 samples recorded so far; the new Amount 0.25 places the head at a
    // quarter of that.
    EXPECT_EQ(grain.getReadPosition(), 0.25 * 1056);
}

TEST_F(GrainFixture, WindowOptionsDirectionsAndBounds) {
    // True only when every slot's window points at the given table.
    auto tablesAre = [this](const float* table) {
        for (int s = 0; s < Grain::kNumGrains; ++s)
            if (grain.getGrain(s).window.table != table)
                return false;
        return true;
    };
    EXPECT_TRUE(tablesAre(sinewindow));
    struct Case {
        int value;
        int stored;
        const float* table;
    };
    // Attribute 1 stores only 0 or 1: 0 and negative values give the triangle, anything from 1 up
    // gives Hann, though five options are listed.
    for (const Case c : {Case{0, 0, triwindow}, Case{1, 1, hannwindow}, Case{2, 1, hannwindow}, Case{3, 1, hannwindow},
                         Case{4, 1, hannwindow}, Case{9, 1, hannwindow}, Case{-2, 0, triwindow}}) {
        grain.setAttribute(1, c.value);
        EXPECT_EQ(grain.getAttribute(1), c.stored) << c.value;
        EXPECT_TRUE(tablesAre(c.table)) << c.value;
    }
    // A tempo change that changes the recording brings back the sine.
    ctx.info.setTempo(100.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_TRUE(tablesAre(sinewindow));

    struct Bound {
        int index, value, stored;
    };
    // Attribute 2 is held to 0..2 and attribute 4 to 0..6; attribute 3 stays 0, and attribute 0
    // goes back to 0.
    for (const Bound b : {Bound{2, 2, 2}, Bound{2, 7, 2}, Bound{2, -1, 0}, Bound{4, 9, 6}, Bound{4, -3, 0},
                          Bound{4, 5, 5}, Bound{3, 2, 0}, Bound{0, 0, 0}}) {
        grain.setAttribute(b.index, b.value);
        EXPECT_EQ(grain.getAttribute(b.index), b.stored) << b.index << " " << b.value;
    }
    std::vector<std::string> options;
    grain.getAttributeOptions(1, options);
    EXPECT_EQ(options, (std::vector<std::string>{"Triangle", "Hann", "Sine", "Linear", "Tukey"}));
    options.clear();
    grain.getAttributeOptions(2, options);
    EXPECT_EQ(options, (std::vector<std::string>{"Forward", "Backward", "Ping Pong"}));
    options.clear();
    grain.getAttributeOptions(4, options);
    // Seven options for attribute 4; attributes 0, 3 and 5 have none.
    EXPECT_EQ(options.size(), 7u);
    for (int a : {0, 3, 5}) {
        options.clear();
        grain.getAttributeOptions(a, options);
        EXPECT_TRUE(options.empty()) << a;
    }
}

TEST_F(GrainFixture, RecordingStopsWhenFullAndTheHeadWraps) {
    set(0.0f, 0.5f, 0.5f, 0.5f);
    // Last index of the recording: 176400 + 5512 - 1 = 181911.
    const int limit = grain.getRecordLength() + grain.getSpareLength() - 1;
    StereoBuffer b = testsupport::makeNoise(190000, 27);
    // 190000 samples is more than the recording holds, so writing stops before the end of the
    // input.
    driver.start(190000);
    driver.processBuffer(b, 512);
    EXPECT_FALSE(grain.isRecording());
    EXPECT_EQ(grain.getWriteIndex(), limit);
    // The head wrapped back by one record length: 190000 - 176400 = 13600.
    EXPECT_NEAR(grain.getReadPosition(), 190000.0 - grain.getRecordLength(), 1e-6);
    // The grains keep playing the recording.
    EXPECT_GT(testsupport::rms(testsupport::tail(b.left, 4096)), 0.05);
    EXPECT_TRUE(testsupport::allFinite(b));
}

TEST_F(GrainFixture, TempoRiseDuringTheRunStopsTheRecordingInside) {
    // At 60 BPM the recording runs past where the 240 BPM recording ends;
    // the tempo rise brings the write index and the head back inside, and
    // the recording has stopped.
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    set(0.3f, 1.0f, 0.0f, 0.5f);
    driver.start(400000);
    StereoBuffer b = testsupport::makeNoise(200000, 28);
    driver.processBuffer(b, 512);
    ASSERT_TRUE(grain.isRecording());
    // More than the whole 240 BPM recording, 8 x 11025 + 5512 = 93712 samples, has already been
    // written.
    ASSERT_GT(grain.getWriteIndex(), 8 * 11025 + 5512);

    ctx.info.setTempo(240.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_EQ(grain.getRecordLength(), 8 * 11025);
    EXPECT_EQ(grain.getRecordingSize(), static_cast<unsigned long>(8 * 11025 + 5512));
    // Write index is put on the last index of the shorter recording, and recording stops.
    EXPECT_EQ(grain.getWriteIndex(), 8 * 11025 + 5512 - 1);
    EXPECT_FALSE(grain.isRecording());
    EXPECT_LT(grain.getReadPosition(), 8.0 * 11025);
    expectGrainsInside();

    StereoBuffer more = testsupport::makeNoise(44100, 29);
    // Every block keeps every sounding grain inside the shorter recording.
    for (std::size_t pos = 0; pos < more.size(); pos += 512) {
        const int n = static_cast<int>(std::min<std::size_t>(512, more.size() - pos));
        driver.process(more.left.data() + pos, more.right.data() + pos, n);
        expectGrainsInside();
    }
    EXPECT_EQ(grain.getWriteIndex(), 8 * 11025 + 5512 - 1);
    EXPECT_LT(grain.getReadPosition(), 8.0 * 11025);
    EXPECT_TRUE(testsupport::allFinite(more));
}

TEST_F(GrainFixture, TempoFallDuringTheRunLengthensTheRecording) {
    set(0.5f, 1.0f, 0.0f, 0.5f);
    driver.start(400000);
    StereoBuffer b = testsupport::makeNoise(100000, 30);
    driver.processBuffer(b, 512);
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    // The slower tempo lengthens the recording to 352800 + 5512 = 358312 samples, more than the
    // 100000 already written.
    EXPECT_EQ(grain.getRecordingSize(), static_cast<unsigned long>(8 * 44100 + 5512));
    EXPECT_TRUE(grain.isRecording());
    StereoBuffer more = testsupport::makeNoise(150000, 31);
    driver.processBuffer(more, 512);
    // 100000 + 150000 samples all fit, so recording never stopped.
    EXPECT_EQ(grain.getWriteIndex(), 250000);
    EXPECT_TRUE(testsupport::allFinite(more));
    EXPECT_GT(testsupport::rms(testsupport::tail(more.left, 4096)), 0.05);
}

TEST_F(GrainFixture, SampleRateChangesDuringTheRun) {
    set(0.5f, 1.0f, 0.0f, 0.5f);
    driver.start(400000);
    StereoBuffer b = testsupport::makeNoise(50000, 32);
    driver.processBuffer(b, 512);

    // Up: a longer spare and recording; grain length and distance follow.
    ctx.info.setSampleRate(96000.0f);
    ctx.tempoClients.informClientsSRate();
    EXPECT_EQ(grain.getSpareLength(), 11998);  // int(5512 x 96000 / 44100)
    // 8 beats of 48000 samples at 96 kHz plus the new spare.
    EXPECT_EQ(grain.getRecordingSize(), static_cast<unsigned long>(8 * 48000 + 11998));
    // Grainsize 1 gives 0.1 s, 9600 samples; distance 0 gives 0.01 s, 960 samples.
    EXPECT_EQ(grain.getGrainLength(), 9600);
    EXPECT_NEAR(grain.getGrainDistance(), 960.0, 1e-3);
    StereoBuffer more = testsupport::makeNoise(100000, 33);
    driver.processBuffer(more, 512);
    EXPECT_TRUE(testsupport::allFinite(more));
    expectGrainsInside();

    // Down: the grains never outgrow the shorter spare.
    ctx.info.setSampleRate(44100.0f);
    ctx.tempoClients.informClientsSRate();
    // Back at 44.1 kHz the grain is 4410 samples again.
    EXPECT_EQ(grain.getGrainLength(), 4410);
    // The write index must lie inside the 44.1 kHz recording of 181912 samples.
    EXPECT_LE(grain.getWriteIndex(), 8 * 22050 + 5512 - 1);
    expectGrainsInside();
    StereoBuffer last = testsupport::makeNoise(50000, 34);
    for (std::size_t pos = 0; pos < last.size(); pos += 512) {
        const int n = static_cast<int>(std::min<std::size_t>(512, last.size() - pos));
        driver.process(last.left.data() + pos, last.right.data() + pos, n);
        expectGrainsInside();
    }
    EXPECT_TRUE(testsupport::allFinite(last));
}

TEST_F(GrainFixture, BlocksLongerThanTheScratchBuffers) {
    // Ten grains rendered over a block of 300 samples at once.
    set(0.5f, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(grain.prepareWithTotalRunTime(44100, false));
    StereoBuffer b = testsupport::makeNoise(44100, 35);
    int most = 0;
    // 44100 / 300 = 147 full blocks; the loop never passes a partial one.
    for (std::size_t pos = 0; pos + 300 <= b.size(); pos += 300) {
        grain.blockprocessWet(b.left.data() + pos, b.right.data() + pos, 300);
        most = std::max(most, grain.getActiveGrains());
    }
    // Every slot was active at some block end.
    EXPECT_EQ(most, Grain::kNumGrains);
    EXPECT_TRUE(testsupport::allFinite(b));
}

namespace {

class ZMBeatStretcherQVSTEPCAIRNSweep : public ::testing::TestWithParam<int> {};

// Each group builds a fresh module through the factory on the context info it is given.
TEST_P(ZMBeatStretcherQVSTEPCAIRNSweep, FiniteOnNoiseAndSilentOnSilence) {
    testsupport::checkSweepGroup(
        [](ZMSystemInfo& info) { return std::make_unique<Grain>(Grain::kFxId, info, nullptr); }, GetParam());
}

// Groups 1, 2 and 4 and the seeded group each run as a separate test.
INSTANTIATE_TEST_SUITE_P(Groups, ZMBeatStretcherQVSTEPCAIRNSweep,
                         ::testing::Values(1, 2, 4, testsupport::kSeededGroup));

}  // namespace
