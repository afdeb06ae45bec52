#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Engine = ZMGridwarpEngine;
using testsupport::EngineDriver;
using testsupport::StereoBuffer;

namespace {

constexpr int kStep = 22050;  // 120 BPM, 44.1 kHz, tempo mode 1

// First index at which two channels differ; the size when they do not.
std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size();
}

} // namespace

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
    for (std::size_t i = 89; i < 100; ++i) EXPECT_NE(plain.left[i], faded.left[i]) << i;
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
    EXPECT_TRUE(drive.engine.chain[0] == drive.engine.processors[Engine::kLoop]);
    EXPECT_EQ(&drive.engine.laneMixers[Engine::kLoop], drive.engine.chainMixers[0]);
    EXPECT_TRUE(drive.engine.chain[1] == drive.engine.processors[Engine::kSlice]);

    const int plain[6] = {0, 1, 2, 3, 4, 5};
    drive.engine.setLaneOrder(plain);
    drive.render(buffer, 512, true, 100, kStep - 10);
    EXPECT_TRUE(drive.engine.chain[0] == drive.engine.processors[Engine::kLoop]);  // only at a step start
    drive.render(buffer, 512, true, kStep - 10);
    EXPECT_TRUE(drive.engine.chain[0] == drive.engine.processors[Engine::kSlice]);
}

TEST(StepClock, ValuesOutsideTheLaneRangesPlayAsOff) {
    const float bad[] = {-3.0f, 99.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 27.0f, -0.5f, 1e30f};
    for (float value : bad) {
        EngineDriver drive;
        for (int c = 0; c < 16; ++c) {
            drive.setStep(Engine::kSlice, c, c == 3 ? 18.0f : value);
            for (int lane = Engine::kLoop; lane < Engine::kNumLanes; ++lane) drive.setStep(lane, c, value);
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
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeLoop]) EXPECT_EQ(0, flag.load());
    drive.render(buffer, 1024, true, kStep + 10);  // 2
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeLoop]) EXPECT_EQ(1, flag.load());
    for (auto& flag : drive.engine.stepChangeFlags[Engine::kChangeFX1]) EXPECT_EQ(0, flag.load());
}
