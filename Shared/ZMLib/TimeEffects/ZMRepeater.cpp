/*
 * Captures a Size-length loop from the input on a trigger, then plays it a set number of times,
 * each pass scaled down by Feedback. blockprocess works in control periods whose count clock
 * resets. The capture takes the raw input before Dry scales it, and playback begins only in the
 * period after the capture completes. onSRATEChange allocates one bar for the slowest tempo;
 * onBPMChange resizes within it and clips the loop, capture and play positions.
 */
#include "Shared/ZMLib/TimeEffects/ZMRepeater.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/TimeEffects/ZMLoopMix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZMRepeater::ZMRepeater(int id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(id, 5, info, list ? list : getDefaultPowerSyncListOneBeatNoP()),
      captureL(info.memoryManager, true, true),
      captureR(info.memoryManager, true, true) {
    std::strcpy(effectName, "ZMRepeater");
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
    onSRATEChange();
    reset();
    static const char* const names[5] = {"Size", "Repeats", "Feedback", "Dry", "Gate"};
    static const float starts[4] = {0.6f, 1.0f, 0.2f, 0.5f};
    nameParameters(names, 5);
    startParameters(names, starts, 4);
}

ZMRepeater::~ZMRepeater() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
}

void ZMRepeater::onSRATEChange() {
    const unsigned slowest = static_cast<unsigned>(ZMLoopers::slowestBar(*systemInfo));
    // Only a larger need reallocates; failure blocks and stops the module.
    if (slowest > capacityLength) {
        if (!captureL.alloc(slowest) || !captureR.alloc(slowest)) {
            playState = 1;
            capacityLength = 0;
            captureLength = 0;
            running = false;
            return;
        }
        capacityLength = slowest;
        playState = 0;
    }
    onBPMChange();
    nullbuffer();
}

void ZMRepeater::onBPMChange() {
    if (playState == 1)
        return;
    captureLength = std::min(static_cast<unsigned>(ZMLoopers::barOf(*systemInfo)), capacityLength);
    captureL.resize(captureLength);
    captureR.resize(captureLength);
    // The loop is clipped to the new capture length but kept at least 1.
    if (loopLength > captureLength)
        loopLength = std::max(captureLength, 1u);
    if (captureIndex > loopLength)
        captureIndex = loopLength;
    if (playIndex >= static_cast<int>(loopLength))
        playIndex = 0;
}

unsigned ZMRepeater::loopLengthFor(float x) const {
    const int limit = static_cast<int>(std::max(captureLength, 1u));
    // Size becomes a sample count no longer than the capture length, or 1 when that is 0.
    return static_cast<unsigned>(ZMLoopers::pickSamples(*this, x, false, limit));
}

void ZMRepeater::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 1:
        // Repeats maps 0..1 to 1..16 passes with rounding: x = 0.5 gives trunc(8.0) + 1 = 9. Size
        // and Feedback are only stored; Size is read at the next start and Feedback on every
        // block.
        repeatCount = static_cast<int>(15.0f * ZMClampUnit(x) + 0.5f) + 1;
        break;
    case 3:
        dry = ZMClampUnit(x);
        break;
    case 4:
        // Gate acts on changes only; any new non-zero value triggers and 0 stops.
        if (x == lastGate)
            break;
        if (x != 0.0f)
            internalprepare();
        else
            unprepare();
        lastGate = x;
        break;
    default:
        break;
    }
}

void ZMRepeater::setAttribute(int, int) {}

void ZMRepeater::nullbuffer() {
    for (ZMArray<float>* a : {&captureL, &captureR})
        if (a->capacity() > 0)
            std::memset(a->data(), 0, sizeof(float) * a->capacity());
}

void ZMRepeater::reset() {
    nullbuffer();
}

void ZMRepeater::clock() {
    // Ending the period makes the next piece open a new one, clearing heldThisPeriod.
    periodLeft = 0;
}

bool ZMRepeater::prepare() {
    internalprepare();
    return true;
}

void ZMRepeater::unprepare() {
    running = false;
}

void ZMRepeater::setdrywet(float x) {
    wetGain = x;
}

bool ZMRepeater::internalprepare() {
    if (playState == 1 || captureLength == 0)
        return true;
    // From rest, a new loop length is read from Size and capture and repeats start over. While
    // running, only the repeat gain returns to 1; the loop and the remaining repeat count are
    // kept.
    if (!running) {
        loopLength = loopLengthFor(values[0]);
        captureIndex = 0;
        capturing = true;
        playIndex = 0;
        repeatsLeft = repeatCount;
    }
    running = true;
    repeatGain = 1.0f;
    return true;
}

void ZMRepeater::blockprocess(float* left, float* right, int count) {
    // When stopped, the block passes unchanged, with no dry scaling.
    if (count <= 0 || playState == 1 || !running)
        return;
    ZMDenormalGuard guard;
    float* const l0 = left;
    float* const r0 = right;
    const int total = count;
    const int period = std::max(systemInfo->cRateInt, 1);
    const float* const cl = captureL.data();
    const float* const cr = captureR.data();
    float* const wl = captureL.data();
    float* const wr = captureR.data();
    while (count > 0) {
        if (periodLeft <= 0) {
            periodLeft = period;
            heldThisPeriod = false;
        }
        const int n = std::min(count, periodLeft);
        if (capturing) {
            int i = 0;
            // Capture writes the raw input before the dry scaling below; completing it holds
            // playback until the next control period.
            for (; i < n && captureIndex < loopLength; ++i, ++captureIndex) {
                wl[captureIndex] = left[i];
                wr[captureIndex] = right[i];
            }
            if (captureIndex >= loopLength) {
                capturing = false;
                heldThisPeriod = true;
            }
        }
        for (int i = 0; i < n; ++i) {
            left[i] *= dry;
            right[i] *= dry;
        }
        if (!capturing && !heldThisPeriod && repeatsLeft > 0) {
            const float feedback = ZMClampUnit(values[2]);
            for (int i = 0; i < n && repeatsLeft > 0; ++i) {
                left[i] += cl[playIndex] * repeatGain;
                right[i] += cr[playIndex] * repeatGain;
                if (++playIndex >= static_cast<int>(loopLength)) {
                    // Each finished pass scales the gain by Feedback and uses up a repeat: 3
                    // repeats at feedback 0.5 play at 1, 0.5 and 0.25, then only the dry signal
                    // remains.
                    repeatGain *= feedback;
                    playIndex = 0;
                    --repeatsLeft;
                }
            }
        }
        periodLeft -= n;
        left += n;
        right += n;
        count -= n;
    }
    // A non-finite or oversized output clears the capture so it is not repeated.
    if (anyNonFiniteOrAbove(l0, r0, static_cast<unsigned long>(total), 1e30f))
        nullbuffer();
}

// Writes no value text for any parameter.
void ZMRepeater::getParameterValueString(unsigned, float, char*) {}
