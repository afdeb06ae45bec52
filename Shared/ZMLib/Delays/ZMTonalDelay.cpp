/*
 * Implements the note-tuned delay. setParameter turns the Delay value into a note, that note's
 * period in whole samples and a steering target, which the steering approaches on each clock when
 * lines exist. onSRATEChange sizes the lines and sets playState to 1 when the lines or the echo
 * side cannot be used; playState 1 stops blockprocess. blockprocess runs the ramps and steering on
 * local copies and stores them back, so clock must run between blocks to give the ramps new steps.
 */
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"

#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// Maps 0 .. 1 to notes 0 .. 126, rounded to nearest: 0.5 gives trunc(63.5) = 63. NaN, 0 and
// negatives fail the test and give 0; values above 1 give 126.
int noteIndex(float x) {
    if (!(x > 0.0f))
        return 0;
    return static_cast<int>((x > 1.0f ? 1.0f : x) * 126.0f + 0.5f);
}

}  // namespace

// At 48000 Hz, floor(21576 x 48000 / 44100) = 23484, plus 1 gives 23485. Exactly 44.1 kHz gives
// 21577, and any lower rate keeps 21576.
double ZMTonalDelay::lengthForRate(float sampleRate) {
    const double scaled = std::floor(static_cast<double>(kBaseLength) * sampleRate / 44100.0) + 1.0;
    return scaled > kBaseLength ? scaled : kBaseLength;
}

// reset runs last, so the lines are cleared at the length that onSRATEChange has just chosen.
ZMTonalDelay::ZMTonalDelay(int id, ZMSystemInfo& info)
    : ZMEffect(id, 5, info, nullptr),
      wetRamp(&info, -1e-7f, 1e-7f),
      directRamp(&info, -1e-7f, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "Delay");
    const char* const names[5] = {"Delay", "Feedback", "Width", "Cutoff", "Level"};
    nameParameters(names, 5);
    smoothResize = 1;
    echo.create(info);
    onSRATEChange();
    levelTarget = 1.0f;
    reset();
}

ZMTonalDelay::~ZMTonalDelay() {
    lines.release();
}

// If the lines cannot be held, bufferLength keeps its old value and playState 1 keeps blockprocess
// idle.
void ZMTonalDelay::onSRATEChange() {
    const double need = lengthForRate(systemInfo->sampleRate);
    const bool held = lines.hold(need, memoryManager);
    playState = held && echo.valid() ? 0 : 1;
    if (held)
        bufferLength = static_cast<unsigned>(need);
    reset();
}

void ZMTonalDelay::setParameter(unsigned index, float x) {
    if (index > 4)
        return;
    values[index] = x;
    switch (index) {
    case 0: {
        if (!lines.valid())
            return;
        // The note index is offset by 36 into the frequency table and the period is floored: a 440
        // Hz note at 44100 Hz gives floor(100.23) = 100 samples.
        const float frequency = systemInfo->noteFreqs[noteIndex(x) + 36][0];
        const double samples = std::floor(static_cast<double>(systemInfo->sampleRate) / frequency);
        const int last = static_cast<int>(bufferLength) - 1;
        // The target never reaches bufferLength; a period that is too long is cut to bufferLength
        // - 1.
        const int T = samples < static_cast<double>(last) ? static_cast<int>(samples) : last;
        steer.setTarget(T, smoothResize != 0, bufferLength, systemInfo->cRateInt);
        break;
    }
    case 4:
        levelTarget = x;
        directRamp.setTarget(x);
        break;
    default:
        echo.setParameter(index, x, 0.97f);
        break;
    }
}

void ZMTonalDelay::setAttribute(int index, int value) {
    if (index == -1)
        smoothResize = value;
}

void ZMTonalDelay::setdrywet(float mix) {
    const float m = mix > 0.0f ? (mix < 1.0f ? mix : 1.0f) : 0.0f;
    drywet = m;
    wetGain = m;
}

// Wet level 0 and direct level 1, both with step 0, are exactly the state in which blockprocess
// returns early.
void ZMTonalDelay::reset() {
    steer = ZMDelaySteering{};
    echo.reset();
    wetRamp.current = 0.0f;
    wetRamp.step = 0.0f;
    directRamp.current = 1.0f;
    directRamp.step = 0.0f;
    lines.clear(bufferLength);
}

void ZMTonalDelay::clock() {
    // Each ramp takes its target before clock computes the step that the next block uses.
    wetRamp.setTarget(wetGain);
    wetRamp.clock();
    directRamp.setTarget(levelTarget);
    directRamp.clock();
    if (lines.valid())
        steer.clock(bufferLength, systemInfo->cRateInt);
}

bool ZMTonalDelay::prepare() {
    lines.clear(bufferLength);
    steer.readPosition = 0.0f;
    steer.readIncrement = 1.0f;
    // Reading from position 0 while writing at delayLength puts the first echoes delayLength
    // samples behind the writes, on cleared lines.
    steer.writeIndex = steer.delayLength;
    return true;
}

void ZMTonalDelay::blockprocess(float* left, float* right, int count) {
    if (wetRamp.current == 0.0f && wetRamp.step == 0.0f && directRamp.current == 1.0f && directRamp.step == 0.0f)
        return;
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    ZMDelaySteering s = steer;
    const unsigned L = bufferLength;
    float* const bl = lines.left;
    float* const br = lines.right;
    float wet = wetRamp.current;
    float direct = directRamp.current;
    const float wetStep = wetRamp.step;
    const float directStep = directRamp.step;
    for (int i = 0; i < count; ++i) {
        wet += wetStep;
        direct += directStep;
        s.wrap(L);
        float eL, eR;
        s.read(lines, L, eL, eR);
        // The wet gain multiplies what enters the lines, so it also scales the feedback path: at
        // wet 0 the lines fill with silence and the echoes stop.
        bl[s.writeIndex] = (eL * echo.feedback + left[i]) * wet;
        br[s.writeIndex] = (eR * echo.feedback + right[i]) * wet;
        const float fL = static_cast<float>(echo.filterLeft->process(eL)) * wet;
        const float fR = static_cast<float>(echo.filterRight->process(eR)) * wet;
        left[i] = left[i] * direct + echo.width * fR + echo.widthRest * fL;
        right[i] = right[i] * direct + echo.widthRest * fR + echo.width * fL;
        s.readPosition += s.readIncrement;
        s.writeIndex += 1;
    }
    steer = s;
    wetRamp.current = wet;
    directRamp.current = direct;
    // A broken value restarts the lines and filters; the clip below keeps
    // this block's output within +-1 either way.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f)) {
        lines.clear(bufferLength);
        echo.clearFilters();
    }
    for (float* channel : {left, right}) {
        for (int i = 0; i < count; ++i) {
            float y = channel[i];
            y = y < -2.0f ? -2.0f : (y > 2.0f ? 2.0f : y);
            channel[i] = ZMKernels::sat(y);
        }
    }
}

void ZMTonalDelay::getParameterValueString(unsigned index, float x, char* text) {
    if (index > 4)
        return;
    if (index == 0)
        ZMLibrary::converttonotes(static_cast<float>(noteIndex(x)) + 0.5f, text);
    else
        ZMFormatValueText(text, "%3.2f %%", x * 100.0f);
}

float ZMTonalDelay::getNumSteps(unsigned index) const {
    return index == 0 ? 127.0f : 0.0f;
}
