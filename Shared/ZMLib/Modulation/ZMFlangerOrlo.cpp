/*
 * Runs the flanger. The constructor allocates both lines and applies the start values.
 * onSRATEChange resizes the lines and re-derives every sample-based value. clock moves the
 * triangle LFO once per control period and aims the delay and feedback ramps. blockprocess
 * advances those ramps per sample, runs each channel through runLine with its previous line output
 * fed back, and crossfades input and line by the setdrywet fields.
 */
#include "Shared/ZMLib/Modulation/ZMFlangerOrlo.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdio>

ZMFlangerOrlo::ZMFlangerOrlo(int id, ZMSystemInfo& info)
    : ZMEffect(id, 5, info, nullptr),
      delayLeft(&info, 1e-7f),
      delayRight(&info, 1e-7f),
      feedback(&info, 1e-7f),
      lineLeft(info.memoryManager, true, true),
      lineRight(info.memoryManager, true, true) {
    std::snprintf(effectName, kZMEffectNameSize, "flanger");
    // A failed allocation here or in onSRATEChange sets playState 1, and blockprocess then returns
    // at once.
    if (!lineLeft.alloc(88200) || !lineRight.alloc(88200))
        playState = 1;
    if (memoryManager) {
        memoryManager->addMemory(&lastLeft, sizeof(float), 0.0f);
        memoryManager->addMemory(&lastRight, sizeof(float), 0.0f);
    }
    // Runs before the start values so fourMs and oneMs exist when Offset and Width are applied by
    // the loop below.
    onSRATEChange();
    const char* const names[5] = {"dpth", "feed", "rate", "offs", "wide"};
    const float start[5] = {0.7798f, 0.5198f, 0.5198f, 0.32f, 0.4899f};
    nameParameters(names, 5);
    // Depth (index 1) and Offset (index 3) both recompute amplitude, so the loop order is free: at
    // 44.1 kHz Offset 0.32 gives 0.42 x 176.4 = 74.09 samples and amplitude 0.5198 x 0.9 x 74.09 =
    // 34.66.
    for (unsigned i = 0; i < 5; ++i)
        setParameter(i, start[i]);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMFlangerOrlo::~ZMFlangerOrlo() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lineLeft.release();
    lineRight.release();
    if (memoryManager) {
        memoryManager->removeMemory(&lastLeft);
        memoryManager->removeMemory(&lastRight);
    }
}

void ZMFlangerOrlo::onBPMChange() {
    setParameter(2, values[2]);
}

void ZMFlangerOrlo::onSRATEChange() {
    // fourMs must exist before Offset is re-applied, and oneMs before Width, since those cases
    // read them.
    fourMs = systemInfo->sampleRate * 0.004f;
    setParameter(3, values[3]);
    int n = static_cast<int>(systemInfo->sampleRateFactor * 44100.0f);
    if (n < 1)
        n = 1;
    for (ZMArray<float>* line : {&lineLeft, &lineRight}) {
        // Reallocates only when the capacity is too small, otherwise resizes.
        const bool ok = line->capacity() < static_cast<unsigned long>(n) ? line->alloc(static_cast<unsigned long>(n))
                                                                         : line->resize(static_cast<unsigned long>(n));
        if (!ok)
            playState = 1;
    }
    length = n;
    // Keeps each write index inside the new length: 50000 with a new length of 44100 wraps to 0,
    // while a smaller index moves one step on.
    writeLeft = writeLeft + 1 >= length ? 0 : writeLeft + 1;
    writeRight = writeRight + 1 >= length ? 0 : writeRight + 1;
    oneMs = systemInfo->sampleRate * 0.001f;
    setParameter(4, values[4]);
    onBPMChange();
}

void ZMFlangerOrlo::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    // values keeps the raw x; the cases use u, except Rate, which relies on ZMListIndex to hold x
    // to the table.
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        feedbackValue = u;
        feedbackTarget = 0.97f * u;
        feedback.setTarget(feedbackTarget);
        break;
    case 1:
        depth = u;
        amplitude = depth * 0.9f * offsetSamples;
        break;
    case 2:
        rate = x;
        frequency = ZMWaveRateFrequency(x, systemInfo->tempo);
        break;
    case 3:
        offsetValue = u;
        // Offset 0 to 1 gives 0.1 to 1.1 x fourMs, 17.6 to 194 samples at 44.1 kHz.
        offsetSamples = (u + 0.1f) * fourMs;
        amplitude = depth * 0.9f * offsetSamples;
        break;
    default:
        widthValue = u;
        // Width 0.4899 at 44.1 kHz adds 0.5 x 0.4899 x 44.1 = 10.8 samples to the right delay.
        extraRight = 0.5f * u * oneMs;
        break;
    }
}

void ZMFlangerOrlo::setdrywet(float x) {
    const float u = ZMClampUnit(x);
    mix = u;
    // Mix 0 gives input to input with weight 0; 0.3 gives input to line with weight 0.3; 1 makes a
    // the line with weight 0, so only the line is heard.
    aIsLine = static_cast<int>(u + 0.000001f) >= 1;
    bIsLine = static_cast<int>(u + 0.999999f) >= 1;
    weight = u - static_cast<float>(static_cast<int>(u));
}

void ZMFlangerOrlo::clock() {
    // A phase of exactly 1 stays, and ZMWaveTableRead masks it back to point 0.
    phase += frequency * systemInfo->cPeriod;
    while (phase > 1.0f)
        phase -= 1.0f;
    lfo = ZMWaveTableRead(eTriTable, phase);
    const float target = offsetSamples + lfo * amplitude;
    delayLeft.setTarget(target);
    delayLeft.clock();
    feedback.clock();
    delayRight.setTarget(target + extraRight);
    delayRight.clock();
}

namespace {

// One sample through a line: writes the input plus feedback, reads r = w -
// delay brought into the line, linearly interpolated.
inline float runLine(float* buffer, int len, int& w, float delay, float input) {
    // Writing before reading means a delay of 0 returns this very sample.
    buffer[w] = input;
    const float lenF = static_cast<float>(len);
    float r = static_cast<float>(w) - delay;
    // One wrap covers delays up to the line length; anything still out of range, NaN included,
    // reads slot 0. With w 10 and delay 10.25, r becomes len - 0.25 and reads between the last
    // slot and slot 0.
    if (r < 0.0f)
        r += lenF;
    if (!(r >= 0.0f && r < lenF))
        r = 0.0f;
    int i = static_cast<int>(r);
    if (i >= len)
        i = len - 1;
    const int next = i + 1 < len ? i + 1 : 0;
    const float out = buffer[i] + (r - static_cast<float>(i)) * (buffer[next] - buffer[i]);
    w = w + 1 >= len ? 0 : w + 1;
    return out;
}

}  // namespace

void ZMFlangerOrlo::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const bl = lineLeft.data();
    float* const br = lineRight.data();
    const int len = length;
    for (int j = 0; j < count; ++j) {
        const float dryL = left[j];
        const float dryR = right[j];
        const float dL = delayLeft.advance();
        // One feedback ramp serves both channels; each line gets its input plus feedback times its
        // own previous output.
        const float fb = feedback.advance();
        lastLeft = runLine(bl, len, writeLeft, dL, dryL + fb * lastLeft);
        const float dR = delayRight.advance();
        lastRight = runLine(br, len, writeRight, dR, dryR + fb * lastRight);
        const float aL = aIsLine ? lastLeft : dryL;
        const float bL = bIsLine ? lastLeft : dryL;
        const float aR = aIsLine ? lastRight : dryR;
        const float bR = bIsLine ? lastRight : dryR;
        left[j] = aL + weight * (bL - aL);
        right[j] = aR + weight * (bR - aR);
    }
    // The feedback memories are checked too, since they carry into the next block.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f) || !(lastLeft < 1e30f)
        || !(lastRight < 1e30f) || !(lastLeft > -1e30f) || !(lastRight > -1e30f))
        restartSignal();
}

void ZMFlangerOrlo::restartSignal() {
    // Write indices and ramps are kept; only the line contents and feedback memories are zeroed.
    for (float& s : lineLeft)
        s = 0.0f;
    for (float& s : lineRight)
        s = 0.0f;
    lastLeft = lastRight = 0.0f;
}

void ZMFlangerOrlo::getParameterValueString(unsigned, float, char*) {}
