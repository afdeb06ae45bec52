/*
 * Implements the two-chain white reverb declared in the header. The constructor sizes the lines
 * through onSRATEChange and only then starts the parameters, because every mapping reads the
 * constants set there. setParameter turns each value into per-lane targets and coefficients
 * through the chain helpers: lengths first, then gains, loss and shelves, which read those
 * lengths. clock aims the length and mix ramps once per control period, and blockprocess advances
 * them per sample while running the network. A non-finite or huge output makes blockprocess clear
 * the signal state through restartSignal, but not the coefficients.
 */
#include "Shared/ZMLib/Reverbs/ZMWhiteVerb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMPrimeTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Serves as both the all-pass gain and the sum-and-difference scale; at 1/sqrt(2) the butterfly
// keeps signal energy.
constexpr float kAllpass = 0.707107f;
constexpr float kRampSnap = 1e-7f;
// Lane numbers p = 1..4 that spread the note offsets and length factors across lanes.
constexpr float kLaneNumbers[4] = {1.0f, 2.0f, 3.0f, 4.0f};

// The processor's reciprocal estimate refined by one Newton step.
float reciprocal(float x) {
    // A one-step Newton refinement of the estimate gives near full float precision, and this
    // helper is used for every division in the coefficient code.
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    return r * (2.0f - x * r);
}

float noteOf(float hz) {
    // Logarithmic, so doubling hz adds 39.884094 x log10(2), about 12.006 notes; the tiny constant
    // keeps the log argument above 0 at 0 Hz.
    return 39.884094f * std::log10(hz * 0.12231219f + 1.2231218e-09f);
}

float primeLength(float x) {
    // Negative and NaN inputs become 0 and large ones 44099, so both table reads stay in range;
    // the fraction is dropped before the lookup.
    x = std::min(x, 44099.0f);
    if (!(x > 0.0f))
        x = 0.0f;
    const int n = static_cast<int>(x);
    const int i = static_cast<int>(sroundPrime136table[static_cast<std::size_t>(n)]);
    return sDataList135table[static_cast<std::size_t>(i)];
}

// K = t + t^3 / 3 + 4 t^5 / 3 of t = f x angle scale.
float warp(float f, float angleScale) {
    // The result serves as K in the one-pole filters (norm 1/(K+1), pole term K-1); for f a
    // quarter of the rate, t is about 0.785 and K about 1.345.
    const float t = f * angleScale;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float t5 = t2 * t3;
    return (0.333333f * t3 + 1.333333f * t5) + t;
}

// Wraps only once, so offset must not exceed length; for example p 2, offset 5, length 10 gives 7.
int readAt(int p, int offset, int length) {
    int i = p - offset;
    if (i < 0)
        i += length;
    return i;
}

}  // namespace

ZMWhiteVerb::ZMWhiteVerb(long idArg, ZMSystemInfo& info, ZMPowerSyncList* syncList)
    : ZMEffect(static_cast<int>(idArg), 4, info, syncList),
      groups{ZMFourLaneBank(info.memoryManager, true), ZMFourLaneBank(info.memoryManager, true),
             ZMFourLaneBank(info.memoryManager, true), ZMFourLaneBank(info.memoryManager, true)} {
    std::snprintf(effectName, kZMEffectNameSize, "whiteverb");
    // Each lane's ramp starts at 2 until the first clock aims it at the targets setParameter
    // writes.
    for (ZMFourLaneBank& g : groups)
        for (float& c : g.current)
            c = 2.0f;
    onSRATEChange();
    const char* const names[4] = {"Size", "Tail", "hicut", "locut"};
    const float starts[4] = {0.22f, 1.0f, 0.1498f, 0.0f};
    startParameters(names, starts, 4);
}

ZMWhiteVerb::~ZMWhiteVerb() = default;

void ZMWhiteVerb::onSRATEChange() {
    const ZMSystemInfo& info = *systemInfo;
    const float sr = info.sampleRate;
    for (int k = 0; k < kLanes; ++k) {
        const float p = kLaneNumbers[k];
        // Chain A lanes sit 0, -1.6, -3.2 and -4.8 notes off; chain B lanes sit -0.8, -2.4, -4.0
        // and -5.6, between them.
        noteOffset[0][k] = p * -1.6002699f + 1.6002699f;
        noteOffset[1][k] = (2.0f * p - 1.0f) * -0.80013496f;
        // Exponents 7, 5, 3, 1 for chain A and 6, 4, 2, 0 for chain B, so the main delay is at
        // most 0.381966 of the period.
        mainFactor[0][k] = 0.381966f * std::exp((8.0f - (2.0f * p - 1.0f)) * -0.08020189f);
        mainFactor[1][k] = 0.381966f * std::exp((8.0f - 2.0f * p) * -0.08020189f);
    }
    sizeTimeScale = 2.994012f;
    periodScale = 0.002994012f;
    noteZeroFrequency = info.noteFreqs[36][0];
    // With lineGain = 2.718^(decayScale x length / w), a 441-sample all-pass at 44100 Hz and w = 1
    // gives about 0.97.
    decayScale = -3.0f / sr;
    ln10 = 2.3025851f;
    lossScale = 0.57564664f;
    inputGain = -0.125f;
    angleScale = 3.14159f / sr;
    allpassFeedback = -0.707107f;
    mixAngle = 1.5707964f;
    // Lengths no allocation could hold (or not finite) leave the lines
    // unsized.
    const float scaled = info.sampleRateFactor * 44100.0f;
    const int n = scaled >= 4.0f && scaled <= 16777216.0f ? static_cast<int>(scaled) : 0;
    bool ok = true;
    for (ZMFourLaneBank& g : groups)
        ok = g.size(n) && ok;
    // playState 1 makes blockprocess leave every block untouched.
    playState = ok ? 0 : 1;
}

void ZMWhiteVerb::chainLengths(int c, float note) {
    const float sr = systemInfo->sampleRate;
    for (int k = 0; k < kLanes; ++k) {
        const float f = ZMKernels::noteFrequency(*systemInfo, note + noteOffset[c][k]);
        const float period = sr * reciprocal(f);
        allpassLength[c][k] = primeLength(period);
        mainLength[c][k] = primeLength(period * mainFactor[c][k]);
        decayExponent[c][k] = decayScale * allpassLength[c][k];
        groups[c == 0 ? kAllpassA : kAllpassB].target[k] = allpassLength[c][k];
        groups[c == 0 ? kDelayA : kDelayB].target[k] = mainLength[c][k];
    }
    for (int k = 0; k < kLanes; ++k)
        lineScale[c][k] = c == 0 ? allpassLength[0][k] * reciprocal(allpassLength[0][0])
                                 : allpassLength[1][0] * reciprocal(allpassLength[1][k]);
}

void ZMWhiteVerb::chainLoss(int c) {
    for (int k = 0; k < kLanes; ++k) {
        // lineGainLog is negative for gains below 1, and at locut 0 locutFactor is about 0, so d
        // is 0 and the loss filter is the plain line gain.
        float d = std::min(lineGainLog[c][k] * locutFactor, 1.0f);
        d = std::max(d, 0.0f);
        // At 1 the filter would repeat its last output with alternating sign
        // for ever.
        d = std::min(d, kMaxLoss);
        // The filter's gain is lineGain at half the rate and (1-d)/(1+d) of it at 0 Hz, so d = 0.5
        // leaves a third of the gain for lows.
        lossFeed[c][k] = (1.0f - d) * lineGain[c][k];
        lossPole[c][k] = -d;
    }
}

void ZMWhiteVerb::chainGains(int c, float w) {
    const float invW = reciprocal(w);
    const float invLn10 = reciprocal(ln10);
    for (int k = 0; k < kLanes; ++k) {
        lineGain[c][k] = std::pow(2.718f, decayExponent[c][k] * invW);
        lineGainLog[c][k] = std::log(lineGain[c][k]) * invLn10;
    }
    // lossFeed depends on lineGain, so the loss filters must be recomputed after every gain
    // change.
    chainLoss(c);
}

void ZMWhiteVerb::chainShelves(int c) {
    if (!(hicutGain > 0.0f))
        return;  // hicut not set yet
    const float sr = systemInfo->sampleRate;
    const float invGain = reciprocal(hicutGain);
    for (int k = 0; k < kLanes; ++k) {
        // A stronger cut (smaller hicutGain) raises the shelf corner; the corner is held to at
        // most the sample rate.
        const float f = std::min(sr, hicutFrequency * lineScale[c][k] * invGain);
        const float K = warp(f, angleScale);
        shelfK[c][k] = K;
        shelfNorm[c][k] = reciprocal(K + 1.0f);
        shelfKm1[c][k] = K - 1.0f;
    }
}

void ZMWhiteVerb::setParameter(unsigned index, float value) {
    if (index > 3)
        return;
    values[index] = value;
    const float x = ZMClampUnit(value);
    const ZMSystemInfo& info = *systemInfo;
    switch (index) {
    case 0: {
        // Equals 10^((24x+14)/20): about 5.01 at x 0 and 79.4 at x 1, where the length path is
        // held to 65.
        const float e = std::exp((24.0f * x + 14.0f) * 0.11512925f);
        sizeTime = sizeTimeScale * e;
        sizeWeight = 0.04f * (0.875f * x + 0.125f);
        // Same product as the Tail case, so the gains match in whichever order Size and Tail
        // arrive.
        const float w = sizeWeight * sizeTime * tailFactor;
        const float limited = std::clamp(e, 0.1f, 65.0f);
        const float basePeriod = limited * periodScale;
        const float note = noteOf(1.0f / basePeriod);
        chainLengths(0, note);
        chainGains(0, w);
        const float m = noteOf(1.0f / ((e + 0.0001f) * periodScale));
        inputFrequency = std::clamp(m - 7.0f, 0.0f, info.sampleRate);
        const float K = warp(inputFrequency, angleScale);
        inputNorm = 1.0f / (K + 1.0f);
        inputKm1 = K - 1.0f;
        if (inputFrequency == 0.0f)
            inputState = 0.0f;
        // Returns at once while hicut is unset; index 2 then sets both chains' shelves.
        chainShelves(0);
        // Each chain's shelves need its own lineScale, so chainLengths runs before chainShelves
        // for both chains.
        chainLengths(1, note);
        chainShelves(1);
        chainGains(1, w);
        break;
    }
    case 1: {
        tailFactor = ZMKernels::noteFrequency(info, 24.0f * x - 12.0f) / noteZeroFrequency;
        const float w = tailFactor * sizeTime * sizeWeight;
        chainGains(0, w);
        chainGains(1, w);
        break;
    }
    case 2: {
        hicutFrequency = ZMKernels::noteFrequency(info, 48.0f * x + 16.0f);
        hicutGain = std::pow(1.059f, -6.0f * x * (2.0f - x));
        chainShelves(0);
        chainShelves(1);
        // At hicut 0 the amount is 0 and no shelf acts; at 1, hicutGain is about 0.709 and the low
        // band is scaled by about 0.5.
        shelfAmount[0] = shelfAmount[1] = hicutGain * hicutGain - 1.0f;
        break;
    }
    default: {
        const float m = -41.6935f * x - 36.3763f;
        const float p = std::pow(1.059463f, m);
        locutFactor = (1.0f - 0.122312196f / p) * lossScale;
        chainLoss(0);
        chainLoss(1);
        break;
    }
    }
}

void ZMWhiteVerb::clock() {
    const float r = systemInfo->cRateInv;
    for (ZMFourLaneBank& g : groups)
        g.aim(r, kRampSnap);
    // The step reaches the target after one control period of samples and is recomputed at the
    // next clock.
    mixStep = (mixTarget - mixCurrent) * r;
    if (-kRampSnap < mixStep && mixStep < kRampSnap) {
        mixStep = 0.0f;
        mixCurrent = mixTarget;
    }
}

void ZMWhiteVerb::setdrywet(float x) {
    const float v = ZMClampUnit(x);
    // Squared, so 0.5 aims at 0.25.
    mixTarget = v * v;
}

void ZMWhiteVerb::getParameterValueString(unsigned, float value, char* text) {
    const float v = value * 100.0f;
    const float m = std::fabs(v);
    // Precision falls with magnitude: 0.05 gives "5.00 %", 0.5 gives "50.0 %" and 1 gives "100 %".
    if (m >= 100.0f)
        std::snprintf(text, kZMValueTextSize, "%3.0f %%", v);
    else if (m >= 10.0f)
        std::snprintf(text, kZMValueTextSize, "%2.1f %%", v);
    else
        std::snprintf(text, kZMValueTextSize, "%1.2f %%", v);
}

void ZMWhiteVerb::restartSignal() {
    for (ZMFourLaneBank& g : groups)
        g.clear();
    inputState = 0.0f;
    lastInput = 0.0f;
    std::memset(allpassOut, 0, sizeof allpassOut);
    std::memset(shelfState, 0, sizeof shelfState);
    std::memset(lossOut, 0, sizeof lossOut);
    std::memset(feedback, 0, sizeof feedback);
}

void ZMWhiteVerb::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1 || !left || !right)
        return;
    ZMDenormalGuard guard;
    const bool direct = inputFrequency == 0.0f;
    for (int i = 0; i < count; ++i) {
        const float L = left[i];
        const float R = right[i];
        // Delay A advances here and delay B inside the chain loop, so each group advances once per
        // sample.
        groups[kDelayA].advanceRamps();
        float v;
        if (direct) {
            v = (L + R) * inputGain;
        } else {
            // New one-pole state; v is its difference from the previous state, scaled by the
            // negative inputGain.
            const float h = (L + R - inputKm1 * inputState) * inputNorm;
            v = (h - inputState) * inputGain;
            inputState = h;
        }
        lastInput = v;
        float loss[2][kLanes];
        for (int c = 0; c < 2; ++c) {
            ZMFourLaneBank& ap = groups[c == 0 ? kAllpassA : kAllpassB];
            ZMFourLaneBank& main = groups[c == 0 ? kDelayA : kDelayB];
            if (c == 1)
                main.advanceRamps();
            ap.advanceRamps();
            const int p = ap.writeIndex;
            float u[kLanes];
            for (int k = 0; k < kLanes; ++k) {
                const float t = c == 0 ? feedback[0][k] + v : v + feedback[1][k];
                // Schroeder all-pass: output from the input plus the delayed value, and the line
                // stores the input minus 0.707107 x output.
                u[k] = kAllpass * t + allpassOut[c][k];
                ap.lines[k].data()[p] = t + allpassFeedback * u[k];
                allpassOut[c][k] = ap.lines[k].data()[ZMFourLaneBank::readIndex(p, ap.current[k], ap.length)];
            }
            ap.writeIndex = p + 1 >= ap.length ? 0 : p + 1;
            const int q = main.writeIndex;
            for (int k = 0; k < kLanes; ++k) {
                // The bilinear low-pass output low is added back scaled by shelfAmount (0 or
                // negative), which cuts the low band.
                const float s = (u[k] - shelfKm1[c][k] * shelfState[c][k]) * shelfNorm[c][k];
                const float low = (s + shelfState[c][k]) * shelfK[c][k];
                shelfState[c][k] = s;
                float* buffer = main.lines[k].data();
                buffer[q] = u[k] + shelfAmount[c] * low;
                const float d = main.current[k];
                const int di = static_cast<int>(d);
                const float frac = d - static_cast<float>(di);
                const float x1 = buffer[readAt(q, di, main.length)];
                const float x0 = buffer[readAt(q, di + 1, main.length)];
                // A delay of 10.25 reads offsets 10 and 11 and weights them 0.75 and 0.25.
                const float y = x0 + (x1 - x0) * (1.0f - frac);
                lossOut[c][k] = lossFeed[c][k] * y + lossPole[c][k] * lossOut[c][k];
                loss[c][k] = lossOut[c][k];
            }
            main.writeIndex = q + 1 >= main.length ? 0 : q + 1;
        }
        float H[2][kLanes];
        for (int c = 0; c < 2; ++c) {
            const float* F = loss[c];
            // Subtracting half the sum is the four-lane Householder reflection, and the outputs
            // are rotated one lane.
            const float sum = c == 0 ? (F[2] + F[1]) + (F[3] + F[0]) : (F[3] + F[0]) + (F[2] + F[1]);
            const float half = 0.5f * sum;
            H[c][0] = F[3] - half;
            H[c][1] = F[0] - half;
            H[c][2] = F[1] - half;
            H[c][3] = F[2] - half;
        }
        float D[kLanes], S[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            D[k] = H[0][k] - H[1][k];
            S[k] = H[1][k] + H[0][k];
            // Orthogonal sum and difference of the two chains, fed back to chain A (difference)
            // and chain B (sum).
            feedback[0][k] = kAllpass * D[k];
            feedback[1][k] = kAllpass * S[k];
        }
        const float wetL = (S[3] + S[2]) + (D[1] + D[0]);
        const float wetR = (D[3] + D[2]) + (S[1] + S[0]);
        mixCurrent += mixStep;
        // Equal-power law: at mix 0.25, dry is about 0.924 and wet about 0.383.
        const float dryGainNow = std::sin((1.0f - mixCurrent) * mixAngle);
        const float wetGainNow = std::sin(mixCurrent * mixAngle);
        left[i] = wetL * wetGainNow + L * dryGainNow;
        right[i] = wetR * wetGainNow + R * dryGainNow;
    }
    // The faulty block stays written; clearing the state only stops the next blocks from carrying
    // the fault on.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}
