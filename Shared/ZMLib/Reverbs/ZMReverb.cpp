#include "Shared/ZMLib/Reverbs/ZMReverb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kFilterX = 0.11f;  // damping 1 - 0.11
constexpr float kFeedOffset = 1e-10f;

void zeroFilter(ZMBsmallfilter& f) {
    f.low = f.high = f.band = f.f = f.spare = 0.0;
}

}  // namespace

ZMReverb::ZMReverb(int idArg, ZMSystemInfo& info)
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
    const float starts[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = starts[i];
    damp = 0.0f;
    damp2 = 0.0f;
    inputGain = ZMCombAllpassNetwork::kInputGain;
    filterL = std::make_unique<ZMBsmallfilter>(1, kFilterX, info);
    filterR = std::make_unique<ZMBsmallfilter>(1, kFilterX, info);
    reset();
    clock();
    std::snprintf(effectName, kZMEffectNameSize, "Reverb");
    flushCountdown = 0;
    const char* const names[kNumParams] = {"Size", "Strength", "Damp", "Width", "Cutoff"};
    nameParameters(names, kNumParams);
}

ZMReverb::~ZMReverb() {
    filterL.reset();
    filterR.reset();
}

float ZMReverb::processleft(float x) {
    return ZMCombAllpassNetwork::run(network.channels[0], x, feedback, damp, damp2);
}

float ZMReverb::processright(float x) {
    return ZMCombAllpassNetwork::run(network.channels[1], x, feedback, damp, damp2);
}

void ZMReverb::setParameter(unsigned index, float x) {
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
    default: {
        const float f = x * x * x * x;
        if (f <= 1.0f) {  // NaN keeps the coefficient too
            filterL->f = f;
            filterR->f = f;
        }
        break;
    }
    }
}

void ZMReverb::clock() {
    wet1 = (0.5f * width + 0.5f) * wet;
    wet2 = (0.5f - 0.5f * width) * wet;
    damp2 = 1.0f - damp;
    periodPosition = 0;
}

void ZMReverb::reset() {
    if (filterL)
        zeroFilter(*filterL);
    if (filterR)
        zeroFilter(*filterR);
    mute();
}

void ZMReverb::setdrywet(float x) {
    wetGain = x;
    dryGain = 1.0f - x;
    drywet = x * x * x;
}

void ZMReverb::getParameterValueString(unsigned index, float x, char* text) {
    if (index < kNumParams)
        std::snprintf(text, kZMValueTextSize, "%3.2f %%", x * 100.0f);
}

void ZMReverb::restartSignal() {
    network.mute();
    filterL->reset();
    filterR->reset();
}

void ZMReverb::process(float* left, float* right) {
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

void ZMReverb::runBlock(float* left, float* right, int count, bool wetOnly) {
    const bool skipFilters = wetOnly && filterL->f == 0.0;
    constexpr int kRun = ZMCombAllpassNetwork::kMaxRun;
    float x[kRun], l[kRun], r[kRun];
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kRun);
        float* L = left + done;
        float* R = right + done;
        for (int i = 0; i < n; ++i)
            x[i] = (L[i] + R[i]) * inputGain + kFeedOffset;
        network.combFeedback = feedback;
        network.damp1 = damp;
        network.damp2 = damp2;
        network.runBlock(x, l, r, n);
        for (int i = 0; i < n; ++i) {
            const float a = wet1 * l[i] + wet2 * r[i];
            const float b = wet1 * r[i] + wet2 * l[i];
            if (skipFilters) {
                L[i] = a;
                R[i] = b;
                continue;
            }
            const float hl = static_cast<float>(filterL->process(a));
            const float hr = static_cast<float>(filterR->process(b));
            if (wetOnly) {
                L[i] = hl;
                R[i] = hr;
            } else {
                L[i] = dryGain * L[i] + wetGain * hl;
                R[i] = dryGain * R[i] + wetGain * hr;
            }
        }
        done += n;
    }
}

void ZMReverb::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !left || !right)
        return;
    ZMDenormalGuard guard;
    const int period = std::max(1, systemInfo->cRateInt);
    if (dryGain == 1.0f) {
        // Fully dry: the block stays as it is; the lines are cleared step by
        // step, the countdown moving once per control period.
        for (int done = 0; done < count;) {
            const int n = std::min(count - done, period - periodPosition % period);
            if (periodPosition % period == 0) {
                if (flushCountdown == 0) {
                    flushCountdown = kFlushLength - period;
                } else {
                    flushCountdown -= period;
                    if (flushCountdown <= 0) {
                        flushCountdown = -1;
                    } else {
                        filterL->process(0.0);
                        filterR->process(0.0);
                    }
                }
            }
            if (flushCountdown > 0)
                network.clearSteps(n);
            done += n;
            periodPosition = (periodPosition + n) % period;
        }
        return;
    }
    flushCountdown = 0;
    runBlock(left, right, count, false);
    periodPosition = (periodPosition + count) % period;
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMReverb::blockprocessWet(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !left || !right)
        return;
    ZMDenormalGuard guard;
    runBlock(left, right, count, true);
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}
