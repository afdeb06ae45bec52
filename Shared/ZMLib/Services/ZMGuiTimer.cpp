/*
 * Wraps a repeating timer on the main run loop whose callback, fire, passes each tick to the
 * receiver. start and stop add and remove that timer, and the two setters restart a running timer
 * so a new interval takes effect. A timer id of 0 marks the stopped state throughout.
 */
#include "Shared/ZMLib/Services/ZMGuiTimer.h"

ZMGuiTimer::ZMGuiTimer(ZMTimerReceiver* receiver, int intervalMs) : receiver_(receiver), intervalMs_(intervalMs) {}

ZMGuiTimer::~ZMGuiTimer() {
    ZMGuiTimer::stop();
}

bool ZMGuiTimer::start() {
    if (timer_ == 0) {
        // The interval in seconds, computed in single precision.
        const float seconds = static_cast<float>(intervalMs_) * 0.001f;
        loop_ = &OSRunLoop::main();
        // The interval is both the first delay and the repeat period, so 250 ms gives a first tick
        // 0.25 s after start and then one every 0.25 s.
        timer_ = loop_->addTimer(seconds, seconds, [this] { fire(); });
    }
    return timer_ != 0;
}

bool ZMGuiTimer::stop() {
    if (timer_ == 0)
        return false;
    // The timer is removed from the loop it was added to, which is kept in loop_ rather than
    // looked up again.
    loop_->removeTimer(timer_);
    timer_ = 0;
    loop_ = nullptr;
    return true;
}

void ZMGuiTimer::setReceiverAndTime(ZMTimerReceiver* receiver, int intervalMs) {
    receiver_ = receiver;
    intervalMs_ = intervalMs;
    if (timer_ != 0) {
        stop();
        start();
    }
}

bool ZMGuiTimer::setFireTime(int intervalMs) {
    if (intervalMs == intervalMs_)
        return false;
    // stop's result tells whether the timer was running, and that decides whether it is started
    // again.
    const bool wasRunning = stop();
    intervalMs_ = intervalMs;
    if (wasRunning)
        return start();
    return true;
}

void ZMGuiTimer::fire() {
    // Nothing of this object is touched after onTimer(): the receiver may
    // destroy the timer from inside it.
    ZMTimerReceiver* receiver = receiver_;
    if (receiver == nullptr)
        return;
    try {
        receiver->onTimer();
    } catch (...) {
    }
}
