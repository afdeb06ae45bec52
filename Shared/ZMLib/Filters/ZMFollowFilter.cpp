/*
 * A peak follower drives a saturating filter core. blockprocess dispatches on the tap to run<T>,
 * which for each sample advances the ramp lanes, updates the peak, its linear release and a
 * one-pole smoothing, and crossfades each channel's core output with its input. clock() steps the
 * amount and mix lanes and turns the smoothed envelope into core coefficients, so the cutoff moves
 * only at control rate.
 */
#include "Shared/ZMLib/Filters/ZMFollowFilter.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned kParams = 5;
constexpr const char* kNames[kParams] = {"cutoff", "res", "amt", "rate", "AFiltertype"};
constexpr float kDefaults[kParams] = {0.0f, 0.81f, 0.17f, 0.06f, 0.0f};
constexpr float kHugeState = 1e30f;

// A control-rate lane step towards target: the current takes the target
// when the step would be below 1e-7 in size.
inline void laneStep(float& step, float& current, float target, float perSample) {
    step = (target - current) * perSample;
    if (step > -1e-7f && step < 1e-7f) {
        step = 0.0f;
        current = target;
    }
}

inline bool broken(float v) {
    // The not (|v| <= limit) form also catches NaN.
    return !(std::fabs(v) <= kHugeState);
}

}  // namespace

ZMFollowFilter::ZMFollowFilter(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), static_cast<int>(kParams), info, list) {
    std::snprintf(effectName, sizeof effectName, "%s", "ZMFollowFilter");
    // The input gain stays at unity until the res parameter sets it from the gain curve.
    coefficients.c = 1.0f;
    onSRATEChange();
    startParameters(kNames, kDefaults, kParams);
    setAttribute(0, tapAttribute.filterTypeIndex);
}

void ZMFollowFilter::onSRATEChange() {
    const float sampleRate = systemInfo->sampleRate;
    smoothingHighest = 0.46382192f * sampleRate;
    smoothingLowest = 0.000040690105f * sampleRate;
    smoothingScale = 3.14159f / sampleRate;
    highest = ZMSaturating::kHighestFraction * sampleRate;
    angleScale = ZMSaturating::kAngleScale / sampleRate;
    quarterTurn = 1.57079637f;
    updateRate();
}

void ZMFollowFilter::setParameter(unsigned index, float value) {
    if (index >= kParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    switch (index) {
    case 0:
        cutoff = v;
        break;
    case 1:
        resonance = v;
        // The damping terms set below reach the core only at the next clock(), through updateCore.
        a = ZMSaturating::shapedResonance(sDataList241table, v);
        coefficients.c = resonanceInputGain(a);
        oneMinusA = 1.0f - a;
        twoOneMinusA = 2.0f * oneMinusA;
        break;
    case 2:
        amount = v;
        // The amount lane glides towards 4 v in clock(); for example, v 0.17 gives 0.68.
        amountTarget = 4.0f * v;
        break;
    case 3:
        rate = v;
        updateRate();
        break;
    // Index 4 is only stored; the tap itself comes from attribute 0.
    default:
        tapAttribute.filterType = v;
        break;
    }
}

void ZMFollowFilter::updateRate() {
    const float exponent = 60.0f * (1.0f - rate) + 24.0f;
    // 0.11512925 is ln 10 / 20, so this gives 10^(exponent / 20) ms: rate 0.06 gives exponent 80.4
    // and about 10471 ms, while rate 1 gives about 15.8 ms.
    releaseMs = std::exp(0.11512925f * exponent);
    // This is the fraction of a peak lost per sample, so every peak falls to 0 in releaseMs
    // whatever its height; the 1e-9 keeps the divisor above 0.
    releaseRate = 1.0f / (releaseMs * systemInfo->samplesPerMs + 1e-9f);
    // Below rate 0.3 the formula goes negative and the lower limit applies; rate 1 gives 28 Hz.
    smoothingHz = std::clamp(40.0f * rate - 12.0f, smoothingLowest, smoothingHighest);
    const float w = smoothingHz * smoothingScale;
    const float w3 = w * w * w;
    const float K = w + 0.333333f * w3 + 1.333333f * w3 * w * w;
    // Together these give y = feed (p + previous) + feedback y, whose DC gain 2 feed / (1 -
    // feedback) equals 1, so a steady peak passes through unchanged.
    feedback = (1.0f - K) / (1.0f + K);
    feed = K / (1.0f + K);
}

void ZMFollowFilter::setAttribute(int index, int option) {
    if (index != 0)
        return;
    tapAttribute.set(option);
}

void ZMFollowFilter::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index != 0)
        return;
    ZMSaturating::TypeAttribute::options(out);
}

void ZMFollowFilter::setdrywet(float value) {
    mix = ZMClampUnit(value);
    drywet = mix;
    if (mix != mixGlide.target)
        mixGlide.setTarget(mix, kMixGlideMs, *systemInfo);
}

bool ZMFollowFilter::needsClock() const {
    return true;
}

void ZMFollowFilter::updateCore() {
    // The envelope is held to 0 ... 1, so the note runs from 26 + 100 cutoff up to 126 + 100
    // cutoff.
    const float e = std::clamp(smoothed, 0.0f, 1.0f);
    note = 100.0f * (cutoff + e) + 26.0f;
    const float hz = ZMSaturating::noteHz(note, highest);
    coefficients.f = ZMSaturating::frequencyCoefficient(hz * angleScale);
    coefficients.q = ZMSaturating::damping(coefficients.f, twoOneMinusA);
    coefficients.envelopeRate = 0.125f * coefficients.f;
}

void ZMFollowFilter::clock() {
    const float perSample = systemInfo->cRateInv;
    // Lane n keeps its step in ramp[n] and its current value in ramp[4 + n].
    laneStep(ramp[kAmountLane], ramp[4 + kAmountLane], amountTarget, perSample);
    // Each tick retunes the core from the envelope as smoothed up to the end of the last block.
    updateCore();
    if (mixGlide.current != mixGlide.target)
        mixGlide.clock();
    laneStep(ramp[kMixLane], ramp[4 + kMixLane], mixGlide.current, perSample);
}

template <ZMSaturating::Tap T>
void ZMFollowFilter::run(float* left, float* right, int count) {
    // Channel state, coefficients and follower state are copied into locals for the loop and
    // written back after it.
    ZMSaturating::Channel chL = channels[0];
    ZMSaturating::Channel chR = channels[1];
    const ZMSaturating::Coefficients k = coefficients;
    float p = peak;
    float fall = releaseStep;
    float previous = previousPeak;
    float y = smoothed;
    float* steps = ramp;
    float* lanes = ramp + 4;
    const bool moving = steps[kMixLane] != 0.0f;
    // These are equal-power gains: a mix of 0.5 gives about 0.7071 for both. They are recomputed
    // per sample only while the mix lane is moving.
    float wet = std::sin(lanes[kMixLane] * quarterTurn);
    float dry = std::sin((1.0f - lanes[kMixLane]) * quarterTurn);
    for (int i = 0; i < count; ++i) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] += steps[lane];
        const float inL = left[i];
        const float inR = right[i];
        // The sum is signed: a negative sum never exceeds p, which is always 0 or above.
        const float d = lanes[kAmountLane] * (inL + inR);
        p = std::max(p - fall, 0.0f);
        if (d > p) {
            p = d;
            fall = releaseRate * d;
        }
        y = feed * (p + previous) + feedback * y;
        previous = p;
        if (moving) {
            wet = std::sin(lanes[kMixLane] * quarterTurn);
            dry = std::sin((1.0f - lanes[kMixLane]) * quarterTurn);
        }
        left[i] = chL.run<T>(inL, k) * wet + inL * dry;
        right[i] = chR.run<T>(inR, k) * wet + inR * dry;
    }
    channels[0] = chL;
    channels[1] = chR;
    peak = p;
    releaseStep = fall;
    previousPeak = previous;
    smoothed = y;
}

void ZMFollowFilter::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    // Any tap value other than low-pass or band-pass runs the high-pass form.
    switch (tapAttribute.tap) {
    case ZMSaturating::kLowPass:
        run<ZMSaturating::kLowPass>(left, right, count);
        break;
    case ZMSaturating::kBandPass:
        run<ZMSaturating::kBandPass>(left, right, count);
        break;
    default:
        run<ZMSaturating::kHighPass>(left, right, count);
        break;
    }
    for (ZMSaturating::Channel& ch : channels) {
        if (ch.broken())
            ch.clear();
    }
    // The follower's four values are reset together when any one of them is broken.
    if (broken(peak) || broken(releaseStep) || broken(previousPeak) || broken(smoothed))
        peak = releaseStep = previousPeak = smoothed = 0.0f;
}

void ZMFollowFilter::getParameterValueString(unsigned index, float value, char* text) {
    if (index != 2) {
        ZMPercentText(100.0f * value, text);
        return;
    }
    // For example, v 0.17 shows "68.0 %"; because there is no fabs, a negative p falls through to
    // the last format.
    const float p = 400.0f * value;
    if (p >= 100.0f)
        ZMFormatValueText(text, "%3.0f %%", static_cast<double>(p));
    else if (p >= 10.0f)
        ZMFormatValueText(text, "%2.1f %%", static_cast<double>(p));
    else
        ZMFormatValueText(text, "%1.2f %%", static_cast<double>(p));
}
