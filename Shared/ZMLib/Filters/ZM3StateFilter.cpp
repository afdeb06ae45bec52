/*
 * Implements the state-variable filter declared in its header. setParameter turns the three stored
 * values into the coefficient f, the damping q and three output gains, and run applies them to
 * each channel in double precision. The constructor registers the nine state and gain members with
 * the memory manager and the destructor removes them, so both lists must name the same members.
 * blockprocess and blockprocessWet differ only in run's Mixed flag, which decides whether the dry
 * input is mixed back in.
 */
#include "Shared/ZMLib/Filters/ZM3StateFilter.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kNames[ZM3StateFilter::kNumParams] = {"Cutoff", "Resonance", "Filter type"};
constexpr double kHugeState = 1e30;

inline bool broken(double v) {
    return !(std::fabs(v) <= kHugeState);
}

}  // namespace

ZM3StateFilter::ZM3StateFilter(int id, ZMSystemInfo& info) : ZMEffect(id, kNumParams, info, nullptr) {
    std::snprintf(effectName, sizeof effectName, "%s", "SVF Filter");
    nameParameters(kNames, kNumParams);
    if (memoryManager != nullptr) {
        for (double* v : {&lowL, &highL, &bandL, &lowR, &highR, &bandR, &highGain, &lowGain, &bandGain})
            memoryManager->addMemory(v, sizeof(double), 0.0f);
    }
}

ZM3StateFilter::~ZM3StateFilter() {
    if (memoryManager != nullptr) {
        for (double* v : {&lowL, &highL, &bandL, &lowR, &highR, &bandR, &highGain, &lowGain, &bandGain})
            memoryManager->removeMemory(v);
    }
}

void ZM3StateFilter::setParameter(unsigned index, float value) {
    if (index >= kNumParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    switch (index) {
    case 0: {
        // Example: v = 0.5 gives x = 0.498, so f = 0.248 in the default mode, or the table
        // frequency for note 99.25 over the sample rate in note mode. cutoffMode is read only
        // here, so a mode change takes effect at the next Cutoff value.
        const float x = 0.98f * v + 0.008f;
        if (cutoffMode == kNoteCutoff) {
            const float hz = ZMKernels::noteEntry(*systemInfo, 127.0f * x + 36.0f);
            f = static_cast<double>(hz) / static_cast<double>(systemInfo->sampleRate);
        } else {
            f = static_cast<double>(x * x);
        }
        break;
    }
    case 1:
        q = 1.0 - static_cast<double>(std::max(v, 0.01f));
        break;
    default: {
        const double t = static_cast<double>(v);
        // Example: t = 0.25 gives low 0.5 alone; t = 0.5 gives band 1 alone; t = 0.75 gives high
        // 0.5 alone. Between these points two gains overlap, so t = 0.375 gives low 0.25 and band
        // 0.5.
        highGain = std::max(2.0 * t - 1.0, 0.0);
        lowGain = std::max(1.0 - 2.0 * t, 0.0);
        bandGain = std::max(t > 0.5 ? 3.0 - 4.0 * t : 4.0 * t - 1.0, 0.0);
        break;
    }
    }
}

void ZM3StateFilter::setAttribute(int index, int value) {
    if (index == 0)
        cutoffMode = value;
}

void ZM3StateFilter::reset() {
    lowL = highL = bandL = 0.0;
    lowR = highR = bandR = 0.0;
    f = q = 0.0;
    // With the gains at 0 the wet output is silent until Filter type is set again, and the cutoff
    // follows the default mode from the next Cutoff value.
    highGain = lowGain = bandGain = 0.0;
    cutoffMode = 0;
}

template <bool Mixed>
void ZM3StateFilter::run(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    // The coefficients, gains and dry/wet levels are copied once, so the whole block uses one
    // setting; the lambda then works on local copies of one channel's states and stores them back
    // only after the range check.
    const double fc = f;
    const double damping = q;
    const double gb = bandGain;
    const double gh = highGain;
    const double gl = lowGain;
    const float dry = dryGain;
    const float wet = wetGain;
    auto channel = [&](float* buffer, double& low, double& band, double& high) {
        double l = low;
        double b = band;
        double h = high;
        for (int i = 0; i < count; ++i) {
            const float x = buffer[i];
            h = static_cast<double>(x + 1e-10f) - damping * b - l;
            b += fc * h;
            l += fc * b;
            const auto filtered = static_cast<float>(gb * b + gh * h + gl * l);
            buffer[i] = Mixed ? x * dry + filtered * wet : filtered;
        }
        if (broken(l) || broken(b) || broken(h))
            l = b = h = 0.0;
        low = l;
        band = b;
        high = h;
    };
    channel(left, lowL, bandL, highL);
    channel(right, lowR, bandR, highR);
}

void ZM3StateFilter::blockprocess(float* left, float* right, int count) {
    run<true>(left, right, count);
}

void ZM3StateFilter::blockprocessWet(float* left, float* right, int count) {
    run<false>(left, right, count);
}

void ZM3StateFilter::getParameterValueString(unsigned index, float value, char* text) {
    if (index < 2) {
        ZMFormatValueText(text, "%3.2f", 100.0f * value);
        return;
    }
    if (index == 2) {
        static const char* const kTypes[3] = {"LOW", "BAND", "HIGH"};
        // 2v is rounded to the nearest index: v = 0.2 gives 0.9, LOW; v = 0.3 gives 1.1, BAND; v =
        // 1 gives 2.5, HIGH.
        ZMFormatValueText(text, "%s", kTypes[static_cast<int>(2.0f * ZMClampUnit(value) + 0.5f)]);
        return;
    }
    ZMFormatValueText(text, "%s", "");
}
