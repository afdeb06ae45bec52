/*
 * Checks nextPow2's rounding and its limits, that getRandomNumber stays in a half-open range, and
 * that the clock's milliseconds and days count from 1970.
 */
#include "Shared/ZMLib/Text/ZMNumberUtils.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(NumberUtils, NextPow2) {
    struct Case {
        int n;
        int result;
    };
    const Case cases[] = {
        {5, 8},
        {0, 1},
        {1, 1},
        {-7, 1},
        {2, 2},
        {3, 4},
        {1024, 1024},
        {1025, 2048},
        {1 << 30, 1 << 30},
        {(1 << 30) + 1, 0},
        {INT_MAX, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, nextPow2(c.n)) << c.n;
}

TEST(NumberUtils, RandomNumberStaysInRange) {
    EXPECT_EQ(5, getRandomNumber(5, 5));
    // When the upper bound is not above the lower one, the lower bound comes back.
    EXPECT_EQ(5, getRandomNumber(5, 2));
    for (int i = 0; i < 200; ++i) {
        const int r = getRandomNumber(-3, 4);
        EXPECT_GE(r, -3);
        EXPECT_LT(r, 4);
        const int wide = getRandomNumber(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
    }
}

TEST(NumberUtils, ClockIsSince1970) {
    const long long ms = getCurrentMilliSecond();
    const long day = getCurrentDay();
    EXPECT_GT(ms, 1600000000000LL);  // after September 2020
    // Days should equal milliseconds / 86400000, within one for a day boundary crossed between the
    // two reads.
    EXPECT_NEAR(static_cast<double>(ms / 86400000LL), static_cast<double>(day), 1.0);
}

}  // namespace
