/*
 * Unit tests for the grid engine on its own. They cover the fresh state of its six lanes and
 * lists, how the tempo mode sets the step length and sizes the slice ring and loop captures, the
 * lane order, the running time, and the fade-out and fade-in ramps over the lane mixers. They also
 * cover the user slots and how the two FX banks' runs behave under fades, restarts and off steps.
 * Most tests build an EffectContext at 44.1 kHz and 120 BPM, so one step in tempo mode 1 is 22050
 * samples; the later tests drive whole blocks through EngineDriver.
 */
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace zmgridwarpengine_test {
using testsupport::EffectContext;
using Engine = ZMGridwarpEngine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A tempo client that counts its notices and notes the step length it saw.
class TempoProbe : public ZMEffect {
public:
    // qx is read inside onBPMChange, so seenStep holds whatever samplesPerStep the system info
    // carries at the moment of the notice. That shows whether the step length was updated before
    // the clients were told.
    explicit TempoProbe(ZMSystemInfo& info, const QXSystemInfo& qx) : ZMEffect(0, 0, info, nullptr), qx(qx) {}
    void onBPMChange() override {
        ++notices;
        seenStep = qx.samplesPerStep;
    }
    const QXSystemInfo& qx;
    int notices = 0;
    double seenStep = 0.0;
};

}  // namespace

TEST(ZMGridwarpEngine, AFreshEngineHasOnlyTheSliceLaneAndPlainLists) {
    EffectContext ctx;  // 44.1 kHz, 120 BPM: 22050 samples per step
    Engine engine(ctx.info, nullptr);
    for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
        EXPECT_EQ(lane == 0, engine.laneActive[lane]) << lane;
        const ZMListLine* list = engine.getListLineDCO(lane);
        EXPECT_EQ(16u, list->columns);
        EXPECT_EQ(1u, list->rows);
        EXPECT_TRUE(list->sizeLocked);
        // Slice lists have 17 entries and every other lane has 26; only lane 1 starts with a
        // random probability of 0.5.
        EXPECT_EQ(lane == 0 ? 17.0f : 26.0f, list->listSize) << lane;
        EXPECT_EQ(lane == 1 ? 0.5f : 0.0f, list->randomProbability) << lane;
        for (unsigned long c = 0; c < 16; ++c)
            EXPECT_EQ(0.0f, list->getValue(0, c));
        // Registered for the grid operations, in lane order.
        ASSERT_EQ(6u, ctx.info.initModules.size());
        EXPECT_EQ(static_cast<ZMInitInterface*>(engine.getListLineDCO(lane)), ctx.info.initModules[lane]);
        const ZMDryWetMixer& mixer = engine.laneMixers[lane];
        EXPECT_EQ(0, mixer.getMode());
        EXPECT_EQ(1.0f, mixer.getMix());
        EXPECT_EQ(0, mixer.getRampCount());
        EXPECT_FALSE(mixer.isBypassed());
    }
    EXPECT_EQ(nullptr, engine.getListLineDCO(-1));
    EXPECT_EQ(nullptr, engine.getListLineDCO(6));
    EXPECT_EQ(1.0f, engine.tempoMode);
    EXPECT_EQ(0, engine.lastStep);
    EXPECT_FALSE(engine.restartAtNextStep);
    EXPECT_FALSE(engine.slicePlaying);
    EXPECT_EQ(-1, engine.customViewLane.load());
    EXPECT_EQ(1.0f, engine.monophonicMode.load());
    for (int k = 0; k < Engine::kNumRandomSettings; ++k)
        EXPECT_EQ(k == 2 ? 3.0f : 0.0f, engine.randomSettings[k].load()) << k;
    int order[6];
    engine.getLaneOrder(order);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(p, order[p]);
    EXPECT_EQ(512u, engine.workLeft.size());
    EXPECT_EQ(512u, engine.workRight.size());
    // The ring holds 16 steps of 22050 samples plus 8 spare, 16 * 22050 + 8 = 352808;
    // samplesPerBar is the same count without the spare.
    EXPECT_EQ(352808, engine.sliceRingSize);
    EXPECT_EQ(352808u, engine.sliceRingLeft.size());
    EXPECT_EQ(352800, engine.samplesPerBar);
    // 40 display units per step, hence 40 / 22050.
    EXPECT_DOUBLE_EQ(40.0 / 22050.0, engine.displayScale);
    // Per-sample factors that reach 0.01 after 44100 / 200 = 220.5 samples for peakRise and after
    // 44100 / 18.18, about 2426 samples, for peakFall.
    EXPECT_DOUBLE_EQ(std::pow(0.01, 200.0 / 44100.0), engine.peakRise);
    EXPECT_DOUBLE_EQ(std::pow(0.01, 18.18 / 44100.0), engine.peakFall);
    // The vowel filter is set up for the vowel presets and clocks itself.
    ASSERT_NE(nullptr, engine.vowelFilter);
    EXPECT_TRUE(engine.vowelFilter->selfClock);
}

TEST(ZMGridwarpEngine, TheListsLeaveTheModuleListWithTheEngine) {
    EffectContext ctx;
    { Engine engine(ctx.info, nullptr); }
    EXPECT_TRUE(ctx.info.initModules.empty());
}

TEST(ZMGridwarpEngine, TempoModesSetFactorStepLengthAndBuffers) {
    // At 120 BPM, 44.1 kHz.
    struct Case {
        float mode;
        float storedMode;
        float factor;
        int samplesPerStep;
    };
    // Fractional modes truncate, so 3.9 acts as 3. Modes below 0 or above 4 clamp to the ends, and
    // NaN or infinite modes fall back to mode 1. The step is samplesPerBeatF / factor, for example
    // 22050 / 0.75 = 29400 in mode 4.
    const Case cases[] = {{0, 0, 0.5f, 44100},    {1, 1, 1.0f, 22050},    {2, 2, 2.0f, 11025},
                          {3, 3, 3.0f, 7350},     {4, 4, 0.75f, 29400},   {3.9f, 3.9f, 3.0f, 7350},
                          {-1, 0, 0.5f, 44100},   {5, 4, 0.75f, 29400},   {kNaN, 1, 1.0f, 22050},
                          {kInf, 1, 1.0f, 22050}, {-kInf, 1, 1.0f, 22050}};
    for (const Case& c : cases) {
        EffectContext ctx;
        TempoProbe probe(ctx.info, ctx.info);
        ctx.tempoClients.addClient(&probe);
        Engine engine(ctx.info, nullptr);
        engine.setTempoMode(c.mode);

        const double step = static_cast<double>(ctx.info.samplesPerBeatF / c.factor);
        const auto stepInt = static_cast<unsigned long>(step);
        EXPECT_EQ(c.storedMode, engine.tempoMode) << c.mode;
        EXPECT_EQ(c.factor, ctx.info.tempoFactor) << c.mode;
        EXPECT_EQ(c.samplesPerStep, ctx.info.samplesPerStepInt) << c.mode;
        EXPECT_EQ(step, ctx.info.samplesPerStep);
        // Each setTempoMode call sends exactly one tempo notice, even when the mode is clamped or
        // replaced.
        EXPECT_EQ(1, probe.notices);
        EXPECT_EQ(step, probe.seenStep);  // clients see the new step length
        EXPECT_EQ(16 * stepInt + 8, engine.sliceRingLeft.size());
        EXPECT_EQ(16 * stepInt + 8, engine.sliceRingRight.size());
        EXPECT_EQ(static_cast<int>(16 * stepInt + 8), engine.sliceRingSize);
        // The captures hold a run of 16 tied steps and then some.
        const double runStep = 44100.0 / (c.factor * 120.0 / 60.0);
        EXPECT_EQ(static_cast<unsigned long>(16.0 * runStep) + 16u, engine.loopCaptureLeft.size()) << c.mode;
        EXPECT_EQ(engine.loopCaptureLeft.size(), engine.loopCaptureRight.size());
        EXPECT_EQ(static_cast<int>(16.0 * step), engine.samplesPerBar);
        EXPECT_DOUBLE_EQ(40.0 / step, engine.displayScale);
        ctx.tempoClients.removeClient(&probe);
    }
}

TEST(ZMGridwarpEngine, ATripletStepAt120BpmHasRingsOf117608Samples) {
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    engine.setTempoMode(3.0f);
    EXPECT_EQ(7350, ctx.info.samplesPerStepInt);
    // 16 * 7350 + 8 = 117608.
    EXPECT_EQ(117608, engine.sliceRingSize);
}

TEST(ZMGridwarpEngine, CapturesHoldSixteenRunStepsWhereTheIntegerStepIsShort) {
    // 133 BPM in mode 2: the run step H is 9947.37 samples, the integer step
    // 9947, so 16 tied steps outlast 16 integer steps.
    EffectContext ctx(44100.0f, 133.0);
    Engine engine(ctx.info, nullptr);
    engine.setTempoMode(2.0f);
    const double runStep = 44100.0 / (2.0 * 133.0 / 60.0);
    // Guards the premise: 16 * 9947.37 truncates to 159157 samples, against 16 * 9947 = 159152.
    ASSERT_GT(static_cast<long>(16.0 * runStep), 16L * ctx.info.samplesPerStepInt);
    EXPECT_GE(engine.loopCaptureLeft.size(), static_cast<unsigned long>(16.0 * runStep) + 16u);
}

TEST(ZMGridwarpEngine, StepBuffersNeverShrinkButFollowTheStepLength) {
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    engine.setTempoMode(0.0f);  // 44100 samples per step
    // Mode 0 gives the longest ring, 16 * 44100 + 8 = 705608 samples. The last element is marked
    // to show that the later resize keeps the same storage.
    const unsigned long longest = engine.sliceRingLeft.capacity();
    engine.sliceRingLeft[longest - 1] = 0.5f;
    engine.setTempoMode(2.0f);  // 11025 samples per step
    EXPECT_EQ(longest, engine.sliceRingLeft.capacity());
    // The new size is 16 * 11025 + 8 = 176408, while the capacity and the marked sample beyond the
    // size stay put.
    EXPECT_EQ(16u * 11025u + 8u, engine.sliceRingLeft.size());
    EXPECT_EQ(0.5f, engine.sliceRingLeft.data()[longest - 1]);
}

TEST(ZMGridwarpEngine, AFreshEnginePassesItsInputUnchanged) {
    // Runs once with the transport stopped and once playing. The NaN and the denormal in the input
    // must pass bit for bit; the NaN is checked with isnan because it never compares equal.
    for (float playing : {0.0f, 1.0f}) {
        EffectContext ctx;
        Engine engine(ctx.info, nullptr);
        ctx.info.isPlaying = playing;
        auto buffer = testsupport::makeNoise(3000, 11);
        buffer.left[5] = kNaN;
        buffer.right[6] = 1e-40f;
        const auto before = buffer;
        engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), 3000);
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (i == 5) {
                EXPECT_TRUE(std::isnan(buffer.left[i]));
                continue;
            }
            ASSERT_EQ(before.left[i], buffer.left[i]) << i;
            ASSERT_EQ(before.right[i], buffer.right[i]) << i;
        }
    }
}

TEST(ZMGridwarpEngine, ListLinesFollowTheLaneOrder) {
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    const int order[6] = {3, 0, 1, 2, 4, 5};
    ASSERT_TRUE(engine.setLaneOrder(order));
    // getListLine takes a position in the lane order and getListLineDCO takes a lane. With lane 3
    // put first, the Filter list therefore sits at position 0 and the Slice list at position 1.
    EXPECT_EQ(engine.getListLineDCO(Engine::kFilter), engine.getListLine(0));
    EXPECT_EQ(engine.getListLineDCO(Engine::kSlice), engine.getListLine(1));
    EXPECT_EQ(engine.getListLineDCO(Engine::kFX2), engine.getListLine(5));
    EXPECT_EQ(nullptr, engine.getListLine(-1));
    EXPECT_EQ(nullptr, engine.getListLine(6));
    EXPECT_EQ(3, engine.getLaneAt(0));
    EXPECT_EQ(-1, engine.getLaneAt(6));
}

TEST(ZMGridwarpEngine, OnlyPermutationsBecomeTheLaneOrder) {
    // Out-of-range entries, duplicates and negatives are all refused, and each refusal leaves the
    // earlier reversed order in place.
    const int refused[][6] = {{7, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 4}, {-1, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 1}};
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    const int kept[6] = {5, 4, 3, 2, 1, 0};
    ASSERT_TRUE(engine.setLaneOrder(kept));
    for (const auto& order : refused) {
        EXPECT_FALSE(engine.setLaneOrder(order));
        int now[6];
        engine.getLaneOrder(now);
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(kept[p], now[p]);
    }
}

TEST(ZMGridwarpEngine, RunningTimeIsTheLongestRunFromThreeSamplesOn) {
    struct Case {
        int sliceLeft;
        int loopLeft;
        bool loopActive;
        int expected;
    };
    // The answer is the larger of the slice's remaining samples and, when the loop lane is active,
    // the loop's remaining samples (length minus elapsed). It is 0 when that larger value is under
    // 3 or negative. Slice 100 with loop 250 gives 250, but 100 once the loop lane is off.
    const Case cases[] = {{2, 0, false, 0},      {3, 0, false, 3},       {0, 2, true, 0},
                          {100, 250, true, 250}, {100, 250, false, 100}, {-5, -7, true, 0}};
    for (const Case& c : cases) {
        EffectContext ctx;
        Engine engine(ctx.info, nullptr);
        engine.slicePlaying = true;
        engine.sliceLength = 1000;
        engine.sliceElapsed = 1000 - c.sliceLeft;
        engine.laneActive[Engine::kLoop] = c.loopActive;
        engine.loopType = 1;
        engine.loopRunLength = 5000;
        engine.loopElapsed = 5000 - c.loopLeft;
        EXPECT_EQ(c.expected, engine.getRunningTime()) << c.sliceLeft << " " << c.loopLeft;
    }
}

TEST(ZMGridwarpEngine, TheFadeOutCountsItsRampDownAgainstProcessedSamples) {
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    float l[128] = {}, r[128] = {};
    struct Step {
        int process;
        int fadeOut;
    };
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
    Engine engine(ctx.info, nullptr);
    float l[64] = {}, r[64] = {};
    EXPECT_EQ(0, engine.doFadeIn(false));  // nothing faded
    EXPECT_EQ(0, engine.doFadeIn(true));

    for (const bool immediately : {false, true}) {
        EXPECT_EQ(32, engine.doFadeOut());
        engine.PreProcessReplacing(l, r, 10);
        EXPECT_EQ(32, engine.doFadeIn(immediately));  // also while the fade-out still ramps
        EXPECT_FALSE(engine.isFadedOut());
        // A second fade-in in a row answers 0, because the first one already cleared the faded
        // state.
        EXPECT_EQ(0, engine.doFadeIn(immediately));
        // A new fade-out starts a full ramp again.
        EXPECT_EQ(32, engine.doFadeOut());
        engine.PreProcessReplacing(l, r, 64);
        // Asking again after 64 samples does not restart the ramp; it answers 0 samples left.
        EXPECT_EQ(0, engine.doFadeOut());
        // The fade-in still answers the full 32 when the fade-out had already finished.
        EXPECT_EQ(32, engine.doFadeIn(immediately));
    }
}

TEST(ZMGridwarpEngine, TheFadeBypassesTheFirstFourLaneMixersAndTheFadeInAllSix) {
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    // An FX lane bypassed by someone else is taken out by the fade-in too.
    engine.laneMixers[5].setBypass(true);
    engine.laneMixers[5].jumpToTargets();

    EXPECT_EQ(32, engine.doFadeOut());
    for (int lane = 0; lane < Engine::kNumLanes; ++lane)
        EXPECT_EQ(lane < 4 || lane == 5, engine.laneMixers[lane].isBypassed()) << lane;
    EXPECT_EQ(0, engine.laneMixers[4].getRampCount());
    EXPECT_FALSE(engine.isFadeComplete());

    float l[40] = {}, r[40] = {};
    engine.PreProcessReplacing(l, r, 40);
    // 40 processed samples outlast the 32-sample ramp.
    EXPECT_TRUE(engine.isFadeComplete());

    // Immediately: no ramp at all.
    EXPECT_EQ(32, engine.doFadeIn(true));
    // After the immediate fade-in every mixer, lane 5 included, is unbypassed at once with no ramp
    // pending.
    for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
        const ZMDryWetMixer& mixer = engine.laneMixers[lane];
        EXPECT_FALSE(mixer.isBypassed()) << lane;
        EXPECT_EQ(0, mixer.getRampCount()) << lane;
        EXPECT_EQ(1.0f, mixer.getCurrentGains()[2]) << lane;
        EXPECT_EQ(0.0f, mixer.getCurrentGains()[0]) << lane;
    }
}

TEST(ZMGridwarpEngine, AFadeOfTheIdleSliceLaneIsInaudible) {
    // A bypassed lane mixer passes the lane's input; the idle Slice lane's
    // output is that input, so a fade has no dip and no click.
    EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    // With a half mix, any difference between the slice lane's wet signal and its input would show
    // up across the fade-out at sample 0 and the fade-in at sample 50.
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
    Engine engine(ctx.info, nullptr);
    // Lane 0 maps to loopSlots, lane 1 to envSlots and lane 2 to filterSlots. The loop below
    // checks that 5 lanes by 4 slots give 20 distinct records.
    EXPECT_EQ(&engine.loopSlots[0], engine.getUserSlot(0, 0));
    EXPECT_EQ(&engine.envSlots[2], engine.getUserSlot(1, 2));
    EXPECT_EQ(&engine.filterSlots[3], engine.getUserSlot(2, 3));
    std::vector<const ZM_SLM_SPECIAL*> seen;
    for (int lane = 0; lane < 5; ++lane) {
        for (int slot = 0; slot < 4; ++slot) {
            const ZM_SLM_SPECIAL* s = engine.getUserSlot(lane, slot);
            ASSERT_NE(nullptr, s);
            for (const ZM_SLM_SPECIAL* other : seen)
                EXPECT_NE(other, s);
            seen.push_back(s);
        }
    }
    // Lanes outside 0 to 4 and slots outside 0 to 3 give nullptr.
    for (auto [lane, slot] : {std::pair{-1, 0}, std::pair{5, 0}, std::pair{0, -1}, std::pair{0, 4}})
        EXPECT_EQ(nullptr, engine.getUserSlot(lane, slot)) << lane << " " << slot;
    // The engine's own slots carry their module's attributes.
    for (int slot = 0; slot < 4; ++slot) {
        // A slot holds an attribute key exactly when its module offers options for that key.
        for (int key = 0; key < ZM_SLM_SPECIAL::kNumAttributeKeys; ++key) {
            std::vector<std::string> options;
            engine.looper.getAttributeOptions(key, options);
            EXPECT_EQ(!options.empty(), engine.loopSlots[slot].hasAttribute(key)) << key;
            options.clear();
            engine.multiModeFilter->getAttributeOptions(key, options);
            EXPECT_EQ(!options.empty(), engine.filterSlots[slot].hasAttribute(key)) << key;
        }
    }
}

// ---- The FX banks' runs under the engine's fades, restarts and off steps,
// started here through the banks (FX1 preset 11 is a DISTORTION, FX2
// preset 1 a REVERB).

TEST(ZMGridwarpEngine, TheFadeOutEndsTheFXRunsButLetsReverbsRingOn) {
    testsupport::EngineDriver drive;
    Engine& engine = drive.engine;
    // prepare takes a run length and a zero-based preset index, so 10 selects FX1 preset 11 and 0
    // selects FX2 preset 1.
    engine.fx1Bank.prepare(22050.0, 10);
    engine.fx2Bank.prepare(22050.0, 0);
    ASSERT_EQ(&engine.fx1Bank.distortion, engine.fx1Bank.run.effect);
    ASSERT_EQ(&engine.fx2Bank.reverb, engine.fx2Bank.run.effect);
    ASSERT_TRUE(engine.fx2Bank.reverb.feed);
    EXPECT_EQ(22050, engine.getRunningTime());  // the FX1 run counts

    EXPECT_EQ(32, engine.doFadeOut());
    // The fade cuts the FX1 run to 33 samples left, the 32-sample ramp plus one, and
    // getRunningTime then reports that figure.
    EXPECT_EQ(22050 - 33, engine.fx1Bank.run.elapsed);
    EXPECT_TRUE(engine.fx1Bank.run.fadeOut);
    EXPECT_EQ(0, engine.fx2Bank.run.elapsed);  // the reverb run goes on, unfed
    EXPECT_FALSE(engine.fx2Bank.reverb.feed);
    EXPECT_EQ(33, engine.getRunningTime());
    // Neither FX lane mixer is bypassed, unlike lanes 0 to 3.
    EXPECT_FALSE(engine.laneMixers[Engine::kFX1].isBypassed());
    EXPECT_FALSE(engine.laneMixers[Engine::kFX2].isBypassed());
}

TEST(ZMGridwarpEngine, TheFX2RunDoesNotCountAsRunningTime) {
    testsupport::EngineDriver drive;
    drive.engine.fx2Bank.prepare(22050.0, 0);
    // Only the FX1 run counts, so a 22050-sample FX2 run on its own leaves the running time at 0.
    EXPECT_EQ(0, drive.engine.getRunningTime());
}

TEST(ZMGridwarpEngine, ARestartDropsBothFXRunsAndStopsFeedingTheirTails) {
    testsupport::EngineDriver drive;
    Engine& engine = drive.engine;
    auto buffer = testsupport::makeNoise(22050 + 100, 3);
    // The first render covers samples up to 100 with the transport playing, so the restart below
    // happens on a running engine.
    drive.render(buffer, 512, true, 0, 100);
    engine.fx1Bank.prepare(22050.0, 0);  // FX1 preset 1: a DELAY
    engine.fx2Bank.prepare(22050.0, 0);
    engine.restartAtNextStep = true;
    drive.render(buffer, 512, true, 100);
    // The buffer is 22150 samples long, so it reaches the next step boundary at 22050, where the
    // restart is taken and its request cleared.
    EXPECT_FALSE(engine.restartAtNextStep);
    for (ZM_SpecialEffects* bank : {&engine.fx1Bank, &engine.fx2Bank}) {
        EXPECT_EQ(nullptr, bank->run.effect);
        EXPECT_FALSE(bank->delay.feed);
        EXPECT_FALSE(bank->reverb.feed);
        EXPECT_FALSE(bank->reverb2.feed);
    }
}

TEST(ZMGridwarpEngine, AnFXLaneOffStepKeepsRingingTailsInTheChainUntilTheyEnd) {
    // 480 BPM: steps of 5512.5 samples. Step 0 plays the REVERB preset (set
    // up by hand: the run, the lane and the chain), step 1 and later are off.
    testsupport::EngineDriver drive(44100.0f, 480.0, 1.0f);
    Engine& engine = drive.engine;
    engine.lastStep = 0;
    engine.wasPlaying = true;
    engine.fx2Bank.prepare(5512.5, 0);
    engine.laneActive[Engine::kFX2] = true;
    engine.fx2LastIndex = 0;
    engine.chainLanes[1] = Engine::kFX2;
    engine.chainLength = 2;
    // 40 steps of 5512 samples. Only the first 4000 samples carry a noise burst, so any later
    // output is the reverb tail.
    testsupport::StereoBuffer buffer(5512 * 40);
    const auto burst = testsupport::makeNoise(4000, 4);
    std::copy(burst.left.begin(), burst.left.end(), buffer.left.begin());
    std::copy(burst.right.begin(), burst.right.end(), buffer.right.begin());

    // Rendering up to 5600 crosses the step boundary at 5512.5, so off step 1 has begun. The run
    // ends and the feed stops, but the lane stays active while the tail rings.
    drive.render(buffer, 512, true, 0, 5600);
    EXPECT_TRUE(engine.laneActive[Engine::kFX2]);  // the tail rings on
    EXPECT_EQ(nullptr, engine.fx2Bank.run.effect);
    EXPECT_FALSE(engine.fx2Bank.reverb.feed);
    EXPECT_EQ(-1, engine.fx2LastIndex);
    ASSERT_EQ(2, engine.chainLength);

    // The tail sounds in the off steps, then dies away and the lane leaves.
    drive.render(buffer, 512, true, 5600, 12000);
    double tail = 0.0;
    // Samples 6000 to 12000 lie past the burst and inside the off steps.
    for (std::size_t i = 6000; i < 12000; ++i)
        tail += std::fabs(buffer.left[i]);
    EXPECT_GT(tail, 1.0);
    drive.render(buffer, 512, true, 12000);
    // Once the tail has died away, the lane is taken out and the chain shrinks to one lane.
    EXPECT_FALSE(engine.laneActive[Engine::kFX2]);
    EXPECT_EQ(1, engine.chainLength);
}

}  // namespace zmgridwarpengine_test
