/*
 * Runs a tempo-synced stereo echo whose time, feedback, output level and wet level move per
 * sample. A tempo or parameter change sets time, clock glides toward it and turns each of the four
 * lanes into a per-sample step for one control period, and blockprocess cuts each call at
 * control-period edges so runPiece can add those steps sample by sample. onSRATEChange sizes the
 * lines before onBPMChange, because holdDelay clamps every delay against the current line lengths.
 * A non-finite or huge input or output zeroes the history the longest delay can still read and
 * drops both echoes.
 */
#include "Shared/ZMLib/Delays/ZMIvrelDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

// Each entry gives a time of samples per beat / entry: 4 at index 7 is a quarter beat and 0.25 at
// index 15 is four beats.
const float ZMIvrelDelay::kDivisions[kNumDivisions] = {48.0f, 32.0f, 24.0f,   16.0f, 12.0f,    8.0f, 6.0f,     4.0f,
                                                       3.0f,  2.0f,  1.6666f, 1.0f,  0.66666f, 0.5f, 0.33333f, 0.25f};

// Truncates, so x = 0.5 gives int(7.5) = 7 and index 15 is reached only at x = 1.
int ZMIvrelDelay::divisionIndex(float x) {
    return static_cast<int>(ZMClampUnit(x) * 15.0f);
}

ZMIvrelDelay::ZMIvrelDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 3, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "Macro");
    glide = ZMKernels::ZMGlide{0.0f, 0.0f, 1.23e-4f, 0.0f};
    periodLeft = info.cRateInt;
    onSRATEChange();
    const char* const names[3] = {"t", "fb", "lvl"};
    const float start[3] = {0.3599f, 0.6498f, 0.83f};
    startParameters(names, start, 3);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMIvrelDelay::~ZMIvrelDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.release();
}

// Uses the shorter line and leaves two samples because runPiece reads a and a + 1 samples behind
// the slot just written: with lengths 100 and 150 the longest delay is 98, so the older read is at
// most 99 back and never lands on the write slot. Non-positive and NaN inputs give 0.
float ZMIvrelDelay::holdDelay(float samples) const {
    const int n = leftLength < rightLength ? leftLength : rightLength;
    const float longest = static_cast<float>(n - 2);
    if (!(samples > 0.0f))
        return 0.0f;
    return samples < longest ? samples : longest;
}

void ZMIvrelDelay::onBPMChange() {
    time = holdDelay(systemInfo->samplesPerBeatF / division);
}

void ZMIvrelDelay::onSRATEChange() {
    const double scaled = static_cast<double>(systemInfo->sampleRateFactor) * kBaseLength;
    // A failed hold sets playState 1, which makes blockprocess return without touching the
    // buffers, and the rest of the setup is skipped.
    playState = lines.hold(scaled > 2.0 ? scaled : 2.0, memoryManager) ? 0 : 1;
    if (playState == 1)
        return;
    const unsigned need = scaled > 2.0 ? static_cast<unsigned>(scaled) : 2u;
    leftLength = rightLength = static_cast<int>(need);
    if (leftWrite >= need)
        leftWrite = 0;
    if (rightWrite >= need)
        rightWrite = 0;
    onBPMChange();
    // Everything on its way to a longer delay stays inside the lines.
    glide.current = holdDelay(glide.current);
    if (glide.target > holdDelay(glide.target))
        glide.target = holdDelay(glide.target);
    state[kDelay] = holdDelay(state[kDelay]);
    // Zeroing the step keeps the delay lane from ramping past the end during the rest of the
    // current period.
    steps[kDelay] = 0.0f;
}

void ZMIvrelDelay::setParameter(unsigned index, float x) {
    if (index > 2)
        return;
    values[index] = x;
    if (index == 0) {
        division = kDivisions[divisionIndex(x)];
        onBPMChange();
    } else if (index == 1) {
        feedbackTarget = x;
    } else {
        levelTarget = x;
    }
}

void ZMIvrelDelay::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    wetTarget = drywet;
}

// Runs once per control period: the glide is retargeted only when time has changed, so a running
// glide is not restarted each tick, and each lane's step is a ramp's step from its current state
// toward the target, which runPiece adds once per sample.
void ZMIvrelDelay::clock() {
    if (time != glide.target)
        glide.setTarget(time, 32.0f, *systemInfo);
    glide.clock();
    const float targets[4] = {glide.current, feedbackTarget, levelTarget, wetTarget};
    for (int lane = 0; lane < 4; ++lane) {
        ZMSampleRamp<float> ramp(systemInfo, 1e-7f);
        ramp.current = state[lane];
        ramp.setTarget(targets[lane]);
        ramp.clock();
        state[lane] = ramp.current;
        steps[lane] = ramp.step;
    }
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMIvrelDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    // The input reaches the output only through the lines: a broken input
    // restarts them as a broken output does.
    bool broken = anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f);
    // Example: count 256 with periodLeft 100 runs a piece of 100, then lands the ramps, resets to
    // a cRateInt of 64 and runs pieces of 64, 64 and 28.
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // A call running past its control period: the ramps land.
            state[kDelay] = glide.current;
            state[kFeedback] = feedbackTarget;
            state[kLevel] = levelTarget;
            state[kWet] = wetTarget;
            for (float& s : steps)
                s = 0.0f;
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    broken = anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f) || broken;
    if (broken)
        restartSignal();
}

void ZMIvrelDelay::runPiece(float* left, float* right, int n) {
    float* const bl = lines.left;
    float* const br = lines.right;
    const int nl = leftLength, nr = rightLength;
    int wl = static_cast<int>(leftWrite), wr = static_cast<int>(rightWrite);
    float eL = leftEcho, eR = rightEcho;
    alignas(16) float s[4] = {state[0], state[1], state[2], state[3]};
    alignas(16) const float d[4] = {steps[0], steps[1], steps[2], steps[3]};
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k)
            s[k] += d[k];
        const int a = static_cast<int>(s[kDelay]);
        const float f = s[kDelay] - static_cast<float>(a);

        // The line is written before it is read, so a delay of 0 reads the sample just written.
        // Example: delay 10.25 with write slot 5 in a line of 100 reads i0 = 95 and i1 = 94 and
        // gives 0.75 b[95] + 0.25 b[94].
        bl[wl] = s[kFeedback] * ZMKernels::satHeld(eL) + left[i] * s[kWet];
        int i0 = wl - a;
        if (i0 < 0)
            i0 += nl;
        int i1 = i0 - 1;
        if (i1 < 0)
            i1 += nl;
        eL = bl[i0] * (1.0f - f) + bl[i1] * f;
        if (++wl >= nl)
            wl = 0;

        br[wr] = s[kFeedback] * ZMKernels::satHeld(eR) + right[i] * s[kWet];
        i0 = wr - a;
        if (i0 < 0)
            i0 += nr;
        i1 = i0 - 1;
        if (i1 < 0)
            i1 += nr;
        eR = br[i0] * (1.0f - f) + br[i1] * f;
        if (++wr >= nr)
            wr = 0;

        left[i] = eL * s[kLevel];
        right[i] = eR * s[kLevel];
    }
    leftWrite = static_cast<std::uint32_t>(wl);
    rightWrite = static_cast<std::uint32_t>(wr);
    for (int k = 0; k < 4; ++k)
        state[k] = s[k];
    leftEcho = eL;
    rightEcho = eR;
}

void ZMIvrelDelay::restartSignal() {
    // Only the samples the longest delay (four beats at the slowest tempo)
    // can still read; older ones are written over before any read reaches
    // them.
    const double reach = static_cast<double>(systemInfo->sampleRate) * 60.0 / ZMSystemInfo::kMinTempo * 4.0 + 2.0;
    for (auto [line, length, w] : {std::tuple{lines.left, leftLength, static_cast<int>(leftWrite)},
                                   std::tuple{lines.right, rightLength, static_cast<int>(rightWrite)}}) {
        const int m = reach < length ? static_cast<int>(reach) : length;
        const int start = w - m;
        // Zeroes the m samples behind the write slot, wrapping at the start: with w = 10, m = 30
        // and length 100, start is -20 and slots 0 .. 9 and 80 .. 99 are cleared.
        if (start >= 0) {
            std::fill(line + start, line + w, 0.0f);
        } else {
            std::fill(line, line + w, 0.0f);
            std::fill(line + length + start, line + length, 0.0f);
        }
    }
    leftEcho = rightEcho = 0.0f;
}

void ZMIvrelDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index > 2)
        return;
    ZMFormatValueText(text, "%s", "todo");
}
