/*
 * Implements the ladder filter model declared in its header. The constructor fills the coefficient
 * grids and the shelf level, then calls onSRATEChange, which reads the grids to set the four
 * sections of each channel; setParameter derives the ladder coefficients, the compensation G and,
 * through updateFeedback, the feedback k. blockprocess copies these once per block and runs each
 * channel's chain sample by sample, with highPass as the only section routine.
 */
#include "Shared/ZMLib/Filters/ZMAnalogFilter.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kNames[ZMAnalogFilter::kNumParams] = {"Frequency", "Resonance"};
constexpr float kHugeState = 1e30f;

// Zero and subnormal values become +0.
inline float flush(float v) {
    return std::fabs(v) < FLT_MIN ? 0.0f : v;
}

// High-pass output of a section on x.
inline float highPass(ZMAnalogFilter::Section& s, float x) {
    // band and low advance with the previous sample's high before the new high is formed from x,
    // so the output responds to x within the same sample.
    s.band = flush(s.band + s.g * s.high);
    s.low = flush(s.low + s.g * s.band);
    s.high = x - s.q * s.band - s.low;
    return s.high;
}

inline bool broken(float v) {
    return !(std::fabs(v) <= kHugeState);
}

bool broken(const ZMAnalogFilter::Section& s) {
    return broken(s.band) || broken(s.low) || broken(s.high);
}

void rest(ZMAnalogFilter::Section& s) {
    s.band = s.low = s.high = 0.0f;
}

}  // namespace

ZMAnalogFilter::ZMAnalogFilter(int id, ZMSystemInfo& info) : ZMEffect(id, kNumParams, info, nullptr) {
    std::snprintf(effectName, sizeof effectName, "%s", "ZMAnalogFilter");
    nameParameters(kNames, kNumParams);
    for (int i = 0; i < kFilterTableEntries; ++i) {
        // Only the first element of each grid row is kept. The grids must be filled before the
        // onSRATEChange call below, because lookup reads them.
        frequencyGrid[i] = s121FILTER1[static_cast<std::size_t>(i)][0];
        dampingGrid[i] = s121FILTER2[static_cast<std::size_t>(i)][0];
    }
    shelfLevel = std::pow(10.0f, kShelfDb * 0.05f);
    onSRATEChange();
    if (systemInfo->bpmChangeManager != nullptr)
        systemInfo->bpmChangeManager->addClient(this);
}

ZMAnalogFilter::~ZMAnalogFilter() {
    if (systemInfo->bpmChangeManager != nullptr)
        systemInfo->bpmChangeManager->removeClient(this);
}

ZMAnalogFilter::GridPoint ZMAnalogFilter::gridPoint(float hz) const {
    // Example at 44.1 kHz: 30 Hz gives t = 0.0136, column 0, fraction 0.0136; 2000 Hz gives t =
    // 0.907, column 0, fraction 0.907. Once t reaches 0.5 the fraction t - u lies between 0.5 and
    // 1.5; from u = 10 on, the column is 10 with fraction 0.
    const float t = hz * 2.0f / rate * 10.0f;
    const int u = static_cast<int>(t - 0.5f);
    return {std::clamp(u, 0, 10), u >= 10 ? 0.0f : t - static_cast<float>(u)};
}

void ZMAnalogFilter::lookup(Section& s, float hz) const {
    const GridPoint p = gridPoint(hz);
    const int a = p.column % kFilterTableEntries;
    const int b = (p.column + 1) % kFilterTableEntries;
    s.g = (1.0f - p.fraction) * frequencyGrid[a] + p.fraction * frequencyGrid[b];
    s.q = (1.0f - p.fraction) * dampingGrid[a] + p.fraction * dampingGrid[b];
}

void ZMAnalogFilter::onSRATEChange() {
    rate = systemInfo->sampleRate;
    for (Chain& c : chains) {
        lookup(c.inputCut, kLowCutHz);
        lookup(c.feedbackCut, kLowCutHz);
        lookup(c.outputCut, kLowCutHz);
        lookup(c.shelf, kShelfHz);
        std::fill(std::begin(c.lowerLimit), std::end(c.lowerLimit), -kLimit);
    }
}

void ZMAnalogFilter::setParameter(unsigned index, float value) {
    if (index >= kNumParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    if (index == 0) {
        const float b = std::max(v, kLowestFrequency);
        // Together these give f = 1.0472 b^2 at any rate: v = 0.5 gives f = 0.262, g = 0.131, a =
        // -0.738 and P about 3.23; v = 1 gives 1.047, limited to 1.
        const float hz = rate * 0.5f * b * b;
        f = std::clamp(hz * 6.28319f / (3.0f * rate), 0.0f, 1.0f);
        ladderG = 0.5f * f;
        ladderA = f - 1.0f;
        const float l = f - 0.5089f;
        polynomial = ((-0.6669f * l + 1.30092f) * l - 2.01992f) * l + 2.6458f;
    } else {
        resonance = v;
        const float e = 0.5f * v + 0.5f;
        compensation = 1.0f + 1.72f * (0.53f - 0.32f * e) * e;
    }
    updateFeedback();
}

float ZMAnalogFilter::fullResonanceFeedback(float p) {
    if (p <= kFeedbackKnee)
        return p;
    const float slope = (1.0f - kFeedbackKnee) / (kFeedbackFloorAt - kFeedbackKnee);
    // The slope is (1 - 3.95) / 0.13, about -22.7: p = 4.0 gives about 2.82, and from p = 4.08 on
    // the result stays at 1.
    return std::max(1.0f, kFeedbackKnee + slope * (p - kFeedbackKnee));
}

void ZMAnalogFilter::updateFeedback() {
    // k depends on both parameters, so either change recomputes it; with r = 0.5 and P = 3.23, k =
    // 2.12.
    k = 1.0f + resonance * (fullResonanceFeedback(polynomial) - 1.0f);
}

void ZMAnalogFilter::clock() {}

bool ZMAnalogFilter::needsClock() const {
    return true;
}

void ZMAnalogFilter::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    const float g = ladderG;
    const float a = ladderA;
    const float feedback = k;
    const float shelf = shelfLevel;
    const float gain = kOutputGain * compensation;
    float* buffers[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch) {
        Chain& c = chains[ch];
        float* buffer = buffers[ch];
        float y4 = c.y4;
        float z[4] = {c.z[0], c.z[1], c.z[2], c.z[3]};
        // The feedback path uses y4 from the previous sample: the shelf and the feedback low-cut
        // process last sample's ladder output before the ladder runs on this one.
        for (int i = 0; i < count; ++i) {
            const float x = kInputGain * buffer[i];
            const float pre = highPass(c.inputCut, x);
            const float s = highPass(c.shelf, y4);
            const float fb = highPass(c.feedbackCut, y4 + shelf * s);
            const float u = flush(fb * kLimit + pre);
            float w = (u - feedback * y4) * g;
            float passed = 0.0f;
            for (int j = 0; j < 4; ++j) {
                // Each stage's output is clamped to lowerLimit (-1 after onSRATEChange) ... 1
                // before it scales the next stage's input; the last stage's clamped output becomes
                // y4.
                const float y = z[j] + w;
                z[j] = flush(w - a * y);
                passed = std::clamp(y, c.lowerLimit[j], kLimit);
                w = passed * g;
            }
            y4 = passed;
            buffer[i] = gain * highPass(c.outputCut, y4);
        }
        // One value out of range resets every section and ladder state of the channel; either way
        // the local copies are written back to the chain.
        const bool bad = broken(c.inputCut) || broken(c.shelf) || broken(c.feedbackCut) || broken(c.outputCut)
                         || broken(z[0]) || broken(z[1]) || broken(z[2]) || broken(z[3]) || broken(y4);
        if (bad) {
            rest(c.inputCut);
            rest(c.shelf);
            rest(c.feedbackCut);
            rest(c.outputCut);
            std::fill(std::begin(z), std::end(z), 0.0f);
            y4 = 0.0f;
        }
        std::copy(std::begin(z), std::end(z), std::begin(c.z));
        c.y4 = y4;
    }
}
