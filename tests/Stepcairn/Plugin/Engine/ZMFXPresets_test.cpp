/*
 * Checks the FX preset tables and the per-lane user slot defaults. EngineParts gathers what an
 * engine holds: a looper, an AMP, a multimode filter and two FX banks, plus the user slots of each
 * lane. Its initalize writes the slot defaults, fills the shared tables through the FX1 bank's
 * modules and points both banks at those tables. Expected records are rebuilt from a bank of
 * freshly constructed modules through the same preset writers. The first filling and its behaviour
 * under a concurrent engine are tested in a death-test child, where the tables are still default
 * records.
 */
#include "Stepcairn/Plugin/Engine/ZMFXPresets.h"

#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Attributes = std::array<std::optional<int>, ZM_SLM_SPECIAL::kNumAttributeKeys>;

// The lookup captures the bank by reference, so it must not be called after the bank is destroyed.
ZMFXModuleLookup lookupOf(ZM_SpecialEffects& bank) {
    return [&bank](int fx) { return bank.idx2FX(fx); };
}

// The attribute map a module gives (current values), with values on top.
Attributes mapOf(ZMEffect* module, const std::vector<std::pair<int, int>>& onTop = {}) {
    // The record's map starts from every attribute the module gives; the listed pairs then
    // overwrite individual keys.
    ZM_SLM_SPECIAL record;
    record.createAttributes(module, true);
    for (const auto& [key, value] : onTop)
        record.setAttribute(key, value);
    return record.attributes;
}

// What an engine holds of the tables' and slots' sources: its own LOOPER,
// AMP and multimode filter (whose maps its Loop, Envelope and Filter slots
// take at construction) and its two FX banks, on its own system information.
struct EngineParts {
    // ctx is declared before the modules and banks, and members are initialised in declaration
    // order. That ordering ensures ctx.info exists before the modules and banks that take it are
    // built.
    EngineParts()
        : looper(kFXLooper, ctx.info, nullptr),
          amp(kFXAmp, ctx.info, nullptr),
          multiModeFilter(std::make_unique<ZMMultiModeFilter>(kFXFilter, ctx.info, nullptr)),
          fx1Bank(ctx.info),
          fx2Bank(ctx.info) {
        // Every Loop, Envelope and Filter slot starts from the map of this engine's own looper,
        // AMP and multimode filter. The slot writers then overwrite parts of those maps.
        for (int k = 0; k < kNumLaneUserSlots; ++k) {
            loopSlots[k].createAttributes(&looper, true);
            envSlots[k].createAttributes(&amp, true);
            filterSlots[k].createAttributes(multiModeFilter.get(), true);
        }
    }

    // Each FX lane's slots are written through a lookup into its own bank, so they take that
    // bank's module values.
    void writeSlots() {
        writeUserSlotDefaults(loopSlots, envSlots, filterSlots, fx1Bank.userSlots, lookupOf(fx1Bank), fx2Bank.userSlots,
                              lookupOf(fx2Bank));
    }
    // What the engine's construction does with the tables and slots.
    void initalize() {
        writeSlots();
        fillFXPresetTables(lookupOf(fx1Bank));
        fx1Bank.presetTable = s_SpecialData;
        fx2Bank.presetTable = s_SpecialData2;
    }

    // Lanes are 0 Loop, 1 Envelope, 2 Filter, 3 FX1 and 4 FX2. Any other lane number also selects
    // FX2.
    ZM_SLM_SPECIAL& slot(int lane, int k) {
        switch (lane) {
        case 0:
            return loopSlots[k];
        case 1:
            return envSlots[k];
        case 2:
            return filterSlots[k];
        case 3:
            return fx1Bank.userSlots[k];
        default:
            return fx2Bank.userSlots[k];
        }
    }

    testsupport::EffectContext ctx;
    ZMPanLooperSTEPCAIRN looper;
    ZMAmperSTEPCAIRN amp;
    std::unique_ptr<ZMMultiModeFilter> multiModeFilter;
    ZM_SpecialEffects fx1Bank;
    ZM_SpecialEffects fx2Bank;
    ZM_SLM_SPECIAL loopSlots[kNumLaneUserSlots];
    ZM_SLM_SPECIAL envSlots[kNumLaneUserSlots];
    ZM_SLM_SPECIAL filterSlots[kNumLaneUserSlots];
};

// Effect type of each preset index, in five groups of four presets per lane.
constexpr int kFX1Types[kNumFXPresets] = {3, 3, 3, 3, 3, 11, 11, 11, 11, 11, 4, 4, 4, 5, 5, 8, 8, 8, 8, 8};
constexpr int kFX2Types[kNumFXPresets] = {6, 6, 6, 6, 6, 12, 12, 12, 12, 12, 7, 7, 7, 7, 7, 9, 9, 9, 9, 9};

using Writer = void (*)(ZM_SLM_SPECIAL&, int);
// Writer n / 5 fills member n % 5 of its group. For example, index 13 of FX1 uses
// create5Distortions with member 3 on type 5.
constexpr Writer kFX1Writers[4] = {create5Delays, create5vinylStops, create5Distortions, create5Tonalizer};
constexpr Writer kFX2Writers[4] = {create5Reverbs, create5VinylScratch, create5Stretches, create5Phaser};

// Preset n (0 to 19) of FX lane 1 or 2 as a fresh FX1 bank's modules give it.
ZM_SLM_SPECIAL presetFrom(ZM_SpecialEffects& freshBank, int lane, int n) {
    ZM_SLM_SPECIAL record;
    record.type = lane == 1 ? kFX1Types[n] : kFX2Types[n];
    record.createAttributes(freshBank.idx2FX(record.type), true);
    const Writer writer = lane == 1 ? kFX1Writers[n / 5] : kFX2Writers[n / 5];
    writer(record, n % 5);
    return record;
}

const ZM_SLM_SPECIAL& tableEntry(int lane, int preset) {
    return (lane == 1 ? s_SpecialData : s_SpecialData2)[preset - 1];
}

// One motion to check: the parameter index, its start and end values, its mode and its two motion
// parameters. The parameters default to the 0.25 that most records use.
struct MotionCheck {
    int param;
    float start;
    float second;
    int mode;
    float param1 = 0.25f;
    float param2 = 0.25f;
};

void expectMotion(const ZM_SLM_SPECIAL& record, const MotionCheck& want) {
    const ZMParamMotion& m = record.motions[want.param];
    SCOPED_TRACE(testing::Message() << "parameter " << want.param);
    EXPECT_FLOAT_EQ(want.start, m.startValue);
    EXPECT_FLOAT_EQ(want.second, m.endValue);
    EXPECT_EQ(want.mode, m.mode);
    EXPECT_FLOAT_EQ(want.param1, m.motionParam1);
    EXPECT_FLOAT_EQ(want.param2, m.motionParam2);
}

// Each test starts from an engine whose tables are already filled. The fresh bank is never edited,
// so its modules keep their constructor values as a baseline.
class FXPresetTables : public testing::Test {
protected:
    void SetUp() override { engine.initalize(); }
    EngineParts engine;
    testsupport::EffectContext freshCtx;
    ZM_SpecialEffects fresh{freshCtx.info};  // modules with their constructor values
};

// Every key the record's module gives must appear in the record. Each motion's mode lies in 0 to
// 20 with both parameters at 0.25, and mode 0 motions keep the second value 0.5.
TEST_F(FXPresetTables, EveryPresetHasItsEffectAndTheWholeMapOfItsModule) {
    for (int lane : {1, 2}) {
        for (int preset = 1; preset <= kNumFXPresets; ++preset) {
            SCOPED_TRACE(testing::Message() << "FX" << lane << " preset " << preset);
            const ZM_SLM_SPECIAL& record = tableEntry(lane, preset);
            EXPECT_EQ((lane == 1 ? kFX1Types : kFX2Types)[preset - 1], record.type);
            const Attributes module = mapOf(fresh.idx2FX(record.type));
            for (int key = 0; key < ZM_SLM_SPECIAL::kNumAttributeKeys; ++key) {
                if (module[key]) {
                    EXPECT_TRUE(record.hasAttribute(key)) << "key " << key;
                }
            }
            for (const ZMParamMotion& m : record.motions) {
                EXPECT_GE(m.mode, 0);
                EXPECT_LE(m.mode, 20);
                EXPECT_EQ(0.25f, m.motionParam1);
                EXPECT_EQ(0.25f, m.motionParam2);
                if (m.mode == 0) {
                    EXPECT_EQ(0.5f, m.endValue) << "a static motion keeps its second value";
                }
            }
        }
    }
}

// For each case, the expected map is the fresh module's full map with the listed keys overwritten.
// Only the listed motions are compared.
TEST_F(FXPresetTables, PresetsCarryTheirAttributesAndMotions) {
    struct Case {
        int lane;
        int preset;
        std::vector<std::pair<int, int>> onTop;
        std::vector<MotionCheck> motions;
    };
    const std::vector<Case> cases = {
        {1, 1, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {{0, 0.275f, 0.5f, 0}, {4, 0.5f, 0.5f, 0}}},
        {1, 4, {{0, 0}, {1, 0}, {3, 13}, {4, 0}}, {{3, 1.0f, 0.033f, 2}, {4, 0.935f, 0.5f, 0}}},
        {1, 9, {{0, 1}}, {{0, 1.0f, 0.0f, 14}, {4, 1.0f, 0.5f, 0}}},
        {1, 12, {}, {{1, 0.5f, 0.5f, 0}, {3, 0.3f, 0.5f, 0}}},
        {1, 15, {}, {{0, 0.95f, 0.5f, 0}, {4, 0.8f, 0.5f, 0}}},
        {1, 16, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0.0f, 0.5f, 0}, {2, 0.87f, 0.5f, 0}}},
        {1, 20, {{0, 2}, {1, 2}, {2, 1}}, {{0, 0.8f, 0.233f, 1}, {1, 0.817f, 0.217f, 1}, {3, 0.29f, 0.5f, 0}}},
        {2, 3, {{3, 0}, {4, 0}}, {{2, 0.765f, 0.5f, 0}, {4, 0.683f, 0.167f, 8}}},
        {2, 5, {{3, 4}, {4, 5}}, {{4, 0.7f, 0.0f, 11}}},
        {2, 10, {{0, 4}}, {{0, 0.0f, 0.5f, 0}, {4, 1.0f, 0.5f, 0}}},
        {2, 13, {{1, 0}, {2, 0}}, {{2, 0.383f, 0.1f, 3}, {3, 0.5f, 1.0f, 2}}},
        {2, 18, {{0, 4}}, {{0, 0.0f, 0.867f, 6}, {3, 0.5f, 0.0f, 2}}},
        {2, 19, {}, {{0, 0.5f, 0.383f, 9}, {3, 1.0f, 0.5f, 0}}},
        {2, 20, {{0, 2}}, {{3, 0.517f, 0.683f, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FX" << c.lane << " preset " << c.preset);
        const ZM_SLM_SPECIAL& record = tableEntry(c.lane, c.preset);
        ZM_SLM_SPECIAL expected;
        expected.createAttributes(fresh.idx2FX(record.type), true);
        for (const auto& [key, value] : c.onTop)
            expected.setAttribute(key, value);
        EXPECT_EQ(expected.attributes, record.attributes);
        for (const MotionCheck& m : c.motions)
            expectMotion(record, m);
    }
}

// FX2 preset 19 adds no attribute values of its own to the phaser's map.
TEST_F(FXPresetTables, PhaserPresetNineteenHoldsExactlyThePhasersConstructorAttributes) {
    const ZM_SLM_SPECIAL& record = tableEntry(2, 19);
    EXPECT_EQ(kFXPhaser, record.type);
    EXPECT_EQ(mapOf(&fresh.phaser), record.attributes);
    // Presets 16 and 20 of FX1 differ in their attributes, not only in motion.
    for (int key : {0, 1, 2}) {
        EXPECT_EQ(std::optional<int>(0), tableEntry(1, 16).findAttribute(key));
        EXPECT_EQ(std::optional<int>(key == 2 ? 1 : 2), tableEntry(1, 20).findAttribute(key));
    }
}

// The tables are filled once per process. After that, neither slot edits nor changes to the
// modules they came from may reach them when another engine is built.
TEST_F(FXPresetTables, ASecondEngineLeavesTheTablesUnchangedAfterSlotEdits) {
    std::vector<ZM_SLM_SPECIAL> before(s_SpecialData, s_SpecialData + kNumFXPresets);
    before.insert(before.end(), s_SpecialData2, s_SpecialData2 + kNumFXPresets);

    // Edit every slot of the first engine and the modules the tables came from.
    for (int lane = 0; lane < 5; ++lane)
        for (int k = 0; k < kNumLaneUserSlots; ++k) {
            ZM_SLM_SPECIAL& s = engine.slot(lane, k);
            s.motions[0].startValue = 0.123f;
            s.motions[1].mode = 7;
            s.setAttribute(0, 3);
            s.type = kFXRingModulator;
        }
    // These modules belong to the first engine's FX1 bank, the one whose lookup filled the tables.
    engine.fx1Bank.phaser.setAttribute(0, 3);
    engine.fx1Bank.tonalizer.setAttribute(0, 4);
    engine.fx1Bank.delay.setAttribute(3, 2);

    EngineParts second;
    second.initalize();
    std::vector<ZM_SLM_SPECIAL> after(s_SpecialData, s_SpecialData + kNumFXPresets);
    after.insert(after.end(), s_SpecialData2, s_SpecialData2 + kNumFXPresets);
    EXPECT_EQ(before, after);
    for (int n = 0; n < kNumFXPresets; ++n) {
        // Beyond staying unchanged, the tables must equal the presets rebuilt from unedited
        // modules.
        EXPECT_EQ(presetFrom(fresh, 1, n), s_SpecialData[n]) << "FX1 preset " << n + 1;
        EXPECT_EQ(presetFrom(fresh, 2, n), s_SpecialData2[n]) << "FX2 preset " << n + 1;
    }
    // The second engine's slots are factory slots, not the first one's edits.
    EngineParts reference;
    // The reference only writes slots, so its slots are the factory defaults without touching the
    // tables.
    reference.writeSlots();
    for (int lane = 0; lane < 5; ++lane)
        for (int k = 0; k < kNumLaneUserSlots; ++k)
            EXPECT_EQ(reference.slot(lane, k), second.slot(lane, k)) << "lane " << lane << " slot " << k;
}

// The first filling is made in a fresh process (a death-test child that
// runs this test alone), where the tables are still default records. Thread
// A fills them and is held inside the filling; thread B builds its own
// engine and asks for the tables meanwhile. B must not return before A has
// finished, and must never fill with its own modules.
int concurrentFirstFill() {
    // Exit code 2 separates "the tables were already filled" from ordinary failures, which return
    // 1.
    for (int n = 0; n < kNumFXPresets; ++n)
        if (!(s_SpecialData[n] == ZM_SLM_SPECIAL()) || !(s_SpecialData2[n] == ZM_SLM_SPECIAL())) {
            std::fprintf(stderr, "tables filled before the test\n");
            return 2;
        }
    std::mutex mutex;
    std::condition_variable changed;
    bool aInside = false;
    bool releaseA = false;
    bool bAsking = false;
    bool bReturned = false;
    std::atomic<int> aLookups{0};
    std::atomic<int> bLookups{0};
    std::vector<ZM_SLM_SPECIAL> seenByB;

    std::thread a([&] {
        EngineParts engine;
        engine.writeSlots();
        // The first lookup blocks until released, which holds thread A inside the filling after it
        // has begun.
        ZMFXModuleLookup holdingLookup = [&](int fx) {
            if (aLookups.fetch_add(1) == 0) {
                std::unique_lock lock(mutex);
                aInside = true;
                changed.notify_all();
                changed.wait(lock, [&] { return releaseA; });
            }
            return engine.fx1Bank.idx2FX(fx);
        };
        fillFXPresetTables(holdingLookup);
    });
    {
        std::unique_lock lock(mutex);
        // B is only started once A is inside, so B's request for the tables falls within A's
        // filling.
        changed.wait(lock, [&] { return aInside; });
    }
    std::thread b([&] {
        EngineParts engine;
        engine.writeSlots();
        {
            std::lock_guard lock(mutex);
            bAsking = true;
            changed.notify_all();
        }
        // B's lookup only counts calls; any call means B filled the tables with its own modules.
        fillFXPresetTables([&](int fx) {
            ++bLookups;
            return engine.fx1Bank.idx2FX(fx);
        });
        std::vector<ZM_SLM_SPECIAL> seen(s_SpecialData, s_SpecialData + kNumFXPresets);
        seen.insert(seen.end(), s_SpecialData2, s_SpecialData2 + kNumFXPresets);
        std::lock_guard lock(mutex);
        seenByB = std::move(seen);
        bReturned = true;
        changed.notify_all();
    });
    bool returnedEarly = false;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return bAsking; });
        // B may not come back while A is held; a wrong guard lets it through
        // at once.
        returnedEarly = changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return bReturned; });
        // Releasing A after the timed wait lets both threads finish, whether or not B returned
        // early.
        releaseA = true;
        changed.notify_all();
    }
    a.join();
    b.join();

    testsupport::EffectContext ctx;
    ZM_SpecialEffects fresh(ctx.info);
    std::vector<ZM_SLM_SPECIAL> expected;
    // Expected records cover FX1 presets first, then FX2, matching the order in which now and
    // seenByB join the two tables.
    for (int lane = 1; lane <= 2; ++lane)
        for (int n = 0; n < kNumFXPresets; ++n)
            expected.push_back(presetFrom(fresh, lane, n));
    std::vector<ZM_SLM_SPECIAL> now(s_SpecialData, s_SpecialData + kNumFXPresets);
    now.insert(now.end(), s_SpecialData2, s_SpecialData2 + kNumFXPresets);

    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    check(!returnedEarly, "the second engine returned while the tables were being filled");
    check(seenByB == expected, "the second engine saw incomplete tables");
    check(now == expected, "the tables are not the factory presets");
    check(bLookups.load() == 0, "the second engine filled the tables again");
    // One lookup per record of both tables, the blocked first call included, gives 2 ×
    // kNumFXPresets.
    check(aLookups.load() == 2 * kNumFXPresets, "the first engine did not fill every record once");
    return failures == 0 ? 0 : 1;
}

TEST(FXPresetTablesFirstFill, AnEngineBuiltConcurrentlyWaitsUntilTheTablesAreComplete) {
    // The child process runs only this test, so its tables start as default records.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(concurrentFirstFill()), testing::ExitedWithCode(0), "");
}

// Only the slots are written here; the tables are not involved.
class UserSlotDefaults : public testing::Test {
protected:
    void SetUp() override { engine.writeSlots(); }
    EngineParts engine;
};

// Base selects the module whose current map the expected attributes start from. FX lanes use the
// module of the slot's type in their own bank. Envelope slots keep type 0, and some slots use
// modes 21 and 22 with their own motion parameters.
TEST_F(UserSlotDefaults, SlotsHaveTheirEffectsMapsAndMotions) {
    enum Base { kLooperMap, kAmpMap, kMultiModeMap, kOwnModuleMap };
    struct Case {
        int lane;  // 0 Loop ... 4 FX2
        int slot;
        int type;
        Base base;
        std::vector<std::pair<int, int>> onTop;
        std::vector<MotionCheck> motions;
    };
    const std::vector<Case> cases = {
        {0, 0, kFXLooper, kLooperMap, {{0, 0}, {2, 0}, {3, 0}}, {{0, 0.635f, 0.5f, 0}, {2, 0.5f, 0.75f, 1}}},
        {0,
         3,
         kFXLooper,
         kLooperMap,
         {{0, 2}, {2, 0}, {3, 0}, {4, 5}},
         {{2, 0.155f, 0.82f, 22, 0.0f, 1.0f}, {4, 0.285f, 0.705f, 22, 0.0f, 0.0f}}},
        {1, 0, 0, kAmpMap, {{2, 0}, {3, 0}}, {{1, 0.138f, 0.908f, 15}, {4, 1.0f, 0.5f, 0}}},
        {1,
         2,
         0,
         kAmpMap,
         {{2, 2}, {3, 1}},
         {{1, 0.729f, 0.285f, 21, 0.11f, 0.155f}, {3, 0.0f, 0.605f, 21, 0.075f, 0.1f}}},
        {2,
         1,
         kFXFilter,
         kMultiModeMap,
         {{0, 3}, {2, 1}, {4, 5}},
         {{0, 0.0f, 0.59f, 21, 0.11f, 0.1f}, {4, 0.16f, 0.825f, 22, 0.065f, 0.69f}}},
        {2, 2, kFXVowelFilter, kMultiModeMap, {{0, 1}}, {{2, 0.0f, 1.0f, 22, 0.05f, 0.75f}}},
        {2, 3, kFXVowelFilter, kMultiModeMap, {{0, 2}}, {{0, 0.0f, 1.0f, 22, 0.0f, 1.0f}, {3, 1.0f, 0.5f, 0}}},
        {3, 0, kFXDelay, kOwnModuleMap, {{3, 14}, {4, 3}}, {{3, 0.085f, 0.795f, 21, 0.115f, 0.165f}}},
        {3, 1, kFXVinyl, kOwnModuleMap, {}, {{0, 0.985f, 0.5f, 0}, {3, 0.48f, 0.5f, 0}}},
        {3,
         3,
         kFXTonalizer,
         kOwnModuleMap,
         {{0, 6}, {1, 6}, {3, 11}, {4, 6}},
         {{0, 0.0f, 0.985f, 22, 0.1f, 0.0f}, {2, 0.5f, 0.5f, 0}, {4, 0.16f, 0.84f, 22, 0.06f, 1.0f}}},
        {4, 1, kFXReverb, kOwnModuleMap, {{4, 3}}, {{4, 0.0f, 1.0f, 21, 0.155f, 0.245f}}},
        {4, 2, kFXGrain, kOwnModuleMap, {}, {{3, 0.0f, 1.0f, 22, 0.0f, 0.0f}, {4, 0.0f, 1.0f, 12}}},
        {4, 3, kFXPhaser, kOwnModuleMap, {{0, 1}, {1, 1}, {4, 5}}, {{0, 0.246f, 0.846f, 2}, {4, 0.738f, 0.292f, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << " U" << c.slot + 1);
        const ZM_SLM_SPECIAL& s = engine.slot(c.lane, c.slot);
        EXPECT_EQ(c.type, s.type);
        ZMEffect* base = c.base == kLooperMap      ? static_cast<ZMEffect*>(&engine.looper)
                         : c.base == kAmpMap       ? static_cast<ZMEffect*>(&engine.amp)
                         : c.base == kMultiModeMap ? static_cast<ZMEffect*>(engine.multiModeFilter.get())
                                                   : (c.lane == 3 ? engine.fx1Bank : engine.fx2Bank).idx2FX(c.type);
        EXPECT_EQ(mapOf(base, c.onTop), s.attributes);
        for (const MotionCheck& m : c.motions)
            expectMotion(s, m);
    }
}

// writeSlots reads the modules' current values each time it runs, so it is run again after the
// edits.
TEST_F(UserSlotDefaults, FXSlotsTakeTheCurrentValuesOfTheirOwnBanksModules) {
    // Only FX2's GRAIN and FX1's VINYL change: FX2 U3 and FX1 U2 list no
    // attribute values, so the maps show the modules' values.
    engine.fx2Bank.grain.setAttribute(4, 3);
    engine.fx1Bank.vinyl.setAttribute(0, 3);
    engine.writeSlots();
    EXPECT_EQ(mapOf(&engine.fx2Bank.grain), engine.fx2Bank.userSlots[2].attributes);
    EXPECT_EQ(std::optional<int>(3), engine.fx2Bank.userSlots[2].findAttribute(4));
    EXPECT_EQ(mapOf(&engine.fx1Bank.vinyl), engine.fx1Bank.userSlots[1].attributes);
    // FX2's VINYL was not edited, so its map differs from the one FX1 U2 took.
    EXPECT_NE(mapOf(&engine.fx2Bank.vinyl), engine.fx1Bank.userSlots[1].attributes);
}

TEST_F(UserSlotDefaults, VowelSlotsPlayTheirModesOnTheVowelFilter) {
    // The slots are played on a vowel filter, even though their maps came from the multimode
    // filter.
    ZMVowelFilter* vowel = new ZMVowelFilter(kFXVowelFilter, engine.ctx.info, nullptr);
    ZM_EffectRun run(engine.ctx.info);
    for (int k : {2, 3}) {
        ZM_SLM_SPECIAL& s = engine.filterSlots[k];
        // prepare applies the slot to the module. Attribute 0 becomes lowpass for U3 and bandpass
        // for U4, and attribute 4 is copied when the slot has it.
        run.prepare(4096.0, vowel, &s, false);
        EXPECT_EQ(k == 2 ? ZMVowelFilter::kLowpass : ZMVowelFilter::kBandpass, vowel->getAttribute(0));
        if (const std::optional<int> mode = s.findAttribute(4)) {
            EXPECT_EQ(*mode, vowel->getAttribute(4));
        }
        float left[64];
        float right[64];
        // A square wave of period 8 at ±0.5. Every output sample must be finite.
        for (int i = 0; i < 64; ++i)
            left[i] = right[i] = (i % 8 < 4) ? 0.5f : -0.5f;
        run.process(left, right, 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
    }
    delete vowel;
}

// Every field starts at a sentinel value, so any field a writer leaves untouched still shows the
// sentinel afterwards.
TEST(FXPresetWriters, WriteOnlyTheFieldsTheyList) {
    ZM_SLM_SPECIAL sentinel;
    for (ZMParamMotion& m : sentinel.motions) {
        m.startValue = 0.9f;
        m.endValue = 0.7f;
        m.motionParam1 = 0.6f;
        m.motionParam2 = 0.4f;
        m.mode = 5;
    }
    sentinel.setAttribute(3, 4);
    sentinel.setAttribute(0, 1);
    sentinel.type = kFXChaosSynth;

    ZM_SLM_SPECIAL record = sentinel;
    // The tonalizer writer sets keys 0 to 2 and leaves the type, key 3 and every motion field it
    // does not list.
    create5Tonalizer(record, 4);  // FX1 preset 20
    EXPECT_EQ(kFXChaosSynth, record.type) << "a preset writer leaves the type";
    expectMotion(record, {0, 0.8f, 0.233f, 1, 0.6f, 0.4f});
    expectMotion(record, {2, 0.955f, 0.7f, 5, 0.6f, 0.4f});
    EXPECT_EQ((Attributes{2, 2, 1, 4, std::nullopt}), record.attributes);

    record = sentinel;
    // Unlike the preset writers, the FX2 slot writer sets the type, here to the reverb.
    initMulti2UDS(record, 0);  // FX2 U1
    EXPECT_EQ(kFXReverb, record.type);
    expectMotion(record, {0, 0.22f, 0.7f, 5, 0.6f, 0.4f});
    expectMotion(record, {1, 0.95f, 0.0f, 21, 0.26f, 0.1f});
    EXPECT_EQ((Attributes{1, std::nullopt, std::nullopt, 4, 3}), record.attributes);

    record = sentinel;
    initEnvelopeUDS(record, 3);
    EXPECT_EQ(0, record.type) << "Envelope slots keep type 0";
}

// An index outside a writer's group leaves a default record unchanged, for preset writers (0 to 4)
// and slot writers (0 to 3) alike.
TEST(FXPresetWriters, IgnoreAnIndexOutsideTheirGroup) {
    const Writer writers[] = {create5Delays,  create5vinylStops,   create5Distortions, create5Tonalizer,
                              create5Reverbs, create5VinylScratch, create5Stretches,   create5Phaser};
    for (Writer w : writers)
        for (int i : {-1, 5, 99}) {
            ZM_SLM_SPECIAL record;
            w(record, i);
            EXPECT_EQ(ZM_SLM_SPECIAL(), record) << "index " << i;
        }
    const Writer slotWriters[] = {initLooperUDS, initEnvelopeUDS, initFilterUDS, initMulti1UDS, initMulti2UDS};
    for (Writer w : slotWriters)
        for (int i : {-1, 4}) {
            ZM_SLM_SPECIAL record;
            w(record, i);
            EXPECT_EQ(ZM_SLM_SPECIAL(), record) << "index " << i;
        }
}

}  // namespace
