/*
 * Runs two saturating-core channels from one cutoff. Cutoff and stereo give each channel a share
 * of the cutoff, and updateChannel turns a share into note, Hz, angle and section coefficients.
 * Res sets the input gain c and damping q of both channels. The mix passes through two chained
 * glides that clock advances, leaving a per-sample step that run applies to the equal-power gains.
 * blockprocess picks a run instantiation by tap and by whether the ramp moves, then clears any
 * channel state that broke.
 */
#include "Shared/ZMLib/Filters/ZMStereoFilter.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned kParams = 4;
constexpr const char* kNames[kParams] = {"cutoff", "res", "stereo", "AFiltertype"};
constexpr float kDefaults[kParams] = {0.5399f, 0.81f, 0.58f, 0.0f};

}  // namespace

ZMStereoFilter::ZMStereoFilter(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), static_cast<int>(kParams), info, list) {
    std::snprintf(effectName, sizeof effectName, "%s", "ZMStereoFilter");
    // c is set here because updateChannel sets f, envelopeRate and q but not c; until res is set,
    // the section runs at unit input gain.
    for (ZMSaturating::Coefficients& k : coefficients)
        k.c = 1.0f;
    onSRATEChange();
    startParameters(kNames, kDefaults, kParams);
    // Applies the stored type index 0, which selects the low-pass tap.
    setAttribute(0, tapAttribute.filterTypeIndex);
}

void ZMStereoFilter::onSRATEChange() {
    const float rate = systemInfo->sampleRate;
    // At 48 kHz highest is about 15842 Hz and angleScale 6.545e-5.
    highest = ZMSaturating::kHighestFraction * rate;
    angleScale = ZMSaturating::kAngleScale / rate;
    quarterTurn = 1.57079637f;
    // Both channels are recomputed because highest and angleScale feed their coefficients; the
    // filter states are kept.
    updateChannel(0);
    updateChannel(1);
}

void ZMStereoFilter::setParameter(unsigned index, float value) {
    if (index >= kParams)
        return;
    const float v = ZMClampUnit(value);
    values[index] = v;
    switch (index) {
    case 0:
        cutoff = v;
        updateShares();
        break;
    case 1: {
        resonance = v;
        // q is recomputed from each channel's current f, since the damping depends on both f and
        // a.
        a = ZMSaturating::shapedResonance(sDataList145table, v);
        oneMinusA = 1.0f - a;
        twoOneMinusA = 2.0f * oneMinusA;
        const float c = resonanceInputGain(a);
        for (int ch = 0; ch < 2; ++ch) {
            coefficients[ch].c = c;
            coefficients[ch].q = ZMSaturating::damping(coefficients[ch].f, twoOneMinusA);
        }
        break;
    }
    case 2:
        stereo = v;
        // split = 0.25 stereo + 0.375. The default 0.58 gives split 0.52, so with cutoff 0.5399
        // the shares are 0.2592 left and 0.2807 right, and the notes 77.83 and 82.15.
        spread = 0.5f * stereo + 0.25f;
        split = 0.5f * spread + 0.25f;
        updateShares();
        break;
    default:
        // Stored only; the tap changes only through setAttribute.
        tapAttribute.filterType = v;
        break;
    }
}

void ZMStereoFilter::updateShares() {
    share[0] = (1.0f - split) * cutoff;
    share[1] = split * cutoff;
    updateChannel(0);
    updateChannel(1);
}

void ZMStereoFilter::updateChannel(int c) {
    // f must be computed before envelopeRate and q, which both depend on it; with a = 0,
    // twoOneMinusA is 2 and q is 2 - f.
    note[c] = 200.0f * share[c] + 26.0f;
    hz[c] = ZMSaturating::noteHz(note[c], highest);
    omega[c] = hz[c] * angleScale;
    ZMSaturating::Coefficients& k = coefficients[c];
    k.f = ZMSaturating::frequencyCoefficient(omega[c]);
    k.envelopeRate = 0.125f * k.f;
    k.q = ZMSaturating::damping(k.f, twoOneMinusA);
}

void ZMStereoFilter::setAttribute(int index, int option) {
    if (index != 0)
        return;
    tapAttribute.set(option);
}

void ZMStereoFilter::getAttributeOptions(int index, std::vector<std::string>& out) {
    if (index != 0)
        return;
    ZMSaturating::TypeAttribute::options(out);
}

void ZMStereoFilter::setdrywet(float value) {
    mix = ZMClampUnit(value);
    drywet = mix;
    // Only a new target restarts glide 1; glide 2 is then aimed at glide 1's current value, so the
    // glides run in series.
    if (mix != mixGlide1.target)
        mixGlide1.setTarget(mix, kMixGlideMs, *systemInfo);
    if (mixGlide1.current != mixGlide2.target)
        mixGlide2.setTarget(mixGlide1.current, kMixGlideMs, *systemInfo);
}

bool ZMStereoFilter::needsClock() const {
    return true;
}

void ZMStereoFilter::clock() {
    if (mixGlide1.current != mixGlide1.target)
        mixGlide1.clock();
    // Glide 2 is re-aimed at glide 1's moving value on every tick.
    if (mixGlide1.current != mixGlide2.target)
        mixGlide2.setTarget(mixGlide1.current, kMixGlideMs, *systemInfo);
    mixGlide2.clock();
    // The gap between glide 2 and rampMix, scaled by cRateInv, becomes the per-sample step. A step
    // under 1e-7 in size snaps rampMix to the glide and zeroes the step, which selects the
    // fixed-gain path.
    rampStep = (mixGlide2.current - rampMix) * systemInfo->cRateInv;
    if (rampStep > -1e-7f && rampStep < 1e-7f) {
        rampStep = 0.0f;
        rampMix = mixGlide2.current;
    }
}

template <ZMSaturating::Tap T, bool Moving>
void ZMStereoFilter::run(float* left, float* right, int count) {
    // States and coefficients are copied into locals and written back after the loop.
    ZMSaturating::Channel chL = channels[0];
    ZMSaturating::Channel chR = channels[1];
    const ZMSaturating::Coefficients kL = coefficients[0];
    const ZMSaturating::Coefficients kR = coefficients[1];
    float m = rampMix;
    const float step = rampStep;
    // A standing ramp: the pair of the formula, computed once.
    float wet = std::sin(m * quarterTurn);
    float dry = std::sin((1.0f - m) * quarterTurn);
    for (int i = 0; i < count; ++i) {
        if constexpr (Moving) {
            // The step is added before the gains are computed, so the first sample of a block
            // already uses rampMix + step; rampMix keeps the final value for the next block.
            m += step;
            wet = std::sin(m * quarterTurn);
            dry = std::sin((1.0f - m) * quarterTurn);
        }
        const float inL = left[i];
        const float inR = right[i];
        left[i] = chL.run<T>(inL, kL) * wet + inL * dry;
        right[i] = chR.run<T>(inR, kR) * wet + inR * dry;
    }
    rampMix = m;
    channels[0] = chL;
    channels[1] = chR;
}

void ZMStereoFilter::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || left == nullptr || right == nullptr)
        return;
    ZMDenormalGuard guard;
    // A zero step means the ramp stands still, and run computes the gains once per block.
    const bool moving = rampStep != 0.0f;
    switch (tapAttribute.tap) {
    case ZMSaturating::kLowPass:
        moving ? run<ZMSaturating::kLowPass, true>(left, right, count)
               : run<ZMSaturating::kLowPass, false>(left, right, count);
        break;
    case ZMSaturating::kBandPass:
        moving ? run<ZMSaturating::kBandPass, true>(left, right, count)
               : run<ZMSaturating::kBandPass, false>(left, right, count);
        break;
    // TypeAttribute::set only leaves tap at 0, 1 or 2, so the default case is the high-pass.
    default:
        moving ? run<ZMSaturating::kHighPass, true>(left, right, count)
               : run<ZMSaturating::kHighPass, false>(left, right, count);
        break;
    }
    // Only channel states are cleared; the ramp and the glides are left as they are.
    for (ZMSaturating::Channel& ch : channels) {
        if (ch.broken())
            ch.clear();
    }
}

void ZMStereoFilter::getParameterValueString(unsigned, float value, char* text) {
    ZMPercentText(100.0f * value, text);
}
