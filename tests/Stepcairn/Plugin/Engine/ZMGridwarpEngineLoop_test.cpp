#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace zmgridwarpengineloop_test {
using Engine = ZMGridwarpEngine;
using testsupport::EngineDriver;

namespace {

// Where a repeated sample comes from: capture index p, the read position P
// after the move (and wrap) and the loop length l in force then.
struct Read {
    int p;
    int P;
    int l;
};

// The live first segment fades out over its last 80 samples.
float liveGain(int e, int first) {
    return e >= first - 80 ? 1.0f - static_cast<float>(e + 81 - first) / 80.0f : 1.0f;
}

// Each repeat fades in over 80 samples and out over its last 80.
float repeatGain(int P, int l) {
    float g = 1.0f;
    if (P > l - 80)
        g = 1.0f - 0.0125f * static_cast<float>(P - l + 80);
    if (P <= 80)
        g *= 0.0125f * static_cast<float>(P);
    return g;
}

struct LoopCase {
    const char* name;
    int type;
    double tempo;  // tempo mode 1: one step is the run R
    int run;
    int first;  // loopLength1
    std::function<Read(int e)> read;
};

}  // namespace

TEST(LoopLane, BuiltInTypesPlaySampleExact) {
    const LoopCase cases[] = {
        {"type 1", 1, 120.0, 22050, 11025,
         [](int e) {
             return Read{e - 11024, e - 11023, 11025};
         }},
        {"type 15", 15, 165.375, 16000, 1000,
         [](int e) {
             if (e > 15900)
                 return Read{e - 999 - 14000, e - 999 - 14000 + 1, 1000};
             const int p = (e - 999) % 1000;
             return Read{p, p + 1 == 1000 ? 0 : p + 1, 1000};
         }},
        {"type 7", 7, 330.75, 8000, 2000,
         [](int e) {
             if (e <= 3998) {
                 const int p = e - 1999;
                 return p + 1 == 2000 ? Read{p, 0, 4000} : Read{p, p + 1, 2000};
             }
             return Read{e - 3999, e - 3999 + 1, 4000};  // then the first 4000 repeat
         }},
        {"type 10", 10, 330.75, 8000, 2000,
         [](int e) {
             if (e <= 3998) {  // forward
                 const int p = e - 1999;
                 return p + 1 == 2000 ? Read{p, 1999, 2000} : Read{p, p + 1, 2000};
             }
             if (e <= 5997) {  // backward
                 const int p = 1999 - (e - 3999);
                 return Read{p, p - 1, 2000};
             }
             return Read{e - 5998, e - 5998 + 1, 2000};  // forward again
         }},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineDriver drive(44100.0f, c.tempo, 1.0f);
        ASSERT_DOUBLE_EQ(static_cast<double>(c.run), drive.runStep());
        drive.setSteps(Engine::kLoop, {static_cast<float>(c.type)});
        auto buffer = testsupport::makeNoise(static_cast<std::size_t>(c.run) + 500, 21);
        const auto in = buffer;
        drive.render(buffer, 100);
        const int start = c.first - 1;  // the first repeated sample
        for (int e = 0; e < c.run + 500; ++e) {
            float expected = in.left[e];
            if (e < start) {
                expected = in.left[e] * liveGain(e, c.first);
            } else if (e < c.run) {
                const Read r = c.read(e);
                const float s = in.left[r.p];
                if (e > c.run - 100) {
                    const float cross = 1.0f - static_cast<float>(e + 101 - c.run) / 100.0f;
                    const float d = r.P < 81 ? 0.0125f * static_cast<float>(r.P) : 1.0f;
                    expected = in.left[e] + (s - in.left[e]) * d * cross;
                } else {
                    expected = s * repeatGain(r.P, r.l);
                }
            }
            ASSERT_NEAR(expected, buffer.left[e], 1e-6f) << e;
        }
        EXPECT_FALSE(drive.engine.laneActive[Engine::kLoop]);
    }
}

TEST(LoopLane, TiesLengthenTheRunByWholeSteps) {
    EngineDriver drive;
    drive.setSteps(Engine::kLoop, {11, 26, 26, 0});
    auto buffer = testsupport::makeNoise(4 * 22050, 5);
    const auto in = buffer;
    drive.render(buffer, 512, true, 0, 100);
    EXPECT_EQ(3 * 22050, drive.engine.loopRunLength);
    drive.render(buffer, 512, true, 100, 2 * 22050 + 100);
    EXPECT_TRUE(drive.engine.laneActive[Engine::kLoop]);
    EXPECT_EQ(11, drive.engine.loopType);  // the ties changed nothing
    drive.render(buffer, 512, true, 2 * 22050 + 100);
    EXPECT_FALSE(drive.engine.laneActive[Engine::kLoop]);
    // Repeats in the third step, the input again in the fourth.
    EXPECT_NE(in.left[2 * 22050 + 5000], buffer.left[2 * 22050 + 5000]);
    for (int i = 3 * 22050; i < 4 * 22050; ++i)
        ASSERT_EQ(in.left[i], buffer.left[i]) << i;
}

TEST(LoopLane, ATiedRunStopsAtTheEndOfTheBar) {
    EngineDriver drive;
    drive.setStep(Engine::kLoop, 0, 26.0f);
    drive.setStep(Engine::kLoop, 13, 1.0f);
    drive.setStep(Engine::kLoop, 14, 26.0f);
    drive.setStep(Engine::kLoop, 15, 26.0f);
    auto buffer = testsupport::makeNoise(17 * 22050, 5);
    const auto in = buffer;
    drive.render(buffer, 1000, true, 0, 13 * 22050 + 10);
    EXPECT_EQ(3 * 22050, drive.engine.loopRunLength);
    drive.render(buffer, 1000, true, 13 * 22050 + 10);
    EXPECT_FALSE(drive.engine.laneActive[Engine::kLoop]);
    for (int i = 16 * 22050; i < 17 * 22050; ++i)
        ASSERT_EQ(in.left[i], buffer.left[i]) << i;
}

TEST(LoopLane, ASixteenStepRunOutlastingSixteenIntegerStepsStaysInItsBuffers) {
    // 133 BPM, tempo mode 2: int(16 H) = 159157 > 16 L = 159152.
    EngineDriver drive(44100.0f, 133.0, 2.0f);
    drive.setSteps(Engine::kLoop, {3, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26});
    const int run = static_cast<int>(16.0 * drive.runStep());
    ASSERT_GT(run, 16 * drive.ctx.info.samplesPerStepInt);
    auto buffer = testsupport::makeNoise(static_cast<std::size_t>(run) + 2000, 5);
    drive.render(buffer, 512, true, 0, 10);
    EXPECT_EQ(run, drive.engine.loopRunLength);
    drive.render(buffer, 512, true, 10, static_cast<std::size_t>(run));
    EXPECT_EQ(run, drive.engine.loopElapsed);  // captured to the end
    EXPECT_FALSE(drive.engine.capturing);
    drive.render(buffer, 512, true, static_cast<std::size_t>(run));
    for (float v : buffer.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(LoopLane, UserSlotsRunTheLooper) {
    EngineDriver drive;
    drive.setSteps(Engine::kLoop, {22});
    auto buffer = testsupport::makeNoise(22050, 5);
    const auto in = buffer;
    drive.render(buffer, 512);
    EXPECT_EQ(22, drive.engine.loopType);
    EXPECT_EQ(&drive.engine.looper, drive.engine.loopRun.effect);
    EXPECT_EQ(22050, drive.engine.loopRun.runLength);
    EXPECT_NE(in.left, buffer.left);
    EXPECT_EQ(22050, drive.engine.getRunningTime() + drive.engine.loopRun.elapsed);
}

TEST(LoopLane, RandomStepsResolveByTheStepRandomMode) {
    struct Case {
        float mode;
        bool plays;
    };
    for (const Case c : {Case{3.0f, true}, Case{1.0f, true}, Case{9.0f, false}, Case{-4.0f, false}}) {
        EngineDriver drive;
        drive.engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kLoop].store(c.mode);
        drive.setSteps(Engine::kLoop, {25});
        auto buffer = testsupport::makeNoise(200, 5);
        drive.render(buffer, 200);
        EXPECT_EQ(c.plays, drive.engine.laneActive[Engine::kLoop]) << c.mode;
        if (c.plays) {
            EXPECT_GE(drive.engine.loopType, 1);
            EXPECT_LE(drive.engine.loopType, 20);
        }
    }
}

TEST(LoopLane, AStopEndsTheRunOnceTheLanesHaveFadedOut) {
    // A 1/6 loop tied over four steps repeats when the transport stops
    // 3000 samples into step 1. The run plays on under the stop's fade-out
    // and ends with it: when the lanes fade back in while the transport
    // stays stopped (as with host sync) they pass the input, and when the
    // transport starts again at the same place nothing of the old run is
    // left to be cut off by the step start.
    constexpr int kStep = 22050;
    constexpr float kAmp = 0.5f;
    const double pi = std::acos(-1.0);
    EngineDriver drive;
    drive.setSteps(Engine::kLoop, {12, 26, 26, 26});
    testsupport::StereoBuffer buffer(4 * kStep);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer.left[i] = buffer.right[i] =
            kAmp * static_cast<float>(std::sin(2.0 * pi * 220.0 * static_cast<double>(i) / 44100.0));
    const testsupport::StereoBuffer input = buffer;
    const std::size_t stopAt = kStep + 3000;
    drive.render(buffer, 64, true, 0, stopAt);
    ASSERT_TRUE(drive.engine.repeating);
    drive.engine.doFadeOut();
    drive.render(buffer, 64, false, stopAt, stopAt + 64);
    drive.engine.doFadeIn(false);
    drive.render(buffer, 64, false, stopAt + 64, stopAt + 2064);
    EXPECT_FALSE(drive.engine.laneActive[Engine::kLoop]);
    for (std::size_t i = stopAt + 32; i < stopAt + 2064; ++i)
        ASSERT_NEAR(input.left[i], buffer.left[i], 1e-6) << i;
    drive.render(buffer, 64, true, stopAt + 2064);

    const double limit = 2.0 * kAmp * std::sin(pi * 220.0 / 44100.0) + 2.0 * kAmp / 32.0;
    for (std::size_t i = 1; i < buffer.size(); ++i)
        ASSERT_LE(std::fabs(buffer.left[i] - buffer.left[i - 1]), limit) << "sample " << i;
}

}  // namespace zmgridwarpengineloop_test
