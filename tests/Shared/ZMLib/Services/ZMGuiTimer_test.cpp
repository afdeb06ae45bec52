/*
 * Tests ZMGuiTimer against a test run loop whose clock is moved by hand, so each tick time can be
 * checked exactly. A TickRecorder logs the loop's clock at every onTimer call, and the tests
 * compare those logs with the expected firing times after start, stop, interval and receiver
 * changes. The loop's registered timer count shows when the timer is actually attached or
 * detached.
 */
#include "Shared/ZMLib/Services/ZMGuiTimer.h"
#include "tests/support/ControllableClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using testsupport::TestRunLoop;

namespace {

struct TickRecorder : ZMTimerReceiver {
    // throws makes onTimer raise after recording, to check that an exception from a receiver does
    // not escape the run loop.
    explicit TickRecorder(const TestRunLoop& rl, bool throws = false) : rl(rl), throws(throws) {}
    void onTimer() override {
        ticks.push_back(rl.now());
        if (throws)
            throw std::runtime_error("tick failed");
    }
    const TestRunLoop& rl;
    bool throws;
    std::vector<std::int64_t> ticks;
};

// Converts milliseconds to the run loop's clock units; ms(25) is 25000.
constexpr std::int64_t ms(std::int64_t v) {
    return v * 1000;
}

}  // namespace

TEST(ZMGuiTimer, A25msTimerFiresEvery25msFromItsStart) {
    TestRunLoop rl;
    TickRecorder rec(rl);
    ZMGuiTimer timer(&rec, 25);
    EXPECT_FALSE(timer.isRunning());
    // Nothing is registered before start, so these 10 ms pass with no ticks.
    rl.runUntil(ms(10));
    EXPECT_TRUE(rec.ticks.empty());  // not running until started
    // Rewinds to 0 so the 25 ms period counts from a known start, giving ticks at 25, 50, 75 and
    // 100.
    rl.clock.set(0);
    EXPECT_TRUE(timer.start());
    rl.runUntil(ms(100));
    EXPECT_EQ((std::vector<std::int64_t>{ms(25), ms(50), ms(75), ms(100)}), rec.ticks);
}

TEST(ZMGuiTimer, StartAndStopAreIdempotent) {
    TestRunLoop rl;
    TickRecorder rec(rl);
    ZMGuiTimer timer(&rec, 25);
    EXPECT_TRUE(timer.start());
    // A second start keeps the single registration and still reports true; the second stop reports
    // false because nothing is running.
    EXPECT_TRUE(timer.start());
    EXPECT_EQ(1u, rl.loop.timerCount());
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.stop());
    EXPECT_EQ(0u, rl.loop.timerCount());
    rl.runUntil(ms(100));
    EXPECT_TRUE(rec.ticks.empty());
}

TEST(ZMGuiTimer, SetFireTimeWithTheSameIntervalChangesNothing) {
    TestRunLoop rl;
    TickRecorder rec(rl);
    ZMGuiTimer timer(&rec, 25);
    timer.start();
    rl.runUntil(ms(10));
    // Same interval returns false and does not restart; a restart at 10 would have given ticks at
    // 35 and 60 instead.
    EXPECT_FALSE(timer.setFireTime(25));
    rl.runUntil(ms(50));
    EXPECT_EQ((std::vector<std::int64_t>{ms(25), ms(50)}), rec.ticks);  // not restarted at 10
}

TEST(ZMGuiTimer, ANewIntervalLeavesAStoppedTimerStoppedAndAppliesToARunningOne) {
    TestRunLoop rl;
    TickRecorder rec(rl);
    ZMGuiTimer stopped(&rec, 25);
    EXPECT_TRUE(stopped.setFireTime(40));
    EXPECT_FALSE(stopped.isRunning());
    EXPECT_EQ(40, stopped.getInterval());
    rl.runUntil(ms(100));
    EXPECT_TRUE(rec.ticks.empty());

    rl.clock.set(0);
    ZMGuiTimer running(&rec, 25);
    running.start();
    rl.runUntil(ms(30));
    // The tick at 25 came from the old period; restarting at 30 with 40 ms gives 70, 110 and 150.
    EXPECT_TRUE(running.setFireTime(40));  // restarts at 30 ms with the new period
    rl.runUntil(ms(150));
    EXPECT_EQ((std::vector<std::int64_t>{ms(25), ms(70), ms(110), ms(150)}), rec.ticks);
}

TEST(ZMGuiTimer, SetReceiverAndTimeRestartsARunningTimer) {
    TestRunLoop rl;
    TickRecorder first(rl), second(rl);
    ZMGuiTimer timer(&first, 25);
    timer.start();
    rl.runUntil(ms(30));
    // Restarts at 30 with 10 ms, so second sees 40 and 50 while first keeps only its tick at 25.
    timer.setReceiverAndTime(&second, 10);
    rl.runUntil(ms(50));
    EXPECT_EQ((std::vector<std::int64_t>{ms(25)}), first.ticks);
    EXPECT_EQ((std::vector<std::int64_t>{ms(40), ms(50)}), second.ticks);
    timer.setReceiverAndTime(nullptr, 10);  // same interval, still restarts; nobody to call
    EXPECT_TRUE(timer.isRunning());
    // Expects one firing by 60 ms even though there is no receiver to call.
    EXPECT_EQ(1, rl.runUntil(ms(60)));
}

TEST(ZMGuiTimer, AThrowingReceiverKeepsItsTicks) {
    TestRunLoop rl;
    TickRecorder rec(rl, true);
    ZMGuiTimer timer(&rec, 25);
    timer.start();
    // All four firings by 100 ms are recorded although every call throws, and the timer keeps
    // running.
    EXPECT_NO_THROW(rl.runUntil(ms(100)));
    EXPECT_EQ(4u, rec.ticks.size());
    EXPECT_TRUE(timer.isRunning());
}

TEST(ZMGuiTimer, NothingFiresAfterDestruction) {
    TestRunLoop rl;
    TickRecorder rec(rl);
    auto timer = std::make_unique<ZMGuiTimer>(&rec, 25);
    timer->start();
    rl.runUntil(ms(25));
    // Destroying the timer must unregister it, so ticks stop after the one at 25 ms.
    timer.reset();
    EXPECT_EQ(0u, rl.loop.timerCount());
    rl.runUntil(ms(200));
    EXPECT_EQ(1u, rec.ticks.size());

    // A receiver may destroy its own timer from inside onTimer().
    struct SelfDestroying : ZMTimerReceiver {
        std::unique_ptr<ZMGuiTimer> timer;
        int calls = 0;
        void onTimer() override {
            ++calls;
            // Resetting the pointer destroys the timer that is calling this method; the test
            // expects exactly one call and no timer left registered.
            timer.reset();
        }
    } self;
    self.timer = std::make_unique<ZMGuiTimer>(&self, 5);
    self.timer->start();
    rl.runFor(ms(50));
    EXPECT_EQ(1, self.calls);
    EXPECT_EQ(0u, rl.loop.timerCount());
}
