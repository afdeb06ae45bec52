#pragma once
// Small numeric helpers the value widgets share.
#include <cmath>
#include <cstdint>
#include <limits>

namespace zmwidget {

// [any] The fraction value stands for in min..max; 0 for an empty range
// (min equal to max), which has no fraction.
inline float rangeFraction(float value, float min, float max) {
    const float span = max - min;
    if (span == 0.f) {
        return 0.f;
    }
    return (value - min) / span;
}

// [any] v truncated to an int; NaN gives 0 and values beyond the int range
// stop at its ends, so a float from outside never feeds an undefined conversion.
inline int truncToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

inline float clampf(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace zmwidget
