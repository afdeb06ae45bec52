/*
 * Checks the two prime tables against a sieve up to 44101. getPrime4590 must list every prime in
 * order as floats. getPrime44100 must map each n to the index, in that list, of the largest prime
 * not above n.
 */
#include "Shared/ZMLib/DSP/ZMPrimeTables.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ZMPrimeTables, ListAndRoundingAgreeWithASieve) {
    const int limit = 44102;
    std::vector<bool> prime(limit, true);
    prime[0] = prime[1] = false;
    for (int i = 2; i < limit; ++i)
        if (prime[i])
            for (int j = 2 * i; j < limit; j += i)
                prime[j] = false;
    std::vector<int> primes;
    for (int i = 2; i < limit; ++i)
        if (prime[i])
            primes.push_back(i);
    ASSERT_EQ(static_cast<std::size_t>(kPrimeCount), primes.size());

    const float* list = getPrime4590();
    EXPECT_EQ(2.0f, list[0]);
    EXPECT_EQ(44101.0f, list[kPrimeCount - 1]);
    for (int i = 0; i < kPrimeCount; ++i)
        ASSERT_EQ(static_cast<float>(primes[static_cast<std::size_t>(i)]), list[i]) << i;

    const float* round = getPrime44100();
    int largest = -1;
    for (int n = 0; n < kPrimeRoundCount; ++n) {
        if (n >= 2 && prime[n])
            ++largest;
        // n below 2 has no prime and expects 0; at n = 4 the primes 2 and 3 are counted, so
        // largest is 1 and list[1] is 3.
        const float expected = largest < 0 ? 0.0f : static_cast<float>(largest);
        ASSERT_EQ(expected, round[n]) << n;
        if (n >= 2) {
            // The indexed prime may never exceed n.
            ASSERT_LE(list[static_cast<int>(round[n])], static_cast<float>(n));
        }
    }
    EXPECT_EQ(3.0f, list[static_cast<int>(round[4])]);
    EXPECT_EQ(44089.0f, list[static_cast<int>(round[44099])]);
}
