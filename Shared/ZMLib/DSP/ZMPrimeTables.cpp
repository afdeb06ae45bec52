/*
 * Builds both prime tables at compile time with a sieve of Eratosthenes and exposes them as
 * constant arrays, so nothing is computed at start-up.
 */
#include "Shared/ZMLib/DSP/ZMPrimeTables.h"

namespace {

// Numbers up to this bound are sieved; the 4590th prime is 44101.
constexpr int kSieveLimit = 44102;

struct PrimeTables {
    std::array<float, kPrimeCount> primes{};
    std::array<float, kPrimeRoundCount> rounding{};
};

constexpr PrimeTables buildPrimeTables() {
    std::array<bool, kSieveLimit> composite{};
    for (int i = 2; i * i < kSieveLimit; ++i) {
        if (composite[i])
            continue;
        for (int j = i * i; j < kSieveLimit; j += i)
            composite[j] = true;
    }
    PrimeTables t;
    int count = 0;
    int lastIndex = 0;
    for (int n = 2; n < kSieveLimit; ++n) {
        // Only the first kPrimeCount primes are listed, and lastIndex stays on the latest listed
        // one; rounding[10] is 3, the index of 7, while rounding[0] and rounding[1] keep their
        // initial 0.
        if (!composite[n] && count < kPrimeCount) {
            t.primes[count] = static_cast<float>(n);
            lastIndex = count;
            ++count;
        }
        if (n < kPrimeRoundCount)
            t.rounding[n] = static_cast<float>(lastIndex);
    }
    return t;
}

constexpr PrimeTables kTables = buildPrimeTables();
static_assert(kTables.primes[kPrimeCount - 1] == 44101.0f, "the last listed prime is 44101");

}  // namespace

const std::array<float, kPrimeCount> sDataList135table = kTables.primes;
const std::array<float, kPrimeRoundCount> sroundPrime136table = kTables.rounding;

const float* getPrime4590() {
    return sDataList135table.data();
}

const float* getPrime44100() {
    return sroundPrime136table.data();
}
