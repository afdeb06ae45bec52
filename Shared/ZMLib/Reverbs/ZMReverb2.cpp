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

constexpr float kFilterX = 0.11f;
constexpr float kFeedOffset = 1e-10f;
constexpr float kSnap = 1e-7f;

void zeroFilter(ZMBsmallfilter& f) {
    f.low = f.high = f.band = f.f = f.spare = 0.0;
}

void aim(float target, float& current, float& step, float r) {
    step = (target - current) * r;
    if (-kSnap < step && step < kSnap) {
        step = 0.0f;
        current = target;
    }
}

}  // namespace

ZMReverb2::ZMReverb2(int idArg, ZMSystemInfo& info)
    : ZMEffect(idArg, kNumParams, info, nullptr),
      network(info.memoryManager, true) {
    if (!network.allocate())
        playState = 1;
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
    inputGain = ZMCombAllpassNetwork::kInputGain;
    smoothWet = 0.0f;
    wetStep = 0.0f;
    smoothWidth = 0.0f;
    widthStep = 0.0f;
    smoothDry = 1.0f;
    dryStep = 0.0f;
    setdrywet(0.0f);
    filterL = std::make_unique<ZMBsmallfilter>(1, kFilterX, info);
    filterR = std::make_unique<ZMBsmallfilter>(1, kFilterX, info);
    reset();
    clock();
    std::snprintf(effectName, kZMEffectNameSize, "Reverb");
    muted = 0;
    const char* const names[kNumParams] = {"Size", "Strength", "Damp", "Width", "Cutoff", "Dry"};
    nameParameters(names, kNumParams);
}

ZMReverb2::~ZMReverb2() {
    filterL.reset();
    filterR.reset();
}

float ZMReverb2::processleft(float x) {
    return ZMCombAllpassNetwork::run(network.channels[0], x, feedback, damp, damp2);
}

float ZMReverb2::processright(float x) {
    return ZMCombAllpassNetwork::run(network.channels[1], x, feedback, damp, damp2);
}

void ZMReverb2::setParameter(unsigned index, float x) {
    if (index >= kNumParams) {
        ZMNoticeQueue::shared().post("%s", "unknown parameter called in ZMBreverb");
        return;
    }
    values[index] = x;
    const float v = ZMClampUnit(x);
    switch (index) {
    case 0:
        feedback = 0.28f * v + 0.7f;
        break;
    case 1:
        wet = 3.0f * v;
        clock();
        break;
    case 2:
        damp = 0.4f * v;
        clock();
        break;
    case 3:
        width = v;
        clock();
        break;
    case 4: {
        const float f = x * x * x * x;
        if (f <= 1.0f) {  // NaN keeps the coefficient too
            if (filterL)
                filterL->f = f;
            if (filterR)
                filterR->f = f;
        }
        break;
    }
    default:
        dryGain = v;
        break;
    }
}

void ZMReverb2::clock() {
    wet1 = (0.5f * width + 0.5f) * wet;
    wet2 = (0.5f - 0.5f * width) * wet;
    damp2 = 1.0f - damp;
    const float r = systemInfo->cRateInv;
    aim(wetGain, smoothWet, wetStep, r);
    aim(width, smoothWidth, widthStep, r);
    aim(dryGain, smoothDry, dryStep, r);
}

void ZMReverb2::reset() {
    if (filterL)
        zeroFilter(*filterL);
    if (filterR)
        zeroFilter(*filterR);
    mute();
}

void ZMReverb2::setdrywet(float x) {
    wetGain = ZMClampUnit(x);
}

void ZMReverb2::getParameterValueString(unsigned index, float x, char* text) {
    if (index < 5)
        std::snprintf(text, kZMValueTextSize, "%3.2f %%", x * 100.0f);
}

void ZMReverb2::restartSignal() {
    network.mute();
    filterL->reset();
    filterR->reset();
}

void ZMReverb2::process(float* left, float* right) {
    if (playState == 1 || !left || !right)
        return;
    const float x = (*left + *right) * inputGain;
    const float l = ZMCombAllpassNetwork::runAccessFirst(network.channels[0], x, feedback, damp, damp2);
    const float r = ZMCombAllpassNetwork::runAccessFirst(network.channels[1], x, feedback, damp, damp2);
    const float hl = static_cast<float>(filterL->process(wet1 * l + wet2 * r));
    const float hr = static_cast<float>(filterR->process(wet1 * r + wet2 * l));
    *left = *left + wetGain * hl;
    *right = *right + wetGain * hr;
}

void ZMReverb2::blockprocess(float* left, float* right, int count) {
    if (count < 0 || playState == 1 || !left || !right)
        return;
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
            const float hl = static_cast<float>(filterL->process(w1[i] * l[i] + w2[i] * r[i]));
            const float hr = static_cast<float>(filterR->process(w1[i] * r[i] + w2[i] * l[i]));
            L[i] = sd[i] * L[i] + sw[i] * hl;
            R[i] = sd[i] * R[i] + sw[i] * hr;
        }
        done += n;
    }
    if (count > 0 && anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}
