#pragma once
// Small wave-shape functions shared by the effect modules (the ring
// modulator's carrier, the vinyl modules' modulation shapes, the scratch test
// module's speed sweeps). Plain functions without state; any thread, nothing
// allocates.
#include <cmath>

// [any] Triangle of a phase in cycles: with f the fractional part of x (x -
// trunc(x)), 4f below 0.25, 2 - 4f from 0.25 to below 0.75, 4f - 4 from 0.75
// on, so one cycle runs 0, 1, 0, -1, 0. A negative fractional part (negative x)
// is returned unchanged.
inline float __zmtri__(float x) {
    const float f = x - std::trunc(x);
    if (f < 0.0f)
        return f;
    const float q = 4.0f * f;
    if (q < 1.0f)
        return q;
    if (q < 3.0f)
        return 2.0f - q;
    return q - 4.0f;
}

// [any] The same triangle under the name the vinyl modules use.
inline float zmtri__(float t) {
    return __zmtri__(t);
}

// [any] Rising saw of a phase in cycles: the fractional part x - trunc(x)
// (negative for negative x).
inline float zmpowi__(float t) {
    return t - std::trunc(t);
}

// [any] Square of a phase in cycles: -1 while the fractional part is at most
// 0.5 (every negative x included), +1 above.
inline float zmsqri__(float t) {
    return (t - std::trunc(t)) <= 0.5f ? -1.0f : 1.0f;
}

// [any] The library's names of the triangle and the saw.
inline float zmtri(float x) {
    return __zmtri__(x);
}
inline float zmpowi(float x) {
    return zmpowi__(x);
}

// [any] Triangle that switches to a 2 pi times faster triangle in the second
// and fourth quarter of every unit: with k = trunc(4 (x - trunc(x))), k 0 or
// 2 give zmtri(x), k 1 or 3 zmtri(6.28318548 x); a negative fractional part
// (and a value that is not finite) returns x itself.
inline float zmtripow(float x) {
    if (!std::isfinite(x))
        return x;
    const int k = static_cast<int>(4.0f * (x - std::trunc(x)));
    switch (k) {
    case 0:
    case 2:
        return zmtri(x);
    case 1:
    case 3:
        return zmtri(6.28318548f * x);
    default:
        return x;
    }
}
