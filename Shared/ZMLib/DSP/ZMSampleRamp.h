#pragma once
// Sample ramp of the effect modules: a goal set by the parameter code, a
// current value that moves towards it by a step every sample, and a step
// recomputed at every control tick so that the goal is reached within one
// control period.
//
// At each tick step = (target - current) x (1 / control rate), the
// reciprocal read from the system information. A step strictly inside the
// snap window (snapLow, snapHigh) snaps the ramp: current = target, step 0.
// The modules differ in their window (+-1e-7, +-1e-8, or the lopsided
// (-1e-7, 1e-8)), so each passes its own. T is float or double; the double
// form is the parameter smoother of the product's effects.
//
// [audio] setTarget also on the thread that sets parameters, which in the
// product is the audio thread. A plain value: copy, assign, and keep in
// arrays freely. Allocates nothing.
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>

template <class T>
class ZMSampleRamp {
public:
    // A ramp at 0 with step 0 snapping inside +-snapBound. Without a system
    // information the ramp snaps to its target at every tick.
    explicit ZMSampleRamp(ZMSystemInfo* info = nullptr, T snapBound = T(1e-8))
        : ZMSampleRamp(info, -snapBound, snapBound) {}
    // The same with a window that need not be symmetric.
    ZMSampleRamp(ZMSystemInfo* info, T low, T high)
        : systemInfo(info),
          target(0),
          current(0),
          step(0),
          snapLow(low),
          snapHigh(high) {}

    // A new target; reached over the next control period. A target that is
    // not finite is ignored, so a bad value can never poison the ramp.
    void setTarget(T value) {
        if (std::isfinite(value))
            target = value;
    }

    // Control tick: recomputes the step, snapping small ones.
    void clock() {
        if (!systemInfo) {
            snap();
            return;
        }
        step = (target - current) * static_cast<T>(systemInfo->cRateInv);
        if (step > snapLow && step < snapHigh) {
            step = 0;
            current = target;
        }
    }

    // One sample: current += step; returns the new current value.
    T advance() {
        current += step;
        return current;
    }

    // Run start: current = target, step 0.
    void snap() {
        current = target;
        step = 0;
    }

    // Target and current both become value (finite values only), step 0.
    void jumpTo(T value) {
        setTarget(value);
        snap();
    }

    ZMSystemInfo* systemInfo;
    T target;
    T current;
    T step;
    T snapLow;  // steps strictly inside (snapLow, snapHigh) snap to the target
    T snapHigh;
};
