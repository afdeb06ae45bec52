/*
 * Runs the ramped-gain reverb. clock refreshes the network values and aims three linear ramps, for
 * wet gain, width and dry gain, at their targets. blockprocess advances the ramps each sample,
 * feeds the network with the ramped wet gain, applies the per-sample width matrix and high-passes,
 * and mixes the result with the ramped dry input. Once fully dry and settled, the network is muted
 * once and blocks pass untouched.
 */
#include "Shared/ZMLib/Reverbs/ZMReverb2.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kFeedOffset = 1e-10f;
constexpr float kSnap = 1e-7f;

// The step covers the fraction r of the distance per sample: with r = 1/64, current 0.5 and target
// 1, it is 0.0078125 and reaches the target after 64 samples. A step within 1e-7 of zero puts
// current exactly on target, so the equality tests in blockprocess can hold.
void aim(float target, float& current, float& step, float r) {
    step = (target - current) * r;
    if (-kSnap < step && step < kSnap) {
        step = 0.0f;
        current = target;
    }
}

}  // namespace

ZMReverb2::ZMReverb2(int idArg, ZMSystemInfo& info) : ZMCombReverbBase(idArg, kNumParams, info) {
    width = 0.0f;
    feedback = 0.84f;
    wet = 1.0f / 3.0f;
    damp = 0.2f;
    clock();
    width = 1.0f;
    clock();
    const float starts[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = starts[i];
    damp = 0.0f;
    damp2 = 0.0f;
    // The ramps start settled at wet 0 and dry 1, with no steps.
    smoothWet = 0.0f;
    wetStep = 0.0f;
    smoothWidth = 0.0f;
    widthStep = 0.0f;
    smoothDry = 1.0f;
    dryStep = 0.0f;
    setdrywet(0.0f);
    reset();
    clock();
    std::snprintf(effectName, kZMEffectNameSize, "Reverb");
    muted = 0;
    const char* const names[kNumParams] = {"Size", "Strength", "Damp", "Width", "Cutoff", "Dry"};
    nameParameters(names, kNumParams);
}

void ZMReverb2::setParameter(unsigned index, float x) {
    if (index >= kNumParams) {
        ZMNoticeQueue::shared().post("%s", "unknown parameter called in ZMBreverb");
        return;
    }
    if (index < 5) {
        setNetworkParameter(index, x);
        return;
    }
    values[index] = x;
    // Dry is the dry ramp's target and is separate from the wet gain, so both at 1 play the full
    // input plus the full wet.
    dryGain = ZMClampUnit(x);
}

void ZMReverb2::clock() {
    tickNetwork();
    const float r = systemInfo->cRateInv;
    aim(wetGain, smoothWet, wetStep, r);
    aim(width, smoothWidth, widthStep, r);
    aim(dryGain, smoothDry, dryStep, r);
}

void ZMReverb2::setdrywet(float x) {
    wetGain = ZMClampUnit(x);
}

void ZMReverb2::blockprocess(float* left, float* right, int count) {
    if (count < 0 || playState == 1 || !left || !right)
        return;
    // These exact comparisons hold once aim has snapped the ramps onto wet 0 and dry 1.
    if (smoothWet == 0.0f && wetStep == 0.0f && smoothDry == 1.0f && dryStep == 0.0f) {
        if (muted == 0) {
            network.mute();
            muted = 1;
        }
        return;
    }
    muted = 0;
    ZMDenormalGuard guard;
    constexpr int kRun = ZMCombAllpassNetwork::kMaxRun;
    float x[kRun], l[kRun], r[kRun], w1[kRun], w2[kRun], sw[kRun], sd[kRun];
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kRun);
        float* L = left + done;
        float* R = right + done;
        for (int i = 0; i < n; ++i) {
            smoothWet += wetStep;
            smoothWidth += widthStep;
            smoothDry += dryStep;
            // Width 1 gives w1 = wet and w2 = 0; width 0 gives wet/2 on both, a mono wet.
            w1[i] = (0.5f * smoothWidth + 0.5f) * wet;
            w2[i] = (0.5f - 0.5f * smoothWidth) * wet;
            sw[i] = smoothWet;
            sd[i] = smoothDry;
            x[i] = (L[i] + R[i]) * (smoothWet * inputGain) + kFeedOffset;
        }
        wet1 = w1[n - 1];
        wet2 = w2[n - 1];
        network.combFeedback = feedback;
        network.damp1 = damp;
        network.damp2 = damp2;
        network.runBlock(x, l, r, n);
        for (int i = 0; i < n; ++i) {
            const float hl = highPass(*filterL, w1[i] * l[i] + w2[i] * r[i]);
            const float hr = highPass(*filterR, w1[i] * r[i] + w2[i] * l[i]);
            L[i] = sd[i] * L[i] + sw[i] * hl;
            R[i] = sd[i] * R[i] + sw[i] * hr;
        }
        done += n;
    }
    if (count > 0 && anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}
