/*
 * Tests a queue of timed MIDI events that stores each event's delay relative to the event before
 * it, so the front delay is the distance from now. Events are placed by absolute offset, with
 * equal offsets kept in arrival order and offsets clamped to the range 0 to kMaxDelay. countDown
 * and elapse subtract passed samples, pop takes the front and clear empties the queue. The tests
 * read the queue through size and at, and check that room reserved up front is reused as events
 * are popped.
 */
#include "Stepcairn/Plugin/UniClient/ZMMidiQueue.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// (relative delay, data1) of every queued event, in order.
std::vector<std::pair<int, int>> contents(const ZMMidiQueue& queue) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < queue.size(); ++i)
        out.emplace_back(queue.at(i).delay, queue.at(i).data1);
    return out;
}

// Every event is a note-on at velocity 100; only its offset and the tag in data1 differ, so the
// tag identifies each event after reordering.
void add(ZMMidiQueue& queue, int offset, int tag) {
    queue.addEvent(ZMUserEvent(offset, kZMMidiNoteOn, tag, 100));
}

}  // namespace

TEST(ZMMidiQueue, KeepsTimeOrderWithDelaysRelativeToTheEventBefore) {
    struct Case {
        std::vector<std::pair<int, int>> added;   // (absolute offset, tag) in arrival order
        std::vector<std::pair<int, int>> queued;  // (relative delay, tag)
    };
    // For example, with {100,1},{300,2},{200,3}, tag 3 goes between the others 100 after tag 1,
    // and tag 2's delay shrinks from 200 to 100.
    const Case cases[] = {
        {{{100, 1}}, {{100, 1}}},
        {{{100, 1}, {300, 2}}, {{100, 1}, {200, 2}}},
        {{{300, 1}, {100, 2}}, {{100, 2}, {200, 1}}},
        {{{100, 1}, {300, 2}, {200, 3}}, {{100, 1}, {100, 3}, {100, 2}}},
        // Equal times keep arrival order, the later ones with delay 0.
        {{{50, 1}, {50, 2}, {50, 3}}, {{50, 1}, {0, 2}, {0, 3}}},
        {{{50, 1}, {10, 2}, {50, 3}}, {{10, 2}, {40, 1}, {0, 3}}},
        // Offsets below 0 count as 0; those beyond the limit as the limit.
        {{{20, 1}, {-5, 2}}, {{0, 2}, {20, 1}}},
        {{{ZMMidiQueue::kMaxDelay + 9, 1}}, {{ZMMidiQueue::kMaxDelay, 1}}},
    };
    for (const Case& c : cases) {
        ZMMidiQueue queue;
        for (auto [offset, tag] : c.added)
            add(queue, offset, tag);
        EXPECT_EQ(c.queued, contents(queue));
    }
}

TEST(ZMMidiQueue, EventsArrivingAfterTimePassedKeepTheOrder) {
    ZMMidiQueue queue;
    add(queue, 100, 1);
    add(queue, 300, 2);
    // Only the front delay shrinks (100 to 40); tag 2 stays 200 after it, at 240 from now.
    queue.countDown(60);  // a piece of 60 samples
    EXPECT_EQ((std::vector<std::pair<int, int>>{{40, 1}, {200, 2}}), contents(queue));
    // Tag 3 at 240 ties with tag 2 and follows it with delay 0; tag 4 at 50 lands 10 after tag 1,
    // so tag 2 drops to 190.
    add(queue, 240, 3);
    add(queue, 50, 4);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{40, 1}, {10, 4}, {190, 2}, {0, 3}}), contents(queue));
    queue.countDown(100);  // never past the first event
    EXPECT_EQ(0, queue.front().delay);
    EXPECT_EQ(1, queue.pop().data1);
    // The absolute times are now 10, 200 and 200, so offset 200 joins the tied pair at the end
    // with delay 0, and offset 500 lands 300 after it.
    add(queue, 500, 5);
    add(queue, 200, 6);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 4}, {190, 2}, {0, 3}, {0, 6}, {300, 5}}), contents(queue));
    queue.clear();
    queue.countDown(5);
    // The countDown before this add left no trace on the emptied queue, so the new event keeps its
    // full offset of 7.
    add(queue, 7, 7);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 7}}), contents(queue));
}

TEST(ZMMidiQueue, ReservesRoomForABlockOfEventsAndGrowsBeyondIt) {
    ZMMidiQueue queue;
    EXPECT_TRUE(queue.empty());
    EXPECT_GE(queue.capacity(), 256u);
    const std::size_t room = queue.capacity();
    // Offsets 0 to 299 need more than the 256 reserved slots, and each event sits 1 sample after
    // the one before.
    for (int i = 0; i < 300; ++i)
        add(queue, i, i);
    EXPECT_EQ(300u, queue.size());
    EXPECT_GT(queue.capacity(), room);
    for (int i = 0; i < 300; ++i) {
        const ZMUserEvent e = queue.pop();
        EXPECT_EQ(i, e.data1);
        EXPECT_EQ(i == 0 ? 0 : 1, e.delay);
    }
    EXPECT_TRUE(queue.empty());
}

TEST(ZMMidiQueue, TakenOutEventsMakeRoomWithoutGrowing) {
    ZMMidiQueue queue;
    const std::size_t room = queue.capacity();
    // A queue that never empties: one event in, one out, many times over.
    add(queue, 10, -1);
    // One event is held while three capacities' worth of events pass through, so the count stays
    // the same only if popped slots are reused.
    for (int i = 0; i < 3 * static_cast<int>(room); ++i) {
        add(queue, 20, i);
        queue.pop();
    }
    EXPECT_EQ(room, queue.capacity());
    EXPECT_EQ(1u, queue.size());
}

TEST(ZMMidiQueue, ElapsedSamplesMakeEarlierEventsDueInOrder) {
    struct Case {
        int elapsed;
        std::vector<std::pair<int, int>> queued;
    };
    const Case cases[] = {
        {0, {{100, 1}, {200, 2}, {0, 3}}}, {-5, {{100, 1}, {200, 2}, {0, 3}}}, {40, {{60, 1}, {200, 2}, {0, 3}}},
        {100, {{0, 1}, {200, 2}, {0, 3}}}, {220, {{0, 1}, {80, 2}, {0, 3}}},   {300, {{0, 1}, {0, 2}, {0, 3}}},
        {1000, {{0, 1}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        ZMMidiQueue queue;
        add(queue, 100, 1);
        add(queue, 300, 2);
        add(queue, 300, 3);
        // Unlike countDown, elapse carries across events: at 220, the first event is drained after
        // 100, and the remaining 120 take tag 2 from 200 to 80. A negative value changes nothing,
        // and past the last event every delay is 0.
        queue.elapse(c.elapsed);
        EXPECT_EQ(c.queued, contents(queue)) << c.elapsed;
    }
}

TEST(ZMMidiQueue, EventsKeepTheirRecord) {
    ZMMidiQueue queue;
    ZMUserEvent e(7, kZMMidiController, 20, 64);
    queue.addEvent(e);
    const ZMUserEvent taken = queue.pop();
    // The popped event comes back with kind MIDI input, second 1, its own delay, code and data
    // bytes, and zeroed reserved words.
    EXPECT_EQ(kZMEventMidiInput, taken.kind);
    EXPECT_EQ(1, taken.second);
    EXPECT_EQ(7, taken.delay);
    EXPECT_EQ(kZMMidiController, taken.code);
    EXPECT_EQ(20, taken.data1);
    EXPECT_EQ(64, taken.data2);
    for (int word : taken.reserved)
        EXPECT_EQ(0, word);
    queue.addEvent(e);
    queue.clear();
    EXPECT_TRUE(queue.empty());
}
