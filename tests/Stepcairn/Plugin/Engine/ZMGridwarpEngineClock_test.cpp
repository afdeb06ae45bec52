#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zmgridwarpengineclock_test {
using Engine = ZMGridwarpEngine;
using testsupport::EngineDriver;
using testsupport::StereoBuffer;

namespace {

constexpr int kStep = 22050;  // 120 BPM, 44.1 kHz, tempo mode 1

// First index at which two channels differ; the size when they do not.
std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return i;
    return a.size();
}

}  // namespace

TEST(StepClock, APieceAcrossABoundaryIsSplitAndTheNewStepStartsInItsSecondPart) {
    // A slice on step 1 crossfades in from the input: the first sample that
    // differs from the input is the second sample of step 1.
    EngineDriver drive;
    drive.setSteps(Engine::kSlice, {0, 1});
    auto buffer = testsupport::makeNoise(kStep + 512, 3);
    const auto input = buffer;
    drive.render(buffer, 512, true, 0, kStep - 300);
    EXPECT_EQ(0, drive.engine.lastStep);
    drive.render(buffer, 512, true, kStep - 300);  // one piece: 300 + 212
    EXPECT_EQ(1, drive.engine.lastStep);
    EXPECT_EQ(static_cast<std::size_t>(kStep + 1), firstDifference(input.left, buffer.left));
}

TEST(StepClock, ATransportStartLateInAStepStartsNothingBeforeTheBoundary) {
    EngineDriver drive;
    drive.setSteps(Engine::kSlice, {2, 1});
    drive.position = kStep / 2;  // fraction 0.5 of step 0
    auto buffer = testsupport::makeNoise(kStep, 3);
    const auto input = buffer;
    drive.render(buffer, 512, true, 0, kStep / 2);
    EXPECT_EQ(-1, drive.engine.lastStep);
    EXPECT_FALSE(drive.engine.slicePlaying);
    EXPECT_EQ(input.left, buffer.left);  // no slice played
    drive.render(buffer, 512, true, kStep / 2);
    EXPECT_EQ(1, drive.engine.lastStep);
    EXPECT_TRUE(drive.engine.slicePlaying);

    // Within 0.2 of a step the start is caught up at once.
    EngineDriver early;
    early.position = kStep / 10;
    auto shortBuffer = testsupport::makeNoise(64, 3);
    early.render(shortBuffer, 64);
    EXPECT_EQ(0, early.engine.lastStep);
}

TEST(StepClock, APieceEndingShortOfACorrectedBoundaryStaysInItsStep) {
    // Tempo mode 4 at 120 BPM (29400 samples per step), the boundary 103.2
    // samples ahead: the whole-sample distance is counted as 102 and
    // corrected to 104. A piece of 103 samples must not start step 1 at its
    // end; the next piece starts it at its second sample.
    EngineDriver drive(44100.0f, 120.0, 4.0f);
    const double stepPosition = 1.0 - 103.2 / 29400.0;
    drive.ctx.info.ppqPos = stepPosition / 0.75;
    drive.ctx.info.isPlaying = 1.0f;
    drive.engine.wasPlaying = true;
    drive.engine.lastStep = 0;
    auto buffer = testsupport::makeNoise(103, 1);
    drive.engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), 103);
    EXPECT_EQ(0, drive.engine.lastStep);

    drive.ctx.info.ppqPos += 103.0 / drive.ctx.info.samplesPerBeat;
    drive.engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), 1);
    EXPECT_EQ(0, drive.engine.lastStep);
    drive.ctx.info.ppqPos += 1.0 / drive.ctx.info.samplesPerBeat;
    drive.engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), 1);
    EXPECT_EQ(1, drive.engine.lastStep);
}

TEST(StepClock, APendingRestartFadesTheLastThirtyTwoSamplesBeforeTheBoundary) {
    // 20 samples to the boundary after a part of 100: 88 samples as they
    // are, 12 while the lane mixers ramp into bypass.
    auto run = [](bool restart) {
        EngineDriver drive;
        drive.setSteps(Engine::kSlice, {3});  // replays bar 1's step 2 in bar 2
        auto bar = testsupport::makeNoise(16 * kStep + 5000, 4);
        drive.render(bar, 1000);
        drive.engine.restartAtNextStep = restart;
        StereoBuffer part(100);
        std::copy_n(bar.left.begin(), 100, part.left.begin());
        std::copy_n(bar.right.begin(), 100, part.right.begin());
        drive.engine.processReplacing(part.left.data(), part.right.data(), 100, 120);
        EXPECT_EQ(restart, drive.engine.isFadedOut());
        EXPECT_EQ(restart ? 20 : 0, drive.engine.laneMixers[0].getRampCount());
        EXPECT_EQ(restart, drive.engine.restartAtNextStep);  // the restart itself waits for the step
        return part;
    };
    const StereoBuffer plain = run(false);
    const StereoBuffer faded = run(true);
    // The ramp's first sample (88) still carries the full lane gain.
    EXPECT_EQ(89u, firstDifference(plain.left, faded.left));
    for (std::size_t i = 89; i < 100; ++i)
        EXPECT_NE(plain.left[i], faded.left[i]) << i;
}

TEST(StepClock, ARestartAskedForTooLateToFadeOutWaitsForTheNextBoundary) {
    // A 1/6 loop tied over four steps repeats across boundary 1. A restart
    // asked for 32 samples or more ahead of it fades the lanes out and
    // restarts there; one asked for later waits for boundary 2 and fades
    // out before that one. Neither cuts the loop off.
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    for (int ahead : {1000, 33, 32, 31, 20, 1}) {
        SCOPED_TRACE(testing::Message() << ahead << " samples ahead");
        EngineDriver drive;
        drive.setSteps(Engine::kLoop, {12, 26, 26, 26});
        StereoBuffer buffer(3 * kStep);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer.left[i] = buffer.right[i] =
                kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
        drive.render(buffer, 64, true, 0, kStep - ahead);
        drive.engine.restartAtNextStep = true;
        drive.render(buffer, 64, true, kStep - ahead, kStep + 10);
        const bool now = ahead >= 32;
        EXPECT_EQ(!now, drive.engine.restartAtNextStep);
        EXPECT_EQ(!now, drive.engine.laneActive[Engine::kLoop]);
        drive.render(buffer, 64, true, kStep + 10);
        EXPECT_FALSE(drive.engine.restartAtNextStep);
        for (std::size_t i = 1; i < buffer.size(); ++i)
            ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i;
    }
}

TEST(StepClock, ARestartAtTheStepStartFadesBackInAndRestartsTheLanes) {
    EngineDriver drive;
    drive.setSteps(Engine::kLoop, {1, 1, 1});
    auto buffer = testsupport::makeNoise(kStep + 1000, 4);
    drive.render(buffer, 512, true, 0, kStep - 1000);
    ASSERT_TRUE(drive.engine.laneActive[Engine::kLoop]);
    drive.engine.restartAtNextStep = true;
    drive.render(buffer, 512, true, kStep - 1000, kStep - 1);
    EXPECT_TRUE(drive.engine.isFadeComplete());  // faded out before the boundary
    drive.render(buffer, 512, true, kStep - 1, kStep + 100);
    EXPECT_FALSE(drive.engine.restartAtNextStep);
    EXPECT_FALSE(drive.engine.isFadedOut());
    EXPECT_TRUE(drive.engine.laneActive[Engine::kLoop]);  // started again by step 1
    EXPECT_EQ(100, drive.engine.loopElapsed);
}

TEST(StepClock, TheChainFollowsTheLaneOrderFromTheNextStepStart) {
    EngineDriver drive;
    drive.setSteps(Engine::kLoop, {1, 1});
    const int reversed[6] = {5, 4, 3, 2, 1, 0};
    drive.engine.setLaneOrder(reversed);
    auto buffer = testsupport::makeNoise(kStep + 100, 4);
    drive.render(buffer, 512, true, 0, 100);
    ASSERT_EQ(2, drive.engine.chainLength);
    EXPECT_EQ(Engine::kLoop, drive.engine.chainLanes[0]);
    EXPECT_EQ(Engine::kSlice, drive.engine.chainLanes[1]);

    const int plain[6] = {0, 1, 2, 3, 4, 5};
    drive.engine.setLaneOrder(plain);
    drive.render(buffer, 512, true, 100, kStep - 10);
    EXPECT_EQ(Engine::kLoop, drive.engine.chainLanes[0]);  // only at a step start
    drive.render(buffer, 512, true, kStep - 10);
    EXPECT_EQ(Engine::kSlice, drive.engine.chainLanes[0]);
}

TEST(StepClock, ValuesOutsideTheLaneRangesPlayAsOff) {
    const float bad[] = {
        -3.0f, 99.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 27.0f,
        -0.5f, 1e30f};
    for (float value : bad) {
        EngineDriver drive;
        for (int c = 0; c < 16; ++c) {
            drive.setStep(Engine::kSlice, c, c == 3 ? 18.0f : value);
            for (int lane = Engine::kLoop; lane < Engine::kNumLanes; ++lane)
                drive.setStep(lane, c, value);
        }
        auto buffer = testsupport::makeNoise(16 * kStep + 100, 7);
        const auto input = buffer;
        drive.render(buffer, 4096);
        EXPECT_EQ(input.left, buffer.left) << value;
        EXPECT_EQ(input.right, buffer.right) << value;
        for (int lane = Engine::kLoop; lane < Engine::kNumLanes; ++lane)
            EXPECT_FALSE(drive.engine.laneActive[lane]) << value << " " << lane;
    }
}

TEST(StepClock, ALoopStepChangeRaisesItsFlags) {
    EngineDriver drive;
    drive.setSteps(Engine::kLoop, {1, 1, 2});
    auto buffer = testsupport::makeNoise(3 * kStep + 10, 4);
    drive.render(buffer, 1024, true, 0, 10);
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeLoop]) {
        EXPECT_EQ(1, flag.load());
        flag.store(0);
    }
    drive.render(buffer, 1024, true, 10, kStep + 10);  // 1 again
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeLoop])
        EXPECT_EQ(0, flag.load());
    drive.render(buffer, 1024, true, kStep + 10);  // 2
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeLoop])
        EXPECT_EQ(1, flag.load());
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeFX1])
        EXPECT_EQ(0, flag.load());
}

// ---- Idle work.

namespace {

// The chain holds distinct lanes, at most six, in the given order.
void expectChainIn(const Engine& engine, const int* order) {
    ASSERT_GE(engine.chainLength, 0);
    ASSERT_LE(engine.chainLength, Engine::kNumLanes);
    int position = -1;
    for (int j = 0; j < engine.chainLength; ++j) {
        const int lane = engine.chainLanes[j];
        ASSERT_GE(lane, 0);
        ASSERT_LT(lane, Engine::kNumLanes);
        const int at = static_cast<int>(std::find(order, order + Engine::kNumLanes, lane) - order);
        EXPECT_GT(at, position) << "lane " << lane << " out of order";
        position = at;
    }
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// The same engine with and without the idle shortcuts, over a bar with
// DELAY and REVERB steps, a stop whose tails ring out while the clock
// stands, lane mix changes and a new lane order while idle, and a start
// again: the outputs agree to the bit, the FX lanes are skipped once their
// tails are silent (though still in the chain), and the chain keeps its
// length; it takes the new order while stopped once no lane of it changes
// the signal.
TEST(StepClock, IdleShortcutsGiveTheFullResultOverStopIdleAndStart) {
    EngineDriver fast(44100.0f, 480.0, 1.0f), full(44100.0f, 480.0, 1.0f);
    full.engine.idleShortcuts = false;
    constexpr int kQuick = 5512;  // about a step at 480 BPM
    for (EngineDriver* d : {&fast, &full}) {
        d->setSteps(Engine::kSlice, {1, 2, 0, 3});
        d->setSteps(Engine::kLoop, {0, 0, 5});
        d->setSteps(Engine::kFX1, {1, 26, 26, 0});  // a DELAY preset
        d->setSteps(Engine::kFX2, {0, 1, 26, 0});   // a REVERB preset
    }
    const int plain[Engine::kNumLanes] = {0, 1, 2, 3, 4, 5};
    const int reversed[Engine::kNumLanes] = {5, 4, 3, 2, 1, 0};
    std::vector<std::vector<float>> outputs[2];
    const int* order = plain;  // the lane order of the last step start
    bool skipped = false;
    int seed = 10;
    // Renders n frames of fresh noise through both engines in blocks of the
    // given size and keeps both results.
    const auto run = [&](std::size_t n, int block, bool playing) {
        const StereoBuffer input = testsupport::makeNoise(n, static_cast<std::uint32_t>(++seed));
        int k = 0;
        for (EngineDriver* d : {&fast, &full}) {
            StereoBuffer buffer = input;
            d->render(buffer, block, playing);
            outputs[k].push_back(buffer.left);
            outputs[k].push_back(buffer.right);
            ++k;
        }
        skipped = skipped
                  || (fast.engine.laneActive[Engine::kFX1] && fast.engine.fxLaneIdle(Engine::kFX1)
                      && fast.engine.laneActive[Engine::kFX2] && fast.engine.fxLaneIdle(Engine::kFX2));
        expectChainIn(fast.engine, order);
        EXPECT_EQ(full.engine.chainLength, fast.engine.chainLength);
    };

    run(4 * kQuick + 100, 512, true);
    for (EngineDriver* d : {&fast, &full})
        d->engine.doFadeOut();
    run(2048, 512, false);  // the fade-out
    for (int i = 0; i < 100; ++i)
        run(44100 / 4, i % 3 == 0 ? 300 : 512, false);  // tails ring out
    EXPECT_TRUE(skipped);
    expectChainIn(fast.engine, plain);
    const int lanesBefore = fast.engine.chainLength;
    ASSERT_TRUE(fast.engine.fxLaneIdle(Engine::kFX1));

    // While idle: a lane mix that is no copy brings the FX lane back, and a
    // new lane order waits while a lane changes the signal (the lanes are
    // faded out: no fade of its own) and is taken once none does.
    for (EngineDriver* d : {&fast, &full}) {
        d->engine.laneMixers[Engine::kFX1].postMix(0.6f);
        d->engine.laneMixers[Engine::kFX2].postMode(2);
        d->engine.setLaneOrder(reversed);
    }
    run(4096, 512, false);
    EXPECT_FALSE(fast.engine.fxLaneIdle(Engine::kFX1));
    for (EngineDriver* d : {&fast, &full}) {
        d->engine.laneMixers[Engine::kFX1].postMix(1.0f);
        d->engine.laneMixers[Engine::kFX2].postMode(0);
    }
    order = reversed;
    run(4096, 512, false);
    EXPECT_TRUE(fast.engine.fxLaneIdle(Engine::kFX1));
    EXPECT_EQ(lanesBefore, fast.engine.chainLength);

    // The clock starts again.
    for (EngineDriver* d : {&fast, &full}) {
        d->engine.lastStep = -1;
        d->engine.doFadeIn(false);
    }
    run(3 * kQuick, 512, true);

    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    for (std::size_t i = 0; i < outputs[0].size(); ++i)
        EXPECT_TRUE(sameBits(outputs[0][i], outputs[1][i])) << i;
}

TEST(StepClock, AStepStartedLateRecordsFromWhereTheTransportIs) {
    // The transport stops 0.1 of a step into step 1 and starts again there
    // 30000 samples later, so step 1 starts late. Its recording goes on
    // from the transport's place in the bar and reaches step 2's start:
    // slice 2 at step 0 of bar 2 replays step 1 as the transport heard it,
    // with only the paused recording's dip, and no jump into samples that
    // the pass never wrote.
    constexpr int kLate = kStep / 10;
    constexpr int kPause = 30000;
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    EngineDriver drive;
    drive.setStep(Engine::kSlice, 0, 2.0f);
    StereoBuffer buffer(16 * kStep + kPause + kStep);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer.left[i] = buffer.right[i] =
            kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
    const StereoBuffer input = buffer;
    const std::size_t stopAt = kStep + kLate;
    drive.render(buffer, 256, true, 0, stopAt);
    drive.render(buffer, 256, false, stopAt, stopAt + kPause);
    drive.render(buffer, 256, true, stopAt + kPause);
    ASSERT_EQ(0, drive.engine.lastStep);

    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    const std::size_t from = 16 * kStep + kPause;  // slice 2 replays ring sample kStep + k here
    for (std::size_t i = from + 1; i < from + kStep; ++i)
        ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i - from << " of slice 2";
    // Before the stop the step recorded what came in then, after the start
    // what came in at the same place of the bar.
    for (std::size_t k : {1000u, 2000u, 3000u, 10000u, 19000u, 21000u}) {
        const std::size_t heard = kStep + k + (k < kLate ? 0 : kPause);
        EXPECT_EQ(input.left[heard], buffer.left[from + k]) << k;
        EXPECT_EQ(input.right[heard], buffer.right[from + k]) << k;
    }
}

TEST(StepClock, AStepStartedLateEndsItsSliceAndRunsAtTheNextBoundary) {
    // The transport starts 3000 samples into step 1: the slice there
    // begins 3000 samples into its recording and, like the Loop run, is
    // 3000 samples shorter, so that both end with their fades at boundary 2
    // instead of being cut off by step 2, where both lanes are off.
    constexpr int kLate = 3000;
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    EngineDriver drive;
    drive.setSteps(Engine::kSlice, {0, 1});
    drive.setSteps(Engine::kLoop, {0, 1});
    drive.position = kStep + kLate;
    StereoBuffer buffer(2 * kStep - kLate - 100);  // to 100 samples before boundary 3
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer.left[i] = buffer.right[i] =
            kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
    drive.render(buffer, 64, true, 0, 64);
    ASSERT_EQ(1, drive.engine.lastStep);
    // Whole samples of the lateness, as the position gives it.
    EXPECT_NEAR(kStep - kLate, drive.engine.sliceLength, 1);
    EXPECT_NEAR(kLate, drive.engine.sliceReadPos - 64, 1);
    EXPECT_NEAR(kStep - kLate, drive.engine.loopRunLength, 1);
    drive.render(buffer, 64, true, 64);
    ASSERT_EQ(2, drive.engine.lastStep);

    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    for (std::size_t i = 1; i < buffer.size(); ++i)
        ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i;
}

TEST(StepClock, ANewLaneOrderFadesTheLanesOutAndBackInAroundTheBoundary) {
    // Bar 2: slices 5 and 6 replay bar 1 without a seam across boundary 1
    // while a 1/6 loop tied over four steps repeats. Slice before Loop, the
    // loop repeats the slice; Loop before Slice, the slice alone is heard.
    // A new order published early in step 0 switches at boundary 1 through
    // 32 samples of fade each side; one published within the last 32
    // samples waits for boundary 2.
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    const int loopFirst[6] = {1, 0, 2, 3, 4, 5};
    for (int ahead : {5000, 20}) {
        SCOPED_TRACE(testing::Message() << "published " << ahead << " samples ahead");
        EngineDriver drive;
        drive.setSteps(Engine::kSlice, {5, 6, 7, 8});
        drive.setSteps(Engine::kLoop, {12, 26, 26, 26});
        StereoBuffer buffer(16 * kStep + 3 * kStep);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer.left[i] = buffer.right[i] =
                kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
        const std::size_t boundary = 17 * kStep;
        drive.render(buffer, 64, true, 0, boundary - ahead);
        ASSERT_TRUE(drive.engine.chainLanes[0] == Engine::kSlice);
        drive.engine.setLaneOrder(loopFirst);
        drive.render(buffer, 64, true, boundary - ahead, boundary + 100);
        const bool now = ahead >= 32;
        EXPECT_EQ(now, drive.engine.chainLanes[0] == Engine::kLoop);
        drive.render(buffer, 64, true, boundary + 100);
        EXPECT_TRUE(drive.engine.chainLanes[0] == Engine::kLoop);
        for (std::size_t i = 16 * kStep + 1; i < buffer.size(); ++i)
            ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i;
    }
}

}  // namespace zmgridwarpengineclock_test
