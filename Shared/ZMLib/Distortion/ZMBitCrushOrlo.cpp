/*
 * Implements both bit crushers. Each block advances a phase by increment per sample. Whenever the
 * integer part of the phase (plus 1 in the second class) changes, it captures new held values,
 * truncated toward zero to multiples of step; between captures the held values repeat.
 * ZMBitCrushOrlo blends them in with an unsmoothed mix. ZMBitCrushOrlo2 runs both channels through
 * the distortion path on every sample, captures a blend of path and input, and ramps its mix and
 * distortion amount by steps that clock sets.
 */
#include "Shared/ZMLib/Distortion/ZMBitCrushOrlo.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Distortion/ZMDirtPath.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kBrokenLevel = 1e30f;
// A ramp step smaller than this in magnitude snaps the ramp onto its target, so the ramp ends
// exactly there.
constexpr float kRampSnap = 1e-7f;
constexpr float kSmallestStep = 0.000001f;

// NaN as 0.
inline float finiteOrZero(float x) {
    return std::isnan(x) ? 0.0f : x;
}

// "bit" x: the step x / 8 within kSmallestStep .. 1.
inline float stepOf(float x) {
    // Bit 0.5 gives step 0.0625, so 0.3 becomes trunc(4.8) x 0.0625 = 0.25.
    return std::clamp(finiteOrZero(x) / 8.0f, kSmallestStep, 1.0f);
}

// "srate" x: captures per sample at 44.1 kHz, steps of 1 / 80.
inline float capturesOf(float x) {
    const float v = finiteOrZero(x);
    if (v > 1.0f)
        return 1.0f;
    // 0.22 gives trunc(17.6) = 17 steps, which is 0.2125 captures per 44.1 kHz sample. Anything
    // below 0.0125, NaN included, gives the lowest rate, 0.0125.
    return std::trunc(80.0f * std::max(v, 0.0125f)) * 0.0125f;
}

}  // namespace

ZMBitCrushOrlo::ZMBitCrushOrlo(int id, ZMSystemInfo& info) : ZMEffect(id, 2, info, nullptr) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "bitchcrush_c");
    const char* const names[2] = {"bit", "srate"};
    nameParameters(names, 2);
    values[0] = 0.0f;
    values[1] = 0.22f;
    defaults[0] = defaults[1] = 0.5f;
    rateFactor = 44100.0f / info.sampleRate;
    step = static_cast<double>(kSmallestStep);
    reciprocal = 1.0 / step;
    // values[1] is set without setParameter, so the increment for 0.22 is computed here: at 48 kHz
    // it is 0.2125 x 0.91875, about 0.195.
    increment = capturesOf(0.22f) * rateFactor;
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMBitCrushOrlo::~ZMBitCrushOrlo() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMBitCrushOrlo::onSRATEChange() {
    rateFactor = 44100.0f / systemInfo->sampleRate;
}

void ZMBitCrushOrlo::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    if (index == 0) {
        step = static_cast<double>(stepOf(value));
        reciprocal = 1.0 / step;
    } else if (index == 1) {
        increment = capturesOf(value) * rateFactor;
    }
}

void ZMBitCrushOrlo::clock() {}

void ZMBitCrushOrlo::setdrywet(float x) {
    mix = std::isfinite(x) ? x : 0.0f;
}

void ZMBitCrushOrlo::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    const double q = step, inv = reciprocal;
    const float m = mix, inc = increment;
    float p = phase, last = previousK, hl = heldLeft, hr = heldRight;
    for (int i = 0; i < count; ++i) {
        p += inc;
        // Restarting at 0 keeps the integer part in 0 .. 31: with increment 0.2125, the 151st
        // sample passes 32 and the phase starts again.
        if (p >= 32.0f)
            p = 0.0f;
        const float k = std::trunc(p);
        if (k != last) {
            last = k;
            // Truncation is toward zero: with step 0.0625, -0.3 becomes -0.25.
            hl = static_cast<float>(std::trunc(static_cast<double>(left[i]) * inv) * q);
            hr = static_cast<float>(std::trunc(static_cast<double>(right[i]) * inv) * q);
        }
        left[i] += m * (hl - left[i]);
        right[i] += m * (hr - right[i]);
    }
    phase = p;
    previousK = last;
    heldLeft = hl;
    heldRight = hr;
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), kBrokenLevel))
        heldLeft = heldRight = 0.0f;
}

void ZMBitCrushOrlo::getParameterValueString(unsigned, float, char* out) {
    ZMFormatValueText(out, "%s", "todo");
}

// onSRATEChange runs before setParameter(1), which reads rateFactor. The ramp fields are zeroed
// last, so the mix starts at rest at 0 with target 0.
ZMBitCrushOrlo2::ZMBitCrushOrlo2(int id, ZMSystemInfo& info)
    : ZMEffect(id, 3, info, nullptr),
      highLeft(std::make_unique<ZMBsmallfilter>(1, 0.0f, info)),
      highRight(std::make_unique<ZMBsmallfilter>(1, 0.0f, info)),
      lowLeft(std::make_unique<ZMBsmallfilter>(0, 0.0f, info)),
      lowRight(std::make_unique<ZMBsmallfilter>(0, 0.0f, info)) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "bitchcrush_c");
    values[1] = 0.22f;
    reset();
    onSRATEChange();
    const char* const names[3] = {"bit", "srate", "dist"};
    nameParameters(names, 3);
    setParameter(0, 0.0f);
    setParameter(1, 0.22f);
    setParameter(2, 0.22f);
    defaults[0] = defaults[1] = defaults[2] = 0.5f;
    setdrywet(0.0f);
    mix = mixStep = dirt = dirtStep = 0.0f;
}

ZMBitCrushOrlo2::~ZMBitCrushOrlo2() = default;

void ZMBitCrushOrlo2::onSRATEChange() {
    rateRatio = systemInfo->sampleRate / 44100.0f;
    rateFactor = 44100.0f / systemInfo->sampleRate;
}

void ZMBitCrushOrlo2::reset() {
    ZMDirtPath::resetFilters(*highLeft, *lowLeft);
    ZMDirtPath::resetFilters(*highRight, *lowRight);
}

void ZMBitCrushOrlo2::restartSignal() {
    reset();
    rawLeft = rawRight = heldLeft = heldRight = 0.0f;
}

void ZMBitCrushOrlo2::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    switch (index) {
    case 0:
        bit = value;
        step = stepOf(value);
        reciprocal = 1.0f / step;
        // The held values are re-quantised from the raw captures, so a new bit depth is heard at
        // once rather than at the next capture.
        heldLeft = std::trunc(rawLeft * reciprocal) * step;
        heldRight = std::trunc(rawRight * reciprocal) * step;
        break;
    case 1:
        srate = value;
        increment = capturesOf(value) * rateFactor;
        break;
    case 2:
        dirtTarget = finiteOrZero(value);
        break;
    default:
        break;
    }
}

void ZMBitCrushOrlo2::setdrywet(float x) {
    wetGain = std::isfinite(x) ? x : 0.0f;
}

void ZMBitCrushOrlo2::clock() {
    const float inv = systemInfo->cRateInv;
    // Each step spreads the distance to the target over one control period: with cRateInv 1/32, a
    // mix going from 0 to 1 moves 0.03125 per sample.
    mixStep = (wetGain - mix) * inv;
    if (mixStep > -kRampSnap && mixStep < kRampSnap) {
        mixStep = 0.0f;
        mix = wetGain;
    }
    dirtStep = (dirtTarget - dirt) * inv;
    if (dirtStep > -kRampSnap && dirtStep < kRampSnap) {
        dirtStep = 0.0f;
        dirt = dirtTarget;
    }
}

void ZMBitCrushOrlo2::blockprocess(float* left, float* right, int count) {
    // Returns only when the mix target is 0 and no ramp is running; a fade down to 0 still runs
    // until clock snaps it.
    if (count < 1 || (wetGain == 0.0f && mixStep == 0.0f))
        return;
    ZMDenormalGuard guard;
    ZMDirtPath::Channel pathLeft(*highLeft, *lowLeft), pathRight(*highRight, *lowRight);
    const float q = step, inv = reciprocal, inc = increment;
    float m = mix, h = dirt, p = phase, last = previousK;
    for (int i = 0; i < count; ++i) {
        const float x = left[i], y = right[i];
        m += mixStep;
        h += dirtStep;
        // The path runs on every sample, not only at captures, so its filters follow the
        // continuous input.
        const float dl = static_cast<float>(pathLeft.run(x));
        const float dr = static_cast<float>(pathRight.run(y));
        p += inc;
        if (p >= 44100.0f)
            p = 0.0f;
        const float k = std::trunc(p + 1.0f);
        if (k != last) {
            last = k;
            // With distortion h 0.22, the capture is 0.022 of the path output plus 0.78 of the
            // input.
            const float scaled = h * 0.1f, clean = 1.0f - h;
            rawLeft = dl * scaled + x * clean;
            rawRight = dr * scaled + y * clean;
            heldLeft = std::trunc(rawLeft * inv) * q;
            heldRight = std::trunc(rawRight * inv) * q;
        }
        left[i] = m * heldLeft + (1.0f - m) * x;
        right[i] = m * heldRight + (1.0f - m) * y;
    }
    pathLeft.keep();
    pathRight.keep();
    mix = m;
    dirt = h;
    phase = p;
    previousK = last;
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), kBrokenLevel))
        restartSignal();
}

void ZMBitCrushOrlo2::getParameterValueString(unsigned, float, char*) {}
