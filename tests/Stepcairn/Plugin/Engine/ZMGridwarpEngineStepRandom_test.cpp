/*
 * Tests the engine's per-step random pickers, where each getter reads its lane's mode from
 * randomSettings, takes one value from s_RandVals at s_RandIndex and turns it into a slot number.
 * The tests set s_RandIndex themselves, recompute the expected slot from s_RandVals[position &
 * 511] with the same formula, and check that the index moved on by exactly one. Modes outside a
 * lane's list must give a fixed default and leave the index alone, and non-finite modes must act
 * like mode 0. The last test sweeps all 512 positions for range bounds and calls the free
 * generators at r = 1.
 */
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/Engine/ZMRandomPatterns.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

namespace zmgridwarpenginesteprandom_test {
using Engine = ZMGridwarpEngine;

namespace {

// Truncates toward zero by the int cast, e.g. r = 0.5 in anyIncludingUser gives 0.5 * 23.9 + 1 =
// 12.95, so slot 12.
int truncOf(double x) {
    return static_cast<int>(x);
}

// Scales by N - 0.1 so that r = 1 gives index N - 1 (N - 0.1 truncated), never one past the
// table's end.
template <std::size_t N>
int pick(const float (&table)[N], double r) {
    return static_cast<int>(table[static_cast<std::size_t>(r * (static_cast<double>(N) - 0.1))]);
}

// One mode of one lane: a name for failure messages, the lane offset into the step-random
// settings, the mode to store, the getter to call and the formula that maps a draw r to the
// expected slot.
struct Row {
    const char* name;
    int lane;  // whose step-random mode is set
    int mode;
    std::function<float(Engine&)> call;
    std::function<int(double r)> expected;
};

// Fixes the step at 7 so the slice rows' expected formulas have a single step to match.
float slice7(Engine& e) {
    return e.getStepRndSlice(7);
}
float loopRnd(Engine& e) {
    return e.getStepRndLoop();
}
float envRnd(Engine& e) {
    return e.getStepRndEnv();
}
float filterRnd(Engine& e) {
    return e.getStepRndFilter();
}
float fx1Rnd(Engine& e) {
    return e.getStepRndFX1();
}
float fx2Rnd(Engine& e) {
    return e.getStepRndFX2();
}

// Slots 1 to 24; at r = 1 the sum is 24.9, so 24, the same value rndAnyIncludingUser(1.0f) is
// checked to give.
int anyIncludingUser(double r) {
    return truncOf(r * 23.9 + 1);
}
int anyPreset(double r) {
    return truncOf(r * 19.9 + 1);
}
// Only slots 21 to 24: r = 1 gives 3.9 + 21 = 24.9, so 24.
int userSlot(double r) {
    return truncOf(r * 3.9 + 21);
}

}  // namespace

TEST(StepRandom, EveryModeGivesItsValueFromOneDraw) {
    using L = Engine::Lane;
    const Row rows[] = {
        {"slice ANY", L::kSlice, 0, slice7, [](double r) { return truncOf(r * 15.5 + 1); }},
        {"slice SMART", L::kSlice, 1, slice7, [](double r) { return truncOf(7.5 * r) + 1; }},
        {"loop ANY", L::kLoop, 0, loopRnd, anyIncludingUser},
        {"loop NO USER", L::kLoop, 1, loopRnd, anyPreset},
        {"loop USER ONLY", L::kLoop, 2, loopRnd, userSlot},
        {"loop SMART", L::kLoop, 3, loopRnd, [](double r) { return pick(s_SmartLoops, r); }},
        {"env ANY", L::kEnvelope, 0, envRnd, anyIncludingUser},
        {"env NO USER", L::kEnvelope, 1, envRnd, anyPreset},
        {"env USER ONLY", L::kEnvelope, 2, envRnd, userSlot},
        {"env ATTACK", L::kEnvelope, 3, envRnd,
         [](double r) {
             const int n = truncOf(r * 15.9 + 1);
             // Slot 16 is swapped for 20, which is why the sweep in RangesOverTheWholeTable must
             // never see 16.
             return n == 16 ? 20 : n;
         }},
        {"env DECAY", L::kEnvelope, 4, envRnd, [](double r) { return pick(s_SmartEnvs, r); }},
        {"env MOTION", L::kEnvelope, 5, envRnd, [](double r) { return pick(s_AttackEnvs, r); }},
        {"filter ANY", L::kFilter, 0, filterRnd, anyIncludingUser},
        {"filter NO USER", L::kFilter, 1, filterRnd, anyPreset},
        {"filter USER ONLY", L::kFilter, 2, filterRnd, userSlot},
        {"filter TALK", L::kFilter, 3, filterRnd, [](double r) { return truncOf(r * 9.5 + 11); }},
        {"filter LOWPASS", L::kFilter, 4, filterRnd, [](double r) { return truncOf(r * 4.5 + 1); }},
        {"filter HIGHPASS", L::kFilter, 5, filterRnd, [](double r) { return truncOf(r * 4.5 + 6); }},
        {"filter MOTION", L::kFilter, 6, filterRnd,
         [](double r) {
             const int n = truncOf(r * 14.9 + 1);
             // Keeps 1 to 10 and shifts 11 to 15 up to 16 to 20; r = 1 gives 15.9, so 15, then 20.
             return n > 10 ? n + 5 : n;
         }},
        {"fx1 ANY", L::kFX1, 0, fx1Rnd, anyIncludingUser},
        {"fx1 NO USER", L::kFX1, 1, fx1Rnd, anyPreset},
        {"fx1 USER ONLY", L::kFX1, 2, fx1Rnd, userSlot},
        {"fx1 MOTION", L::kFX1, 3, fx1Rnd,
         [](double r) {
             const int n = truncOf(r * 9.9 + 5);
             // Keeps 5 to 9 and moves 10 to 14 up to 16 to 20; r = 1 gives 14.9, so 14, then 20.
             return n >= 10 ? n + 6 : n;
         }},
        {"fx2 ANY", L::kFX2, 0, fx2Rnd, anyIncludingUser},
        {"fx2 NO USER", L::kFX2, 1, fx2Rnd, anyPreset},
        {"fx2 USER ONLY", L::kFX2, 2, fx2Rnd, userSlot},
        {"fx2 MOTION", L::kFX2, 3, fx2Rnd, [](double r) { return truncOf(r * 15.9 + 5); }},
    };
    testsupport::EffectContext ctx;
    // One engine serves all rows; each row only overwrites its own lane's mode before drawing.
    Engine engine(ctx.info, nullptr);
    for (const Row& row : rows) {
        engine.randomSettings[Engine::kFirstStepRandomSetting + row.lane].store(static_cast<float>(row.mode));
        // 552 checks the wrap: 552 & 511 = 40, so the draw comes from the same table entry as
        // position 40.
        for (std::uint32_t position : {2u, 100u, 333u, 511u, 512u + 40u}) {
            s_RandIndex.store(position);
            const double r = s_RandVals[position & 511];
            EXPECT_EQ(static_cast<float>(row.expected(r)), row.call(engine)) << row.name << " at " << position;
            // Exactly one draw per call, whatever the mode.
            EXPECT_EQ(position + 1, s_RandIndex.load()) << row.name;
        }
    }
}

TEST(StepRandom, ModesOutsideTheListsTakeNoDraw) {
    // Modes past the lists, negative ones and values too large for any int conversion must all
    // fall to the default.
    const float modes[] = {7.0f, 9.0f, -1.0f, 1e9f, 1e30f, -1e30f};
    testsupport::EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    for (float mode : modes) {
        for (int lane = 0; lane < Engine::kNumLanes; ++lane)
            engine.randomSettings[Engine::kFirstStepRandomSetting + lane].store(mode);
        s_RandIndex.store(50);
        // The slice default is slice 1 and the other lanes' default is 0, with the index still at
        // 50, so no value was drawn.
        EXPECT_EQ(1.0f, engine.getStepRndSlice(3)) << mode;
        EXPECT_EQ(0.0f, engine.getStepRndLoop()) << mode;
        EXPECT_EQ(0.0f, engine.getStepRndEnv()) << mode;
        EXPECT_EQ(0.0f, engine.getStepRndFilter()) << mode;
        EXPECT_EQ(0.0f, engine.getStepRndFX1()) << mode;
        EXPECT_EQ(0.0f, engine.getStepRndFX2()) << mode;
        EXPECT_EQ(50u, s_RandIndex.load()) << mode;
    }
    // The first value past each list.
    engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kSlice].store(2.0f);
    EXPECT_EQ(1.0f, engine.getStepRndSlice(3));
    engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kLoop].store(4.0f);
    EXPECT_EQ(0.0f, engine.getStepRndLoop());
    engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kEnvelope].store(6.0f);
    EXPECT_EQ(0.0f, engine.getStepRndEnv());
    engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kFX1].store(4.0f);
    EXPECT_EQ(0.0f, engine.getStepRndFX1());
    EXPECT_EQ(50u, s_RandIndex.load());
}

// A stored mode that is not finite is the default mode 0 ("ANY").
TEST(StepRandom, ModesThatAreNotNumbersAreAny) {
    testsupport::EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    const std::function<float(Engine&)> calls[Engine::kNumLanes] = {slice7, loopRnd, envRnd, filterRnd, fx1Rnd, fx2Rnd};
    for (float mode : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()}) {
        // Each lane is run at mode 0 and then at the non-finite mode from the same position 60, so
        // both must draw the same table value and give the same slot.
        for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
            engine.randomSettings[Engine::kFirstStepRandomSetting + lane].store(0.0f);
            s_RandIndex.store(60);
            const float any = calls[lane](engine);
            engine.randomSettings[Engine::kFirstStepRandomSetting + lane].store(mode);
            s_RandIndex.store(60);
            EXPECT_EQ(any, calls[lane](engine)) << lane << " " << mode;
            EXPECT_EQ(61u, s_RandIndex.load()) << lane << " " << mode;
        }
    }
}

TEST(StepRandom, TheEnvelopeModesFromPositionTwo) {
    testsupport::EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    struct Case {
        float mode;
        float value;
    };
    // Mode 3 is ATTACK, 4 DECAY and 5 MOTION, each read at position 2.
    for (const Case c : {Case{3, 9}, Case{4, 7}, Case{5, 8}}) {
        engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kEnvelope].store(c.mode);
        s_RandIndex.store(2);
        EXPECT_EQ(c.value, engine.getStepRndEnv()) << c.mode;
    }
}

TEST(StepRandom, RangesOverTheWholeTable) {
    testsupport::EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kSlice].store(1.0f);  // "SMART"
    engine.randomSettings[Engine::kFirstStepRandomSetting + Engine::kEnvelope].store(3.0f);
    // Collects the distinct slices drawn at step 15, so that the sweep can show SMART reaches
    // nearly all 16 there.
    std::set<int> step15;
    for (std::uint32_t position = 0; position < 512; ++position) {
        s_RandIndex.store(position);
        // SMART at step 0 always gives slice 1 for every table position.
        EXPECT_EQ(1.0f, engine.getStepRndSlice(0));
        s_RandIndex.store(position);
        const float late = engine.getStepRndSlice(15);
        EXPECT_GE(late, 1.0f);
        EXPECT_LE(late, 16.0f);
        step15.insert(static_cast<int>(late));
        s_RandIndex.store(position);
        const float envelope = engine.getStepRndEnv();
        // ATTACK's swap of 16 for 20 must hold at every position.
        EXPECT_NE(16.0f, envelope);
        EXPECT_GE(envelope, 1.0f);
        EXPECT_LE(envelope, 20.0f);
    }
    EXPECT_GE(step15.size(), 15u);
    // The generators keep the pick index inside the tables at r = 1.
    EXPECT_EQ(17.0f, pickFrom(s_SmartLoops, 1.0f));
    EXPECT_EQ(18.0f, pickFrom(s_AttackEnvs, 1.0f));
    EXPECT_EQ(20, rndEnvelopeMotion(1.0f));
    EXPECT_EQ(20, rndFilterMotion(1.0f));
    EXPECT_EQ(20, rndFX1Motion(1.0f));
    EXPECT_EQ(20, rndFX2Motion(1.0f));
    EXPECT_EQ(24, rndAnyIncludingUser(1.0f));
    EXPECT_EQ(16, rndAnySlice(1.0f));
    EXPECT_EQ(16, rndSmartSlice(15, 1.0f));
}

}  // namespace zmgridwarpenginesteprandom_test
