#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using testsupport::EffectContext;

namespace {

// A tempo client that counts its notices and notes the step length it saw.
class TempoProbe : public ZMEffect {
public:
    explicit TempoProbe(ZMSystemInfo& info, const QXSystemInfo& qx) : ZMEffect(0, 0, info, nullptr), qx(qx) {}
    void onBPMChange() override {
        ++notices;
        seenStep = qx.samplesPerStep;
    }
    const QXSystemInfo& qx;
    int notices = 0;
    double seenStep = 0.0;
};

} // namespace

TEST(ZMGridwarpEngine, AFreshEngineHasEveryLaneOffAndBuffersForItsStepLength) {
    EffectContext ctx;  // 44.1 kHz, 120 BPM: 22050 samples per step
    ZMGridwarpEngine engine(ctx.info, nullptr);
    for (bool active : engine.laneActive) EXPECT_FALSE(active);
    EXPECT_EQ(1.0f, engine.tempoMode);
    EXPECT_EQ(0, engine.lastStep);
    EXPECT_FALSE(engine.restartAtNextStep);
    EXPECT_FALSE(engine.slicePlaying);
    for (int counter : {engine.sliceLength, engine.sliceElapsed, engine.loopRunLength, engine.loopElapsed,
                        engine.filterRunLength, engine.filterElapsed})
        EXPECT_EQ(0, counter);
    EXPECT_EQ(&ctx.info, engine.systemInfo);
    EXPECT_EQ(512u, engine.workLeft.size());
    EXPECT_EQ(512u, engine.workRight.size());
    EXPECT_EQ(352808, engine.sliceRingSize);
    EXPECT_EQ(352808u, engine.sliceRingLeft.size());
    EXPECT_EQ(352808u, engine.sliceRingRight.size());
    EXPECT_EQ(352800u, engine.loopCaptureLeft.size());
    EXPECT_EQ(352800u, engine.loopCaptureRight.size());
    EXPECT_EQ(352800, engine.samplesPerBar);
    EXPECT_DOUBLE_EQ(40.0 / 22050.0, engine.displayScale);
    EXPECT_EQ(0u, ctx.memory.getNumEntries());  // nothing registered for clearing
}

TEST(ZMGridwarpEngine, TempoModesSetFactorStepLengthAndBuffers) {
    struct Case { float mode; float factor; };
    const Case cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 0.75f}, {3.9f, 3.0f},
                          {7, 0.75f}, {-2, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases) {
        EffectContext ctx;
        TempoProbe probe(ctx.info, ctx.info);
        ctx.tempoClients.addClient(&probe);
        ZMGridwarpEngine engine(ctx.info, nullptr);
        engine.setTempoMode(c.mode);

        const double step = static_cast<double>(ctx.info.samplesPerBeatF / c.factor);
        const auto stepInt = static_cast<unsigned long>(step);
        EXPECT_EQ(c.factor, ctx.info.tempoFactor) << c.mode;
        EXPECT_GE(engine.tempoMode, 0.0f);
        EXPECT_LE(engine.tempoMode, 4.0f);
        EXPECT_EQ(step, ctx.info.samplesPerStep);
        EXPECT_EQ(static_cast<int>(stepInt), ctx.info.samplesPerStepInt);
        EXPECT_EQ(1, probe.notices);
        EXPECT_EQ(step, probe.seenStep);  // clients see the new step length
        EXPECT_EQ(16 * stepInt + 8, engine.sliceRingLeft.size());
        EXPECT_EQ(16 * stepInt + 8, engine.sliceRingRight.size());
        EXPECT_EQ(static_cast<int>(16 * stepInt + 8), engine.sliceRingSize);
        EXPECT_EQ(16 * stepInt, engine.loopCaptureLeft.size());
        EXPECT_EQ(16 * stepInt, engine.loopCaptureRight.size());
        EXPECT_EQ(static_cast<int>(16.0 * step), engine.samplesPerBar);
        EXPECT_DOUBLE_EQ(40.0 / step, engine.displayScale);
        ctx.tempoClients.removeClient(&probe);
    }
}

TEST(ZMGridwarpEngine, ATripletStepAt120BpmIs7350Samples) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    engine.setTempoMode(3.0f);
    EXPECT_EQ(7350, ctx.info.samplesPerStepInt);
    EXPECT_EQ(117608, engine.sliceRingSize);
}

TEST(ZMGridwarpEngine, StepBuffersNeverShrinkButFollowTheStepLength) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    engine.setTempoMode(0.0f);  // 44100 samples per step
    const unsigned long longest = engine.sliceRingLeft.capacity();
    engine.sliceRingLeft[longest - 1] = 0.5f;
    engine.setTempoMode(2.0f);  // 11025 samples per step
    EXPECT_EQ(longest, engine.sliceRingLeft.capacity());
    EXPECT_EQ(16u * 11025u + 8u, engine.sliceRingLeft.size());
    EXPECT_EQ(0.5f, engine.sliceRingLeft.data()[longest - 1]);
}

TEST(ZMGridwarpEngine, WithEveryLaneOffTheAudioPassesUnchanged) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    auto buffer = testsupport::makeNoise(300, 11);
    buffer.left[5] = std::numeric_limits<float>::quiet_NaN();
    buffer.right[6] = 1e-40f;
    const auto before = buffer;
    engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), 300);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 5) {
            EXPECT_TRUE(std::isnan(buffer.left[i]));
            continue;
        }
        EXPECT_EQ(before.left[i], buffer.left[i]);
        EXPECT_EQ(before.right[i], buffer.right[i]);
    }
}

TEST(ZMGridwarpEngine, TheFadeOutCountsItsRampDownAgainstProcessedSamples) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    float l[128] = {}, r[128] = {};
    struct Step { int process; int fadeOut; };
    // Each step processes samples, then asks again.
    const Step steps[] = {{0, 32}, {20, 12}, {0, 12}, {11, 1}, {20, 0}, {100, 0}};
    for (const Step& s : steps) {
        engine.PreProcessReplacing(l, r, s.process);
        EXPECT_EQ(s.fadeOut, engine.doFadeOut()) << "after " << s.process;
        EXPECT_TRUE(engine.isFadedOut());
    }
}

TEST(ZMGridwarpEngine, TheFadeInAnswersTheRampOnlyAfterAFadeOut) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    float l[64] = {}, r[64] = {};
    EXPECT_EQ(0, engine.doFadeIn(false));  // nothing faded
    EXPECT_EQ(0, engine.doFadeIn(true));

    struct Case { bool immediately; };
    for (const Case c : {Case{false}, Case{true}}) {
        EXPECT_EQ(32, engine.doFadeOut());
        engine.PreProcessReplacing(l, r, 10);
        EXPECT_EQ(32, engine.doFadeIn(c.immediately));  // also while the fade-out still ramps
        EXPECT_FALSE(engine.isFadedOut());
        EXPECT_EQ(0, engine.doFadeIn(c.immediately));
        // A new fade-out starts a full ramp again.
        EXPECT_EQ(32, engine.doFadeOut());
        engine.PreProcessReplacing(l, r, 64);
        EXPECT_EQ(0, engine.doFadeOut());
        EXPECT_EQ(32, engine.doFadeIn(c.immediately));
    }
}

TEST(ZMGridwarpEngine, TheFadeBypassesTheFirstFourLaneMixersAndTheFadeInAllSix) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    for (ZMDryWetMixer& mixer : engine.laneMixers) {
        EXPECT_EQ(0, mixer.getMode());
        EXPECT_EQ(1.0f, mixer.getMix());
        EXPECT_EQ(0, mixer.getRampCount());
    }
    // An FX lane bypassed by someone else is taken out by the fade-in too.
    engine.laneMixers[5].setBypass(true);
    engine.laneMixers[5].jumpToTargets();

    EXPECT_EQ(32, engine.doFadeOut());
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane)
        EXPECT_EQ(lane < 4 || lane == 5, engine.laneMixers[lane].isBypassed()) << lane;
    EXPECT_EQ(0, engine.laneMixers[4].getRampCount());
    EXPECT_FALSE(engine.isFadeComplete());

    float l[40] = {}, r[40] = {};
    engine.PreProcessReplacing(l, r, 40);
    EXPECT_TRUE(engine.isFadeComplete());

    EXPECT_EQ(32, engine.doFadeIn(true));
    for (int lane = 0; lane < ZMGridwarpEngine::kNumLanes; ++lane) {
        const ZMDryWetMixer& mixer = engine.laneMixers[lane];
        EXPECT_FALSE(mixer.isBypassed()) << lane;
        EXPECT_EQ(0, mixer.getRampCount()) << lane;  // at once
        EXPECT_EQ(1.0f, mixer.getCurrentGains()[2]) << lane;
        EXPECT_EQ(0.0f, mixer.getCurrentGains()[0]) << lane;
    }
}

TEST(ZMGridwarpEngine, TheSliceLanePassesItsInputThroughAFade) {
    // A bypassed lane mixer passes the lane's input; with the lanes off the
    // lane's output is that input, so a fade is inaudible: no dip, no click.
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    engine.laneMixers[0].setMix(0.5f);
    engine.laneMixers[0].jumpToTargets();
    auto buffer = testsupport::makeNoise(96, 3);
    const auto before = buffer;
    engine.doFadeOut();
    engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), 50);
    engine.doFadeIn(false);
    engine.PreProcessReplacing(buffer.left.data() + 50, buffer.right.data() + 50, 46);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(before.left[i], buffer.left[i], 1e-6f) << i;
        EXPECT_NEAR(before.right[i], buffer.right[i], 1e-6f) << i;
    }
}

TEST(ZMGridwarpEngine, UserSlotsAreAddressedByLaneAndSlot) {
    EffectContext ctx;
    ZMGridwarpEngine engine(ctx.info, nullptr);
    EXPECT_EQ(&engine.userSlots[0][0], engine.getUserSlot(0, 0));
    EXPECT_EQ(&engine.userSlots[4][3], engine.getUserSlot(4, 3));
    for (auto [lane, slot] : {std::pair{-1, 0}, std::pair{5, 0}, std::pair{0, -1}, std::pair{0, 4}})
        EXPECT_EQ(nullptr, engine.getUserSlot(lane, slot)) << lane << " " << slot;
}
