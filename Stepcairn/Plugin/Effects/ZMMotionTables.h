#pragma once
// The process-wide tables that the effect run's motions and the user slots
// read: the 20 motion curves of 513 points (curve c is motion mode c + 1;
// points 0 to 511 hold the shape at x = i / 512, point 512 repeats point
// 511), a flag per curve that marks a bipolar curve (a depth around the
// start value instead of an end value), and the 512 pre-drawn random values
// from 0 to 1 inclusive with the shared draw position. The engine defines
// and builds them with its other tables (ZMEngineTables).
//
// Threads: after static initialisation the tables are only read, from any
// thread; the draw position is the one value that changes.
#include <algorithm>
#include <atomic>
#include <cstdint>

inline constexpr int kNumMotionCurves = 20;
inline constexpr int kMotionCurvePoints = 513;  // 512 points and the guard
inline constexpr int kNumRandVals = 512;

extern float motiondata[kNumMotionCurves][kMotionCurvePoints];
extern unsigned char motiondatabipo[kNumMotionCurves];

// [any] The value of curve 0 to 19 at run position 0 to 1, as an effect run
// reads it: between points int(507 p) and the next one (points 509 to 512
// are never read).
inline float motionCurveAt(int curve, double position) {
    constexpr float kCurveSpan = 507.0f;
    const float* points = motiondata[curve];
    const float x = static_cast<float>(position) * kCurveSpan;
    const int i0 = std::clamp(static_cast<int>(x), 0, static_cast<int>(kCurveSpan));
    const float f = x - static_cast<float>(i0);
    return points[i0] + (points[i0 + 1] - points[i0]) * f;
}

extern float s_RandVals[kNumRandVals];
// The shared draw position: a draw reads entry position AND 511 and advances
// the position by one (relaxed; it wraps modulo 2^32). 0 at load, never reset.
extern std::atomic<std::uint32_t> s_RandIndex;

// [any] One draw: the entry at the shared position, which then advances by one.
// Lock-free and allocation-free.
float getRandValue();
