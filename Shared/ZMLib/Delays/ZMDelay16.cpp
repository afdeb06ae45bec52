/*
 * Runs a stereo delay with separate left and right times in sixteenth notes, a shared feedback and
 * a wet level. onSRATEChange sizes the lines and onBPMChange trims them to the tempo. setParameter
 * and setdrywet only set targets, and clock turns each target into a linear ramp over the next
 * control period. blockprocess cuts each block at period ends so runPiece never steps a ramp past
 * its period. runPiece advances the ramps together with the left line's input and reads both lines
 * at fractional delays, keeping each side's echo between calls as its next feedback input.
 */
#include "Shared/ZMLib/Delays/ZMDelay16.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cstdio>

namespace {

// The line read at p = w - delay (plus L when negative), the later sample
// weighted by 1 - f.
inline float readLine(const float* line, int w, float delay, int L) {
    // Example: w = 10, delay 100.25 and L = 1000 give p = 909.75, i0 = 909 and f = 0.75, so the
    // result is 0.75 of sample 909 plus 0.25 of sample 910.
    double p = static_cast<double>(w) - static_cast<double>(delay);
    if (p < 0.0)
        p += L;
    int i0 = static_cast<int>(p);
    // Guards a p that reaches L after the wrap.
    if (i0 >= L)
        i0 -= L;
    int i1 = i0 + 1;
    if (i1 >= L)
        i1 = 0;
    const float f = static_cast<float>(p - i0);
    return line[i0] + (line[i1] - line[i0]) * (1.0f - f);
}

}  // namespace

int ZMDelay16::lengthFor(double samplesPerBeat) {
    // Example: 24000 samples per beat gives 96004.
    return static_cast<int>(samplesPerBeat * 4.0 + 4.0);
}

int ZMDelay16::sixteenths(float x) {
    // x = 0 gives 1, x = 0.5 gives int(8.0) + 1 = 9, and x = 1 gives 16.
    return static_cast<int>(ZMClampUnit(x) * 15.0f + 0.5f) + 1;
}

ZMDelay16::ZMDelay16(int id, ZMSystemInfo& info, ZMPowerSyncList* list) : ZMEffect(id, 3, info, list) {
    std::snprintf(effectName, kZMEffectNameSize, "Delay16");
    // Set before onSRATEChange, because onBPMChange reads it.
    periodLeft = info.cRateInt;
    onSRATEChange();
    const char* const names[3] = {"Delay_Left", "Delay_Right", "Feedback"};
    const float start[3] = {0.5f, 0.5f, 0.78f};
    startParameters(names, start, 3);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMDelay16::~ZMDelay16() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.release();
}

void ZMDelay16::onSRATEChange() {
    // Four beats and the margin at the slowest tempo, and the guard sample.
    const double slowest = systemInfo->sampleRate * 60.0 / ZMSystemInfo::kMinTempo;
    // The extra sample lets bufferLength stay within capacity - 1, the bound onBPMChange applies;
    // a failed hold stops the module.
    playState = lines.hold(std::floor(slowest * 4.0 + 4.0) + 1.0, memoryManager) ? 0 : 1;
    onBPMChange();
}

void ZMDelay16::onBPMChange() {
    if (!lines.valid())
        return;
    const int L = lengthFor(systemInfo->samplesPerBeat);
    const int most = static_cast<int>(lines.capacity) - 1;
    bufferLength = L < most ? L : most;
    // The targets are recomputed from the stored values, because sixteenths convert through the
    // new samples per beat.
    setParameter(0, values[0]);
    setParameter(1, values[1]);
    // A delay at or beyond the new length, or on its way there within this
    // control period, moves to its target at once.
    const float length = static_cast<float>(bufferLength);
    const float rest = static_cast<float>(periodLeft > 0 ? periodLeft : 0);
    for (int lane : {kLeftDelay, kRightDelay}) {
        // Example: with length 50000, a delay at 49000 stepping 20 with 64 samples left would
        // reach 50280, so it snaps to its target.
        if (state[lane] >= length || state[lane] + steps[lane] * rest >= length) {
            state[lane] = static_cast<float>(lane == kLeftDelay ? leftTarget : rightTarget);
            steps[lane] = 0.0f;
        }
    }
    // A write index beyond the new length restarts at 0.
    if (writeIndex >= static_cast<std::uint32_t>(bufferLength))
        writeIndex = 0;
}

void ZMDelay16::setParameter(unsigned index, float x) {
    if (index > 2)
        return;
    values[index] = x;
    // Example: Delay 0.5 (9 sixteenths) at 24000 samples per beat gives 9 x 6000 = 54000.
    const double quarter = 0.25 * systemInfo->samplesPerBeat;
    if (index == 0)
        leftTarget = sixteenths(x) * quarter;
    else if (index == 1)
        rightTarget = sixteenths(x) * quarter;
    else
        feedback = x * 0.99f;
}

void ZMDelay16::setdrywet(float x) {
    // The wet level moves towards this target only at the next clock.
    drywet = ZMClampUnit(x);
    wetTarget = drywet;
}

void ZMDelay16::clock() {
    const float targets[3] = {wetTarget, static_cast<float>(leftTarget), static_cast<float>(rightTarget)};
    for (int lane = 0; lane < 3; ++lane) {
        // Each ramp starts from the lane's current value, so a target changed mid-period ramps
        // from where the lane stands; the scratch lane is left alone.
        ZMSampleRamp<float> ramp(systemInfo, 1e-7f);
        ramp.current = state[lane];
        ramp.setTarget(targets[lane]);
        ramp.clock();
        state[lane] = ramp.current;
        steps[lane] = ramp.step;
    }
    // A control rate of zero or below still gives a one-sample period.
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMDelay16::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        // Example: a period of 64 with 10 samples left and count 100 runs pieces of 10, 64 and 26,
        // landing the ramps before each of the last two.
        if (periodLeft <= 0) {
            // A call running past its control period: the ramps land.
            state[kWet] = wetTarget;
            state[kLeftDelay] = static_cast<float>(leftTarget);
            state[kRightDelay] = static_cast<float>(rightTarget);
            steps[kWet] = steps[kLeftDelay] = steps[kRightDelay] = 0.0f;
            periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
        }
        const int n = count - done < periodLeft ? count - done : periodLeft;
        runPiece(left + done, right + done, n);
        periodLeft -= n;
        done += n;
    }
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMDelay16::runPiece(float* left, float* right, int n) {
    const int L = bufferLength;
    int w = static_cast<int>(writeIndex);
    float* const bl = lines.left;
    float* const br = lines.right;
    const float fb = feedback;
    float eL = leftEcho, eR = rightEcho;
    alignas(16) float s[4] = {state[0], state[1], state[2], state[3]};
    alignas(16) float d[4] = {steps[0], steps[1], steps[2], steps[3]};
    for (int i = 0; i < n; ++i) {
        // The scratch lane folds the left line's input into the four-lane add: s[3] becomes fb x
        // eL + left[i], where eL is the previous sample's echo.
        s[kScratch] = fb * eL;
        d[kScratch] = left[i];
        for (int k = 0; k < 4; ++k)
            s[k] += d[k];
        // Writing before reading means that a delay below one sample partly reads the sample just
        // written.
        bl[w] = ZMKernels::satHeld(s[kScratch]);
        eL = readLine(bl, w, s[kLeftDelay], L);
        const float level = s[kWet];
        left[i] = eL * level + left[i] * (1.0f - level);
        // The right input is computed directly, outside the lane add.
        br[w] = ZMKernels::satHeld(fb * eR + right[i]);
        eR = readLine(br, w, s[kRightDelay], L);
        right[i] = eR * level + right[i] * (1.0f - level);
        if (++w >= L)
            w = 0;
    }
    writeIndex = static_cast<std::uint32_t>(w);
    // Values and steps are stored back, so the next piece continues the ramps from here.
    for (int k = 0; k < 4; ++k) {
        state[k] = s[k];
        steps[k] = d[k];
    }
    leftEcho = eL;
    rightEcho = eR;
}

void ZMDelay16::restartSignal() {
    // Clears the whole capacity, not only bufferLength, and also the echoes fed back and the
    // scratch lane.
    lines.clear(lines.capacity);
    leftEcho = rightEcho = 0.0f;
    state[kScratch] = steps[kScratch] = 0.0f;
}

void ZMDelay16::getParameterValueString(unsigned index, float, char* text) {
    if (index > 2)
        return;
    ZMFormatValueText(text, "%s", "todo");
}
