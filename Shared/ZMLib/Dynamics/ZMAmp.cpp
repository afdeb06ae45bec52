/*
 * Implements a gain stage with a per-sample gain ramp, a constant-power pan and a gate keyed on an
 * outside level. setParameter turns each control-period value into a ramp step, a pan move or one
 * gate update. clock turns the pan into the two channel gains, and blockprocess applies gain, gate
 * and pan while advancing the ramp and the gate's fade.
 */
#include "Shared/ZMLib/Dynamics/ZMAmp.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

float ZMAmp::_eflevel = 1.0f;

ZMAmp::ZMAmp(int id, float& level, ZMSystemInfo& info) : ZMEffect(id, 3, info, nullptr), levelSource(&level) {
    setNames();
}

ZMAmp::ZMAmp(int id, ZMSystemInfo& info) : ZMEffect(id, 3, info, nullptr), levelSource(&_eflevel) {
    setNames();
}

void ZMAmp::setNames() {
    std::snprintf(effectName, kZMEffectNameSize, "Amp");
    const char* const names[3] = {"Amp", "Pan", "Gate"};
    nameParameters(names, 3);
}

void ZMAmp::reset() {
    leftGain = rightGain = 0.0f;
    currentGain = 0.0f;
    increment = 0.0f;
    pan = 0.5f;
    gateGain = 1.0f;
    gateOpen = 1;
    holdCounter = 0;
    follower = 1.0f;
}

void ZMAmp::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    if (!std::isfinite(x))
        return;  // stored as given; a broken value moves nothing
    switch (index) {
    case 0:
        // The step spreads the change over cRate samples: from 0 to 1 with cRate 64 the gain grows
        // by 1/64 per sample.
        increment = (x - currentGain) / systemInfo->cRate;
        // A near-silent target and gain are snapped to exactly 0, so no tiny step keeps drifting.
        if (x < 0.00001f && currentGain < 0.0001f)
            currentGain = increment = 0.0f;
        break;
    case 1:
        // Each update goes half-way: from 0.5 toward 1 the pan becomes 0.75, then 0.875.
        pan = (x + pan) * 0.5f + 1e-10f;
        break;
    case 2:
        gateStep(x);
        break;
    default:
        break;
    }
}

void ZMAmp::gateStep(float x) {
    const float threshold = 0.8f * x * x + 1e-10f;
    const float level = *levelSource * 0.010526338f;
    // The follower moves about 19% of the way to the scaled level per update; the threshold is 0.2
    // at x = 0.5.
    follower = level + 0.811516f * (follower - level);
    if (!std::isfinite(follower))
        follower = 1.0f;
    // gateGain is snapped to 0 or 1, so each update starts the fade from a fixed point.
    const int state = gateGain >= 0.001f ? 1 : 0;
    gateGain = static_cast<float>(state);
    if (follower >= threshold) {
        // Every update at the threshold opens the gate (from 0.005) and arms
        // the hold again, so a level hovering about the threshold keeps it
        // open: it closes only after kGateHold updates in a row below.
        gateOpen = 1;
        holdCounter = kGateHold;
        if (state == 0)
            gateGain = 0.005f;
        return;
    }
    if (holdCounter > 0) {
        gateOpen = state;
        --holdCounter;
        return;
    }
    // Closing starts just below 1, so the squaring in blockprocess makes the gain decay.
    gateOpen = 0;
    if (state == 1)
        gateGain = 0.999999f;
}

void ZMAmp::clock() {
    const float k = wetGain * 2.828426f;
    const float p = pan < 0.0f ? 0.0f : (pan > 1.0f ? 1.0f : pan);
    // Pan 0 is "L100": the processed signal on the left.
    leftGain = std::sqrt(1.0f - p) * k;
    rightGain = std::sqrt(p) * k;
}

void ZMAmp::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    for (int i = 0; i < count; ++i) {
        const float g = currentGain * gateGain;
        left[i] *= g * leftGain + dryGain;
        right[i] *= g * rightGain + dryGain;
        currentGain += increment;
        if (gateOpen) {
            // From 0.005 the gain reaches 1 after 20 samples.
            gateGain += 0.05f;
            gateGain = gateGain < 1.0f ? gateGain : 1.0f;
        } else {
            gateGain = gateGain * gateGain + 1e-10f;
        }
    }
}

void ZMAmp::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        // Display only: both branches give 0 dB at 0.5, with 6 dB at 1 and -96 dB at 0.
        ZMFormatValueText(text, "%.2f db", x > 0.5f ? 12.0f * x - 6.0f : 192.0f * x - 96.0f);
        break;
    case 1:
        x = ZMClampUnit(x);
        if (x < 0.49f)
            ZMFormatValueText(text, "L%d", static_cast<int>(100.0f - 200.0f * x));
        else if (x > 0.51f)
            ZMFormatValueText(text, "R%d", static_cast<int>(200.0f * x - 100.0f));
        else
            ZMFormatValueText(text, "Center");
        break;
    case 2:
        ZMFormatValueText(text, "%3.2f", 100.0f * x);
        break;
    default:
        ZMFormatValueText(text, "%s", "");
        break;
    }
}
