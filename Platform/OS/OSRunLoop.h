#pragma once
// The main thread's run loop: repeating timers that fire when their owner
// pumps the loop. Fire times are whole microseconds of the loop's clock. A
// timer fires at most once per pump; when the loop was pumped late and
// several periods have passed, it fires once and continues with the next
// scheduled time after now (missed firings are dropped, never bunched).
// Everything here runs on the thread that owns the loop (the main thread).
#include "Platform/OS/OSClock.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>

class OSRunLoop {
public:
    using TimerId = std::uint64_t; // 0 is never a valid timer
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    explicit OSRunLoop(const OSClock& clock);
    ~OSRunLoop();
    OSRunLoop(const OSRunLoop&) = delete;
    OSRunLoop& operator=(const OSRunLoop&) = delete;

    // Adds a timer whose first firing is now + delaySeconds and which then
    // repeats every periodSeconds; both are rounded to whole microseconds.
    // A period of zero or less makes a one-shot timer that is removed after
    // it fired. Main thread.
    TimerId addTimer(double delaySeconds, double periodSeconds, std::function<void()> callback);

    // Removes (invalidates) a timer; false when it does not exist (any more).
    // Safe from inside any timer callback. Main thread.
    bool removeTimer(TimerId id);

    bool hasTimer(TimerId id) const;
    std::size_t timerCount() const { return timers_.size(); }

    // Scheduled fire time of a timer, or kNever. Main thread.
    std::int64_t fireTimeOf(TimerId id) const;

    // Earliest scheduled fire time of all timers, or kNever. Main thread.
    std::int64_t nextFireTime() const;

    // Fires every timer due at the clock's current time, earliest first (ties
    // in the order the timers were added); returns how many fired. Main thread.
    int pump();

    const OSClock& clock() const { return clock_; }

    // The process's main run loop: the installed one, else one over the
    // monotonic clock that the host pumps. Main thread.
    static OSRunLoop& main();

    // Installs a loop as the main one (null: back to the default); returns the
    // previously installed loop or null. Main thread.
    static OSRunLoop* installMain(OSRunLoop* loop);

    // Rounds seconds to whole microseconds (non-finite values give 0, huge
    // ones are limited to about 31,000 years). Any thread.
    static std::int64_t toMicroseconds(double seconds);

private:
    struct Timer {
        std::int64_t fireTime;
        std::int64_t period;
        std::function<void()> callback;
    };
    const OSClock& clock_;
    std::map<TimerId, std::shared_ptr<Timer>> timers_;
    TimerId nextId_ = 1;
};
