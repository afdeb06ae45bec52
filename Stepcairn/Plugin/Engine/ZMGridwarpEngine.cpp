#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Services/ZMTeardownTrace.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

ZMGridwarpEngine::ZMGridwarpEngine(QXSystemInfo& info, ZMUniClient* clientArg)
    : laneActive{false, false, false, false, false, false},
      tempoMode(1.0f),
      lastStep(0),
      restartAtNextStep(false),
      workLeft(nullptr, false, true),
      workRight(nullptr, false, true),
      systemInfo(&info),
      client(clientArg),
      sliceRingSize(0),
      samplesPerBar(0),
      displayScale(0.0),
      slicePlaying(false),
      sliceLength(0),
      sliceElapsed(0),
      loopRunLength(0),
      loopElapsed(0),
      filterRunLength(0),
      filterElapsed(0) {
    workLeft.alloc(kWorkSamples);
    workRight.alloc(kWorkSamples);
    onBPMChange();
}

ZMGridwarpEngine::~ZMGridwarpEngine() { ZMNoteTeardown("engine"); }

void ZMGridwarpEngine::PreProcessReplacing(float* left, float* right, int samples) {
    if (samples <= 0 || !left || !right) return;
    // The Slice lane passes its input through: its output is a copy of the
    // input, which the lane mixer blends back into it.
    const auto room = static_cast<int>(std::min(workLeft.size(), workRight.size()));
    if (room <= 0) return;
    for (int done = 0; done < samples;) {
        const int count = std::min(samples - done, room);
        const auto bytes = static_cast<std::size_t>(count) * sizeof(float);
        std::memcpy(workLeft.data(), left + done, bytes);
        std::memcpy(workRight.data(), right + done, bytes);
        laneMixers[kSliceLane].doMix(left + done, right + done, workLeft.data(), workRight.data(),
                                     static_cast<unsigned>(count));
        done += count;
    }
}

int ZMGridwarpEngine::doFadeOut() {
    ZMDryWetMixer& slice = laneMixers[kSliceLane];
    if (slice.isBypassed()) return slice.getRampCount();
    for (int lane = 0; lane < kNumFadedLanes; ++lane) laneMixers[lane].setBypass(true);
    // The FX lanes' runs are stopped here once the FX banks exist.
    return slice.getRampCount();
}

int ZMGridwarpEngine::doFadeIn(bool immediately) {
    if (!laneMixers[kSliceLane].isBypassed()) return 0;
    for (ZMDryWetMixer& mixer : laneMixers) {
        mixer.setBypass(false);
        if (immediately) mixer.jumpToTargets();
    }
    return kFadeLength;
}

ZM_SLM_SPECIAL* ZMGridwarpEngine::getUserSlot(int lane, int slot) {
    if (lane < 0 || lane >= kNumSlotLanes || slot < 0 || slot >= kNumUserSlots) return nullptr;
    return &userSlots[lane][slot];
}

void ZMGridwarpEngine::setTempoMode(float mode) {
    if (std::isnan(mode)) mode = 1.0f;
    mode = std::clamp(mode, 0.0f, static_cast<float>(kNumTempoModes - 1));
    tempoMode = mode;
    systemInfo->tempoFactor = kTempoFactors[static_cast<int>(mode)];
    systemInfo->updateSamplesPerStep();
    if (systemInfo->bpmChangeManager) systemInfo->bpmChangeManager->informClientsBPM();
    onBPMChange();
}

void ZMGridwarpEngine::onBPMChange() {
    const double stepLength = systemInfo->samplesPerStep;
    // The longest step the system information can produce is well inside an
    // int; an unset or broken step length sizes the buffers for one sample.
    constexpr long kMaxStep = (std::numeric_limits<int>::max() - kSliceRingPad) / kStepsPerBar;
    const long step = std::clamp<long>(systemInfo->samplesPerStepInt, 1, kMaxStep);
    const double bar =
        stepLength > 0.0 ? std::min(stepLength * kStepsPerBar, static_cast<double>(kMaxStep * kStepsPerBar)) : 0.0;

    const unsigned long ringSamples = static_cast<unsigned long>(kStepsPerBar * step + kSliceRingPad);
    const unsigned long captureSamples = static_cast<unsigned long>(kStepsPerBar * step);
    samplesPerBar = static_cast<int>(bar);
    sliceRingLeft.resize(ringSamples);
    sliceRingRight.resize(ringSamples);
    loopCaptureLeft.resize(captureSamples);
    loopCaptureRight.resize(captureSamples);
    // A buffer that could not grow keeps its old size; the ring length
    // follows what both rings really hold.
    sliceRingSize = static_cast<int>(std::min(sliceRingLeft.size(), sliceRingRight.size()));
    displayScale = stepLength > 0.0 ? 40.0 / stepLength : 0.0;
}
