/*
 * Implements a one-knob wah. It is a two-pole resonator fed by the first difference of the left
 * input, and its output is held back one sample and copied to both channels. setParameter turns
 * wah into the three coefficients that blockprocess reads every sample. The constructor presets
 * them for wah 1, and onSRATEChange renews only the angular factor that the next setParameter
 * reads.
 */
#include "Shared/ZMLib/Modulation/ZMCryBaby.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

ZMCryBaby::ZMCryBaby(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 1, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "ZMCryBaby");
    angular = 3.141593f / info.sampleRate;
    std::snprintf(paramNames[0], kZMParamNameSize, "wah");
    defaults[0] = 1.0f;
    values[0] = 1.0f;
    inputGain = 0.32f;
    // These are the wah-1 values worked out in advance: theta = 450 x 2^2.3 x angular ≈ 2216
    // angular, r = 1 - theta / 2 ≈ 1 - 1108 angular, 2 theta ≈ 4432 angular, and inputGain = 0.08
    // x 2^2 = 0.32.
    const float r = 1.0f - 1108.03f * angular;
    feedback2 = -r * r;
    feedback1 = 2.0f * r * std::cos(4432.12f * angular);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMCryBaby::~ZMCryBaby() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMCryBaby::onSRATEChange() {
    angular = 3.141593f / systemInfo->sampleRate;
}

void ZMCryBaby::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    const float theta = 450.0f * std::exp2(2.3f * u) * angular;
    const float r = 1.0f - theta / std::exp2(2.0f - u);
    inputGain = 0.08f * std::exp2(2.0f * u);
    feedback2 = -r * r;
    feedback1 = 2.0f * r * std::cos(2.0f * theta);
}

void ZMCryBaby::blockprocess(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    for (int j = 0; j < count; ++j) {
        const float i = left[j];
        const float y = feedback1 * y1 + feedback2 * y2 + inputGain * (i - previousInput);
        previousInput = i;
        // delayed is written out before it takes this sample's y, so each output is the previous
        // sample's filter value.
        left[j] = right[j] = delayed;
        y2 = y1;
        y1 = y;
        delayed = y;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f) || !std::isfinite(delayed)
        || !std::isfinite(previousInput)) {
        previousInput = y1 = y2 = delayed = 0.0f;
    }
}

void ZMCryBaby::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "todo");
}
