#pragma once
// The plug-in object's queue of events waiting for their sample position, in
// time order. Each queued event's delay counts samples after the event before
// it (the first one's: after the queue's read position), so that the block
// loop only ever counts the first delay down.
//
// Room for 256 events is reserved at construction; only a queue that holds
// more at once grows (allocates).
//
// Threads: the audio thread (events arrive before a block and are taken out
// inside it); construction and destruction on the main thread.
#include "Stepcairn/Plugin/UniClient/ZMEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZMMidiQueue {
public:
    static constexpr std::size_t kReservedEvents = 256;
    // Delays are kept within 0 to this many samples (about 6 hours at 48 kHz).
    static constexpr std::int32_t kMaxDelay = 1 << 30;

    // [main] Empty, with room for kReservedEvents events.
    ZMMidiQueue();
    ZMMidiQueue(const ZMMidiQueue&) = delete;
    ZMMidiQueue& operator=(const ZMMidiQueue&) = delete;

    // [audio] Inserts a copy of the event in time order. On entry its delay is
    // absolute (samples after the read position); a negative delay counts as 0
    // and one above kMaxDelay as kMaxDelay. The event goes before the first
    // queued event that lies later, whose delay then becomes relative to it,
    // and after every queued event at the same time (arrival order).
    void addEvent(const ZMUserEvent& event);

    // [audio] pop() clears the array when it takes the last event, so the
    // queue is empty exactly when the array is (two pointers compared, no
    // division by the event size).
    bool empty() const { return events.empty(); }
    std::size_t size() const { return events.size() - head; }
    // The first event; the queue must not be empty.
    const ZMUserEvent& front() const { return events[head]; }
    // Event i (0 = first) with its relative delay; i must be below size().
    const ZMUserEvent& at(std::size_t i) const { return events[head + i]; }
    // Takes the first event out; the queue must not be empty.
    ZMUserEvent pop();
    // Counts the first event's delay down by the samples of a piece (at most
    // that delay); nothing when the queue is empty.
    void countDown(std::int32_t samples) {
        if (!empty() && samples > 0)
            countDownFirst(samples);
    }
    // Moves the read position on by the samples: every event up to the new
    // position becomes due (delay 0, order kept) and the first one after it
    // comes that much nearer. Samples of 0 or less change nothing.
    void elapse(std::int32_t samples);
    // Drops every event; keeps the room.
    void clear();
    // [any] Events the queue can hold without allocating.
    std::size_t capacity() const { return events.capacity(); }

private:
    // countDown with an event queued and samples above 0.
    void countDownFirst(std::int32_t samples);
    // Drops the taken-out events in front of head.
    void compact();

    std::vector<ZMUserEvent> events;  // taken-out events before head, queued ones from head on
    std::size_t head = 0;
    std::int64_t span = 0;  // sum of the queued delays: the last event's time
};
