/*
 * Runs the phaser. The constructor stores start values and lets onSRATEChange derive the sweep
 * limits and LFO increment. clock, once per control tick, moves the phase, writes one coefficient
 * per channel into the active stages and steps the mix ramp. runChain feeds input plus feedback
 * times the previous chain output through the kernel, and blockprocess crossfades input and wet
 * signal by the ramp. clearChain drops states and feedback memories, and reset also clears the
 * coefficients.
 */
#include "Shared/ZMLib/Modulation/ZMPhaser.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdio>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kOffset = 1e-10f;
constexpr float kOutputOffset = 7.5e-11f;
constexpr int kStageCount = 7;  // menu entries and counts: 1 .. 7

int stageCount(float x) {
    // 0 gives 1 stage, 0.7 gives trunc(5.7) = 5 and 1 gives trunc(7.5) = 7, so kMaxStages always
    // has room.
    return static_cast<int>(6.0f * ZMClampUnit(x) + 1.5f);
}

}  // namespace

ZMPhaser::ZMPhaser(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 5, info, list ? list : getDefaultPowerSyncList()),
      mix(&info, -1e-7f, 1e-8f) {
    std::snprintf(effectName, kZMEffectNameSize, "Phaser");
    const char* const names[5] = {"Rate", "Feedback", "Depth", "Stages", "Width"};
    nameParameters(names, 5);
    increment = kTwoPi * info.cRate / (0.8001f * info.sampleRate);
    if (increment > kPi)
        increment = kPi;
    // The fields already hold what Feedback, Depth and Stages 0.7 would set (0.595, 0.7, 5
    // stages), so these are only stored.
    values[0] = 0.2f;
    values[1] = 0.7f;
    values[2] = 0.7f;
    values[3] = 0.7f;
    clearChain();
    setParameter(4, 0.5f);
    phase = 0.0f;
    // onSRATEChange below re-derives increment from Rate: 0.2 gives a period of 0.8001 s, about
    // 1.25 Hz.
    increment = 0.0f;
    // values[4] keeps 0.5, but the right LFO runs in phase until Width is set again.
    width = 0.0f;
    reset();
    onSRATEChange();
    setdrywet(0.0f);
    if (memoryManager) {
        memoryManager->addMemory(coefLeft, sizeof(coefLeft), 0.0f);
        memoryManager->addMemory(stateLeft, sizeof(stateLeft), 0.0f);
        memoryManager->addMemory(coefRight, sizeof(coefRight), 0.0f);
        memoryManager->addMemory(stateRight, sizeof(stateRight), 0.0f);
        memoryManager->addMemory(&memoryLeft, sizeof(float), 0.0f);
        memoryManager->addMemory(&memoryRight, sizeof(float), 0.0f);
    }
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMPhaser::~ZMPhaser() {
    if (memoryManager) {
        for (void* p :
             {static_cast<void*>(coefLeft), static_cast<void*>(stateLeft), static_cast<void*>(coefRight),
              static_cast<void*>(stateRight), static_cast<void*>(&memoryLeft), static_cast<void*>(&memoryRight)})
            memoryManager->removeMemory(p);
    }
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

const ZMSyncList* ZMPhaser::currentList() const {
    return syncList ? syncList->getList(syncMode) : nullptr;
}

void ZMPhaser::onBPMChange() {
    setParameter(0, values[0]);
}

void ZMPhaser::onSRATEChange() {
    // At 44.1 kHz these are 0.01995 and 0.07256.
    sweepLow = 880.0f / systemInfo->sampleRate;
    sweepHigh = 3200.0f / systemInfo->sampleRate;
    onBPMChange();
    reset();
}

void ZMPhaser::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        if (syncFlag == 1) {
            const ZMSyncList* l = currentList();
            // n is the LFO period in samples: with samplesPerBeat 22050 a 1-beat entry gives
            // 22050. A 0-beat entry, an empty list or no list gives n 0, and the LFO stands.
            const double beats = l && l->count > 0 ? l->entries[ZMListIndex(u, l->count)].length : 0.0;
            const int n = static_cast<int>(systemInfo->samplesPerBeat * beats);
            increment = n > 0 ? systemInfo->cRate * kTwoPi / static_cast<float>(n) : 0.0f;
        } else {
            // The period is (1.0001 - u) s, so u 0 gives about 1 Hz and u 0.9 about 10 Hz. The pi
            // cap keeps clock's single wrap enough.
            increment = kTwoPi * systemInfo->cRate / ((1.0001f - u) * systemInfo->sampleRate);
            if (increment > kPi)
                increment = kPi;
        }
        break;
    case 1:
        feedback = 0.85f * u;
        break;
    case 2:
        depth = u;
        break;
    case 3: {
        const int n = stageCount(u);
        // Re-sending the same count leaves states and coefficients running.
        if (n != stages) {
            stages = n;
            reset();
        }
        break;
    }
    default:
        width = 0.5f * u;
        break;
    }
}

void ZMPhaser::setAttribute(int index, int value) {
    // Rate keeps its increment until it is set again, for instance by onBPMChange.
    if (index == 0)
        syncFlag = value;
}

void ZMPhaser::clearChain() {
    for (int j = 0; j < kMaxStages; ++j)
        stateLeft[j] = stateRight[j] = 0.0f;
    memoryLeft = memoryRight = 0.0f;
}

void ZMPhaser::reset() {
    clearChain();
    for (int j = 0; j < kMaxStages; ++j)
        coefLeft[j] = coefRight[j] = 0.0f;
}

bool ZMPhaser::prepare() {
    phase = 0.0f;
    reset();
    // Refills the coefficients reset zeroed, unless the mix rests at 0 and clock returns early.
    clock();
    return true;
}

void ZMPhaser::setdrywet(float x) {
    const float u = ZMClampUnit(x);
    wetGain = u;
    drywet = u;
    mix.setTarget(u);
}

void ZMPhaser::clock() {
    if (mix.current == 0.0f && mix.target == 0.0f && mix.step == 0.0f)
        return;
    phase += increment;
    // A phase below pi plus a step of at most pi needs one wrap; the range check catches NaN and
    // larger synced steps by restarting at 0.
    if (!(phase < kPi))
        phase -= kTwoPi;
    if (!(phase >= -kPi && phase < kPi))
        phase = 0.0f;
    // width is at most 0.5, so the right phase leads by up to pi/2 and one wrap suffices.
    float right = width * kPi + phase;
    if (!(right < kPi))
        right -= kTwoPi;
    const float cl = ZMKernels::phaserSweepCoefficient(phase, sweepLow, sweepHigh);
    const float cr = ZMKernels::phaserSweepCoefficient(right, sweepLow, sweepHigh);
    // Stages beyond the count keep their old coefficients.
    for (int j = 0; j < stages; ++j) {
        coefLeft[j] = cl;
        coefRight[j] = cr;
    }
    mix.clock();
}

inline void ZMPhaser::runChain(float& left, float& right) {
    // Feedback 0.7 feeds back 0.595 of the last chain output.
    left = feedback * memoryLeft + (left + kOffset);
    right = feedback * memoryRight + (right + kOffset);
    ZMKernels::phaserChainStereo<true>(left, right, coefLeft, coefRight, stateLeft, stateRight, stages, kOffset);
    memoryLeft = left;
    memoryRight = right;
}

void ZMPhaser::blockprocess(float* left, float* right, int count) {
    // A ramp at 0 with a step pending starts a fade-in from a fresh chain and phase.
    if (mix.current == 0.0f) {
        if (mix.step == 0.0f)
            return;
        clearChain();
        phase = 0.0f;
    }
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    for (int j = 0; j < count; ++j) {
        const float il = left[j];
        const float ir = right[j];
        float yl = il;
        float yr = ir;
        runChain(yl, yr);
        const float m = mix.advance();
        // At m 0.5 and Depth 0.7 the output is 0.875 x input + 0.35 x chain output, plus the small
        // offset.
        left[j] = il * (1.0f - m) + (yl * depth + (il * 0.75f + kOutputOffset)) * m;
        right[j] = ir * (1.0f - m) + (yr * depth + (ir * 0.75f + kOutputOffset)) * m;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        clearChain();
}

// Runs whatever the mix and never advances the ramp.
void ZMPhaser::blockprocessWet(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    for (int j = 0; j < count; ++j) {
        const float il = left[j];
        const float ir = right[j];
        float yl = il;
        float yr = ir;
        runChain(yl, yr);
        left[j] = yl * depth + il * 0.75f + kOutputOffset;
        right[j] = yr * depth + ir * 0.75f + kOutputOffset;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        clearChain();
}

void ZMPhaser::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        // An empty or missing list leaves the text as it was.
        if (syncFlag == 1) {
            const ZMSyncList* l = currentList();
            if (l && l->count > 0)
                ZMFormatValueText(text, "%s", l->entries[ZMListIndex(x, l->count)].name);
        } else {
            ZMFormatValueText(text, "%3.2f", static_cast<double>(100.0f * x));
        }
        break;
    case 1:
    case 2:
    case 4:
        ZMFormatValueText(text, "%3.2f %%", static_cast<double>(100.0f * x));
        break;
    case 3:
        // Shares stageCount with setParameter, so the text matches the count in use.
        ZMFormatValueText(text, "%d Stages", stageCount(x));
        break;
    default:
        break;
    }
}

void ZMPhaser::fillParamMenu(unsigned index, std::vector<std::string>& out) const {
    if (index == 3) {
        char name[16];
        for (int k = 1; k <= kStageCount; ++k) {
            std::snprintf(name, sizeof(name), "%d Stage", k);
            out.emplace_back(name);
        }
    } else if (index == 0) {
        if (const ZMSyncList* l = currentList()) {
            out.reserve(out.size() + l->count);
            for (unsigned k = 0; k < l->count; ++k)
                out.emplace_back(l->entries[k].name);
        }
    }
}

float ZMPhaser::getNumSteps(unsigned index) const {
    if (index == 0) {
        const ZMSyncList* l = currentList();
        return l ? l->countF : 0.0f;
    }
    return index == 3 ? static_cast<float>(kStageCount) : 0.0f;
}
