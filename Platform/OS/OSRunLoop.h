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
    using TimerId = std::uint64_t;  // 0 is never a valid timer
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    explicit OSRunLoop(const OSClock& clock);
    ~OSRunLoop();
    OSRunLoop(const OSRunLoop&) = delete;
    OSRunLoop& operator=(const OSRunLoop&) = delete;

    // [main] Adds a timer whose first firing is now + delaySeconds and which
    // then repeats every periodSeconds; both are rounded to whole microseconds.
    // A period of zero or less makes a one-shot timer that is removed after it
    // fired.
    TimerId addTimer(double delaySeconds, double periodSeconds, std::function<void()> callback);

    // [main] Removes (invalidates) a timer; false when it does not exist (any
    // more). Safe from inside any timer callback.
    bool removeTimer(TimerId id);

    bool hasTimer(TimerId id) const;
    std::size_t timerCount() const { return timers_.size(); }

    // [main] Scheduled fire time of a timer, or kNever.
    std::int64_t fireTimeOf(TimerId id) const;

    // [main] Earliest scheduled fire time of all timers, or kNever.
    std::int64_t nextFireTime() const;

    // [main] Fires every timer due at the clock's current time, earliest first
    // (ties in the order the timers were added); returns how many fired.
    int pump();

    const OSClock& clock() const { return clock_; }

    // [main] The process's main run loop: the installed one, else one over the
    // monotonic clock that the host pumps.
    static OSRunLoop& main();

    // [main] Installs a loop as the main one (null: back to the default);
    // returns the previously installed loop or null.
    static OSRunLoop* installMain(OSRunLoop* loop);

    // [any] Rounds seconds to whole microseconds (non-finite values give 0,
    // huge ones are limited to about 31,000 years).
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
