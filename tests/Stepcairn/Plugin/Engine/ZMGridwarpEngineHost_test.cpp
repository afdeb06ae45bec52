// The engine inside the plug-in object: block-size invariance with all six
// lanes patterned, and the audition rule.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zmgridwarpenginehost_test {
using Engine = ZMGridwarpEngine;

namespace {

// Renders the input through a fresh plug-in object in blocks of the given
// size, the host playing from position 0 with positions from the sample
// count, and returns the left and right output one after the other.
std::vector<float> renderThroughPlugin(const testsupport::StereoBuffer& input, int block, double tempo,
                                       float tempoMode) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient();
    VstTimeInfo time = testsupport::hostTime(tempo, 0.0, true);
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    EXPECT_TRUE(client->setTempoMode(tempoMode));
    Engine& engine = client->engine;
    // Every lane patterned: presets, user slots, ties, random steps, off.
    // The FX lanes play every module of their banks' presets (FX1: DELAY,
    // VINYLSTOP, DISTORTION, TONALIZER; FX2: REVERB, VINYLSCRATCH, GRAIN,
    // PHASER), with tails ringing on into later steps.
    const float steps[Engine::kNumLanes][16] = {
        {1, 3, 3, 0, 5, 6, 17, 0, 9, 2, 0, 12, 13, 14, 0, 16},
        {0, 0, 7, 26, 0, 15, 0, 22, 26, 0, 10, 0, 0, 18, 26, 26},
        {1, 26, 0, 3, 21, 22, 25, 16, 0, 23, 24, 26, 5, 0, 10, 20},
        {3, 0, 17, 26, 21, 21, 22, 23, 24, 11, 6, 25, 0, 15, 19, 1},
        {3, 26, 11, 7, 16, 23, 22, 1, 24, 17, 0, 20, 9, 25, 14, 18},
        {19, 2, 0, 8, 12, 24, 26, 0, 4, 13, 25, 17, 7, 18, 26, 16},
    };
    for (int lane = 0; lane < Engine::kNumLanes; ++lane)
        for (unsigned long c = 0; c < 16; ++c)
            engine.getListLineDCO(lane)->setValue(0, c, steps[lane][c]);
    engine.randomSettings[Engine::kFirstStepRandomSetting].store(1.0f);  // random slices: "SMART"
    s_RandIndex.store(0);

    const std::size_t frames = input.size();
    std::vector<float> inL = input.left, inR = input.right, outL(frames), outR(frames);
    for (std::size_t at = 0; at < frames;) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - at));
        time.ppqPos = static_cast<double>(at) / client->systemInfo.samplesPerBeat;
        float* ins[2] = {inL.data() + at, inR.data() + at};
        float* outs[2] = {outL.data() + at, outR.data() + at};
        client->processReplacing(ins, outs, n);
        at += static_cast<std::size_t>(n);
    }
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

struct Setting {
    double tempo;
    float tempoMode;
};

class BlockSizeInvariance : public ::testing::TestWithParam<Setting> {};

}  // namespace

TEST_P(BlockSizeInvariance, EveryBlockSizeGivesTheSameOutput) {
    const Setting s = GetParam();
    // A bar and a step at this tempo and mode, so that every boundary and
    // the wrap into the next bar are crossed.
    const double step = 44100.0 * 60.0 / (s.tempo * Engine::kTempoFactors[static_cast<int>(s.tempoMode)]);
    const auto frames = static_cast<std::size_t>(17.0 * step);
    const auto input = testsupport::makeNoise(frames, 17);
    // Steps, runs, fades and crossfades fall on the same samples whatever
    // the block size (a misplaced one differs by far more than this), and
    // the modules play the same however a block cuts their control periods.
    constexpr float kTolerance = 1e-6f;
    const std::vector<float> reference = renderThroughPlugin(input, 512, s.tempo, s.tempoMode);
    for (float v : reference)
        ASSERT_TRUE(std::isfinite(v));
    for (int block : {1, 32, 33}) {
        const std::vector<float> out = renderThroughPlugin(input, block, s.tempo, s.tempoMode);
        ASSERT_EQ(reference.size(), out.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(reference[i], out[i], kTolerance) << "block " << block << " sample " << i % frames;
    }
}

INSTANTIATE_TEST_SUITE_P(Tempos, BlockSizeInvariance,
                         ::testing::Values(Setting{120.0, 1.0f}, Setting{133.0, 4.0f}, Setting{480.0, 3.0f}));

TEST(EngineInPlugin, AnAuditionedUserSlotPlaysOnEveryStepAlone) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient();
    VstTimeInfo time = testsupport::hostTime(330.75, 0.0, true);  // 8000 samples per step
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    Engine& engine = client->engine;
    for (unsigned long c = 0; c < 16; ++c) {
        engine.getListLineDCO(Engine::kSlice)->setValue(0, c, 1.0f);
        engine.getListLineDCO(Engine::kLoop)->setValue(0, c, c % 2 ? 11.0f : 0.0f);
    }
    client->AutoSoloUser = 1;
    engine.customViewLane.store(0);  // the Loop lane's slots
    engine.auditionValue.store(21);  // U1

    testsupport::BlockBuffers block(1000);
    for (int k = 0; k < 4; ++k) {
        for (int b = 0; b < 8; ++b) {
            time.ppqPos = (k * 8000 + b * 1000) / 8000.0;
            block.process(*client);
            if (b == 0) {
                EXPECT_EQ(k, engine.lastStep);
                EXPECT_FALSE(engine.slicePlaying) << k;
                EXPECT_EQ(21, engine.loopType) << k;
                EXPECT_TRUE(engine.laneActive[Engine::kLoop]);
                EXPECT_EQ(&engine.looper, engine.loopRun.effect);
                EXPECT_EQ(8000, engine.loopRun.runLength);  // no ties while auditioning
            }
        }
    }
    // Closing the panel restores the pattern at the next step.
    engine.customViewLane.store(-1);
    time.ppqPos = 4.0;
    block.process(*client);
    EXPECT_TRUE(engine.slicePlaying);
    EXPECT_FALSE(engine.laneActive[Engine::kLoop]);  // step 4 is off
    time.ppqPos = 5.0;
    block.process(*client);
    EXPECT_EQ(11, engine.loopType);

    // Without the preference the panel changes nothing in the sound.
    client->AutoSoloUser = 0;
    engine.customViewLane.store(0);
    time.ppqPos = 6.0;
    block.process(*client);
    EXPECT_TRUE(engine.slicePlaying);
    EXPECT_FALSE(engine.laneActive[Engine::kLoop]);
}

// The host stops 300 samples before a step boundary while a REVERB tail
// rings on FX2, and the lane order changes. No step starts while stopped,
// so the chain takes the new order there, fading the lanes out and in
// once: the tail rings on smoothly through 40 stopped blocks instead of
// being cut at every block, and the new order plays once the host plays on.
TEST(EngineInPlugin, ANewLaneOrderWhileStoppedLetsATailRingOn) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient();
    VstTimeInfo time = testsupport::hostTime(120.0, 0.0, true);
    env.host.answers[audioMasterGetTime] = reinterpret_cast<VstIntPtr>(&time);
    Engine& engine = client->engine;
    engine.getListLineDCO(Engine::kFX2)->setValue(0, 0, 2.0f);  // REVERB, full range
    engine.getListLineDCO(Engine::kFX2)->setValue(0, 1, 26.0f);

    constexpr int kBlock = 512;
    constexpr std::size_t kStop = 2 * 22050 - 300;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock), tail;
    const testsupport::StereoBuffer noise = testsupport::makeNoise(8000, 23);
    std::size_t at = 0;
    const auto block = [&](int n, bool playing) {
        for (int i = 0; i < n; ++i) {
            const std::size_t k = at + static_cast<std::size_t>(i);
            inL[i] = k < noise.size() ? noise.left[k] : 0.0f;
            inR[i] = k < noise.size() ? noise.right[k] : 0.0f;
        }
        time.ppqPos = static_cast<double>(std::min(at, kStop)) / client->systemInfo.samplesPerBeat;
        time.flags = playing ? kVstTransportPlaying : 0;
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        client->processReplacing(ins, outs, n);
        at += static_cast<std::size_t>(n);
    };
    while (at < kStop)
        block(static_cast<int>(std::min<std::size_t>(kBlock, kStop - at)), true);
    ASSERT_EQ(1, engine.lastStep);
    for (int b = 0; b < 4; ++b)
        block(kBlock, false);  // the stop's fade
    const int reversed[Engine::kNumLanes] = {5, 4, 3, 2, 1, 0};
    ASSERT_TRUE(engine.setLaneOrder(reversed));
    for (int b = 0; b < 40; ++b) {
        block(kBlock, false);
        tail.insert(tail.end(), outL.begin(), outL.end());
    }

    int zeros = 0, longest = 0;
    for (float v : tail) {
        zeros = v == 0.0f ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
    }
    EXPECT_LE(longest, 8);
    constexpr std::size_t kWindow = 2205;  // 50 ms
    double previous = 1e9;
    for (std::size_t w = 0; w + kWindow <= tail.size(); w += kWindow) {
        double sum = 0.0;
        for (std::size_t i = w; i < w + kWindow; ++i)
            sum += static_cast<double>(tail[i]) * tail[i];
        const double level = 10.0 * std::log10(sum / kWindow + 1e-30);
        ASSERT_GT(level, -80.0) << "window " << w / kWindow;  // the tail rings
        EXPECT_LE(level, previous + 1.0) << "window " << w / kWindow;
        previous = level;
    }

    // Playing on: the FX2 lane now comes first.
    block(kBlock, true);
    ASSERT_EQ(2, engine.chainLength);
    EXPECT_EQ(Engine::kFX2, engine.chainLanes[0]);
    EXPECT_EQ(Engine::kSlice, engine.chainLanes[1]);
}

}  // namespace zmgridwarpenginehost_test
