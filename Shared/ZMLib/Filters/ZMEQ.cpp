/*
 * Implements a three-band equalizer as two cascaded state-variable sections per channel that share
 * the low, mid and high gains, the second with twice the first's coefficient. The constructor and
 * onSRATEChange set g1 and g2 from the sample rate, setParameter maps each value to a band gain,
 * and both block calls go through dispatch, which picks a run variant for mixing and for neutral
 * gains.
 */
#include "Shared/ZMLib/Filters/ZMEQ.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHugeState = 1e30f;

struct Gains {
    float low, mid, high;
};

// One section on y: the output from the states before the sample, then the
// state update.
inline float section(float y, float g, const Gains& k, float& b, float& l) {
    // With gains 1, 2, 1 the output is l + 2b + (y - l - 2b) = y, the neutral case that dispatch
    // tests for.
    const float h = y - l - 2.0f * b;
    const float out = k.low * l + k.mid * b + k.high * h;
    b = b + g * h;
    l = l + 1e-10f + g * b;
    return out;
}

}  // namespace

ZMEQ::ZMEQ(int id, ZMSystemInfo& info) : ZMEffect(id, kNumParams, info, nullptr) {
    // At 44.1 kHz g1 is about 0.0748 and g2 about 0.1496.
    g1 = 3298.575f / systemInfo->sampleRate;
    g2 = 6597.15f / systemInfo->sampleRate;
}

ZMEQ::~ZMEQ() = default;

void ZMEQ::onSRATEChange() {
    g1 = 3298.575f / systemInfo->sampleRate;
    g2 = 6597.15f / systemInfo->sampleRate;
    // A rate change also clears both channels' states, so filtering restarts from rest.
    reset();
}

void ZMEQ::setParameter(unsigned index, float value) {
    if (index >= kNumParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    switch (index) {
    case 0:
        // A value of 0.5 gives low 1, mid 2 and high 1, the neutral setting; 0 gives 0.125, 0.25
        // and 0.125, and 1 gives 1.875, 3.75 and 1.875.
        lowGain = 1.75f * v + 0.125f;
        break;
    case 1:
        midGain = 3.5f * v + 0.25f;
        break;
    default:
        highGain = 1.75f * v + 0.125f;
        break;
    }
}

void ZMEQ::reset() {
    std::fill(std::begin(stateL), std::end(stateL), 0.0f);
    std::fill(std::begin(stateR), std::end(stateR), 0.0f);
}

bool ZMEQ::prepare() {
    reset();
    return true;
}

void ZMEQ::clock() {}

template <bool Mixed, bool Neutral>
void ZMEQ::run(float* left, float* right, int count) {
    const Gains k{lowGain, midGain, highGain};
    const float c1 = g1;
    const float c2 = g2;
    const float dry = dryGain;
    const float wet = wetGain;
    auto channel = [&](float* buffer, float(&s)[4]) {
        float b1 = s[0], l1 = s[1], b2 = s[2], l2 = s[3];
        for (int i = 0; i < count; ++i) {
            const float x = buffer[i];
            const float y1 = section(x, c1, k, b1, l1);
            const float y2 = section(y1, c2, k, b2, l2);
            // Neutral gains give back the input; the sum of the parts would
            // only round to it.
            const float eq = Neutral ? x : y2;
            buffer[i] = Mixed ? x * dry + eq * wet : eq;
        }
        // A NaN, infinite or beyond-1e30 value in either section clears all four of the channel's
        // states.
        const bool broken = !(std::fabs(b1) <= kHugeState) || !(std::fabs(l1) <= kHugeState)
                            || !(std::fabs(b2) <= kHugeState) || !(std::fabs(l2) <= kHugeState);
        s[0] = broken ? 0.0f : b1;
        s[1] = broken ? 0.0f : l1;
        s[2] = broken ? 0.0f : b2;
        s[3] = broken ? 0.0f : l2;
    };
    channel(left, stateL);
    channel(right, stateR);
}

template <bool Mixed>
void ZMEQ::dispatch(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    // A stored 0.5 meets these tests exactly, since 1.75 x 0.5 + 0.125 and 3.5 x 0.5 + 0.25 are
    // exact in float.
    if (lowGain == 1.0f && midGain == 2.0f && highGain == 1.0f)
        run<Mixed, true>(left, right, count);
    else
        run<Mixed, false>(left, right, count);
}

void ZMEQ::blockprocess(float* left, float* right, int count) {
    dispatch<true>(left, right, count);
}

void ZMEQ::blockprocessWet(float* left, float* right, int count) {
    dispatch<false>(left, right, count);
}

bool ZMEQ::getBipolarDisplay(unsigned) {
    return true;
}

void ZMEQ::getParameterValueString(unsigned index, float value, char* text) {
    if (index >= kNumParams) {
        ZMFormatValueText(text, "%s", "");
        return;
    }
    // The text is built from 100 times the value as passed, without the clamping that setParameter
    // applies.
    ZMPercentText(100.0f * value, text);
}
