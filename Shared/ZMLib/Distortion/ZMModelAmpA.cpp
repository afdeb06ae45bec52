/*
 * Wraps the shared amp-model chain as a library effect. The constructor sets the chain's
 * coefficients and starts the drive parameter. setParameter turns that value into decibel targets
 * for two gain ramps, clock advances the ramps once per control period, and blockprocess lends the
 * ramps to the chain, which reads them per sample.
 */
#include "Shared/ZMLib/Distortion/ZMModelAmpA.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kRampSnap = 1e-7f;

}  // namespace

ZMModelAmpA::ZMModelAmpA(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 1, info, list),
      drive(&info, kRampSnap),
      level(&info, kRampSnap) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "ZMModelAmpA");
    onSRATEChange();
    const char* const names[1] = {"Drv01"};
    const float starts[1] = {0.56f};
    startParameters(names, starts, 1);
}

void ZMModelAmpA::onSRATEChange() {
    core.setSampleRate(systemInfo->sampleRate, ZMModelAmpCore::kLargeFifthTerm);
}

void ZMModelAmpA::setParameter(unsigned index, float value) {
    ZMEffect::setParameter(index, value);
    if (index != 0)
        return;
    const float x = ZMClampUnit(value);
    // Drive spans 6 to 54 dB; at the start value 0.56 it is 32.88 dB, a target of 1.527575 x
    // 44.06, about 67.3.
    const double driveDb = static_cast<double>(48.0f * x + 6.0f);
    drive.setTarget(
        static_cast<float>(static_cast<double>(ZMModelAmpCore::kDriveScale) * std::pow(10.0, driveDb / 20.0)));
    // The output falls 15 dB while drive rises 48 dB; at 0.56 it is -7.4 dB, a target of 0.5656 x
    // 0.4266, about 0.241.
    const double levelDb = static_cast<double>(1.0f - 15.0f * x);
    level.setTarget(
        static_cast<float>(static_cast<double>(ZMModelAmpCore::kLevelScale) * std::pow(10.0, levelDb / 20.0)));
}

void ZMModelAmpA::clock() {
    drive.clock();
    level.clock();
}

void ZMModelAmpA::setdrywet(float) {}

void ZMModelAmpA::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    // The ramps as locals, which nothing else can reach while the loop runs.
    ZMSampleRamp<float> g = drive, out = level;
    core.process(left, right, count, g, out);
    // Copying back keeps each ramp's progress for the next block.
    drive = g;
    level = out;
}

void ZMModelAmpA::getParameterValueString(unsigned, float, char* out) {
    ZMFormatValueText(out, "%s", "todo");
}
