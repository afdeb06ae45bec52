/*
 * Random integers, power-of-two rounding and wall-clock readings; both clock functions scale down
 * one reading of microseconds since the Unix epoch.
 */
#include "Shared/ZMLib/Text/ZMNumberUtils.h"

#include <chrono>
#include <cstdlib>

int getRandomNumber(int a, int b) {
    if (a >= b)
        return a;
    // Computed in long long so that b - a cannot overflow, e.g. a = INT_MIN, b = INT_MAX.
    const long long range = static_cast<long long>(b) - a;
    return static_cast<int>(a + std::rand() % range);
}

int nextPow2(int n) {
    constexpr int kLargest = 1 << 30;
    if (n > kLargest)
        return 0;
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

namespace {

long long microsecondsSince1970() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

long long getCurrentMilliSecond() {
    const long long us = microsecondsSince1970();
    return (us / 1000000) * 1000 + (us % 1000000) / 1000;
}

long getCurrentDay() {
    return static_cast<long>(microsecondsSince1970() / 1000000 / 86400);
}
