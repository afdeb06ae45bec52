/*
 * Tests ZMZoneHandler, which keeps key-range zones sorted by low key and answers lookups by key
 * and by index. It reads and writes zones as chunk blocks, lays out random zones from the ZMLIB
 * seed, and copies and pastes zones. A zone marked in use, or removed while the audio lock is
 * held, is queued and deleted by a later tryCleanUp; until then it is hidden but still counted. An
 * edit sets the editing flag, during which lookups answer nothing. Under the audio lock an edit
 * waits, and if the lock never clears it gives up with kLockMessage. The fixture restores
 * ZMLIB::randStart after each test.
 */
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Zones/ZMZoneHandler.h"
#include "tests/Shared/ZMLib/Zones/ZoneTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using zonetest::addZones;
using zonetest::allKeys;
using zonetest::blockOf;
using zonetest::Keys;
using zonetest::liveKeys;

namespace {

// The exact text the sink must receive when an add is refused.
constexpr const char* kLockMessage = "Can't delete Zone. Reduce CPU Usage and try again.";

class ZoneHandlerTest : public testing::Test {
protected:
    // Tests set the seed, so it is saved here and restored in TearDown.
    void SetUp() override { savedSeed = ZMLIB::randStart; }
    void TearDown() override { ZMLIB::randStart = savedSeed; }

    std::int32_t savedSeed = 0;
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    // No system information, so it registers nowhere.
    ZMZoneHandler handler{nullptr, 0, false};
};

class CountingListener : public ZMZoneListener {
public:
    void zoneChanged(ZMZone* zone) override {
        ++calls;
        // Keeps the range the zone reported last.
        last = {zone->getLo(), zone->getHi()};
    }
    int calls = 0;
    std::pair<int, int> last{};
};

}  // namespace

TEST_F(ZoneHandlerTest, ZonesStaySortedByLowKeyWithEqualKeysInAddingOrder) {
    ZMZone* first10 = handler.createZone(0);
    first10->setHiLoKey(10, 12);
    ZMZone* five = handler.createZone(0);
    five->setHiLoKey(5, 6);
    ZMZone* second10 = handler.createZone(0);
    second10->setHiLoKey(10, 20);
    for (ZMZone* z : {first10, five, second10})
        ASSERT_TRUE(handler.addZone(z));
    // Sorted by low key; the two zones starting at 10 keep the order they were added in.
    EXPECT_EQ((std::vector<ZMZone*>{five, first10, second10}), *handler.getZones());
    // Key 11 lies in both zones starting at 10; the earlier one in the list is returned.
    EXPECT_EQ(first10, handler.keyToZone(11));  // the first covering zone wins
    EXPECT_EQ(nullptr, handler.keyToZone(7));
    EXPECT_EQ(1, handler.zoneToIndex(first10));
    // A null zone has index −1.
    EXPECT_EQ(-1, handler.zoneToIndex(nullptr));
}

TEST_F(ZoneHandlerTest, KeyChangesNotifyEveryListenerOnce) {
    ZMZone zone;
    CountingListener a, b;
    zone.addZoneListener(&a);
    zone.addZoneListener(&b);
    zone.setHiLoKey(3, 9);
    // setHiLoKey notifies each listener once, for both keys together.
    EXPECT_EQ(1, a.calls);
    EXPECT_EQ(std::make_pair(3, 9), a.last);
    zone.removeZoneListener(&a);
    EXPECT_FALSE(zone.hasZoneListener(&a));
    zone.setHi(11);
    // The keys are stored as given, even negative ones.
    zone.setLo(-4);  // nothing clamps
    EXPECT_EQ(1, a.calls);
    // b heard all three changes; a heard only the one made before its removal.
    EXPECT_EQ(3, b.calls);
    EXPECT_EQ(std::make_pair(-4, 11), b.last);
}

TEST_F(ZoneHandlerTest, PossibleRangeStopsBeforeTheNextZone) {
    int maxHigh = 0;
    EXPECT_TRUE(handler.getPossibleRange(60, maxHigh));
    // With no zones any key is possible, up to 127.
    EXPECT_EQ(127, maxHigh);
    addZones(handler, {{10, 20}, {40, 50}});
    struct Case {
        int key;
        bool possible;
        int maxHigh;
    };
    // A key inside a zone is refused. Otherwise maxHigh is the next zone's low key minus 1: key 30
    // gives 40 − 1 = 39. With no zone above, it is 127.
    for (Case c : {Case{15, false, 127}, Case{30, true, 39}, Case{5, true, 9}, Case{51, true, 127}}) {
        maxHigh = -1;
        EXPECT_EQ(c.possible, handler.getPossibleRange(c.key, maxHigh)) << c.key;
        if (c.possible) {
            EXPECT_EQ(c.maxHigh, maxHigh) << c.key;
        }
    }
}

TEST_F(ZoneHandlerTest, AZoneInUseIsQueuedAndDeletedByALaterCleanUp) {
    EXPECT_FALSE(handler.tryCleanUp());  // nothing queued
    addZones(handler, {{0, 9}, {20, 29}});
    ZMZone* played = handler.keyToZone(25);
    played->inUse = 1;
    handler.remZone(played);

    // A queued zone is gone from the lookups and the block, but still counted.
    EXPECT_EQ(nullptr, handler.keyToZone(25));  // invisible
    EXPECT_EQ(2u, handler.getNumZones());       // still counted
    EXPECT_EQ(nullptr, handler.IndexToZone(1));
    EXPECT_EQ((Keys{{0, 9}}), liveKeys(handler));
    // Version 1, a tag word and a count, then four words per zone ending in its low and high key.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 520860, 1, 0, 0, 0, 9}), blockOf(handler));  // live zones only

    // tryCleanUp returns true while something is queued and the lock is free, even if the zone
    // cannot be deleted yet. It returns false under the lock or with an empty queue.
    EXPECT_TRUE(handler.tryCleanUp());  // still in use: waits
    EXPECT_EQ(2u, handler.getNumZones());
    played->inUse = 0;
    handler.setAudioLock(true);
    EXPECT_FALSE(handler.tryCleanUp());
    handler.setAudioLock(false);
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(1u, handler.getNumZones());
    EXPECT_FALSE(handler.tryCleanUp());  // queue empty again
}

TEST_F(ZoneHandlerTest, WhileAnEditRunsTheLookupsAnswerNothing) {
    addZones(handler, {{0, 9}, {20, 29}});
    ZMZone* zone = handler.keyToZone(5);
    handler.editing = 1;
    // While editing is set, every lookup answers as if there were no zones.
    EXPECT_EQ(nullptr, handler.keyToZone(5));
    EXPECT_EQ(nullptr, handler.IndexToZone(0));
    EXPECT_EQ(-1, handler.zoneToIndex(zone));
    EXPECT_TRUE(handler.getZones()->empty());
    handler.editing = 0;
    EXPECT_EQ(zone, handler.keyToZone(5));
    EXPECT_EQ(0, handler.zoneToIndex(zone));
}

TEST_F(ZoneHandlerTest, BlocksRoundTripAndSkippingAddsNothing) {
    addZones(handler, {{3, 7}, {20, 30}});
    const auto words = blockOf(handler);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 520860, 2, 0, 0, 3, 7, 0, 0, 20, 30}), words);

    ZMZoneHandler loaded(nullptr, 0, false);
    ZMChunk chunk;
    zonetest::fill(chunk, words);
    // A good block reads with result 1.
    EXPECT_EQ(1, loaded.read(chunk, false));
    EXPECT_EQ((Keys{{3, 7}, {20, 30}}), liveKeys(loaded));

    ZMZoneHandler skipping(nullptr, 0, false);
    chunk.setCursor(0);
    // With skip set, the whole block is consumed but no zone is added.
    EXPECT_EQ(1, skipping.read(chunk, true));
    EXPECT_EQ(words.size(), chunk.getCursor());
    EXPECT_EQ(0u, skipping.getNumZones());

    // Version 0 carries no tag; reading adds to the zones present.
    zonetest::fill(chunk, {0, 1, 0, 0, 40, 45});
    EXPECT_EQ(1, loaded.read(chunk, false));
    EXPECT_EQ((Keys{{3, 7}, {20, 30}, {40, 45}}), liveKeys(loaded));
}

TEST_F(ZoneHandlerTest, ADamagedBlockAddsNothing) {
    addZones(handler, {{1, 2}, {10, 12}, {30, 31}, {50, 60}});
    const auto good = blockOf(handler);
    ZMZoneHandler target(nullptr, 0, false);
    addZones(target, {{100, 110}});
    const auto before = blockOf(target);

    // A tag that does not match is rejected.
    std::vector<std::vector<std::uint32_t>> damaged = {
        {1, 520861, 1, 0, 0, 3, 4},  // wrong tag
        {1, 520860, 1000000000, 0, 0, 3, 4},
    };
    auto versionSeven = good;
    // Three header words plus two records of four words put the third record at word 11. Its
    // second word is word 12.
    versionSeven[3 + 2 * 4 + 1] = 7;  // the third of four records
    damaged.push_back(versionSeven);
    // Every truncation of the good block is rejected too.
    for (std::size_t n = 0; n < good.size(); ++n)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(n));

    for (const auto& words : damaged) {
        ZMChunk chunk;
        zonetest::fill(chunk, words);
        // Each damaged block returns 3 and leaves the target's zones as they were.
        EXPECT_EQ(3, target.read(chunk, false)) << words.size() << " words";
        EXPECT_EQ(before, blockOf(target)) << words.size() << " words";
    }
    ZMZone zone;
    ZMChunk chunk;
    zonetest::fill(chunk, {2, 5, 6});
    // A lone zone rejects this record with result 4.
    EXPECT_EQ(4, zone.read(chunk, false));
}

TEST_F(ZoneHandlerTest, RandomLayoutsAreContiguousRunsInsideTheKeys) {
    addZones(handler, {{0, 127}});
    ZMLIB::randStart = 12345;
    // randomize(0) removes every zone.
    handler.randomize(0);
    EXPECT_EQ(0u, handler.getNumZones());
    ZMLIB::randStart = 12345;
    ZMLIB::getRandValue(0);
    const std::int32_t afterOneStep = ZMLIB::randStart;
    ZMLIB::randStart = 12345;
    handler.randomize(0);
    // With 0 keys it still takes exactly one draw from the seed.
    EXPECT_EQ(afterOneStep, ZMLIB::randStart);

    for (unsigned long n : {1ul, 4ul, 16ul, 128ul}) {
        for (std::int32_t seed : {1, 777, 99991, -5}) {
            ZMLIB::randStart = seed;
            handler.randomize(n);
            const Keys keys = liveKeys(handler);
            int previousHigh = -1;
            for (auto [low, high] : keys) {
                EXPECT_GE(low, 0);
                // Every zone lies in 0..n−1, and the zones follow each other without overlap.
                EXPECT_LE(high, static_cast<int>(n) - 1);
                EXPECT_LE(low, high);
                EXPECT_GT(low, previousHigh) << "zones overlap";
                previousHigh = high;
            }
            ZMLIB::randStart = seed;
            handler.randomize(n);
            // Reseeding repeats the layout exactly.
            EXPECT_EQ(keys, liveKeys(handler)) << "a fixed seed gives a fixed layout";
        }
    }
    // Some seed gives more than one zone and some zone more than one key.
    ZMLIB::randStart = 4242;
    std::size_t most = 0;
    int widest = 0;
    // Successive calls continue from the changed seed, giving 20 different layouts.
    for (int i = 0; i < 20; ++i) {
        handler.randomize(128);
        most = std::max(most, liveKeys(handler).size());
        for (auto [low, high] : liveKeys(handler))
            widest = std::max(widest, high - low + 1);
    }
    EXPECT_GT(most, 1u);
    EXPECT_GT(widest, 1);
}

// The layout randomize must make, step by step as its rule says: one draw
// u0 for d = 2.1 / n x u0, then per key a draw against p x 0.5 on multiples
// of 4 and p elsewhere. No event: p back to d before the first zone, else p x
// 0.75. An event right after the previous one extends that zone (p x 0.9);
// any other starts a zone at the key (p = 6d + 0.7 for the first, 3d + 0.4
// later, then d x 0.93).
namespace {

// Redoes randomize's rule on its own, drawing from the same generator from the same seed.
Keys referenceLayout(std::int32_t seed, unsigned long n) {
    auto draw = [&seed] {
        seed = zmRandNext(seed);
        return zmRandUnit(seed);
    };
    Keys zones;
    // u0 is drawn before the key count is checked, so n = 0 uses one draw, as randomize does.
    const float u0 = draw();
    if (static_cast<std::int32_t>(n) < 1)
        return zones;
    // For n = 128 and u0 = 0.5: d = 2.1 / 128 × 0.5 ≈ 0.0082. Key 0 is a multiple of 4, so an
    // event needs a draw below 0.0041.
    float d = 2.1f / static_cast<float>(n) * u0;
    float p = d;
    long previous = -1;
    for (long k = 0; k < static_cast<long>(n); ++k) {
        const float u = draw();
        // An event is a draw below the threshold.
        if (u >= (k % 4 == 0 ? p * 0.5f : p)) {
            // Before the first zone the chance falls back to d. After one, it fades by a quarter
            // per quiet key.
            p = previous < 0 ? d : p * 0.75f;
        } else if (previous >= 0 && previous == k - 1) {
            zones.back().second = static_cast<int>(k);
            // In the example, p ≈ 0.749 after the first zone, and extending it makes p ≈ 0.674.
            p *= 0.9f;
            previous = k;
        } else {
            zones.emplace_back(static_cast<int>(k), static_cast<int>(k));
            // In the example, the first zone sets p = 6 × 0.0082 + 0.7 ≈ 0.749 and d becomes ≈
            // 0.0076.
            p = previous < 0 ? d * 6.0f + 0.7f : d * 3.0f + 0.4f;
            d *= 0.93f;
            previous = k;
        }
    }
    return zones;
}

}  // namespace

TEST_F(ZoneHandlerTest, RandomLayoutsFollowTheirRuleKeyByKey) {
    std::size_t zonesSeen = 0, widest = 0;
    for (unsigned long n : {1ul, 4ul, 16ul, 128ul}) {
        // Many seeds: a small change of a constant moves a threshold only a
        // little, and only some draws fall between the old and the new one.
        for (std::int32_t seed = -5; seed < 64 * 7919; seed += 7919) {
            ZMLIB::randStart = seed;
            handler.randomize(n);
            const Keys expected = referenceLayout(seed, n);
            // The layout must match the reference zone by zone.
            EXPECT_EQ(expected, liveKeys(handler)) << n << " keys from seed " << seed;
            zonesSeen += expected.size();
            for (auto [low, high] : expected)
                widest = std::max<std::size_t>(widest, static_cast<std::size_t>(high - low + 1));
        }
    }
    // The cases hold zones, and runs of more than one key.
    EXPECT_GT(zonesSeen, 20u);
    EXPECT_GT(widest, 2u);
}

TEST_F(ZoneHandlerTest, ConsolidateBringsZonesIntoTheRange) {
    addZones(handler, {{5, 110}, {20, 30}});
    handler.consolidate(12, 100);
    // 5..110 becomes 12..99: the low key is raised to 12, and the high key lowered to 100 − 1. A
    // zone already inside is kept, and the order stays as it was.
    EXPECT_EQ((Keys{{12, 99}, {20, 30}}), liveKeys(handler));
}

TEST_F(ZoneHandlerTest, PasteCopiesTheSourcesLiveZonesAndSelfPasteKeepsThem) {
    ZMZoneHandler other(nullptr, 0, false);
    addZones(other, {{50, 60}});
    // Pasting with no copy made changes nothing.
    other.paste();  // no source yet
    EXPECT_EQ((Keys{{50, 60}}), liveKeys(other));

    addZones(handler, {{1, 4}, {8, 9}, {20, 22}});
    ZMZone* gone = handler.keyToZone(8);
    gone->inUse = 1;
    handler.remZone(gone);
    handler.copy();
    // Paste replaces the target's zones with the source's live ones; the queued zone on 8..9 is
    // not copied.
    other.paste();
    EXPECT_EQ((Keys{{1, 4}, {20, 22}}), liveKeys(other));
    // Pasting into the source itself keeps its zones.
    handler.paste();
    EXPECT_EQ((Keys{{1, 4}, {20, 22}}), liveKeys(handler));
    gone->inUse = 0;
    // Clean-up then deletes the queued zone: two remain.
    handler.tryCleanUp();
    EXPECT_EQ(2u, handler.getNumZones());
}

TEST_F(ZoneHandlerTest, InstanceInitClearsOnlyTheSameLayerOfTheSameInstance) {
    ZMSystemInfo one(1, nullptr, nullptr, nullptr), two(1, nullptr, nullptr, nullptr);
    struct Member {
        ZMSystemInfo* info;
        unsigned long layer;
        bool cleared;
    };
    const std::vector<Member> members = {
        {&one, 2, true}, {&one, 2, true}, {&one, 3, false}, {&two, 2, false}, {nullptr, 2, false}};
    std::vector<std::unique_ptr<ZMZoneHandler>> handlers;
    for (const Member& m : members) {
        handlers.push_back(std::make_unique<ZMZoneHandler>(m.info, m.layer, false));
        addZones(*handlers.back(), {{0, 5}});
    }
    // Clears every handler with the same system information and layer, the caller included. Other
    // layers, other system information and null stay as they were.
    handlers[0]->instanceInit(2);
    for (std::size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(members[i].cleared ? 0u : 1u, handlers[i]->getNumZones()) << i;
    // A handler with no system information does not even clear itself.
    handlers[4]->instanceInit(2);  // without a system information it matches none
    EXPECT_EQ(1u, handlers[4]->getNumZones());
}

TEST_F(ZoneHandlerTest, RegistersWithTheSystemInformationUnlessAskedNotTo) {
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    const auto registered = [&](const ZMInitInterface* h) {
        return std::count(info.initModules.begin(), info.initModules.end(), h);
    };
    {
        ZMZoneHandler plain(&info, 0, false);
        // true keeps the handler out of the system information's init list.
        ZMZoneHandler quiet(&info, 0, true);
        EXPECT_EQ(1, registered(&plain));
        EXPECT_EQ(0, registered(&quiet));
        addZones(plain, {{0, 3}});
        plain.copy();
        // copy makes this handler the copy source.
        EXPECT_EQ(&plain, ZMZoneHandler::getCopyHandler());
        // A full init clears the zones.
        static_cast<ZMInitInterface&>(plain).doFullInit();
        EXPECT_EQ(0u, plain.getNumZones());
    }
    // Destruction removes the handler from the init list and clears the copy source.
    EXPECT_TRUE(info.initModules.empty());
    EXPECT_EQ(nullptr, ZMZoneHandler::getCopyHandler());
}

TEST_F(ZoneHandlerTest, AHeldAudioLockRefusesAddsAndQueuesDeletions) {
    zonetest::CountingWait wait;
    addZones(handler, {{0, 3}, {10, 13}});
    handler.setAudioLock(true);

    ZMZone* zone = handler.createZone(0);
    zone->setHiLoKey(30, 40);
    EXPECT_FALSE(handler.addZone(zone));
    delete zone;
    // The add waited 1000 steps, then gave up with one message and cleared the editing flag.
    EXPECT_EQ(1000, wait.waits());
    EXPECT_EQ((std::vector<std::string>{kLockMessage}), sink.texts());
    EXPECT_EQ(0, handler.editing.load());

    handler.remZone(handler.getZones()->front());
    handler.clearZones(false);
    // Under the lock, remove and clear queue the zones: both stay counted but none is live.
    EXPECT_EQ(2u, handler.getNumZones());
    EXPECT_TRUE(liveKeys(handler).empty());

    handler.setAudioLock(false);
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(0u, handler.getNumZones());
}

TEST_F(ZoneHandlerTest, AnEditWaitsForTheLockToClear) {
    zonetest::CountingWait wait;
    handler.setAudioLock(true);
    wait.onStep([&](int n) {
        if (n == 7)
            handler.setAudioLock(false);
    });
    addZones(handler, {{0, 3}});
    // The lock cleared at step 7, so the add ran after seven waits, with no message.
    EXPECT_EQ(7, wait.waits());
    EXPECT_EQ(1u, handler.getNumZones());
    EXPECT_TRUE(sink.texts().empty());
}

TEST_F(ZoneHandlerTest, AZoneThePlayerTakesDuringTheWaitIsQueuedNotDeleted) {
    zonetest::CountingWait wait;
    addZones(handler, {{0, 3}, {5, 9}});
    ZMZone* zone = handler.keyToZone(6);
    handler.setAudioLock(true);
    // The player found the zone before the edit began: it marks it in use
    // and lets go of the lock while the editor waits.
    wait.onStep([&](int) {
        zone->inUse = 1;
        handler.setAudioLock(false);
    });
    handler.remZone(zone);
    EXPECT_EQ(2u, handler.getNumZones());
    // Reading its low key shows the zone is still allocated.
    EXPECT_EQ(0, zone->getLo() - 5);  // still alive
    handler.clearZones(false);
    // The clear deletes the other zone at once; the queued one stays.
    EXPECT_EQ(1u, handler.getNumZones());
    zone->inUse = 0;
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(0u, handler.getNumZones());
}

TEST_F(ZoneHandlerTest, DeferredClearingDeletesNothingUntilCleanUp) {
    addZones(handler, {{0, 3}, {5, 9}});
    // A deferred clear hides every zone and writes an empty block, but deletes them only at
    // tryCleanUp.
    handler.clearZones(true);
    EXPECT_EQ(2u, handler.getNumZones());
    EXPECT_EQ(nullptr, handler.keyToZone(1));
    EXPECT_EQ((std::vector<std::uint32_t>{1, 520860, 0}), blockOf(handler));
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(0u, handler.getNumZones());
}
