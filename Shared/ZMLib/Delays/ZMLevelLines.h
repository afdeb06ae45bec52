#pragma once
// What the level-driven delays share: a peak follower with a linear release,
// the coefficients of the bilinear smoother (ZMKernels::ZMBilinearSmoother)
// for a frequency, and a pair of power-of-two lines read by the four-point
// cubic at a fractional position, every access wrapped by the mask.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"

#include <cmath>
#include <cstdint>

namespace ZMLevelLines {

// Peak follower: rises to a signed level above it at once and then falls
// linearly to 0, by coefficient x that level every sample (the coefficient
// is 1 / release samples). A level below the value leaves it falling.
// [audio] A plain value.
struct ZMLinearPeak {
    float value = 0.0f;
    float decrement = 0.0f;
    float run(float level, float coefficient) {
        const float fallen = value - decrement;
        value = fallen > 0.0f ? fallen : 0.0f;
        if (level > value) {
            value = level;
            decrement = coefficient * level;
        }
        return value;
    }
};

// Coefficients of the bilinear smoother: y = G (u + u[n - 1]) + H y[n - 2].
struct ZMSmootherCoefficients {
    float H = 1.0f;
    float G = 0.0f;
};
// [any] For a frequency in Hz: g = w + 0.333333 w^3 + 1.333333 w^5 with w = pi
// hz / rate; H = (1 - g) / (1 + g), G = g / (1 + g).
inline ZMSmootherCoefficients smootherFor(float hz, float sampleRate) {
    const float g = ZMKernels::tangentWarp(hz, sampleRate, 1.33333302f);
    return {(1.0f - g) / (1.0f + g), g / (1.0f + g)};
}
// [any] The frequency held to 4.0690105e-5 .. 0.46382192 of the rate (NaN as
// the lower bound).
inline float holdSmootherFrequency(float hz, float sampleRate) {
    const float lo = 4.0690105e-5f * sampleRate;
    const float hi = 0.46382192f * sampleRate;
    return hz > lo ? (hz < hi ? hz : hi) : lo;
}
// [any] Release coefficient 1 / (ms x samples per ms + 1e-9).
inline float releaseCoefficient(float ms, float samplesPerMs) {
    return 1.0f / (ms * samplesPerMs + 1e-9f);
}

// Two lines of N samples, N the smallest power of two not below
// trunc(1,920,000 x rate / 44100) (2^21 at 44.1 kHz). [main] construction,
// allocate and destruction; [audio] the rest.
struct ZMPowerLines {
    // [main] Sizes the lines for the rate; allocates (registered, cleared)
    // only when they must grow. False when that failed (the old lines stay).
    bool sizeFor(float sampleRate, ZMMemoryManager* manager) {
        const double want = std::floor(1920000.0 * static_cast<double>(sampleRate) / 44100.0);
        if (!(want <= ZMDelayLines::kMostFloats))
            return false;  // lines no allocation could hold
        unsigned n = 4;
        while (static_cast<double>(n) < want && n < (1u << 30))
            n <<= 1;
        if ((!lines.valid() || n > lines.capacity) && !lines.allocate(n, manager))
            return false;
        length = n;
        mask = n - 1;
        return true;
    }
    bool valid() const { return lines.valid(); }
    // [audio] Four-point cubic read at position p (any finite value; the
    // whole part wraps through the mask).
    static float read(const float* line, double p, std::uint64_t mask) {
        const double whole = floorOf(p);
        const auto j = static_cast<std::int64_t>(whole);
        const auto m = static_cast<std::int64_t>(mask);
        const float K = static_cast<float>(p - whole);
        return ZMKernels::cubicRead(line[(j - 1) & m], line[j & m], line[(j + 1) & m], line[(j + 2) & m], K,
                                    ZMKernels::ZMCubicOrder::HalfThenSplitDouble);
    }
    // [audio] The same read of two lines at one position (the whole part and
    // fraction found once).
    static void readPair(const float* lineA, const float* lineB, double p, std::uint64_t mask, float& a, float& b) {
        const double whole = floorOf(p);
        const auto j = static_cast<std::int64_t>(whole);
        const auto m = static_cast<std::int64_t>(mask);
        const float K = static_cast<float>(p - whole);
        const std::int64_t i0 = (j - 1) & m, i1 = j & m, i2 = (j + 1) & m, i3 = (j + 2) & m;
        a = ZMKernels::cubicRead(lineA[i0], lineA[i1], lineA[i2], lineA[i3], K,
                                 ZMKernels::ZMCubicOrder::HalfThenSplitDouble);
        b = ZMKernels::cubicRead(lineB[i0], lineB[i1], lineB[i2], lineB[i3], K,
                                 ZMKernels::ZMCubicOrder::HalfThenSplitDouble);
    }
    // [any] std::floor(p) without the library call for |p| < 2^52: the
    // truncated value is exact there, one below it when that lies above p
    // (the sign kept, so -0 stays -0).
    static double floorOf(double p) {
        if (!(std::fabs(p) < 4503599627370496.0))
            return std::floor(p);
        const double t = static_cast<double>(static_cast<std::int64_t>(p));
        return t > p ? t - 1.0 : std::copysign(t, p);
    }
    ZMDelayLines lines;
    unsigned length = 0;
    std::uint64_t mask = 0;
};

}  // namespace ZMLevelLines
