/*
 * Loudness maximiser. blockprocess follows the left channel's absolute peak, lets it fall linearly
 * over a tempo-synced release, and scales both channels by curveGain of that peak, blended by
 * "max". updateTimeBase and setParameter derive the fall rate from tempo, sample rate and "rel",
 * and update reruns both after a change.
 */
#include "Shared/ZMLib/Dynamics/ZMMaxim.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

ZMMaxim::ZMMaxim(long id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(static_cast<int>(id), 2, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "maxim");
    updateTimeBase();
    std::snprintf(paramNames[0], kZMParamNameSize, "rel");
    values[0] = defaults[0] = 0.0f;
    reciprocal = 1.0f / (timeBase * info.samplesPerMs + 1e-9f);
    std::snprintf(paramNames[1], kZMParamNameSize, "max");
    values[1] = defaults[1] = 0.6699f;
}

void ZMMaxim::updateTimeBase() {
    // Seconds per beat times 125 gives milliseconds per eighth of a beat: at 120 BPM, 0.5 s per
    // beat gives 62.5 ms.
    timeBase = static_cast<float>(124.99999 * systemInfo->samplesPerBeat / systemInfo->sampleRate);
}

void ZMMaxim::update(bool) {
    updateTimeBase();
    setParameter(0, values[0]);
    setParameter(1, values[1]);
}

void ZMMaxim::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    if (index == 0) {
        // This spans 7x + 1 eighths of a beat, so x = 0 gives an eighth and x = 1 a whole beat;
        // with 62.5 ms and 48 samples per ms, x = 0 gives 3000 samples. A non-finite length keeps
        // the previous reciprocal.
        const float samples = (7.0f * x + 1.0f) * timeBase * systemInfo->samplesPerMs;
        if (std::isfinite(samples))
            reciprocal = 1.0f / (samples + 1e-9f);
    }
}

// Worked example: a gainToDb value of -40 or lower gives e = 1.5 (gain about 31.6), and 0 gives e
// = 0 (gain 1). Above 0, e cancels the excess: +20 gives e = -1, so the peak times the gain stays
// 1.
float ZMMaxim::curveGain(float p) {
    float c = ZMKernels::gainToDb(p + 1e-8f) + 40.0f;
    c = c < 120.0f ? c : 120.0f;
    c = (c > 0.0f ? c : 0.0f) * 0.025f + 1.0f;
    const float v = (c < 2.0f ? c : 2.0f) * 0.25f;
    const double e = 2.0 * (4.0 * (static_cast<double>(v) - static_cast<double>(v) * v) - c) + 2.0;
    return static_cast<float>(std::pow(10.0, e));
}

void ZMMaxim::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    const float amount = std::isfinite(values[1]) ? values[1] : 0.0f;  // a broken amount acts as 0
    for (int i = 0; i < count; ++i) {
        const float a = std::fabs(left[i]);
        peak = peak - decrement > 0.0f ? peak - decrement : 0.0f;
        if (a > peak) {
            peak = a;
            // The fall is scaled to the new peak, so the peak reaches 0 after exactly the release
            // length.
            decrement = a * reciprocal;
        }
        const float g = 1.0f + amount * (curveGain(peak) - 1.0f);
        left[i] *= g;
        right[i] *= g;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        peak = 0.0f;
        decrement = 0.0f;
    }
}
