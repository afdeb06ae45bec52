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
// The filters are built with output selectors 1 (high-pass) and 0
// (low-pass); Channel relies on that.
//
// [audio] Header-only; nothing here allocates or locks.
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"

#include <cmath>

namespace ZMDirtPath {

constexpr double kHighPassF = 0.011859;
constexpr double kLowPassF = 0.38;
constexpr double kInputGain = 50.0;
constexpr double kClipEdge = 2.5;

// [any] The clipping curve (without branches: noise crosses the edge at
// random).
inline double clip(double a) {
    const double m = std::fabs(a);
    const double inside = a * (1.0 - m * 0.125);
    const double edge = std::copysign(kClipEdge, a);
    return m > kClipEdge ? edge : inside;
}

// [audio] One sample of the path on the filters themselves: the low-pass
// output of the clipped high-pass output of 50 x.
inline double run(ZMBsmallfilter& highPass, ZMBsmallfilter& lowPass, double x) {
    return lowPass.process(clip(highPass.process(kInputGain * x)));
}

// One channel's path with the two filters' states in locals for the length
// of a block: load, run per sample, keep.
struct Channel {
    double hLow, hHigh, hBand, hF, hQ;
    double lLow, lHigh, lBand, lF, lQ;
    ZMBsmallfilter& highPass;
    ZMBsmallfilter& lowPass;

    Channel(ZMBsmallfilter& hp, ZMBsmallfilter& lp)
        : hLow(hp.low),
          hHigh(hp.high),
          hBand(hp.band),
          hF(hp.f),
          hQ(hp.q),
          lLow(lp.low),
          lHigh(lp.high),
          lBand(lp.band),
          lF(lp.f),
          lQ(lp.q),
          highPass(hp),
          lowPass(lp) {}
    // The same steps as ZMBsmallfilter::process, high-pass then low-pass.
    double run(double x) {
        hHigh = kInputGain * x + 1e-10 - hLow - hQ * hBand;
        hBand = hBand + 1e-10 + hHigh * hF;
        hLow = hLow - 1e-10 + hBand * hF;
        lHigh = clip(hHigh) + 1e-10 - lLow - lQ * lBand;
        lBand = lBand + 1e-10 + lHigh * lF;
        lLow = lLow - 1e-10 + lBand * lF;
        return lLow;
    }
    void keep() const {
        highPass.low = hLow;
        highPass.high = hHigh;
        highPass.band = hBand;
        lowPass.low = lLow;
        lowPass.high = lHigh;
        lowPass.band = lBand;
    }
};

// [audio] The filters' states and coefficients cleared, then the path's two
// coefficients set.
inline void resetFilters(ZMBsmallfilter& highPass, ZMBsmallfilter& lowPass) {
    highPass.reset();
    lowPass.reset();
    highPass.f = kHighPassF;
    lowPass.f = kLowPassF;
}

}  // namespace ZMDirtPath
