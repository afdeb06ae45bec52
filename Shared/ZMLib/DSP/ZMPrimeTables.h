#pragma once
// Prime tables of the reverbs, constant data readable from any thread:
// sDataList135table lists the first 4590 primes (2 to 44101) as floats;
// sroundPrime136table has 44100 entries, entry n being the index in the
// prime list of the largest prime not above n (0 for n below 2), so that
// rounding a length L down to a prime is two lookups:
// sDataList135table[sroundPrime136table[L]].
#include <array>

constexpr int kPrimeCount = 4590;
constexpr int kPrimeRoundCount = 44100;

extern const std::array<float, kPrimeCount> sDataList135table;
extern const std::array<float, kPrimeRoundCount> sroundPrime136table;

// [any]
const float* getPrime4590();
const float* getPrime44100();
