#pragma once
// Parameter smoother (ramp) of the effect modules: a target set by
// setParameter, a current value that moves towards it by a step every
// sample, and a step recomputed at every control tick so that the target is
// reached within one control period.
//
// At each tick step = (target - current) x (1 / control rate), the
// reciprocal read from the system information. A step strictly between
// -snapBound and +snapBound snaps the ramp: current = target, step 0. The
// modules differ in their bound (kZMSnapBound, kZMSnapBoundFloat, 1e-7), so
// each passes its own.
//
// [audio] setTarget also on the thread that sets parameters, which in the
// product is the audio thread. A plain value: copy, assign, and keep in
// arrays freely. Allocates nothing.
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>

// The usual snap bound, and the single-precision 1e-8 that some modules use.
constexpr double kZMSnapBound = 1e-8;
constexpr double kZMSnapBoundFloat = 9.99999993922529e-9;

class ZMParamSmoother {
public:
    // A ramp at 0 with step 0. Without a system information the ramp snaps
    // to its target at every tick.
    explicit ZMParamSmoother(ZMSystemInfo* info = nullptr, double snapBound = kZMSnapBound)
        : systemInfo(info),
          target(0.0),
          current(0.0),
          step(0.0),
          snapBound(snapBound) {}

    // A new target; reached over the next control period. A target that is
    // not finite is ignored, so a bad value can never poison the ramp.
    void setTarget(double value) {
        if (std::isfinite(value))
            target = value;
    }

    // Control tick: recomputes the step, snapping small ones.
    void clock() {
        if (!systemInfo) {
            snap();
            return;
        }
        step = (target - current) * static_cast<double>(systemInfo->cRateInv);
        if (step > -snapBound && step < snapBound) {
            step = 0.0;
            current = target;
        }
    }

    // One sample: current += step; returns the new current value.
    double advance() {
        current += step;
        return current;
    }

    // Run start: current = target, step 0.
    void snap() {
        current = target;
        step = 0.0;
    }

    // Target and current both become value (finite values only), step 0.
    void jumpTo(double value) {
        setTarget(value);
        snap();
    }

    ZMSystemInfo* systemInfo;
    double target;
    double current;
    double step;
    double snapBound;  // steps strictly inside +-snapBound snap to the target
};
