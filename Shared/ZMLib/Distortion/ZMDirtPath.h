#pragma once
// The distortion path of the lo-fi degrader and the second bit crusher: a
// state-variable high-pass step on 50 x the input, a clipping curve and a
// state-variable low-pass step (two ZMBsmallfilter objects per channel, the
// high-pass at f 0.011859 and the low-pass at f 0.38, both with damping 1,
// coefficients that do not follow the sample rate).
//
// The curve is c(a) = a (1 - |a| / 8) for |a| <= 2.5 and +-2.5 beyond: it
// reaches 1.71875 at 2.5 and jumps to 2.5 just above it.
//
// [audio] Header-only; nothing here allocates or locks.
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"

#include <cmath>

namespace ZMDirtPath {

constexpr double kHighPassF = 0.011859;
constexpr double kLowPassF = 0.38;
constexpr double kInputGain = 50.0;
constexpr double kClipEdge = 2.5;

// [any] The clipping curve.
inline double clip(double a) {
    const double m = std::fabs(a);
    if (m > kClipEdge)
        return a > 0.0 ? kClipEdge : -kClipEdge;
    return a * (1.0 - m * 0.125);
}

// [audio] One sample of the path: the low-pass output of the clipped
// high-pass output of 50 x.
inline double run(ZMBsmallfilter& highPass, ZMBsmallfilter& lowPass, double x) {
    return lowPass.process(clip(highPass.process(kInputGain * x)));
}

// [audio] The filters' states and coefficients cleared, then the path's two
// coefficients set.
inline void resetFilters(ZMBsmallfilter& highPass, ZMBsmallfilter& lowPass) {
    highPass.reset();
    lowPass.reset();
    highPass.f = kHighPassF;
    lowPass.f = kLowPassF;
}

}  // namespace ZMDirtPath
