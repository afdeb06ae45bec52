#include "Shared/ZMLib/Delays/ZMDynPitchDelay.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {

// The longest delay the read position is formed for: far beyond any line,
// and small enough to stay exact as a double position.
constexpr float kLongestDelay = 1.0e12f;

}  // namespace

ZMDynPitchDelay::ZMDynPitchDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), kNumParams, info, list),
      mix(&info, 1e-7f),
      gain(&info, 1e-7f),
      delay(&info, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "%s", "Dyn_Pitch_Delay");
    periodLeft = info.cRateInt > 0 ? info.cRateInt : 1;
    onSRATEChange();
    const char* const names[kNumParams] = {"Time", "Feedback", "Amount", "Rate"};
    const float start[kNumParams] = {0.02f, 0.3698f, 0.6897f, 0.11f};
    startParameters(names, start, kNumParams);
    if (info.bpmChangeManager)
        info.bpmChangeManager->addClient(this);
}

ZMDynPitchDelay::~ZMDynPitchDelay() {
    if (systemInfo->bpmChangeManager)
        systemInfo->bpmChangeManager->removeClient(this);
    lines.lines.release();
}

void ZMDynPitchDelay::onBPMChange() {
    delayTarget = beats * systemInfo->samplesPerBeatF;
}

void ZMDynPitchDelay::onSRATEChange() {
    highPass = ZMLevelLines::smootherFor(60.0f, systemInfo->sampleRate);
    exponent = 0.4f;
    if (!lines.sizeFor(systemInfo->sampleRate, memoryManager))
        playState = 1;
    if (lines.valid())
        writeIndex &= static_cast<std::uint32_t>(lines.mask);
    onBPMChange();
}

void ZMDynPitchDelay::setParameter(unsigned index, float x) {
    if (index >= kNumParams)
        return;
    values[index] = x;
    const float u = ZMClampUnit(x);
    switch (index) {
    case 0:
        beats = 4.0f * u + 0.0125f;
        delayTarget = beats * systemInfo->samplesPerBeatF;
        break;
    case 1:
        feedback = u;
        break;
    case 2:
        gainTarget = 8.0f * u;
        break;
    default: {
        const float a = u * u;
        const float note = 32.0f * a - 12.0f;
        const float hz = 8.175799f * std::pow(1.059463f, note);
        const float releaseDb = (1.0f - a) * 40.0f + 32.0f;
        const float releaseMs = std::exp(releaseDb * 0.11512925f);
        releaseCoeff = ZMLevelLines::releaseCoefficient(releaseMs, systemInfo->samplesPerMs);
        smootherHz = ZMLevelLines::holdSmootherFrequency(hz, systemInfo->sampleRate);
        smoother = ZMLevelLines::smootherFor(smootherHz, systemInfo->sampleRate);
        break;
    }
    }
}

void ZMDynPitchDelay::setdrywet(float x) {
    drywet = x;
    mixTarget = ZMClampUnit(x);
}

void ZMDynPitchDelay::clock() {
    mix.setTarget(mixTarget);
    mix.clock();
    delay.setTarget(delayTarget);
    delay.clock();
    gain.setTarget(gainTarget);
    gain.clock();
    periodLeft = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
}

void ZMDynPitchDelay::getParameterValueString(unsigned index, float, char* text) {
    if (index < kNumParams)
        ZMFormatValueText(text, "%s", "todo");
}

void ZMDynPitchDelay::blockprocess(float* left, float* right, int count) {
    if (count < 1 || !left || !right || playState == 1 || !lines.valid())
        return;
    ZMDenormalGuard guard;
    int done = 0;
    while (done < count) {
        if (periodLeft <= 0) {
            // Samples past a control period without a clock: the ramps land.
            mix.snap();
            gain.snap();
            delay.snap();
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

void ZMDynPitchDelay::runPiece(float* left, float* right, int n) {
    float* const lineL = lines.lines.left;
    float* const lineR = lines.lines.right;
    const std::uint64_t mask = lines.mask;
    const double N = static_cast<double>(lines.length);
    const float fb = feedback;
    const float release = releaseCoeff;
    const float sH = smoother.H, sG = smoother.G;
    const float hH = highPass.H, hG = highPass.G;
    const float ex = exponent;
    std::uint32_t w = writeIndex;
    for (int i = 0; i < n; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        const float m = mix.advance();
        const float k = gain.advance();
        const float d = delay.advance();
        const float peak = follower.run(k * (inL > inR ? inL : inR), release);
        const float e = level.run(peak, sH, sG);
        float D = (e + 1.0f) * d;
        if (!(D < kLongestDelay))
            D = kLongestDelay;  // a runaway level (or NaN) reads the line from afar
        if (!(D > -kLongestDelay))
            D = -kLongestDelay;

        float xL = inL + fb * lastLeft;
        xL = ZMKernels::shape(xL - lowLeft.run(xL, hH, hG), ex);
        float xR = inR + fb * lastRight;
        xR = ZMKernels::shape(xR - lowRight.run(xR, hH, hG), ex);

        const double P = static_cast<double>(w) - static_cast<double>(D) + N;
        lastLeft = ZMLevelLines::ZMPowerLines::read(lineL, P, mask);
        const float readRight = ZMLevelLines::ZMPowerLines::read(lineR, P, mask);
        lastRight = readRight;
        lineL[w] = xL;
        lineR[w] = xR;
        w = static_cast<std::uint32_t>((w + 1) & mask);

        const float V = m * m;
        left[i] = V * lastLeft + (1.0f - V) * inL;
        right[i] = (1.0f - V) * inR + V * previousRight;
        previousRight = readRight;
    }
    writeIndex = w;
}

void ZMDynPitchDelay::restartSignal() {
    lines.lines.clear(lines.lines.capacity);
    follower = ZMLevelLines::ZMLinearPeak{};
    level = ZMKernels::ZMBilinearSmoother{};
    lowLeft = ZMKernels::ZMBilinearSmoother{};
    lowRight = ZMKernels::ZMBilinearSmoother{};
    lastLeft = lastRight = previousRight = 0.0f;
}
