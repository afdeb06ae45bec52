/*
 * Builds at compile time a resonance curve x^(1/4) and an input-gain curve with per-entry slopes,
 * both sampled on evenly spaced points of 0 ... 1. Each curve is exposed under two table names,
 * and resonanceInputGain interpolates the gain curve linearly.
 */
#include "Shared/ZMLib/Filters/ZMResonanceCurves.h"

namespace {

// Square root by Newton's method, usable in constant expressions.
constexpr double constSqrt(double x) {
    if (x <= 0.0)
        return 0.0;
    // Starting at max(x, 1), which is at or above the root, each Newton step decreases until
    // rounding stops it, and that ends the loop.
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 200; ++i) {
        const double next = 0.5 * (r + x / r);
        if (next >= r)
            break;
        r = next;
    }
    return r;
}

// Rounded to 6 decimals (values are not negative).
constexpr double sixDecimals(double x) {
    return static_cast<double>(static_cast<long long>(x * 1e6 + 0.5)) / 1e6;
}

struct Curves {
    float resonance[kResonanceCurveEntries] = {};
    float gain[kResonanceCurveEntries][2] = {};
};

constexpr Curves makeCurves() {
    Curves c;
    const double last = kResonanceCurveEntries - 1;
    const double sqrt2m1 = constSqrt(2.0) - 1.0;
    for (int j = 0; j < kResonanceCurveEntries; ++j) {
        const double x = j / last;
        c.resonance[j] = static_cast<float>(sixDecimals(constSqrt(constSqrt(x))));
        // The gain runs from 1 at x 0 down to 2 - sqrt 2, about 0.585786, at x 1.
        c.gain[j][0] = static_cast<float>(sixDecimals(1.0 - sqrt2m1 * (1.0 - constSqrt(1.0 - x))));
    }
    for (int i = 0; i + 1 < kResonanceCurveEntries; ++i)
        c.gain[i][1] = c.gain[i + 1][0] - c.gain[i][0];
    c.gain[kResonanceCurveEntries - 1][1] = 0.0f;
    return c;
}

constexpr Curves kCurves = makeCurves();

}  // namespace

const float (&sDataList145table)[kResonanceCurveEntries] = kCurves.resonance;
const float (&sDataList150table)[kResonanceCurveEntries][2] = kCurves.gain;
const float (&sDataList241table)[kResonanceCurveEntries] = kCurves.resonance;
const float (&sDataList246table)[kResonanceCurveEntries][2] = kCurves.gain;

float resonanceInputGain(float a) {
    constexpr float last = static_cast<float>(kResonanceCurveEntries - 1);
    // An a at or below 0, or NaN, gives position 0; an a of 1 or more gives the last entry, whose
    // zero slope returns 0.585786.
    float p = a > 0.0f ? last * a : 0.0f;
    if (p > last)
        p = last;
    const int i = static_cast<int>(p);
    return sDataList150table[i][0] + (p - static_cast<float>(i)) * sDataList150table[i][1];
}
