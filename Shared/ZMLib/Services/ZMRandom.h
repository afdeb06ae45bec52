#pragma once
// The library's shared multiplicative pseudo-random generator. Its state is
// ZMLIB::randStart; one step replaces x by (x * 16807, wrapped to a signed
// 32-bit value) remainder 2147483647, the remainder keeping the sign of the
// dividend, so the state may be negative. A step's value x * 2^-32 + 0.5 lies
// from 0 to 1 inclusive: a state close to +-2^31 gives exactly 0 or 1, and no
// caller may rely on a value strictly between them.
//
// The state is plain process-wide data, used on the main thread only (and by
// static initialisation before any instance exists).
#include <cstdint>

// Value of ZMLIB::randStart in the program image, before anything draws.
inline constexpr std::int32_t kRandStartInitial = 645637;

// [any] One step of the generator.
constexpr std::int32_t zmRandNext(std::int32_t x) {
    // The product is formed in 64 bits and wrapped to 32 bits; C++20 converts
    // out-of-range values modulo 2^32.
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(x) * 16807));
    return wrapped % 2147483647;
}

// [any] The value of a state from 0 to 1: float(x) * 2^-32 + 0.5 in single
// precision.
constexpr float zmRandUnit(std::int32_t x) {
    return static_cast<float>(x) * 0x1p-32f + 0.5f;
}

// [any] The value of a state from -1 to 1: float(x) * 2^-31.
constexpr float zmRandBipolar(std::int32_t x) {
    return static_cast<float>(x) * 0x1p-31f;
}
