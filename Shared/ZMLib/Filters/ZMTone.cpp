/*
 * Filters the left input with a one-pole low-pass and takes the high-pass as input minus low. It
 * crossfades the two by the tone value and writes the result times 1.6 to both channels; the right
 * input is not read. onSRATEChange derives the smoothing k, and setParameter splits tone into two
 * response indexes and a fraction for blockprocess.
 */
#include "Shared/ZMLib/Filters/ZMTone.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ZMTone::ZMTone(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 1, info, list) {
    std::snprintf(effectName, sizeof effectName, "%s", "ZMTone");
    std::snprintf(paramNames[0], kZMParamNameSize, "%s", "tone");
    defaults[0] = 1.0f;
    values[0] = 1.0f;
    onSRATEChange();
}

ZMTone::~ZMTone() = default;

void ZMTone::onSRATEChange() {
    // k = 1 - c is the share of the gap x - l that the low-pass takes each sample.
    b = 2.0f - std::cos(7288.4956f / systemInfo->sampleRate);
    c = std::clamp(ZMKernels::poleFromT(b), 0.0f, 1.0f);
    k = 1.0f - c;
}

void ZMTone::setParameter(unsigned index, float value) {
    if (index != 0)
        return;
    const float v = ZMClampUnit(value);
    values[0] = v;
    tone = v;
    // For 0 < v < 1, lower is 0, upper 1 and fraction v, so v = 0.3 gives y = 1.6 (l + 0.3 (h -
    // l)). v = 0 gives upper 0, and v = 1 gives lower 1, upper 1 and fraction 0, so the output is
    // pure high-pass.
    lower = static_cast<int>(static_cast<double>(v) + 1e-6);
    upper = static_cast<int>(v + 0.999999f);
    fraction = v - static_cast<float>(static_cast<int>(v));
}

void ZMTone::setdrywet(float) {}

void ZMTone::clock() {}

bool ZMTone::needsClock() const {
    return true;
}

void ZMTone::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}

void ZMTone::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    const float smoothing = k;
    const float f = fraction;
    const int lo = lower;
    const int hi = upper;
    float l = low;
    float h = high;
    float prev = previousLow;
    float y = output;
    for (int i = 0; i < count; ++i) {
        const float x = left[i];
        prev = l;
        l = l + (x - l) * smoothing;
        h = x - l;
        const float responses[3] = {l, h, h};
        y = (responses[lo] + f * (responses[hi] - responses[lo])) * 1.6f;
        left[i] = y;
        right[i] = y;
    }
    // Only l is checked; when it breaks, all four states restart at 0.
    if (!(std::fabs(l) <= 1e30f))
        l = h = prev = y = 0.0f;
    low = l;
    high = h;
    previousLow = prev;
    output = y;
}
