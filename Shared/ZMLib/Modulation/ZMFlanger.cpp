/*
 * Implements a stereo flanger on two rings indexed modulo 256. Each sample writes the input plus a
 * scaled, swept read of the same ring. internalUpdate recomputes delayLeft and delayRight once
 * every kUpdatePeriod samples from two phases that advance by the rate's increment, and Width
 * offsets the right phase from the left. setrate takes the increment from a note length when
 * syncFlag is 1 and from a free rate otherwise. blockprocess and blockprocessWet share one loop
 * that differs only in the dry term.
 */
#include "Shared/ZMLib/Modulation/ZMFlanger.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kThirtyTwoPi = 100.53097f;
}  // namespace

ZMFlanger::ZMFlanger(int id, ZMSystemInfo& info) : ZMEffect(id, 5, info, nullptr) {
    std::snprintf(effectName, kZMEffectNameSize, "Flanger");
    const char* const names[5] = {"Rate", "Feedback", "Depth", "Offset", "Width"};
    const float stored[5] = {0.2f, 0.7f, 0.7f, 0.7f, 0.5f};
    nameParameters(names, 5);
    for (unsigned i = 0; i < 5; ++i)
        values[i] = stored[i];
    // These match the stored values passed through setParameter: feedback 0.99 x 0.7 = 0.693 and
    // offset int(247 x 0.7 + 8) = 180.
    depth = 0.7f;
    feedback = 0.693f;
    offset = 180;
    syncFlag = 0;
    writeIndex = 0;
    incrementLeft = incrementRight = 0.0f;
    reset();
    onSRATEChange();
    if (memoryManager) {
        memoryManager->addMemory(ringLeft, sizeof(ringLeft), 0.0f);
        memoryManager->addMemory(ringRight, sizeof(ringRight), 0.0f);
    }
}

ZMFlanger::~ZMFlanger() {
    if (memoryManager) {
        memoryManager->removeMemory(ringLeft);
        memoryManager->removeMemory(ringRight);
    }
}

void ZMFlanger::onSRATEChange() {
    freeRateFactor = kThirtyTwoPi / systemInfo->sampleRate;
}

void ZMFlanger::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0:
        setrate(x);
        break;
    case 1:
        // The 0.99 cap keeps the ring's feedback gain below 1.
        feedback = 0.99f * ZMClampUnit(x);
        break;
    case 2:
        depth = ZMClampUnit(x);
        break;
    case 3:
        offset = static_cast<int>(247.0f * ZMClampUnit(x) + 8.0f);
        break;
    default: {
        // The right phase is the left phase plus pi x u, wrapped once back into (-pi, pi]. For
        // example, u 0.5 puts it a quarter turn ahead.
        float p = phaseLeft + kPi * ZMClampUnit(x);
        if (p > kPi)
            p -= kTwoPi;
        phaseRight = p;
        break;
    }
    }
}

void ZMFlanger::setrate(float x) {
    float increment;
    if (syncFlag == 1) {
        const unsigned k = ZMListIndex(x, kZMModulationNoteCount);
        // List entry 0 stops the sweep. Any other entry gives n, the note's length in samples (at
        // least 1), and an increment of 32 pi / n per update.
        if (k == 0) {
            increment = 0.0f;
        } else {
            int n = static_cast<int>(kZMModulationNotes[k].beats * systemInfo->samplesPerBeatF);
            if (n < 1)
                n = 1;
            increment = kThirtyTwoPi / static_cast<float>(n);
        }
    } else {
        // Example: x 0.2 at 44100 Hz gives 0.2 x 16 x 100.53 / 44100 ≈ 0.0073 radians per update.
        increment = ZMClampUnit(x) * 16.0f * freeRateFactor;
    }
    incrementLeft = increment;
    incrementRight = increment;
}

void ZMFlanger::setAttribute(int index, int value) {
    // syncFlag is read only by later setrate and text calls, so the current increment stays until
    // the rate is set again.
    if (index == 0)
        syncFlag = value;
}

int ZMFlanger::sweptDelay(float phase) const {
    const float sweep = ZMKernels::polySine(phase) + 1.0f;
    // When polySine stays within -1..1, the delay runs from offset up to offset + depth x
    // (kRingLength - offset), truncated to whole samples.
    return offset + static_cast<int>(sweep * (depth * 0.5f * static_cast<float>(kRingLength - offset)));
}

void ZMFlanger::internalUpdate() {
    // Each delay comes from the phase before it advances, so the new phase takes effect at the
    // next update.
    delayLeft = sweptDelay(phaseLeft);
    phaseLeft += incrementLeft;
    if (phaseLeft > kPi)
        phaseLeft -= kTwoPi;
    delayRight = sweptDelay(phaseRight);
    phaseRight += incrementRight;
    if (phaseRight > kPi)
        phaseRight -= kTwoPi;
}

void ZMFlanger::reset() {
    phaseLeft = phaseRight = 0.0f;
    previousTapLeft = previousTapRight = 0.0f;
    std::memset(ringLeft, 0, sizeof(ringLeft));
    std::memset(ringRight, 0, sizeof(ringRight));
    delayLeft = delayRight = 0;
    countdown = kUpdatePeriod;
}

bool ZMFlanger::prepare() {
    phaseLeft = phaseRight = 0.0f;
    // Unlike reset, prepare leaves the rings untouched and starts both delays at offset rather
    // than 0.
    delayLeft = delayRight = offset;
    previousTapLeft = previousTapRight = 0.0f;
    countdown = kUpdatePeriod;
    return true;
}

void ZMFlanger::restartSignal() {
    // Only the rings and output taps are cleared; the phases, delays, countdown and writeIndex
    // keep running.
    std::memset(ringLeft, 0, sizeof(ringLeft));
    std::memset(ringRight, 0, sizeof(ringRight));
    previousTapLeft = previousTapRight = 0.0f;
}

template <bool kMixDry>
void ZMFlanger::run(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    const float dry = dryGain;
    const float wet = wetGain * 0.5f;
    const float fb = feedback;
    int w = writeIndex;
    float tapL = previousTapLeft;
    float tapR = previousTapRight;
    for (int j = 0; j < count; ++j) {
        const float inL = left[j];
        const float inR = right[j];
        // The read slot is delayLeft samples behind the write slot, wrapped by & 255. The input
        // plus that scaled read is stored at w.
        ringLeft[w] = fb * ringLeft[(w - delayLeft) & 255] + (inL + 1e-10f);
        ringRight[w] = fb * ringRight[(w - delayRight) & 255] + (inR + 1e-10f);
        const int next = (w + 1) & 255;
        // With the & 255 wrap, slot next was last written 255 samples earlier. The output adds it
        // to the previous sample's read, and the halved wet gain turns that sum into a mean.
        const float newL = ringLeft[next];
        const float newR = ringRight[next];
        if constexpr (kMixDry) {
            left[j] = inL * dry + (tapL + newL) * wet;
            right[j] = inR * dry + (tapR + newR) * wet;
        } else {
            left[j] = (tapL + newL) * wet;
            right[j] = (tapR + newR) * wet;
        }
        tapL = newL;
        tapR = newR;
        // countdown is a member, so the update period is counted across block boundaries.
        if (--countdown == 0) {
            internalUpdate();
            countdown = kUpdatePeriod;
        }
        w = next;
    }
    writeIndex = w;
    previousTapLeft = tapL;
    previousTapRight = tapR;
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMFlanger::blockprocess(float* left, float* right, int count) {
    run<true>(left, right, count);
}

void ZMFlanger::blockprocessWet(float* left, float* right, int count) {
    run<false>(left, right, count);
}

void ZMFlanger::getParameterValueString(unsigned index, float x, char* text) {
    if (index > 4)
        return;
    // While sync is on, index 0 shows the note name. Other values print as percentages, so 0.7
    // shows as 70.00. An index above 4 leaves text untouched.
    if (index == 0 && syncFlag != 0)
        ZMFormatValueText(text, "%s", kZMModulationNotes[ZMListIndex(x, kZMModulationNoteCount)].text);
    else
        ZMFormatValueText(text, "%3.2f", 100.0f * x);
}
