// The Envelope, Filter, FX1 and FX2 lanes driven through their step lists.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zmgridwarpenginelanes_test {
using Engine = ZMGridwarpEngine;
using testsupport::EngineDriver;
using testsupport::StereoBuffer;

namespace {

// Renders up to (and including) the given sample of the buffer, from where
// the driver stopped.
void renderTo(EngineDriver& drive, StereoBuffer& buffer, std::size_t to, int block = 512) {
    // Starting from the driver's own position makes repeated calls render consecutive stretches,
    // so a test can stop at any sample, inspect engine state, then carry on without rendering
    // anything twice.
    drive.render(buffer, block, true, static_cast<std::size_t>(drive.position), to);
}

// Returns the largest absolute difference between neighbouring samples in [from, to), used as a
// click measure; for 0.1, 0.3, 0.25 it returns 0.2, and for a range shorter than two samples it
// returns 0.
double maxJump(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double jump = 0.0;
    for (std::size_t i = from + 1; i < to; ++i)
        jump = std::max(jump, std::fabs(double(x[i]) - x[i - 1]));
    return jump;
}

}  // namespace

// ---- Filter presets.

struct FilterRate {
    // Sample rate that both the engine driver and the reference filter run at.
    float rate;
    // Expected crossfade length in samples at that rate; the listed values match 80 × rate / 44100
    // rounded down (87 at 48 kHz, 174 at 96 kHz).
    int fade;
};

class FilterPresetThree : public ::testing::TestWithParam<FilterRate> {};

// The engine's Filter lane on preset 3 is compared sample by sample with a standalone filter that
// has been given the same settings, mixed with the dry input through linear fades at both ends of
// the run.
TEST_P(FilterPresetThree, CrossfadesIntoAndOutOfTheFilterDrivenByItsCurve) {
    const FilterRate p = GetParam();
    EngineDriver drive(p.rate, 120.0, 1.0f);
    // At 44100 Hz this gives 22050 samples, one step at 120 BPM in tempo mode 1.
    const int run = static_cast<int>(p.rate / 2.0f);  // one step at 120 BPM
    drive.setSteps(Engine::kFilter, {3});
    // The 200 samples past the run land in step 1, which is off, and are used below to check that
    // the lane has stopped.
    StereoBuffer buffer = testsupport::makeNoise(static_cast<std::size_t>(run) + 200, 5);
    // The dry copy is kept because render processes the buffer in place.
    const StereoBuffer input = buffer;
    drive.render(buffer, 512);

    // The same filter on its own: the preset's mode and start, then curve 2
    // every 32 samples.
    testsupport::EffectContext ctx(p.rate, 120.0);
    ZMMultiModeFilter filter(1, ctx.info, nullptr);
    // Table index 2 is the curve and mode that step value 3 is expected to use.
    const ZMBreakPointCurve& curve = sFilterCurves[2];
    filter.setAttribute(0, s_FilterMode[2]);
    // Parameters 0 and 2 are both set as cutoffs and parameters 1 and 3 as resonances, so the two
    // channels of the filter stay identical.
    for (unsigned cutoff : {0u, 2u})
        filter.setParameter(cutoff, curve.read(0.0f));
    for (unsigned reso : {1u, 3u})
        filter.setParameter(reso, 0.88f);
    filter.prepare();
    StereoBuffer wet = input;
    double position = 0.0;
    // Mirrors the engine's 32-sample control period: each chunk is filtered with the current
    // cutoff, then the curve is read at the chunk's end; at 44100 Hz the first update reads
    // position 32 / 22050 ≈ 0.00145, and min caps the last one at 1.0.
    for (int at = 0; at < run; at += 32) {
        const int n = std::min(32, run - at);
        filter.blockprocessWet(wet.left.data() + at, wet.right.data() + at, n);
        position = std::min(1.0, (at + n) * (1.0 / run));
        for (unsigned cutoff : {0u, 2u})
            filter.setParameter(cutoff, curve.read(static_cast<float>(position)));
        filter.clock();
    }

    const int x = p.fade;
    // At i = 0 the filtered share is 0, so the first output sample must equal the dry input
    // exactly.
    EXPECT_EQ(input.left[0], buffer.left[0]);
    EXPECT_EQ(input.right[0], buffer.right[0]);
    // With x = 80 and run = 22050, w is 0.5 at i = 40, 1 between 80 and 21970, and 0.5 again at i
    // = 22010, where 1 − (22010 + 80 − 22050) / 80 = 0.5.
    for (int i = 0; i < run; ++i) {
        float w = 1.0f;  // share of the filtered signal
        if (i < x)
            w = static_cast<float>(i) / x;
        if (i > run - x)
            w = 1.0f - static_cast<float>(i + x - run) / x;
        const float expected = wet.left[i] * w + input.left[i] * (1.0f - w);
        ASSERT_NEAR(expected, buffer.left[i], 1e-6f) << i;
        ASSERT_NEAR(wet.right[i] * w + input.right[i] * (1.0f - w), buffer.right[i], 1e-6f) << i;
    }
    // After the run (step 1 is off) the lane is gone.
    for (std::size_t i = static_cast<std::size_t>(run); i < buffer.size(); ++i)
        ASSERT_EQ(input.left[i], buffer.left[i]);
    // The lane must also be marked inactive once the run ends, not just produce dry output.
    EXPECT_FALSE(drive.engine.laneActive[Engine::kFilter]);
}

INSTANTIATE_TEST_SUITE_P(Rates, FilterPresetThree,
                         ::testing::Values(FilterRate{44100.0f, 80}, FilterRate{48000.0f, 87},
                                           FilterRate{96000.0f, 174}));

TEST(FilterLane, VowelPresetsSetTheirVowelsAndMoveTheMix) {
    struct Case {
        int value;
        float vowelA;
        float vowelB;  // negative: keeps the earlier Vowel B
        int sweeps;    // Vowel Mix = fraction(sweeps x p); 0: stays at its start
    };
    const Case cases[] = {{11, 0.33f, -1, 0}, {12, 0.84f, -1, 0},  {13, 1.0f, -1, 0}, {14, 0.17f, -1, 0},
                          {15, 0.0f, -1, 0},  {16, 0.33f, 1, 1},   {17, 0.33f, 1, 2}, {18, 0.33f, 1, 3},
                          {19, 0.0f, 1, 1},   {20, 1.0f, 0.33f, 1}};
    // Expected values are clamped the same way the filter clamps what it stores, so exact equality
    // holds for out-of-range targets.
    const auto stored = [](float v) { return std::clamp(v, ZMVowelFilter::kMinValue, ZMVowelFilter::kMaxValue); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // 44100 × 60 / 480 gives 5512.5 samples per step.
        EngineDriver drive(44100.0f, 480.0, 1.0f);  // 5512.5 samples per step
        ZMVowelFilter& vowel = *drive.engine.vowelFilter;
        // Vowel B is preset to 0.6 so that presets which leave it alone (vowelB < 0) can be told
        // apart from those that set it.
        vowel.setParameter(ZMVowelFilter::kVowelB, 0.6f);
        // Value 26 ties the step to the one before, so the preset runs four steps, 22050 samples.
        drive.setSteps(Engine::kFilter, {static_cast<float>(c.value), 26, 26, 26});
        const double run = 4 * 5512.5;
        StereoBuffer buffer = testsupport::makeNoise(22000, 2);
        // Rendering 16 samples is enough for step 0 to start and apply the preset's initial
        // values.
        renderTo(drive, buffer, 16);
        EXPECT_EQ(vowel.values[ZMVowelFilter::kVowelA], stored(c.vowelA));
        EXPECT_EQ(vowel.values[ZMVowelFilter::kVowelB], stored(c.vowelB < 0 ? 0.6f : c.vowelB));
        EXPECT_EQ(vowel.values[ZMVowelFilter::kResonance], stored(1.0f));
        int drops = 0;
        float last = vowel.values[ZMVowelFilter::kVowelMix];
        // Each tick checks the mix after one 32-sample control period; the last tick is 687 (21984
        // samples), still short of the run's end, so the final sweep never wraps back to 0.
        for (int tick = 1; tick * 32 < 22000; ++tick) {
            renderTo(drive, buffer, static_cast<std::size_t>(tick) * 32);
            const double pos = std::min(1.0, tick * 32 / run);
            const double sweep = c.sweeps * pos;
            // For two sweeps, at tick 345 the position is 11040 / 22050 ≈ 0.5007, the sweep is ≈
            // 1.0014, and the mix has just wrapped to ≈ 0.0014.
            const float expected = c.sweeps == 0 ? 0.0f : static_cast<float>(sweep - std::floor(sweep));
            ASSERT_NEAR(stored(expected), vowel.values[ZMVowelFilter::kVowelMix], 1e-5f) << tick;
            // A fall of more than half the range can only be a wrap, since a sweep rises by at
            // most a few thousandths per tick.
            if (vowel.values[ZMVowelFilter::kVowelMix] < last - 0.5f)
                ++drops;
            last = vowel.values[ZMVowelFilter::kVowelMix];
        }
        // Preset 17 sweeps twice: one wrap in the middle of the run.
        if (c.sweeps > 0) {
            // Wraps happen only between sweeps, never at the run's end, so n sweeps give n − 1
            // drops.
            EXPECT_EQ(c.sweeps - 1, drops);
        }
        for (float v : buffer.left)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// ---- Envelope.

TEST(EnvelopeLane, ATiedPresetRunsThreeStepsAndFadesOutAtItsEnd) {
    EngineDriver drive(44100.0f, 480.0, 1.0f);
    Engine& engine = drive.engine;
    // Preset 3 tied over steps 1 and 2, then step 3 off.
    drive.setSteps(Engine::kEnvelope, {3, 26, 26, 0});
    StereoBuffer buffer = testsupport::makeSine(4 * 5513 + 600, 220.0, 44100.0);
    const StereoBuffer input = buffer;
    renderTo(drive, buffer, 100);
    ASSERT_TRUE(engine.laneActive[Engine::kEnvelope]);
    // Three steps of 5512.5 samples truncate to a run of 16537 samples.
    EXPECT_EQ(static_cast<int>(3 * 5512.5), engine.envRun.runLength);
    EXPECT_EQ(&engine.amp, engine.envRun.effect);
    // Steps 1 and 2 go on with the same run.
    for (std::size_t step = 1; step < 3; ++step) {
        renderTo(drive, buffer, step * 5513 + 100);
        EXPECT_EQ(static_cast<int>(3 * 5512.5), engine.envRun.runLength);
        // Elapsed past step × 5512 shows the tied step carried the same run on rather than
        // starting a new one.
        EXPECT_GT(engine.envRun.elapsed, static_cast<int>(step * 5512));
    }
    renderTo(drive, buffer, buffer.size());
    EXPECT_FALSE(engine.laneActive[Engine::kEnvelope]);
    // The envelope shapes the level (saw up and down, starting from
    // silence), ends on the input without a click, and the off step passes
    // the input.
    const auto end = static_cast<std::size_t>(3 * 5512.5);
    double early = 0.0, middle = 0.0;
    // Samples 200 to 400 are near the start of a saw that rises from silence, so they must stay
    // quiet.
    for (std::size_t i = 200; i < 400; ++i)
        early = std::max(early, double(std::fabs(buffer.left[i])));
    for (std::size_t i = end / 2 - 100; i < end / 2 + 100; ++i)
        middle = std::max(middle, double(std::fabs(buffer.left[i])));
    EXPECT_LT(early, 0.1);
    EXPECT_GT(middle, 0.4);
    // A jump under 0.05 across the run's end shows the fade back to the input has no click; the
    // 220 Hz sine changes by only about 0.03 per sample.
    EXPECT_LT(maxJump(buffer.left, end - 200, end + 200), 0.05);
    // The off step after the run leaves the input untouched, bit for bit.
    for (std::size_t i = end + 1; i < end + 500; ++i)
        ASSERT_EQ(input.left[i], buffer.left[i]) << i;
}

TEST(EnvelopeLane, PresetSixteenIsSilentBetweenItsFades) {
    EngineDriver drive(44100.0f, 480.0, 1.0f);
    drive.setSteps(Engine::kEnvelope, {16});
    StereoBuffer buffer = testsupport::makeNoise(5600, 3);
    drive.render(buffer, 256);
    // Only the 64 samples at each edge, where the fades sit, may carry sound.
    for (std::size_t i = 64; i < 5512 - 64; ++i)
        ASSERT_LT(std::fabs(buffer.left[i]), 1e-4f) << i;
}

// ---- User slots carried from step to step.

TEST(FilterLane, ARepeatedUserSlotContinuesWithoutFadesAndANewOneFades) {
    EngineDriver drive(44100.0f, 480.0, 1.0f);
    Engine& engine = drive.engine;
    // Off for steps 0 to 3, then U2 twice, U3, preset 3 and U2 again; 22 and 23 pick user slots.
    drive.setSteps(Engine::kFilter, {0, 0, 0, 0, 22, 22, 23, 3, 22});
    struct Expect {
        int step;
        bool fadeIn;
        bool fadeOut;
        bool keepState;  // of the slot's module
        const ZMEffect* module;
    };
    const ZMEffect* multi = engine.multiModeFilter.get();
    const ZMEffect* vowel = engine.vowelFilter.get();
    // A run fades in when the previous step played something else and fades out when the next one
    // will; a slot that repeats keeps its module's filter state instead of resetting it.
    const Expect steps[] = {{4, true, false, false, multi},
                            {5, false, true, true, multi},
                            {6, true, true, false, vowel},
                            {8, true, true, false, multi}};
    StereoBuffer buffer = testsupport::makeNoise(9 * 5513 + 100, 6);
    for (const Expect& e : steps) {
        SCOPED_TRACE(e.step);
        // Truncating step × 5512.5 and adding 40 lands just inside the step, e.g. 27562 + 40 for
        // step 5.
        renderTo(drive, buffer, static_cast<std::size_t>(e.step * 5512.5) + 40);
        EXPECT_EQ(e.step, engine.lastStep);
        EXPECT_EQ(e.module, engine.filterRun.effect);
        EXPECT_EQ(e.fadeIn, engine.filterRun.fadeIn);
        EXPECT_EQ(e.fadeOut, engine.filterRun.fadeOut);
        const bool keep =
            e.module == multi ? engine.multiModeFilter->keepFilterState : engine.vowelFilter->keepFilterState;
        EXPECT_EQ(e.keepState, keep);
    }
    for (float v : buffer.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(FXLanes, RepeatedSlotsContinueExceptGrainPhaserAndVinyl) {
    struct Case {
        int type;
        bool fadesEveryStep;
    };
    // Distortion and Tonalizer carry over between repeated slots, while Phaser, Grain and Vinyl
    // restart with fades on every step.
    for (const Case c : {Case{kFXDistortion, false}, Case{kFXPhaser, true}, Case{kFXGrain, true}, Case{kFXVinyl, true},
                         Case{kFXTonalizer, false}}) {
        SCOPED_TRACE(c.type);
        EngineDriver drive(44100.0f, 480.0, 1.0f);
        Engine& engine = drive.engine;
        // Value 22 is U2, so it reads userSlots[1] (21 being U1).
        engine.fx1Bank.userSlots[1].type = c.type;
        drive.setSteps(Engine::kFX1, {22, 22, 22, 0});
        StereoBuffer buffer = testsupport::makeNoise(3 * 5513 + 100, 8);
        for (int step = 0; step < 3; ++step) {
            renderTo(drive, buffer, static_cast<std::size_t>(step * 5512.5) + 40);
            // idx2FX maps a slot type to the bank's module that plays it.
            EXPECT_EQ(engine.fx1Bank.idx2FX(c.type), engine.fx1Bank.run.effect);
            EXPECT_EQ(c.fadesEveryStep || step == 0, engine.fx1Bank.run.fadeIn) << step;
            EXPECT_EQ(c.fadesEveryStep || step == 2, engine.fx1Bank.run.fadeOut) << step;
        }
    }
}

TEST(FXLanes, TheFirstSlotStepAfterAStateLoadFades) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient();
    VstTimeInfo time = testsupport::hostTime(330.75, 0.0, true);  // 8000 samples per step
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    Engine& engine = client->engine;
    // Every step plays U3, which is userSlots[2].
    for (unsigned long c = 0; c < 16; ++c)
        engine.getListLineDCO(Engine::kFX2)->setValue(0, c, 23.0f);  // U3
    engine.fx2Bank.userSlots[2].type = kFXDistortion;
    testsupport::BlockBuffers block(1000);
    // A load before step 2; the slot plays on into step 3.
    const bool fadesIn[4] = {true, false, true, false};
    const bool fadesOut[4] = {false, false, true, false};
    for (int step = 0; step < 4; ++step) {
        // Incrementing loadCounter stands for a state load happening just before step 2 starts.
        if (step == 2)
            ++client->loadCounter;
        for (int b = 0; b < 8; ++b) {
            // With 8000 samples per step and one step per beat, each step is eight 1000-sample
            // blocks and ppqPos advances by 1/8 per block.
            time.ppqPos = (step * 8000 + b * 1000) / 8000.0;
            block.process(*client);
            if (b == 0) {
                EXPECT_EQ(step, engine.lastStep);
                EXPECT_EQ(fadesIn[step], engine.fx2Bank.run.fadeIn) << step;
                EXPECT_EQ(fadesOut[step], engine.fx2Bank.run.fadeOut) << step;
            }
        }
    }
}

// ---- Tails and restarts.

TEST(FXLanes, AReverbPresetRingsInOffStepsUntilEveryTailIsDone) {
    EngineDriver drive(44100.0f, 480.0, 1.0f);
    Engine& engine = drive.engine;
    ZM_SpecialEffects& bank = engine.fx2Bank;
    drive.setSteps(Engine::kFX2, {1});  // "REVERB", then off steps
    const std::size_t steps = 40;
    // The buffer is silent apart from a 4000-sample noise burst at its start, so anything heard
    // later comes from reverb tails.
    StereoBuffer buffer(static_cast<std::size_t>(steps * 5512.5) + 10);
    const StereoBuffer burst = testsupport::makeNoise(4000, 4);
    std::copy(burst.left.begin(), burst.left.end(), buffer.left.begin());
    std::copy(burst.right.begin(), burst.right.end(), buffer.right.begin());
    renderTo(drive, buffer, 100);
    ASSERT_EQ(&bank.reverb, bank.run.effect);
    ASSERT_TRUE(bank.reverb.feed);
    // Turning step 0 off after it has begun makes the bar's later wraps into step 0 off as well,
    // so only the tails can keep the lane alive.
    drive.setStep(Engine::kFX2, 0, 0.0f);  // the next bars are all off

    bool left = false;
    for (std::size_t step = 1; step < steps && !left; ++step) {
        // Just before the step starts: are any of the three tails still
        // fed or sounding?
        const auto start = static_cast<std::size_t>(std::ceil(step * 5512.5));
        renderTo(drive, buffer, start);
        ASSERT_EQ(static_cast<int>((step - 1) % 16), engine.lastStep);
        bool ringing = false;
        for (const ZMTailEffect* tail : {bank.run.tailDelay, bank.run.tailReverb, bank.run.tailReverb2})
            ringing = ringing || tail->isRinging();
        renderTo(drive, buffer, start + 50);
        ASSERT_EQ(static_cast<int>(step % 16), engine.lastStep);
        EXPECT_EQ(ringing, engine.laneActive[Engine::kFX2]) << step;
        EXPECT_EQ(nullptr, bank.run.effect);
        EXPECT_FALSE(bank.reverb.feed);
        left = !engine.laneActive[Engine::kFX2];
        if (step == 2) {
            double tail = 0.0;
            // Samples 6000 to 11000 lie after the burst, in the off step 1, so any level there is
            // the reverb ringing.
            for (std::size_t i = 6000; i < 11000; ++i)
                tail += std::fabs(buffer.left[i]);
            EXPECT_GT(tail, 1.0);  // the reverb sounds in the off steps
        }
    }
    EXPECT_TRUE(left);
}

TEST(FXLanes, ARestartDropsBothRunsAndStopsFeedingEveryTail) {
    EngineDriver drive(44100.0f, 480.0, 1.0f);
    Engine& engine = drive.engine;
    drive.setSteps(Engine::kFX1, {1, 26, 26});  // "DELAY"
    drive.setSteps(Engine::kFX2, {1, 26, 26});  // "REVERB"
    StereoBuffer buffer = testsupport::makeNoise(3 * 5513, 9);
    renderTo(drive, buffer, 1000);
    ASSERT_TRUE(engine.fx1Bank.delay.feed);
    ASSERT_TRUE(engine.fx2Bank.reverb.feed);
    // The flag is read at the next step boundary, which the render below crosses at 5513.
    engine.restartAtNextStep = true;
    renderTo(drive, buffer, 5513 + 100);
    EXPECT_FALSE(engine.restartAtNextStep);
    for (ZM_SpecialEffects* bank : {&engine.fx1Bank, &engine.fx2Bank}) {
        EXPECT_EQ(nullptr, bank->run.effect);
        for (const ZMTailEffect* tail : {bank->run.tailDelay, bank->run.tailReverb, bank->run.tailReverb2})
            EXPECT_FALSE(tail->feed);
    }
    renderTo(drive, buffer, buffer.size());
    for (float v : buffer.left)
        ASSERT_TRUE(std::isfinite(v));
}

// ---- Indices the lanes cannot play.

TEST(EffectLanes, AStepRandomModeOutsideItsListSilencesEnvelopeAndFilterAndPlaysU4OnFX) {
    EngineDriver drive(44100.0f, 480.0, 1.0f);
    Engine& engine = drive.engine;
    // Lanes kEnvelope to kFX2 inclusive get step-random mode 7, a setting outside their own lists.
    for (int lane = Engine::kEnvelope; lane <= Engine::kFX2; ++lane) {
        engine.randomSettings[Engine::kFirstStepRandomSetting + lane].store(7.0f);
        drive.setSteps(lane, {1, 25});  // a preset, then a random step giving 0
    }
    StereoBuffer buffer = testsupport::makeNoise(5513 + 200, 10);
    renderTo(drive, buffer, 100);
    for (int lane = Engine::kEnvelope; lane <= Engine::kFX2; ++lane)
        ASSERT_TRUE(engine.laneActive[lane]) << lane;
    renderTo(drive, buffer, buffer.size());
    EXPECT_EQ(1, engine.lastStep);
    EXPECT_FALSE(engine.laneActive[Engine::kEnvelope]);
    EXPECT_FALSE(engine.laneActive[Engine::kFilter]);
    EXPECT_EQ(-1, engine.lastFilterSlot);
    for (ZM_SpecialEffects* bank : {&engine.fx1Bank, &engine.fx2Bank}) {
        // On the FX lanes the unplayable random result falls back to slot U4 (userSlots[3])
        // instead of silence.
        EXPECT_EQ(bank->idx2FX(bank->userSlots[3].type), bank->run.effect);
    }
    EXPECT_TRUE(engine.laneActive[Engine::kFX1]);
    EXPECT_TRUE(engine.laneActive[Engine::kFX2]);
    EXPECT_EQ(-1, engine.fx1LastIndex);
    for (float v : buffer.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(EffectLanes, AllLanesPatternedGiveFiniteAudioAtEveryRate) {
    for (float rate : {44100.0f, 96000.0f}) {
        EngineDriver drive(rate, 174.0, 2.0f);
        // Every lane gets a pattern mixing presets, user slots, ties, random steps and offs.
        drive.setSteps(Engine::kSlice, {1, 3, 17, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        drive.setSteps(Engine::kLoop, {15, 0, 21, 26, 3, 0, 0, 24, 0, 1, 26, 25, 0, 12, 0, 22});
        drive.setSteps(Engine::kEnvelope, {1, 26, 0, 3, 21, 22, 25, 16, 0, 23, 24, 26, 5, 0, 10, 20});
        drive.setSteps(Engine::kFilter, {3, 0, 17, 26, 21, 21, 22, 23, 24, 11, 6, 25, 0, 15, 19, 1});
        drive.setSteps(Engine::kFX1, {1, 26, 11, 0, 16, 21, 22, 23, 24, 6, 0, 20, 25, 14, 0, 4});
        drive.setSteps(Engine::kFX2, {1, 0, 0, 6, 11, 16, 21, 22, 23, 24, 19, 0, 25, 3, 26, 13});
        // Seventeen steps cross every step boundary and wrap into the next bar.
        const auto frames = static_cast<std::size_t>(17 * drive.runStep());
        StereoBuffer buffer = testsupport::makeNoise(frames, 12);
        // Blocks of 333 samples make step boundaries land mid-block.
        drive.render(buffer, 333);
        for (std::size_t i = 0; i < frames; ++i) {
            ASSERT_TRUE(std::isfinite(buffer.left[i])) << rate << " " << i;
            ASSERT_TRUE(std::isfinite(buffer.right[i])) << rate << " " << i;
        }
    }
}

TEST(EffectLanes, AnAuditionedSlotPlaysOnWithoutFadesWhateverTheRowHolds) {
    // The next-step scans look at what the next step plays: while the
    // user-edit panel auditions Envelope U2 every step plays it, so no run
    // fades out, although the lane's row holds off steps.
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient();
    VstTimeInfo time = testsupport::hostTime(330.75, 0.0, true);  // 8000 samples per step
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    Engine& engine = client->engine;
    client->AutoSoloUser = 1;
    // The panel's lane index counts from the Loop lane as 0, so the Envelope lane is kEnvelope −
    // 1.
    engine.customViewLane.store(Engine::kEnvelope - 1);
    engine.auditionValue.store(22);
    testsupport::BlockBuffers block(1000);
    for (int step = 0; step < 3; ++step) {
        // Each 1000-sample block starts exactly on a step boundary, 8000 samples apart.
        time.ppqPos = step;
        block.process(*client);
        EXPECT_EQ(step, engine.lastStep);
        EXPECT_TRUE(engine.laneActive[Engine::kEnvelope]);
        // Auditioning ignores ties, so every run lasts exactly one step.
        EXPECT_EQ(8000, engine.envRun.runLength);
        EXPECT_EQ(step == 0, engine.envRun.fadeIn) << step;
        EXPECT_FALSE(engine.envRun.fadeOut) << step;
    }
}

}  // namespace zmgridwarpenginelanes_test
