#pragma once
// Periodic work on the main thread: a repeating timer on the main run loop
// that calls its receiver's onTimer(). The receiver is not owned.
#include "Platform/OS/OSRunLoop.h"

class ZMTimerReceiver {
public:
    virtual ~ZMTimerReceiver() = default;
    // Called by the timer on the main thread. Exceptions are swallowed.
    virtual void onTimer() = 0;
};

class ZMGuiTimer {
public:
    // [main] Stores receiver and interval; the timer is not running.
    ZMGuiTimer(ZMTimerReceiver* receiver, int intervalMs);
    // [main] Stops the timer.
    virtual ~ZMGuiTimer();
    ZMGuiTimer(const ZMGuiTimer&) = delete;
    ZMGuiTimer& operator=(const ZMGuiTimer&) = delete;

    // [main] When not running, adds a repeating timer to the main run loop,
    // first firing at now + interval, then every interval. True when a timer
    // now exists (also when it was already running).
    virtual bool start();

    // [main] Removes the running timer and returns true; false when not
    // running.
    virtual bool stop();

    // [main] Stores both; a running timer restarts so that the new interval
    // applies.
    virtual void setReceiverAndTime(ZMTimerReceiver* receiver, int intervalMs);

    // [main] The current interval again: false, nothing changes. Otherwise
    // stops, stores the interval, and when it had been running starts again and
    // returns that result; else returns true and stays stopped.
    virtual bool setFireTime(int intervalMs);

    bool isRunning() const { return timer_ != 0; }
    int getInterval() const { return intervalMs_; }
    ZMTimerReceiver* getReceiver() const { return receiver_; }

private:
    void fire();

    OSRunLoop::TimerId timer_ = 0;  // 0 while stopped
    OSRunLoop* loop_ = nullptr;     // the loop the timer was added to
    ZMTimerReceiver* receiver_;
    int intervalMs_;
};
