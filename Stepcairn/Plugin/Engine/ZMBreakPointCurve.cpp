/*
 * Holds a float array whose last slot repeats the last point. Append, scale and clear build the
 * array on one thread. Read then interpolates between neighbours, with that copy as the right-hand
 * neighbour of the last point.
 */
#include "Stepcairn/Plugin/Engine/ZMBreakPointCurve.h"

#include <new>

ZMBreakPointCurve::~ZMBreakPointCurve() {
    clear();
}

void ZMBreakPointCurve::clear() {
    delete[] points;
    points = nullptr;
    slots = 1;
    lastIndex = -1.0f;
}

void ZMBreakPointCurve::append(float value) {
    // Each append copies the whole array. From empty (slots 1), appending a then b gives [a, a],
    // then [a, b, b], with slots 3 and lastIndex 1.
    float* grown = new (std::nothrow) float[slots + 1];
    if (!grown)
        return;
    for (std::uint32_t i = 0; i + 1 < slots; ++i)
        grown[i] = points[i];
    grown[slots - 1] = value;
    grown[slots] = value;
    delete[] points;
    points = grown;
    ++slots;
    lastIndex = static_cast<float>(slots) - 2.0f;
}

void ZMBreakPointCurve::scale(float factor, float offset) {
    if (!points)
        return;
    for (std::uint32_t i = 0; i < slots; ++i)
        points[i] = points[i] * factor + offset;
}

float ZMBreakPointCurve::read(float p) const {
    if (!points)
        return 0.0f;
    if (!(p > 0.0f))
        p = 0.0f;
    else if (p > 1.0f)
        p = 1.0f;
    // With 3 points (lastIndex 2), p 0.75 gives x 1.5, i 1 and frac 0.5, which is halfway between
    // points 1 and 2. With a single point lastIndex is 0, so every p reads point 0.
    const float x = p * lastIndex;
    auto i = static_cast<std::uint32_t>(x);
    // Keeps the next point inside the array whatever the rounding of x.
    if (i + 2 > slots)
        i = slots - 2;
    const float frac = x - static_cast<float>(i);
    return points[i] + (points[i + 1] - points[i]) * frac;
}

void add10Powered(ZMBreakPointCurve& curve, bool rising, bool squared) {
    for (int j = 0; j <= 10; ++j) {
        const double tenth = 0.1 * j;
        double v;
        if (squared) {
            const double a = rising ? 1.0 - tenth : tenth;
            v = 1.0 - a * a;
        } else {
            const double a = rising ? tenth : 1.0 - tenth;
            v = a * a * a;
        }
        curve.append(static_cast<float>(v));
    }
}

void add10Linear(ZMBreakPointCurve& curve, float value) {
    for (int j = 0; j <= 10; ++j)
        curve.append(value);
}
