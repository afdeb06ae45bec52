/*
 * Answers the steady clock's time since its epoch in whole microseconds, with any finer part
 * truncated.
 */
#include "Platform/OS/OSClock.h"

#include <chrono>

std::int64_t OSMonotonicClock::nowMicroseconds() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
