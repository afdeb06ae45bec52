/*
 * Keeps the queued events in one vector whose slots before head hold events already taken out, so
 * pop only advances head. span holds the last event's absolute time, so an event at or after it is
 * appended without walking the queue.
 */
#include "Stepcairn/Plugin/UniClient/ZMMidiQueue.h"

#include <algorithm>

ZMMidiQueue::ZMMidiQueue() {
    events.reserve(kReservedEvents);
}

void ZMMidiQueue::addEvent(const ZMUserEvent& event) {
    ZMUserEvent added = event;
    std::int32_t remaining = std::clamp(added.delay, std::int32_t{0}, kMaxDelay);

    std::size_t i = head;
    if (remaining >= span) {
        // At or after the last event (the usual case): append.
        i = events.size();
        added.delay = static_cast<std::int32_t>(remaining - span);
        span = remaining;
    } else {
        // The walk always stops before the end because remaining is below span. Example: delays 10
        // and 5 (times 10 and 15), add at 12: the walk leaves 2 at the 5, so the new event gets 2
        // and the next one keeps 3.
        while (remaining >= events[i].delay) {
            remaining -= events[i].delay;
            ++i;
        }
        added.delay = remaining;
        events[i].delay -= remaining;
    }

    // Reuse the room of taken-out events before the array has to grow.
    if (events.size() == events.capacity() && head > 0) {
        const std::size_t shift = head;
        compact();
        // i was counted with the old head in front, and compact moves every queued event that many
        // places down.
        i -= shift;
    }
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(i), added);
}

ZMUserEvent ZMMidiQueue::pop() {
    const ZMUserEvent taken = events[head];
    span -= taken.delay;
    ++head;
    // Clearing here keeps empty() equal to an empty vector and puts later events back at the start
    // of the room.
    if (head == events.size())
        clear();
    return taken;
}

void ZMMidiQueue::countDownFirst(std::int32_t samples) {
    samples = std::min(samples, events[head].delay);
    events[head].delay -= samples;
    span -= samples;
}

void ZMMidiQueue::elapse(std::int32_t samples) {
    if (samples > 0)
        span -= std::min<std::int64_t>(samples, span);
    for (std::size_t i = head; i < events.size() && samples > 0; ++i) {
        if (events[i].delay > samples) {
            events[i].delay -= samples;
            return;
        }
        samples -= events[i].delay;
        events[i].delay = 0;
    }
}

void ZMMidiQueue::clear() {
    events.clear();
    head = 0;
    span = 0;
}

void ZMMidiQueue::compact() {
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(head));
    head = 0;
}
