#pragma once
// A clock that only moves when told to, and a run loop over it that is the
// main run loop while the fixture lives. runUntil() steps the clock from one
// due fire time to the next and pumps at each, so timers fire at exactly
// their scheduled microseconds; no real time passes.
#include "Platform/OS/OSClock.h"
#include "Platform/OS/OSRunLoop.h"

#include <cstdint>

namespace testsupport {

class ControllableClock final : public OSClock {
public:
    explicit ControllableClock(std::int64_t startMicroseconds = 0) : now_(startMicroseconds) {}
    std::int64_t nowMicroseconds() const override { return now_; }
    void set(std::int64_t microseconds) { now_ = microseconds; }
    void advance(std::int64_t microseconds) { now_ += microseconds; }

private:
    std::int64_t now_;
};

class TestRunLoop {
public:
    explicit TestRunLoop(std::int64_t startMicroseconds = 0);
    ~TestRunLoop();
    TestRunLoop(const TestRunLoop&) = delete;
    TestRunLoop& operator=(const TestRunLoop&) = delete;

    // Fires every timer due up to and including time t, each at its own fire
    // time, then leaves the clock at t. Returns how many firings happened.
    int runUntil(std::int64_t microseconds);
    int runFor(std::int64_t microseconds) { return runUntil(clock.nowMicroseconds() + microseconds); }
    // Jumps the clock to t and pumps once (a late pump).
    int jumpTo(std::int64_t microseconds);

    std::int64_t now() const { return clock.nowMicroseconds(); }

    ControllableClock clock;
    OSRunLoop loop;

private:
    OSRunLoop* previous_;
};

}  // namespace testsupport
