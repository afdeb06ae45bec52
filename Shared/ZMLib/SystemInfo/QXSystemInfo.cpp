/*
 * Builds the product's timing context on the shared base and keeps the step length derived from
 * the beat length and the tempo-mode factor.
 */
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"

#include "Shared/ZMLib/Services/ZMTeardownTrace.h"

QXSystemInfo::QXSystemInfo(ZMUniClient* clientArg, ZMMemoryManager* memoryManagerArg,
                           ZMBPMChangeManager* bpmChangeManagerArg)
    : ZMSystemInfo(1, memoryManagerArg, bpmChangeManagerArg, nullptr),
      tempoFactor(1.0f),
      client(clientArg),
      headView(nullptr),
      mainView(nullptr),
      editor(nullptr),
      samplesPerStep(samplesPerBeatF),
      samplesPerStepInt(static_cast<std::int32_t>(samplesPerStep)) {}

QXSystemInfo::~QXSystemInfo() {
    ZMNoteTeardown("system information");
}

void QXSystemInfo::updateSamplesPerStep() {
    // The negated test also turns away NaN. Example: 22050 samples per beat at factor 4 gives
    // 5512.5 and 5512.
    if (!(tempoFactor > 0.0f))
        return;
    samplesPerStep = static_cast<double>(samplesPerBeatF / tempoFactor);
    samplesPerStepInt = static_cast<std::int32_t>(samplesPerStep);
}
