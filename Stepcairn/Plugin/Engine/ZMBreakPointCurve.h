#pragma once
// A curve of equally spaced points with one guard point after the last, so
// that reading the point after any point is always valid. The curve owns its
// array. Built during static initialisation; read afterwards from any thread.
#include <cstdint>

struct ZMBreakPointCurve {
    constexpr ZMBreakPointCurve() = default;
    ~ZMBreakPointCurve();
    ZMBreakPointCurve(const ZMBreakPointCurve&) = delete;
    ZMBreakPointCurve& operator=(const ZMBreakPointCurve&) = delete;

    // [main] Appends a point: the new value becomes the last point and the
    // guard. An allocation failure leaves the curve as it was.
    void append(float value);
    // [main] Replaces every float of the array (guard included) by v * scale +
    // offset.
    void scale(float factor, float offset);
    // [main] Frees the array; the curve is empty again.
    void clear();

    // [any] The curve at position p from 0 to 1: x = p * lastIndex, linear
    // between the points int(x) and int(x) + 1 (at p = 1 the last point and the
    // guard). Positions outside 0 to 1 (and NaN) are taken as the nearest end;
    // an empty curve reads 0.
    float read(float p) const;

    // [any]
    bool empty() const { return points == nullptr; }

    float* points = nullptr;  // slots floats, null while empty
    std::uint32_t slots = 1;  // the points plus the guard; 1 when empty
    float lastIndex = -1.0f;  // slots - 2: the index of the last point
};

// [main] Appends 11 points, j = 0 to 10. squared: 1 - a^2 with a = 1 - 0.1 j
// rising (0, 0.19, ... 1) or a = 0.1 j falling (1, 0.99, ... 0). Not squared:
// a^3 with a = 0.1 j rising (0, 0.001, ... 1) or a = 1 - 0.1 j falling (1,
// 0.729, ... 0).
void add10Powered(ZMBreakPointCurve& curve, bool rising, bool squared);
// [main] Appends the value 11 times.
void add10Linear(ZMBreakPointCurve& curve, float value);
