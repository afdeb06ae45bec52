/*
 * Plays four tuned feedback lanes, one semitone apart, as a resonating reverb. Each sample the
 * mono input passes a band-pass boost and goes into all four lines. Each lane is read by a cubic
 * at a ramped delay, tuned by a first-order all-pass, averaged over two samples and scaled by its
 * loop gain, and a filtered sum of the lanes is subtracted from each before it is written back.
 * setParameter derives the lane tuning and loop gains (Size, Tail) and the band filter (Color,
 * Reso); clock moves the delay glides and the mix ramp, which blockprocess advances per sample.
 */
#include "Shared/ZMLib/Reverbs/ZMPianoverb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Reverbs/ZMReverbLines.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>

namespace {
// The lanes' numbers (1 .. 4) that place them in the stereo field.
constexpr float kVoiceNumbers[4] = {1.0f, 2.0f, 3.0f, 4.0f};
// Longest line any supported rate needs, with room to spare.
}  // namespace

ZMPianoverb::ZMPianoverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      lines{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
            ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)} {
    std::snprintf(effectName, kZMEffectNameSize, "Piano_Verb");
    for (int k = 0; k < 4; ++k) {
        // The lanes start at an 8-sample delay until Size sets a glide target.
        glide[k].current = 8.0f;
        glide[k].target = 0.0f;
        delayNow[k] = ZMSampleRamp<float>(&info, 1e-7f);
        delayNow[k].jumpTo(8.0f);
    }
    mixNow = ZMSampleRamp<float>(&info, 1e-7f);
    // Sets rates, line size and pans before the start values are applied; Size reads samplesPerMs
    // and offsetMs from here.
    onSRATEChange();
    const char* const names[4] = {"Size", "Tail", "Color", "Reso"};
    const float start[4] = {0.4899f, 0.47f, 0.0398f, 0.5999f};
    startParameters(names, start, 4);
    mix = 0.8599f;
}

ZMPianoverb::~ZMPianoverb() {
    for (int k = 3; k >= 0; --k)
        lines[k].release();
}

void ZMPianoverb::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    // offsetMs is 2.5 samples in milliseconds, so each lane's delay target comes out as its period
    // minus 2.5 samples.
    offsetMs = 2500.0f / sr;
    decayScale = -3.0f / sr;
    samplesPerMs = sr * 0.001f;
    inputGain = 0.03125f;
    piOverRate = 3.1415927f / sr;
    const int length = sizePowerOfTwoLines(lines, systemInfo->sampleRateFactor * 44100.0f);
    lineSize = length > 0 ? length : 1;
    lineMask = lineSize - 1;
    // A failed line size leaves a one-sample size with mask 0 and playState 1, which blockprocess
    // checks before touching the lines.
    playState = length > 0 ? 0 : 1;
    sumCutoffMax = 0.463821918f * sr;
    sumCutoffMin = 4.06901054e-5f * sr;
    matrixGain = 0.125f;
    for (int k = 0; k < 4; ++k) {
        const float v = kVoiceNumbers[k];
        // sigma alternates -1, +1, -1, +1, so a is 0.734, 0.297, 0.672, 0.359: lanes alternate
        // right and left, narrowing toward the middle, and panLeft^2 + panRight^2 = 1.
        const float sigma = 2.0f * static_cast<float>(static_cast<int>(v - 1.0f) & 1) - 1.0f;
        const float a = (v * 0.03125f - 0.265625f) * sigma + 0.5f;
        panLeft[k] = std::sqrt(1.0f - a);
        panRight[k] = std::sqrt(a);
    }
    halfPi = 1.5707964f;
}

void ZMPianoverb::applySize(float x) {
    const float sr = systemInfo->sampleRate;
    // x = 0 puts the lowest lane at note 84 and x = 1 at note 8; the four lanes take consecutive
    // notes from there.
    baseNote = (1.0f - x) * 76.0f + 8.0f;
    const float ticks = 16.0f * systemInfo->cTicksPerMs;
    for (int k = 0; k < 4; ++k) {
        const float f = ZMKernels::noteFrequency(*systemInfo, baseNote + static_cast<float>(k));
        laneFrequency[k] = f;
        const float inv = 1.0f / f;
        period[k] = sr * inv;
        newDelay[k] = samplesPerMs * (1000.0f * inv - offsetMs);
        // decayRate is -3 / (rate x tailTime), so repeating a loop of period - 0.5 samples for
        // tailTime seconds multiplies the gains to e^-3.
        loopGain[k] = std::pow(2.71828008f, decayRate * (period[k] - 0.5f));
        halfLoopGain[k] = 0.5f * loopGain[k];
        // The glide restarts only on a changed target, over 16 ms of control ticks.
        if (newDelay[k] != glide[k].target)
            glide[k].setTargetInTicks(newDelay[k], ticks);
        const float whole = std::trunc(period[k] - 1.5f);
        // Example period 100.3: whole = 98, fracDelay = 1.8 and the coefficient is -(0.8 / 2.8) ≈
        // -0.286.
        fracDelay[k] = (period[k] - 0.5f) - whole;
        allpassCoefficient[k] = -((fracDelay[k] - 1.0f) * (1.0f / (fracDelay[k] + 1.0f)));
    }
    const float wanted = 250.0f * (1.0f / baseNote);
    // Example baseNote 40 wants 6.25 Hz, held between 4.07e-5 and 0.464 times the rate.
    sumCutoff = wanted > sumCutoffMax ? sumCutoffMax : (wanted > sumCutoffMin ? wanted : sumCutoffMin);
    const float t = ZMKernels::tangentWarp(sumCutoff, sr, 1.33333302f);
    const float inv = 1.0f / (1.0f + t);
    sumFeedback = (1.0f - t) * inv;
    sumGain = inv * t;
}

void ZMPianoverb::applyTail(float x) {
    // x = 0.47 gives 10.56 dB; applySize and applyTail each rebuild loopGain from the other's
    // latest value, so either order ends consistent.
    tailLevel = 48.0f * x - 12.0f;
    tailTime = ZMKernels::dbToGain(tailLevel);
    decayRate = decayScale / tailTime;
    for (int k = 0; k < 4; ++k) {
        loopGain[k] = std::pow(2.71828008f, decayRate * (period[k] - 0.5f));
        halfLoopGain[k] = 0.5f * loopGain[k];
    }
}

void ZMPianoverb::applyBand() {
    // Both Color and Reso call this, since each changes one of bandK and bandDamping.
    const float k = bandK;
    const float d = bandDamping;
    bandNorm = 1.0f / (1.0f + k * k + k * d);
    bandPole2 = 1.0f + k * k - k * d;
}

void ZMPianoverb::setParameter(unsigned index, float x) {
    if (index >= 4)
        return;
    values[index] = x;
    const float c = ZMClampUnit(x);
    switch (index) {
    case 0:
        size = x;
        applySize(c);
        break;
    case 1:
        tail = x;
        applyTail(c);
        break;
    case 2: {
        color = x;
        // c = 0 centres the band at note 60 and c = 1 at note 126, before the cap below.
        colorNote = 66.0f * c + 60.0f;
        colorFrequency = ZMKernels::noteFrequency(*systemInfo, colorNote);
        // The tangent turns at half the rate: the centre stays below it.
        const float top = 0.45f * systemInfo->sampleRate;
        colorFrequency = colorFrequency < top ? colorFrequency : top;
        bandK = std::tan(colorFrequency * piOverRate);
        bandPole1 = 2.0f * (bandK * bandK - 1.0f);
        applyBand();
        break;
    }
    default:
        reso = x;
        // c = 0 gives resoRatio 1 and bandMix 0, so the band-pass adds nothing; c = 1 gives
        // 1.059^18 ≈ 2.81 and Q ≈ 11.2.
        resoRatio = std::pow(1.059f, 18.0f * c);
        resoQ = 3.99758482f * resoRatio;
        bandDamping = 14.9806843f / resoQ;
        resoRatioSquared = resoRatio * resoRatio;
        bandMix = (resoRatioSquared - 1.0f) * bandDamping;
        applyBand();
        break;
    }
}

void ZMPianoverb::setdrywet(float x) {
    // Stored raw; clock clamps it to 0 .. 1 when aiming the mix ramp.
    mix = x;
}

void ZMPianoverb::clock() {
    for (int k = 0; k < 4; ++k) {
        glide[k].clock();
        // Each tick aims the per-sample delay ramp at the glide's new value.
        delayNow[k].setTarget(glide[k].current);
        delayNow[k].clock();
    }
    mixNow.setTarget(ZMClampUnit(mix));
    mixNow.clock();
}

void ZMPianoverb::blockprocess(float* left, float* right, int count) {
    if (count <= 0 || playState == 1)
        return;
    ZMDenormalGuard guard;
    float* const line[4] = {lines[0].data(), lines[1].data(), lines[2].data(), lines[3].data()};
    const unsigned mask = static_cast<unsigned>(lineMask);
    const float sizeF = static_cast<float>(lineSize);
    // The sine-law gains of the mix value, computed again only when it moves.
    float gainsFor = mixNow.current;
    float dry = std::sin((1.0f - gainsFor) * halfPi);
    float wet = std::sin(gainsFor * halfPi);
    for (int i = 0; i < count; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        alignas(16) float delay[4];
        for (int k = 0; k < 4; ++k)
            delay[k] = delayNow[k].advance();
        // Input band-pass boost on the mono sum.
        const float m = inL + inR;
        const float b = (bandK * (m - bandX2) - bandPole1 * bandY1 - bandPole2 * bandY2) * bandNorm;
        bandX2 = bandX1;
        bandX1 = m;
        bandY2 = bandY1;
        bandY1 = b;
        // The boosted sum is scaled by 1/32 before it enters every lane.
        const float u = (m + bandMix * b) * inputGain;
        // Read every lane before writing.
        const float w = static_cast<float>(writePos);
        for (int k = 0; k < 4; ++k) {
            // Adding the line size keeps p non-negative for delays up to writePos + size - 1;
            // points j .. j + 3 wrap through the mask and the cubic runs between j + 1 and j + 2,
            // delay samples behind writePos.
            const float p = w - delay[k] + sizeF - 1.0f;
            const int j = static_cast<int>(p);
            const float phi = p - static_cast<float>(j);
            const unsigned uj = static_cast<unsigned>(j);
            const float* const l = line[k];
            lineOut[k] = ZMKernels::cubicRead(l[uj & mask], l[(uj + 1) & mask], l[(uj + 2) & mask], l[(uj + 3) & mask],
                                              phi, ZMKernels::ZMCubicOrder::HalfThenSlopeThenDouble);
        }
        for (int k = 0; k < 4; ++k)
            line[k][writePos] = u + laneFeedback[k];
        alignas(16) float s[4];
        for (int k = 0; k < 4; ++k) {
            // First-order all-pass on the line output, then the two-point average with the
            // previous all-pass output, scaled by half the loop gain.
            const float a = allpassCoefficient[k] * (lineOut[k] - allpassOut[k]) + allpassIn[k];
            allpassIn[k] = lineOut[k];
            allpassOut[k] = a;
            s[k] = (a + averagePrev[k]) * halfLoopGain[k];
            averagePrev[k] = a;
        }
        const float S = (s[1] + s[0]) + (s[3] + s[2]);
        const float z = (S + sumIn1) * sumGain + sumFeedback * sumOutOlder;
        sumOutOlder = sumOut;
        sumIn1 = S;
        sumOut = z;
        // matrixGain x z, from the filtered lane sum, is taken from every lane before the next
        // write.
        for (int k = 0; k < 4; ++k)
            laneFeedback[k] = s[k] - matrixGain * z;
        const float wetL = (laneFeedback[1] * panLeft[1] + laneFeedback[0] * panLeft[0])
                           + (laneFeedback[3] * panLeft[3] + laneFeedback[2] * panLeft[2]);
        const float wetR = (laneFeedback[1] * panRight[1] + laneFeedback[0] * panRight[0])
                           + (laneFeedback[3] * panRight[3] + laneFeedback[2] * panRight[2]);
        const float mixValue = mixNow.advance();
        if (mixValue != gainsFor) {
            gainsFor = mixValue;
            dry = std::sin((1.0f - mixValue) * halfPi);
            wet = std::sin(mixValue * halfPi);
        }
        left[i] = wetL * wet + inL * dry;
        right[i] = wetR * wet + dry * inR;
        // writePos wraps by the mask, which needs the power-of-two line size.
        writePos = (writePos + 1) & lineMask;
    }
    // Non-finite or huge output clears the lines and filter states, while the block's samples stay
    // as written.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMPianoverb::restartSignal() {
    // Delays, glides and the mix ramp keep their values.
    for (ZMArray<float>& line : lines)
        for (float& v : line)
            v = 0.0f;
    bandX1 = bandX2 = bandY1 = bandY2 = 0.0f;
    sumOutOlder = sumIn1 = sumOut = 0.0f;
    for (int k = 0; k < 4; ++k)
        lineOut[k] = allpassIn[k] = allpassOut[k] = averagePrev[k] = laneFeedback[k] = 0.0f;
}

void ZMPianoverb::getParameterValueString(unsigned, float x, char* text) {
    ZMPercentText(x * 100.0f, text);
}
