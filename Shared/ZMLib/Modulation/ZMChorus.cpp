/*
 * Implements the chorus: four LFO shapes, the parameter mapping, and two processing paths that
 * share one per-sample kernel, ChorusVoice. The kernel writes both rings, advances the phase and
 * reads two interpolated taps. blockprocess splits each call into control periods; startPeriod
 * runs whenever periodLeft reaches 0 and sets the wet-gain and ring-fade ramps that the sample
 * loop applies. Both paths copy the write index and phase into a local voice and store them back
 * after the loop. Both clear the rings when the output turns non-finite or exceeds 1e30.
 */
#include "Shared/ZMLib/Modulation/ZMChorus.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoOverPi = 0.63661975f;
constexpr float kOneOverPi = 0.31830987f;
// Slightly below 2 / pi, so that a phase of 2 pi stays in quadrant 3.
constexpr float kQuadrantFactor = 0.6366181f;

// Takes the cube root of the magnitude and restores the sign, because pow of a negative base with
// a fractional exponent gives NaN.
float signedCubeRoot(float v) {
    const float c = std::pow(std::fabs(v), 0.333333f);
    return v < 0.0f ? -c : c;
}
}  // namespace

float zmbsine(float phase) {
    return std::sin(phase);
}

// Three linear pieces: rising 0 to 1 below pi/2, falling 1 to -1 up to 3 pi/2, then rising to 0.
// For example, phase pi gives 2 - 2 = 0.
float zmbtri(float phase) {
    if (phase < kHalfPi)
        return phase * kTwoOverPi;
    if (static_cast<double>(phase) < M_PI || phase < kThreeHalfPi)
        return 2.0f - phase * kTwoOverPi;
    return phase * kTwoOverPi - 4.0f;
}

float zmbcubic(float phase) {
    const float t = zmbtri(phase);
    return t * t * t;
}

float zmbcubic2(float phase) {
    // Shifts the phase by a quarter turn, wrapping past 2 pi. t is then a 0-1-0 triangle, so 2t^3
    // - 1 stays near -1 for most of the cycle. For example, phase pi/2 gives psi = pi, t = 1,
    // result 1.
    float psi = phase + kHalfPi;
    if (psi > kTwoPi)
        psi = phase - kThreeHalfPi;
    const float t = psi < kPi ? psi * kOneOverPi : 2.0f - psi * kOneOverPi;
    return 2.0f * t * t * t - 1.0f;
}

ZMChorus::ZMChorus(int id, ZMSystemInfo& info) : ZMEffect(id, 4, info, nullptr) {
    std::snprintf(effectName, kZMEffectNameSize, "Chorus");
    const char* const names[4] = {"Rate", "Depth", "Lfo Type", "Width"};
    nameParameters(names, 4);
    for (unsigned i = 0; i < 4; ++i)
        values[i] = 0.0f;
    // rateFactor must be set before any Rate value is turned into an increment.
    onSRATEChange();
    if (memoryManager) {
        memoryManager->addMemory(ringLeft, sizeof(ringLeft), 0.0f);
        memoryManager->addMemory(ringRight, sizeof(ringRight), 0.0f);
    }
}

ZMChorus::~ZMChorus() {
    if (memoryManager) {
        memoryManager->removeMemory(ringLeft);
        memoryManager->removeMemory(ringRight);
    }
}

void ZMChorus::onSRATEChange() {
    // Rate is in radians per sample, per unit of control rate. setrate multiplies by cRate again,
    // so the free rate in Hz does not depend on cRate.
    rateFactor = kTwoPi / (systemInfo->cRate * systemInfo->sampleRate);
}

void ZMChorus::setParameter(unsigned index, float x) {
    if (index >= numParams)
        return;
    values[index] = x;
    switch (index) {
    case 0:
        setrate(x);
        break;
    case 1:
        depth = ZMClampUnit(x);
        break;
    case 2:
        setlfostyle(x);
        break;
    default:
        width = ZMClampUnit(x);
        break;
    }
}

void ZMChorus::setrate(float x) {
    if (syncFlag == 1) {
        // In sync mode the value picks an entry of the note list, and entry 0 stops the LFO.
        // Otherwise one cycle lasts the note's beats times samples per beat, at least one sample.
        // For example, 22050 samples gives an increment of 2 pi / 22050.
        const unsigned k = ZMListIndex(x, kZMModulationNoteCount);
        if (k == 0) {
            increment = 0.0f;
            return;
        }
        int n = static_cast<int>(kZMModulationNotes[k].beats * systemInfo->samplesPerBeatF);
        if (n < 1)
            n = 1;
        increment = kTwoPi / static_cast<float>(n);
        return;
    }
    const float u = ZMClampUnit(x);
    // For example, x = 0.5 gives 4 x 0.125 = 0.5, times 10 gives 5 Hz, so the increment is 2 pi x
    // 5 / sampleRate.
    increment = systemInfo->cRate * 10.0f * (4.0f * u * u * u * rateFactor);
}

void ZMChorus::setlfostyle(float x) {
    // Clamps the current LFO value to -1..1, keeping asin and the cube roots below defined.
    float v = shape(phase);
    v = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    const Shape next = x > 0.75f ? zmbcubic2 : x > 0.5f ? zmbcubic : x > 0.25f ? zmbtri : zmbsine;
    if (next == shape)
        return;
    shape = next;
    // Finds the quadrant of the phase; the new phase goes in the same quadrant, where the new
    // shape gives the old value. For example, a sine value of 0.5 in quadrant 1, switched to
    // triangle, gives c = 0.5 and phase 3 pi/4, where zmbtri is 2 - 1.5 = 0.5.
    const int q = static_cast<int>(phase * kQuadrantFactor);
    if (q < 0 || q > 3)
        return;
    if (next == zmbsine) {
        const float a = std::asin(v);
        const float moved[4] = {a, kPi - a, kPi + std::fabs(a), kTwoPi + a};
        phase = moved[q];
    } else if (next == zmbtri || next == zmbcubic) {
        const float c = next == zmbtri ? v : signedCubeRoot(v);
        const float moved[4] = {c * kHalfPi, kPi - c * kHalfPi, kPi + std::fabs(c) * kHalfPi,
                                kTwoPi - std::fabs(c) * kHalfPi};
        phase = moved[q];
    } else {
        // Inverts 2t^3 - 1: t is the cube root of (v + 1) / 2. psi is pi t on the rising half and
        // 2 pi - pi t on the falling half. The quarter-turn shift is then undone with a wrap.
        const float y = 0.5f * v + 0.5f;
        const float c = kPi * std::pow(y, 0.333333f);
        const float u = (q == 0 || q == 3) ? c : kTwoPi - c;
        phase = u - kHalfPi < 0.0f ? u + kThreeHalfPi : u - kHalfPi;
    }
}

void ZMChorus::setAttribute(int index, int value) {
    if (index == 0)
        syncFlag = value;
}

void ZMChorus::reset() {
    // Unlike prepare, this also zeroes phase, increment, depth and width, so the LFO stands until
    // the parameters are set again. periodLeft and the ramps keep their values.
    writeIndex = 0;
    std::memset(ringLeft, 0, sizeof(ringLeft));
    std::memset(ringRight, 0, sizeof(ringRight));
    phase = 0.0f;
    increment = 0.0f;
    depth = 0.0f;
    width = 0.0f;
}

void ZMChorus::clock() {
    // The next blockprocess sample starts a new period, so the ramp grid lines up with the clock.
    periodLeft = 0;
}

bool ZMChorus::prepare() {
    writeIndex = 0;
    std::memset(ringLeft, 0, sizeof(ringLeft));
    std::memset(ringRight, 0, sizeof(ringRight));
    periodLeft = 0;
    return true;
}

void ZMChorus::restartSignal() {
    std::memset(ringLeft, 0, sizeof(ringLeft));
    std::memset(ringRight, 0, sizeof(ringRight));
}

namespace {

// One sample of the wet path: writes the inputs, moves the LFO, reads both
// rings. The state is passed in locals so that the loops keep it in
// registers.
struct ChorusVoice {
    float* ringL;
    float* ringR;
    ZMChorus::Shape shape;
    float increment;
    float D;
    float widthPi;
    int w;
    float phase;

    // Writes first, then advances w, so w holds the oldest sample. Reading at w + p lies 511 - p
    // samples back, and the & 511 masks keep both taps inside the ring.
    void run(float inL, float inR, float& outL, float& outR) {
        ringL[w] = inL;
        ringR[w] = inR;
        w = (w + 1) & 511;
        phase += increment;
        if (phase > kTwoPi)
            phase -= kTwoPi;
        float rightPhase = widthPi + phase;
        if (rightPhase > kTwoPi)
            rightPhase -= kTwoPi;
        // p spans 0.1 D to 1.9 D; at depth 1, D = 256, so p runs from about 25.6 to 486.4.
        const float pL = (shape(phase) * 0.9f + 1.0f) * D;
        const float pR = (shape(rightPhase) * 0.9f + 1.0f) * D;
        const int iL = static_cast<int>(pL + static_cast<float>(w));
        const int iR = static_cast<int>(pR + static_cast<float>(w));
        // The fraction is taken from p alone, which matches that of p + w because w is whole.
        const float fL = pL - static_cast<float>(static_cast<int>(pL));
        const float fR = pR - static_cast<float>(static_cast<int>(pR));
        outL = (1.0f - fL) * ringL[iL & 511] + fL * ringL[(iL + 1) & 511];
        outR = (1.0f - fR) * ringR[iR & 511] + fR * ringR[(iR + 1) & 511];
    }
};

}  // namespace

void ZMChorus::blockprocessWet(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    // Applies no gain and leaves the period state alone; only the write index and phase are
    // carried back.
    ChorusVoice v{ringLeft, ringRight, shape, increment, depth * 256.0f, width * kPi, writeIndex, phase};
    for (int j = 0; j < count; ++j)
        v.run(left[j], right[j], left[j], right[j]);
    writeIndex = v.w;
    phase = v.phase;
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMChorus::startPeriod() {
    // C is the period length in samples, at least 1. s is the per-sample gain step (W - P) x
    // cRateInv.
    const int C = systemInfo->cRateInt > 0 ? systemInfo->cRateInt : 1;
    const float k = systemInfo->cRateInv;
    const float W = wetGain;
    const float P = previousWetGain;
    const float s = (W - P) * k;
    periodLeft = C;
    // The period is idle only when the target is 0 and there is no step left.
    idle = W == 0.0f && s == 0.0f;
    if (idle)
        return;
    // A step below 1e-10 counts as no ramp, so the gain jumps straight to W.
    if (std::fabs(s) < 1e-10f) {
        gain = W;
        gainStep = 0.0f;
    } else {
        gain = P;
        gainStep = s;
    }
    previousWetGain = W;
    // When the gain ramps up from exactly 0, the ring input fades in from 0. When W is 0, it fades
    // out. Otherwise the fade stays at 1.
    if (gainStep != 0.0f && gain == 0.0f) {
        fade = 0.0f;
        fadeStep = k;
    } else {
        fade = 1.0f;
        fadeStep = W == 0.0f ? -k : 0.0f;
    }
    // Zero means the loop skips all ramp work for this period.
    rampLeft = gainStep != 0.0f || fadeStep != 0.0f ? C : 0;
}

void ZMChorus::blockprocess(float* left, float* right, int count) {
    if (count < 1)
        return;
    ZMDenormalGuard guard;
    float* const outL = left;
    float* const outR = right;
    const int total = count;
    while (count > 0) {
        if (periodLeft <= 0)
            startPeriod();
        // Never runs past the period end, so one period can span several calls and the ramps still
        // end on the same sample grid.
        const int n = count < periodLeft ? count : periodLeft;
        if (idle) {
            for (int j = 0; j < n; ++j) {
                // Idle periods still write silence and advance the write index, but the phase
                // stands still.
                ringLeft[writeIndex] = 0.0f;
                ringRight[writeIndex] = 0.0f;
                writeIndex = (writeIndex + 1) & 511;
            }
        } else {
            ChorusVoice v{ringLeft, ringRight, shape, increment, depth * 256.0f, width * kPi, writeIndex, phase};
            const float goal = previousWetGain;
            for (int j = 0; j < n; ++j) {
                if (rampLeft > 0) {
                    fade += fadeStep;
                    gain += gainStep;
                    if (--rampLeft == 0) {
                        // On the last ramp sample, gain snaps to the goal and fade to its end
                        // value, dropping accumulated rounding.
                        gain = goal;
                        fade = fadeStep > 0.0f ? 1.0f : (fadeStep < 0.0f ? 0.0f : fade);
                    }
                    gain = gain < 0.0f ? 0.0f : (gain > 1.0f ? 1.0f : gain);
                    fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
                }
                const float inL = left[j];
                const float inR = right[j];
                float cL, cR;
                // Only the ring input is faded. The dry part uses the unfaded input, and the
                // output is (1 - g) dry + g wet.
                v.run(inL * fade, inR * fade, cL, cR);
                left[j] = inL * (1.0f - gain) + gain * cL;
                right[j] = inR * (1.0f - gain) + gain * cR;
            }
            writeIndex = v.w;
            phase = v.phase;
        }
        left += n;
        right += n;
        count -= n;
        periodLeft -= n;
    }
    // outL and outR still point at the start of the call, so the check covers all total samples.
    if (anyNonFiniteOrAbove(outL, outR, static_cast<unsigned long>(total), 1e30f))
        restartSignal();
}

void ZMChorus::getParameterValueString(unsigned index, float x, char* text) {
    switch (index) {
    case 0:
        if (syncFlag == 1)
            ZMFormatValueText(text, "%s", kZMModulationNotes[ZMListIndex(x, kZMModulationNoteCount)].text);
        else
            ZMFormatValueText(text, "%3.2f", 100.0f * x);
        break;
    case 1:
        ZMFormatValueText(text, "%3.2f", 100.0f * x);
        break;
    case 2:
        // The thresholds match those in setlfostyle.
        ZMFormatValueText(text, "%s", x > 0.75f ? "CUBIC1" : x > 0.5f ? "CUBIC" : x > 0.25f ? "TRI" : "SINE");
        break;
    case 3:
        // x pi radians of offset is shown as 180 x degrees.
        ZMFormatValueText(text, "%f", 180.0f * x);
        break;
    default:
        break;
    }
}
