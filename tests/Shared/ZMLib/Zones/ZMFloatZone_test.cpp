/*
 * Tests ZMFloatZoneHandler, a zone handler that mirrors its zone list in float tables. zoneCount
 * holds the number of zones, zoneLows and zoneHighs hold each zone's keys, and keyZoneMap gives,
 * for each of the 128 keys, the 1-based number of its zone or 0 for none. The tables are rebuilt
 * when zones change, and a later zone overwrites an earlier one on shared keys. While the audio
 * lock is held, an edit waits, counted by CountingWait. If the lock never clears, it gives up with
 * one message. A rebuild that could not run leaves the tables stale until tryCleanUp.
 */
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Zones/ZMFloatZone.h"
#include "tests/Shared/ZMLib/Zones/ZoneTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using zonetest::addZones;
using zonetest::Keys;

namespace {

class FloatZoneTest : public testing::Test {
protected:
    // keyZoneMap as integers.
    std::vector<int> map() const {
        // Converts the floats to ints so a whole map compares against int vectors.
        return std::vector<int>(std::begin(handler.keyZoneMap), std::end(handler.keyZoneMap));
    }
    // A map with value v on keys low ... high (0 elsewhere) laid over base.
    static std::vector<int> withRun(std::vector<int> base, int low, int high, int v) {
        // Both ends are included. Keys must lie in 0..127, since base has 128 entries.
        for (int k = low; k <= high; ++k)
            base[k] = v;
        return base;
    }
    // Every table entry is a value the tables may hold.
    void expectTablesInRange() const {
        // The count can never exceed the 128 entries the tables have.
        ASSERT_GE(handler.zoneCount, 0.0f);
        ASSERT_LE(handler.zoneCount, 128.0f);
        for (float v : handler.keyZoneMap) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, handler.zoneCount);  // names a zone below zoneCount
        }
    }

    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    // No system information and layer 0.
    ZMFloatZoneHandler handler{nullptr, 0, false};
    // The map of a handler with no zone: every key 0.
    const std::vector<int> empty = std::vector<int>(128, 0);
};

}  // namespace

TEST_F(FloatZoneTest, TablesDescribeTheListWithTheLaterZoneWinning) {
    EXPECT_EQ(0.0f, handler.zoneCount);
    EXPECT_EQ(empty, map());
    struct Case {
        Keys zones;
        std::vector<int> map;
    };
    const Case cases[] = {
        {{{0, 3}, {5, 5}}, withRun(withRun(empty, 0, 3, 1), 5, 5, 2)},
        {{{0, 10}, {5, 7}}, withRun(withRun(empty, 0, 10, 1), 5, 7, 2)},
        {{{9, 4}}, empty},  // inverted: its entries, no keys
    };
    for (const Case& c : cases) {
        handler.clearZones(false);
        addZones(handler, c.zones);
        EXPECT_EQ(c.map, map());
        EXPECT_EQ(static_cast<float>(c.zones.size()), handler.zoneCount);
        for (std::size_t i = 0; i < c.zones.size(); ++i) {
            EXPECT_EQ(static_cast<float>(c.zones[i].first), handler.zoneLows[i]);
            EXPECT_EQ(static_cast<float>(c.zones[i].second), handler.zoneHighs[i]);
        }
    }
    handler.clearZones(false);
    addZones(handler, {{0, 3}, {5, 5}});
    // getZoneIdxForKey returns the map entry. A key beyond the table gives 0, and so does any key
    // while an edit runs.
    EXPECT_EQ(2u, handler.getZoneIdxForKey(5));
    EXPECT_EQ(0u, handler.getZoneIdxForKey(4));
    EXPECT_EQ(0u, handler.getZoneIdxForKey(500));
    handler.editing = 1;
    EXPECT_EQ(0u, handler.getZoneIdxForKey(5));
    handler.editing = 0;
}

TEST_F(FloatZoneTest, KeyChangesAndRemovalsRebuildAtOnce) {
    addZones(handler, {{0, 3}, {5, 5}});
    ZMZone* second = handler.keyToZone(5);
    // Changing a zone inside a handler rebuilds the tables at once.
    second->setHi(8);
    EXPECT_EQ(withRun(withRun(empty, 0, 3, 1), 5, 8, 2), map());
    handler.remZone(handler.keyToZone(0));
    // Removing the first zone renumbers the rest: the zone on 5..8 becomes 1.
    EXPECT_EQ(withRun(empty, 5, 8, 1), map());
    handler.remZone(second);
    EXPECT_EQ(0.0f, handler.zoneCount);
    EXPECT_EQ(empty, map());
}

TEST_F(FloatZoneTest, ViewAndStateOffsets) {
    EXPECT_EQ(0, handler.getStateOffset());
    // A negative offset is ignored.
    handler.setStateOffset(-3);
    EXPECT_EQ(0, handler.getStateOffset());
    handler.setStateOffset(2);
    EXPECT_EQ(2, handler.getStateOffset());
    handler.viewOffset = 3;
    // getViewOffset(i) is 1 only for the index equal to viewOffset.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i == 3 ? 1 : 0, handler.getViewOffset(i)) << i;
}

TEST_F(FloatZoneTest, TablesStayInsideTheir128Entries) {
    Keys many;
    for (int i = 0; i < 200; ++i)
        many.emplace_back(i, i);
    // Of the 200 one-key zones only 128 are kept, so key 127 maps to zone 128.
    addZones(handler, many);
    EXPECT_EQ(128.0f, handler.zoneCount);
    expectTablesInRange();
    EXPECT_EQ(128, static_cast<int>(handler.keyZoneMap[127]));

    handler.clearZones(false);
    // A zone beyond both ends is cut to the table: every key maps to it.
    addZones(handler, {{-5, 300}});
    EXPECT_EQ(std::vector<int>(128, 1), map());
    expectTablesInRange();

    // A fixed seed makes the random layout the same on every run.
    ZMLIB::randStart = 31337;
    handler.randomize(200);
    expectTablesInRange();
    for (int k = 0; k < 128; ++k) {
        const ZMZone* zone = handler.keyToZone(k);
        // The map and keyToZone agree on which keys have no zone.
        EXPECT_EQ(zone == nullptr, handler.keyZoneMap[k] == 0.0f) << k;
    }
}

TEST_F(FloatZoneTest, ARebuildThatCannotWaitIsTakenUpByTheNextCleanUp) {
    zonetest::CountingWait wait;
    addZones(handler, {{0, 3}});
    ZMZone* zone = handler.keyToZone(0);
    handler.setAudioLock(true);
    // With the lock held the rebuild cannot run: the tables stay at the old range, marked stale,
    // and one message is shown.
    zone->setHi(10);  // the rebuild cannot run
    EXPECT_TRUE(handler.tablesStale());
    EXPECT_EQ(withRun(empty, 0, 3, 1), map());
    EXPECT_EQ(1u, sink.texts().size());
    handler.setAudioLock(false);
    // Once the lock is free, clean-up runs the missed rebuild.
    handler.tryCleanUp();
    EXPECT_FALSE(handler.tablesStale());
    EXPECT_EQ(withRun(empty, 0, 10, 1), map());
}

TEST_F(FloatZoneTest, ADamagedBlockLeavesZonesAndTables) {
    addZones(handler, {{2, 6}, {9, 9}});
    const auto good = zonetest::blockOf(handler);
    const std::vector<int> mapBefore = map();
    // Every shortened block, from empty to one word short, is rejected with 3. The zones and
    // tables are left as they were.
    for (std::size_t n = 0; n < good.size(); ++n) {
        ZMChunk chunk;
        zonetest::fill(chunk, std::vector<std::uint32_t>(good.begin(), good.begin() + static_cast<long>(n)));
        EXPECT_EQ(3, handler.read(chunk, false)) << n;
        EXPECT_EQ(mapBefore, map()) << n;
        EXPECT_EQ(2.0f, handler.zoneCount) << n;
    }
}

// With the audio lock held, a user action waits for it at most once (one
// second) and shows the message once; a zone in no handler changes its keys
// without waiting. When the lock clears during the wait, the action waits
// only that long and completes.
TEST_F(FloatZoneTest, AUserActionWaitsForTheAudioLockAtMostOnce) {
    // A two-zone handler that the read and paste cases take their data from.
    ZMFloatZoneHandler source(nullptr, 0, false);
    addZones(source, {{60, 70}, {80, 90}});
    const auto twoZones = zonetest::blockOf(source);
    struct Case {
        const char* action;
        std::function<void(ZMFloatZoneHandler&)> run;
        // The number of wait steps when the lock is never released.
        int waits;  // with the lock held all along
    };
    const Case cases[] = {
        {"keys of a zone in no handler",
         [](ZMFloatZoneHandler& h) {
             ZMZone* zone = h.createZone(0);
             zone->setHiLoKey(3, 9);
             zone->setHi(10);
             zone->setLo(2);
             // A zone outside any handler belongs to the test, which deletes it.
             delete zone;
         },
         0},
        {"reading a block of two zones",
         [&](ZMFloatZoneHandler& h) {
             ZMChunk chunk;
             zonetest::fill(chunk, twoZones);
             const int result = h.read(chunk, false);
             // A refused read returns 3; a read that ran returns 1.
             EXPECT_EQ(h.isAudioLocked() ? 3 : 1, result);
         },
         1000},
        {"adding a zone",
         [](ZMFloatZoneHandler& h) {
             ZMZone* zone = h.createZone(0);
             zone->setHiLoKey(100, 110);
             // A refused zone stays with the caller, which deletes it.
             if (!h.addZone(zone))
                 delete zone;
         },
         1000},
        {"keys of a zone in the handler", [](ZMFloatZoneHandler& h) { h.getZones()->at(1)->setHi(30); }, 1000},
        {"removing a zone", [](ZMFloatZoneHandler& h) { h.remZone(h.getZones()->at(0)); }, 1000},
        {"clearing", [](ZMFloatZoneHandler& h) { h.clearZones(false); }, 1000},
        {"randomizing", [](ZMFloatZoneHandler& h) { h.randomize(128); }, 1000},
        {"pasting", [&](ZMFloatZoneHandler& h) { h.copyFrom(&source); }, 1000},
        {"consolidating", [](ZMFloatZoneHandler& h) { h.consolidate(12, 45); }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // In the second pass the wait hook clears the lock at step 5. The action then finishes
        // after five steps, with no message.
        for (const bool releasedEarly : {false, true}) {
            ZMFloatZoneHandler h(nullptr, 0, false);
            addZones(h, {{0, 3}, {10, 20}, {40, 50}});
            const std::vector<float> tablesBefore(std::begin(h.keyZoneMap), std::end(h.keyZoneMap));
            zonetest::CountingWait wait;
            sink.messages.clear();
            // A fixed seed for the randomizing case.
            ZMLIB::randStart = 4242;
            h.setAudioLock(true);
            if (releasedEarly)
                wait.onStep([&](int n) {
                    if (n == 5)
                        h.setAudioLock(false);
                });
            c.run(h);
            h.setAudioLock(false);
            // An action that does not wait counts 0 steps in both passes.
            EXPECT_EQ(releasedEarly ? std::min(c.waits, 5) : c.waits, wait.waits()) << releasedEarly;
            EXPECT_EQ(!releasedEarly && c.waits > 0 ? 1u : 0u, sink.messages.size()) << releasedEarly;
            // When the wait runs out, nothing was added or deleted and the tables are unchanged.
            if (!releasedEarly && c.waits > 0) {
                // Nothing was added or deleted; the tables hold what they held.
                EXPECT_EQ(3u, h.getNumZones());
                EXPECT_EQ(tablesBefore, std::vector<float>(std::begin(h.keyZoneMap), std::end(h.keyZoneMap)));
            }
        }
    }
}
