/*
 * Drives a run loop from a clock that moves only when set. The constructor installs this loop as
 * the main run loop and the destructor restores the previous one, so each fixture's lifetime must
 * nest inside the previous one.
 */
#include "tests/support/ControllableClock.h"

namespace testsupport {

TestRunLoop::TestRunLoop(std::int64_t startMicroseconds)
    : clock(startMicroseconds),
      loop(clock),
      previous_(OSRunLoop::installMain(&loop)) {}

TestRunLoop::~TestRunLoop() {
    OSRunLoop::installMain(previous_);
}

int TestRunLoop::runUntil(std::int64_t microseconds) {
    int fired = 0;
    for (;;) {
        const std::int64_t next = loop.nextFireTime();
        if (next > microseconds)
            break;
        // The clock never moves backward: an overdue timer fires at the current time.
        if (next > clock.nowMicroseconds())
            clock.set(next);
        const int n = loop.pump();
        fired += n;
        if (n == 0)
            break;  // nothing due (cannot happen, but never spin)
    }
    // After the last due timer the clock still ends at the target, even when no timer fired.
    if (clock.nowMicroseconds() < microseconds)
        clock.set(microseconds);
    return fired;
}

int TestRunLoop::jumpTo(std::int64_t microseconds) {
    clock.set(microseconds);
    return loop.pump();
}

}  // namespace testsupport
