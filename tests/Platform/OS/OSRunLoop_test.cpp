/*
 * Exercises the run loop's timers against a clock the test moves by hand: TestRunLoop pairs a loop
 * with that clock, and pump, runUntil and jumpTo fire whatever is due at the clock's current
 * microsecond. The cases cover firing order and times, how delays in seconds round to
 * microseconds, how a late pump catches up, timers removed or added from inside a callback, and
 * the fixture standing in as the main loop while it exists.
 */
#include "Platform/OS/OSRunLoop.h"
#include "tests/support/ControllableClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::TestRunLoop;

namespace {

// Each entry pairs a timer's name with the clock reading at the moment that timer fired.
struct Log {
    std::vector<std::pair<std::string, std::int64_t>> fired;
    // The returned callback captures this and rl by reference, so the Log and the loop must
    // outlive every timer that holds it.
    std::function<void()> mark(TestRunLoop& rl, std::string name) {
        return [this, &rl, name] { fired.emplace_back(name, rl.now()); };
    }
};

}  // namespace

TEST(OSRunLoop, RepeatingTimersFireAtTheirScheduledMicrosecondsInTimeOrder) {
    // The clock starts at 1000 us, so each delay counts from there: 0.010 s becomes a first firing
    // at 11000.
    TestRunLoop rl(1000);
    Log log;
    rl.loop.addTimer(0.010, 0.010, log.mark(rl, "a"));   // 11000, 21000, 31000
    rl.loop.addTimer(0.015, 0.015, log.mark(rl, "b"));   // 16000, 31000
    rl.loop.addTimer(0.030, 0.0, log.mark(rl, "once"));  // 31000, then gone
    // runUntil returns the number of firings: three of a, two of b and one of once make 6.
    EXPECT_EQ(6, rl.runUntil(31000));
    // All three timers are due at 31000, and they fire in the order they were added.
    const std::vector<std::pair<std::string, std::int64_t>> expected = {{"a", 11000}, {"b", 16000}, {"a", 21000},
                                                                        {"a", 31000}, {"b", 31000}, {"once", 31000}};
    EXPECT_EQ(expected, log.fired);
    // The one-shot timer with interval 0 is dropped after it fires, so only a and b remain.
    EXPECT_EQ(2u, rl.loop.timerCount());
    EXPECT_EQ(31000, rl.now());
}

TEST(OSRunLoop, FireTimesAreRoundedToWholeMicroseconds) {
    struct Case {
        double delay;
        std::int64_t expected;
    };
    const Case cases[] = {
        {0.025f, 25000},                             // single-precision 25 ms is 25000.0004 us
        {0.0000015, 2},                              // 1.5 us rounds up
        {0.0000014, 1},  {0.0, 0}, {-0.002, -2000},  // in the past: due at the next pump
    };
    for (const Case& c : cases) {
        // Starting at 500 lets the negative delay land before the start (500 - 2000 = -1500)
        // instead of being clamped.
        TestRunLoop rl(500);
        const auto id = rl.loop.addTimer(c.delay, 1.0, [] {});
        // fireTimeOf is absolute: the start plus the delay rounded to whole microseconds.
        EXPECT_EQ(500 + c.expected, rl.loop.fireTimeOf(id)) << c.delay;
    }
    // NaN converts to 0 microseconds.
    EXPECT_EQ(0, OSRunLoop::toMicroseconds(std::numeric_limits<double>::quiet_NaN()));
}

TEST(OSRunLoop, ALatePumpFiresOnceAndKeepsTheSchedule) {
    TestRunLoop rl;
    Log log;
    const auto id = rl.loop.addTimer(0.010, 0.010, log.mark(rl, "t"));
    // Three periods are overdue, but the timer fires once and its next time stays on the 10 ms
    // grid at 40000 instead of 35000 + 10000.
    EXPECT_EQ(1, rl.jumpTo(35000));  // 10, 20 and 30 ms have passed: one firing
    EXPECT_EQ(40000, rl.loop.fireTimeOf(id));
    // At 35000 nothing is due yet.
    EXPECT_EQ(0, rl.loop.pump());
    EXPECT_EQ(1, rl.runUntil(40000));
}

TEST(OSRunLoop, CallbacksMayRemoveAndAddTimers) {
    TestRunLoop rl;
    Log log;
    // The callback reads self and other by reference, so it sees the ids assigned below, not these
    // zeros.
    OSRunLoop::TimerId self = 0, other = 0, added = 0;
    self = rl.loop.addTimer(0.001, 0.001, [&] {
        log.fired.emplace_back("self", rl.now());
        rl.loop.removeTimer(self);
        rl.loop.removeTimer(other);
        added = rl.loop.addTimer(0.0, 0.001, [&] { log.fired.emplace_back("added", rl.now()); });
    });
    // Both timers are due at 1000, and self was added first, so its callback removes other before
    // other can run; the pump counts one firing.
    other = rl.loop.addTimer(0.001, 0.001, log.mark(rl, "other"));  // due in the same pump, removed first
    rl.clock.set(1000);
    EXPECT_EQ(1, rl.loop.pump());
    EXPECT_FALSE(rl.loop.hasTimer(self));
    EXPECT_FALSE(rl.loop.hasTimer(other));
    EXPECT_TRUE(rl.loop.hasTimer(added));
    // The added timer has delay 0 but did not fire in the pump that created it.
    EXPECT_EQ(1, rl.loop.pump());  // the added timer waited for the next pump
    EXPECT_EQ(2u, log.fired.size());
    // Removing an id that is already gone answers false.
    EXPECT_FALSE(rl.loop.removeTimer(self));
}

TEST(OSRunLoop, TheFixtureIsTheMainLoopWhileItLives) {
    // Creating the fixture replaces main() with its loop, and destroying it brings the earlier one
    // back.
    OSRunLoop* before = &OSRunLoop::main();
    {
        TestRunLoop rl;
        EXPECT_EQ(&rl.loop, &OSRunLoop::main());
    }
    EXPECT_EQ(before, &OSRunLoop::main());
    // The real monotonic clock never reads lower on a later call.
    OSMonotonicClock clock;
    const auto a = clock.nowMicroseconds();
    EXPECT_LE(a, clock.nowMicroseconds());
}
