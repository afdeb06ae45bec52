/*
 * Sets up the classic reverb and runs its control tick and block paths. Both block paths share
 * runBlock, which feeds the summed channels through the network in runs of at most kMaxRun
 * samples. It then applies the width matrix and the high-passes and writes either the wet alone or
 * a dry and wet mix. While the dry gain is exactly 1, blockprocess instead clears the network on a
 * grid of control periods that clock restarts.
 */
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

constexpr float kFeedOffset = 1e-10f;

}  // namespace

ZMReverb::ZMReverb(int idArg, ZMSystemInfo& info) : ZMCombReverbBase(idArg, kNumParams, info) {
    width = 0.0f;
    feedback = 0.84f;
    wet = 1.0f / 3.0f;
    damp = 0.2f;
    clock();
    width = 1.0f;
    clock();
    // The defaults are only recorded here; none of them goes through setParameter.
    const float starts[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < kNumParams; ++i)
        defaults[i] = starts[i];
    // Damping is zeroed before the last reset and clock, so a fresh instance runs undamped.
    damp = 0.0f;
    damp2 = 0.0f;
    reset();
    clock();
    std::snprintf(effectName, kZMEffectNameSize, "Reverb");
    // Zero means no clearing is under way; the first fully dry control boundary starts one.
    flushCountdown = 0;
    const char* const names[kNumParams] = {"Size", "Strength", "Damp", "Width", "Cutoff"};
    nameParameters(names, kNumParams);
}

void ZMReverb::setParameter(unsigned index, float x) {
    if (index >= kNumParams) {
        ZMNoticeQueue::shared().post("%s", "unknown parameter called in ZMBreverb");
        return;
    }
    setNetworkParameter(index, x);
}

void ZMReverb::clock() {
    tickNetwork();
    periodPosition = 0;
}

void ZMReverb::setdrywet(float x) {
    wetGain = x;
    dryGain = 1.0f - x;
    drywet = x * x * x;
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
        // The network settings are copied at the start of each run, so a parameter change is heard
        // from the next run.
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
            const float hl = highPass(*filterL, a);
            const float hr = highPass(*filterR, b);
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
    // Held to at least 1 so the modulo below never divides by zero.
    const int period = std::max(1, systemInfo->cRateInt);
    if (dryGain == 1.0f) {
        // Fully dry: the block stays as it is; the lines are cleared step by
        // step, the countdown moving once per control period.
        for (int done = 0; done < count;) {
            // Each step ends at the next control boundary: with a period of 64, position 40 and
            // 100 samples, the steps are 24, 64 and 12.
            const int n = std::min(count - done, period - periodPosition % period);
            // At a boundary a countdown of 0 starts at kFlushLength - period, and later boundaries
            // lower it by period. Once it reaches 0 or less it becomes -1, which stops clearing
            // until a wet block sets it back to 0. With a period of 64 it reads 1553, 1489, ...
            // 17, then -1, so 25 periods are cleared.
            if (periodPosition % period == 0) {
                if (flushCountdown == 0) {
                    flushCountdown = kFlushLength - period;
                } else {
                    flushCountdown -= period;
                    if (flushCountdown <= 0) {
                        flushCountdown = -1;
                    } else {
                        highPass(*filterL, 0.0f);
                        highPass(*filterR, 0.0f);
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
