/*
 * Keeps timers in a map keyed by rising ids, each held through a shared Timer so that a callback
 * outlives its own removal. pump collects the due timers, sorts them, and reschedules or erases
 * each one before calling it. The main loop is an atomic pointer that installMain swaps; main
 * falls back to a never-freed loop over the monotonic clock.
 */
#include "Platform/OS/OSRunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

std::atomic<OSRunLoop*> g_mainLoop{nullptr};

constexpr double kMaxSeconds = 1.0e12;  // keeps every sum far from overflow

}  // namespace

OSRunLoop::OSRunLoop(const OSClock& clock) : clock_(clock) {}

OSRunLoop::~OSRunLoop() {
    OSRunLoop* self = this;
    // The compare-exchange clears the pointer only while it still names this loop, so another
    // installed loop stays in place.
    g_mainLoop.compare_exchange_strong(self, nullptr);
}

std::int64_t OSRunLoop::toMicroseconds(double seconds) {
    if (!std::isfinite(seconds))
        return 0;
    if (seconds > kMaxSeconds)
        seconds = kMaxSeconds;
    if (seconds < -kMaxSeconds)
        seconds = -kMaxSeconds;
    // For example, 0.0000015 s gives llround(1.5) = 2 microseconds.
    return std::llround(seconds * 1.0e6);
}

OSRunLoop::TimerId OSRunLoop::addTimer(double delaySeconds, double periodSeconds, std::function<void()> callback) {
    auto t = std::make_shared<Timer>();
    t->fireTime = clock_.nowMicroseconds() + toMicroseconds(delaySeconds);
    t->period = toMicroseconds(periodSeconds);
    t->callback = std::move(callback);
    // Ids start at 1 and only grow, so 0 never names a timer and a removed id is not handed out
    // again.
    const TimerId id = nextId_++;
    timers_.emplace(id, std::move(t));
    return id;
}

bool OSRunLoop::removeTimer(TimerId id) {
    return timers_.erase(id) > 0;
}

bool OSRunLoop::hasTimer(TimerId id) const {
    return timers_.count(id) > 0;
}

std::int64_t OSRunLoop::fireTimeOf(TimerId id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? kNever : it->second->fireTime;
}

std::int64_t OSRunLoop::nextFireTime() const {
    std::int64_t next = kNever;
    for (const auto& [id, t] : timers_)
        if (t->fireTime < next)
            next = t->fireTime;
    return next;
}

int OSRunLoop::pump() {
    const std::int64_t now = clock_.nowMicroseconds();
    // The due set is fixed before any callback runs: timers added by a
    // callback wait for the next pump, removed ones are skipped.
    std::vector<std::pair<std::int64_t, TimerId>> due;
    for (const auto& [id, t] : timers_)
        if (t->fireTime <= now)
            due.emplace_back(t->fireTime, id);
    // Pairs sort by fire time, then by id; ids rise in adding order, so equal times fire in that
    // order.
    std::sort(due.begin(), due.end());

    int fired = 0;
    for (const auto& [when, id] : due) {
        auto it = timers_.find(id);
        if (it == timers_.end())
            continue;
        std::shared_ptr<Timer> t = it->second;  // keeps the callback alive while it runs
        if (t->period > 0) {
            std::int64_t next = t->fireTime + t->period;
            // Missed periods are skipped: with fireTime 100, period 10 and now 135, next is 110,
            // which becomes 110 + (25 / 10 + 1) * 10 = 140, the first time after now.
            if (next <= now)
                next += ((now - next) / t->period + 1) * t->period;
            t->fireTime = next;
        } else {
            // A one-shot timer is erased before its callback runs, so removeTimer inside that
            // callback returns false.
            timers_.erase(it);
        }
        ++fired;
        if (t->callback)
            t->callback();
    }
    return fired;
}

OSRunLoop& OSRunLoop::main() {
    if (OSRunLoop* loop = g_mainLoop.load(std::memory_order_acquire))
        return *loop;
    // Never destroyed: timers of objects that outlive static destruction can
    // still remove themselves safely.
    static OSRunLoop* const loop = new OSRunLoop(*new OSMonotonicClock);
    return *loop;
}

OSRunLoop* OSRunLoop::installMain(OSRunLoop* loop) {
    return g_mainLoop.exchange(loop, std::memory_order_acq_rel);
}
