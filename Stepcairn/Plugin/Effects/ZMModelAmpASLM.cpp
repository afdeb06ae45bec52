/*
 * Connects the amplifier chain of ZMModelAmpCore to the effect interface. The constructor sets the
 * core up for the current sample rate and then sets Drv01. setParameter turns the drive value into
 * targets for two ramps, and clock advances both ramps once per control tick. blockprocessWet
 * lends the ramps to the core for each block and keeps their advanced state.
 */
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kRampSnap = 1e-7;

}  // namespace

float ZMModelAmpASLM::fastExp(float v) {
    return ZMModelAmpCore::fexp(v);
}

float ZMModelAmpASLM::clip(float v) {
    return ZMModelAmpCore::shaper(v);
}

void ZMModelAmpASLM::clipFour(const float in[4], float out[4]) {
    ZMModelAmpCore::shaperFour(in, out);
}

ZMModelAmpASLM::ZMModelAmpASLM(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      drive(&info, kRampSnap),
      level(&info, kRampSnap) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "ZMModelAmpASLM");
    // Gives the core its coefficients for the current rate before any block runs.
    onSRATEChange();
    std::snprintf(paramNames[kDrive], kZMParamNameSize, "%s", "Drv01");
    defaults[kDrive] = 0.56f;
    setParameter(kDrive, 0.56f);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMModelAmpASLM::~ZMModelAmpASLM() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMModelAmpASLM::onSRATEChange() {
    core.setSampleRate(systemInfo->sampleRate);
}

void ZMModelAmpASLM::setParameter(unsigned index, float value) {
    // The base stores every index; only Drv01 moves a target.
    ZMEffect::setParameter(index, value);
    if (index != kDrive)
        return;
    driveValue = ZMClampUnit(value);
    // At the default 0.56 this gives 32.88 dB, a gain of about 44.1 before the core's drive scale,
    // and a level of -7.4 dB, about 0.427 before its scale.
    driveDb = 48.0f * driveValue + 6.0f;
    drive.setTarget(std::pow(10.0, static_cast<double>(driveDb) / 20.0)
                    * static_cast<double>(ZMModelAmpCore::kDriveScale));
    levelDb = 1.0f - 15.0f * driveValue;
    level.setTarget(std::pow(10.0, static_cast<double>(levelDb) / 20.0)
                    * static_cast<double>(ZMModelAmpCore::kLevelScale));
}

void ZMModelAmpASLM::clock() {
    drive.clock();
    level.clock();
}

bool ZMModelAmpASLM::needsClock() const {
    return true;
}

void ZMModelAmpASLM::setdrywet(float) {}

void ZMModelAmpASLM::blockprocessWet(float* left, float* right, int count) {
    // The ramps as locals, which nothing else can reach while the loop runs.
    ZMParamSmoother g = drive, out = level;
    core.process(left, right, count, g, out);
    // Written back so that the next block continues each ramp from where this one left it.
    drive = g;
    level = out;
}

void ZMModelAmpASLM::getParameterValueString(unsigned, float, char* out) {
    ZMFormatValueText(out, "%s", "todo");
}
