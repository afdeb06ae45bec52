/*
 * Granular freeze. A threshold on the mean of the two channels triggers a level that records up to
 * kMaxLength input samples and restarts sixteen lanes at once. Each lane loops a phase up to its
 * own limit at its own speed, reads the recording at that phase under a half-sine window, and adds
 * its result to a sum. As an envelope raises the freeze amount, this sum replaces the input.
 * Speeds come from spd plus jitter drawn into setA, and limits come from siz plus jitter from setB
 * plus fixed offsets. updateIncrements and updateLimits flag inStepStale, and blockprocess then
 * runs updateInStep before the block; when the lanes may sound in step, laneGain keeps their
 * summed power under kSpreadHeadroom times the lanes' power.
 */
#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Lane k's loop is 64 k samples longer.
constexpr float kLengthOffsets[ZMGrainFreeze::kLanes] = {0.0f,   64.0f,  128.0f, 192.0f, 256.0f, 320.0f,
                                                         384.0f, 448.0f, 512.0f, 576.0f, 640.0f, 704.0f,
                                                         768.0f, 832.0f, 896.0f, 960.0f};
constexpr float kWindowPi = 3.1415930f;

// sin over 0 .. pi: folded to 0 .. pi/2 (sin(pi - x) = sin x), then an odd
// polynomial (Taylor terms to x^13).
inline __m128 halfTurnSine(__m128 v) {
    // pi as a float plus the rest, so that pi - x keeps its low bits.
    const __m128 piHigh = _mm_set1_ps(3.14159274f);
    const __m128 piLow = _mm_set1_ps(-8.742278e-8f);
    const __m128 halfPi = _mm_set1_ps(1.57079637f);
    const __m128 mirrored = _mm_add_ps(_mm_sub_ps(piHigh, v), piLow);
    const __m128 upper = _mm_cmpgt_ps(v, halfPi);
    // A bitwise select by the compare mask: lanes above pi/2 take pi - x and the others keep x, so
    // the polynomial only sees 0 .. pi/2.
    const __m128 a = _mm_or_ps(_mm_and_ps(upper, mirrored), _mm_andnot_ps(upper, v));
    const __m128 a2 = _mm_mul_ps(a, a);
    __m128 p = _mm_set1_ps(1.6059044e-10f);  // 1/13!
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(-2.5052108e-8f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(2.7557319e-6f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(-1.9841270e-4f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(8.3333333e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, a2), _mm_set1_ps(-1.6666667e-1f));
    // Horner evaluation in x squared. Multiplying by a2 and a gives the terms from x cubed upward,
    // and the line below adds x itself.
    p = _mm_mul_ps(_mm_mul_ps(p, a2), a);
    return _mm_add_ps(a, p);
}
}  // namespace

ZMGrainFreeze::ZMGrainFreeze(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      wet(&info, 1e-7f) {
    std::snprintf(effectName, kZMEffectNameSize, "GFreez");
    // The wet target is set straight on the ramp, not through setdrywet.
    wet.target = 0.5999f;
    // Both seed sets are drawn before the parameters are set, so the jitter case has seeds to
    // scale even when it draws none of its own.
    drawSet(setA);
    drawSet(setB);
    onSRATEChange();
    const char* const names[4] = {"spd", "jttr", "siz", "dec"};
    const float start[4] = {1.0f, 0.9899f, 0.42f, 0.25f};
    startParameters(names, start, 4);
}

void ZMGrainFreeze::drawSet(float* set) {
    // Each lane gets its own draw; systemInfo->creationTime is passed as the argument.
    for (int k = 0; k < kLanes; ++k)
        set[k] = ZMKernels::seedDraw(systemInfo->creationTime);
}

void ZMGrainFreeze::onSRATEChange() {
    const float sr = systemInfo->sampleRate;
    threshold = kThreshold;
    const float attack = 0.0011219266f * sr;
    // Attack and freeze times scale with the rate, and each coefficient is a fixed constant
    // divided by its time in samples, floored at one sample. powerCoefficient is the one-pole
    // coefficient 1 - exp(-1/(kSpreadSeconds x rate)).
    attackCoefficient = 0.693147f / (attack > 1.0f ? attack : 1.0f);
    const float freeze = 0.002818184f * sr;
    freezeCoefficient = 0.693147f / (freeze > 1.0f ? freeze : 1.0f);
    powerCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / (kSpreadSeconds * (sr > 1.0f ? sr : 1.0f))));
    inStepStale = true;  // the lanes drift apart by samples a second
}

void ZMGrainFreeze::updateIncrements() {
    for (int k = 0; k < kLanes; ++k) {
        const float v = speedJitter[k] + speedBase;
        // Negative speeds become 0, which stops the lane and keeps it out of the spread measure.
        // Example: spd 0 gives a base of 0.001, and a jitter of -0.5 makes that lane 0.
        const float next = v > 0.0f ? v : 0.0f;
        inStepStale = inStepStale || next != increment[k];
        increment[k] = next;
    }
}

void ZMGrainFreeze::updateLimits() {
    for (int k = 0; k < kLanes; ++k) {
        float length = magnitudeB[k] * lengthJitter + baseLength + kLengthOffsets[k];
        // The limit is held to 1 .. kMaxLength. Lane k adds 64 k, so with siz 0.42 lane 3 gets
        // 0.42 kMaxLength plus its jitter plus 192.
        length = length < kMaxLength ? length : kMaxLength;
        const float next = length > 1.0f ? length : 1.0f;
        inStepStale = inStepStale || next != limit[k];
        limit[k] = next;
    }
}

void ZMGrainFreeze::updateInStep() {
    inStepStale = false;
    // Likely spread = the summed likeness of every pair of sounding lanes (a
    // lane with itself counts 1) over their number: 1 for lanes out of
    // step, up to 16 for 16 lanes in unison.
    const double rate = systemInfo->sampleRate;
    double total = 0.0;
    int sounding = 0;
    for (int i = 0; i < kLanes; ++i) {
        if (!(increment[i] > 0.0f))
            continue;  // a lane that stands still plays no grain
        ++sounding;
        total += 1.0;
        for (int j = i + 1; j < kLanes; ++j) {
            if (!(increment[j] > 0.0f))
                continue;
            const double speed = 0.5 * (static_cast<double>(increment[i]) + increment[j]);
            const double length = 0.5 * (static_cast<double>(limit[i]) + limit[j]);
            // drift is in samples per second: the speed difference plus the length difference
            // turned into a phase rate. Identical lanes give drift 0 and add 2 for the pair. Two
            // such lanes therefore total 1 + 1 + 2 = 4, and the spread is 4 / 2 = 2.
            const double drift = (std::fabs(static_cast<double>(increment[i]) - increment[j])
                                  + std::fabs(static_cast<double>(limit[i]) - limit[j]) * speed / length)
                                 * rate;
            total += 2.0 * kInStepDrift / (kInStepDrift + drift);
        }
    }
    const bool was = mayBeInStep;
    // With no sounding lane the measure is off.
    mayBeInStep = sounding > 0 && total / sounding > kSpreadHeadroom;
    if (mayBeInStep && !was && laneGain == 1.0f) {
        // A fresh measure: the lanes keep their places, so they are not in
        // step yet; the first powers are too few to scale by.
        sumPower = lanePower = 0.0f;
        const double warm = kSpreadWarmUpSeconds * static_cast<double>(systemInfo->sampleRate);
        // The warm-up is held to 0 .. 1000000 samples.
        spreadWarmUp = warm < 1.0e6 ? (warm > 0.0 ? static_cast<int>(warm) : 0) : 1000000;
    }
}

void ZMGrainFreeze::setParameter(unsigned index, float x) {
    if (index >= 4)
        return;
    values[index] = x;
    const float c = ZMClampUnit(x);
    switch (index) {
    case 0:
        spd = x;
        // spd 0 gives 0.001 and spd 1 gives 2.001 samples of phase per sample.
        speedBase = 2.0f * c + 0.001f;
        updateIncrements();
        break;
    case 1:
        jttr = x;
        // New seeds are drawn only when the clamped value changes to a non-zero one, so repeating
        // a value keeps each lane's speed and length. The squared jitter of 0.5 is 0.25.
        if (c != seenJitterA) {
            seenJitterA = c;
            if (c > 0.0f)
                drawSet(setA);
        }
        jitterSquared = c * c;
        for (int k = 0; k < kLanes; ++k)
            speedJitter[k] = setA[k] * jitterSquared;
        updateIncrements();
        lengthJitterFactor = 3.0f * jitterSquared;
        if (c != seenJitterB) {
            seenJitterB = c;
            if (c > 0.0f)
                drawSet(setB);
        }
        for (int k = 0; k < kLanes; ++k)
            magnitudeB[k] = std::fabs(setB[k]);
        // Length jitter is 3 x jitter squared x a quarter of the base length, applied to each lane
        // by its |setB| magnitude.
        lengthJitter = lengthJitterFactor * quarterBaseLength;
        updateLimits();
        break;
    case 2:
        siz = x;
        baseLength = kMaxLength * c;
        quarterBaseLength = 0.25f * baseLength;
        lengthJitter = lengthJitterFactor * quarterBaseLength;
        updateLimits();
        break;
    default: {
        dec = x;
        // t runs from -40 at dec 0 to 20 at dec 1. The release coefficient is the same constant
        // divided by T in samples, floored at one sample.
        const float t = 60.0f * c - 40.0f;
        const float T = std::exp(t * 0.11513064f);
        const float samples = T * systemInfo->sampleRate;
        releaseCoefficient = 0.693147f / (samples > 1.0f ? samples : 1.0f);
        break;
    }
    }
}

void ZMGrainFreeze::clock() {
    wet.clock();
}

void ZMGrainFreeze::setdrywet(float x) {
    wet.setTarget(ZMClampUnit(x));
}

// Makes the file's half-turn sine callable outside this file, as one vector or as four floats at a
// time.
__m128 ZMGrainFreeze::sineOfHalfTurn(__m128 v) {
    return halfTurnSine(v);
}

void ZMGrainFreeze::sineOfHalfTurn(const float* x, float* out) {
    _mm_storeu_ps(out, sineOfHalfTurn(_mm_loadu_ps(x)));
}

void ZMGrainFreeze::blockprocess(float* left, float* right, int count) {
    if (count <= 0)
        return;
    ZMDenormalGuard guard;
    if (inStepStale)
        updateInStep();
    for (int i = 0; i < count; ++i) {
        const float xL = left[i];
        const float xR = right[i];
        const float mix = wet.advance();
        // Gate and trigger with its hold.
        const float gate = (xL + xR) * 0.5f > threshold ? 1.0f : 0.0f;
        // A gate change is taken only once the hold has run out. A rise sets level 1 and a
        // countdown of 1 that falls by 1/(200 x rate) per sample, so the level stays up for 200
        // seconds' worth of samples (9.6 million at 48 kHz) and then drops to 0.
        if (gate != lastGate && !(holdCountdown > 0.0f)) {
            lastGate = gate;
            if (gate == 1.0f) {
                level = 1.0f;
                holdCountdown = 1.0f;
                holdStep = static_cast<float>(1.0 / (200.0 * static_cast<double>(systemInfo->sampleRate) + 1e-8));
            } else {
                holdCountdown -= holdStep;
                level = 0.0f;
            }
        } else if (holdCountdown > 0.0f) {
            holdCountdown -= holdStep;
            if (holdCountdown < 0.0f)
                level = 0.0f;
        }
        // Envelope and freeze amount.
        const float rise = level - envelope;
        // The attack coefficient applies while the envelope rises and the release coefficient
        // while it falls.
        envelope += rise * (rise > 0.0f ? attackCoefficient : releaseCoefficient);
        const float freezeGate = envelope > 0.5f ? 1.0f : 0.0f;
        // The freeze amount follows a 0/1 gate that opens when the envelope is above 0.5.
        freezeAmount += (freezeGate - freezeAmount) * freezeCoefficient;
        // Lanes, four at a time: advance, wrap, restart on a new trigger;
        // while the freeze sounds, each reads the buffers at its phase
        // (the next point wraps at trunc(limit)) under its half-sine window.
        const __m128 levelV = _mm_set1_ps(level);
        // The restart mask is all ones while the level is up. A lane is fresh when its stored
        // level differs from the level, which is what happens when level rises from 0.
        const __m128 restart = level > 0.0f ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps();
        const bool reading = freezeAmount != 0.0f;
        const bool measuring = mayBeInStep || laneGain != 1.0f;
        if (level > 0.0f && level != recordLevel)
            spreadWarmUp = 0;  // the lanes restart together: in step at once
        __m128 sumLV = _mm_setzero_ps();
        __m128 sumRV = _mm_setzero_ps();
        __m128 squaresV = _mm_setzero_ps();
        __m128 p[4];
        for (int q = 0; q < 4; ++q) {
            const int g = 4 * q;
            const __m128 lim = _mm_load_ps(limit + g);
            __m128 v = _mm_add_ps(_mm_load_ps(phase + g), _mm_load_ps(increment + g));
            // A phase at or past its limit wraps to 0, not to the remainder.
            v = _mm_andnot_ps(_mm_cmpge_ps(v, lim), v);
            const __m128 fresh = _mm_and_ps(restart, _mm_cmpneq_ps(_mm_load_ps(laneLevel + g), levelV));
            p[q] = _mm_andnot_ps(fresh, v);
            _mm_store_ps(laneLevel + g, levelV);
            _mm_store_ps(phase + g, p[q]);
        }
        if (reading) {
            const __m128 windowPi = _mm_set1_ps(kWindowPi);
            __m128 window[4];
            for (int q = 0; q < 4; ++q)
                window[q] = halfTurnSine(_mm_div_ps(_mm_mul_ps(windowPi, p[q]), _mm_load_ps(limit + 4 * q)));
            for (int q = 0; q < 4; ++q) {
                const __m128 lim = _mm_load_ps(limit + 4 * q);
                const __m128i m = _mm_cvttps_epi32(p[q]);
                // m is the truncated phase and f its fraction, used to interpolate between samples
                // m and j.
                const __m128 f = _mm_sub_ps(p[q], _mm_cvtepi32_ps(m));
                // trunc(p + 1) modulo trunc(limit): p lies below the limit,
                // so one wrap is all it can need (none for a limit below 2,
                // where it is always 0).
                const __m128i L = _mm_cvttps_epi32(lim);
                __m128i j = _mm_cvttps_epi32(_mm_add_ps(p[q], _mm_set1_ps(1.0f)));
                // Example: L 100 and p 99.5 give j 100, which becomes 0; p 50.2 gives 51.
                j = _mm_sub_epi32(j, _mm_andnot_si128(_mm_cmplt_epi32(j, L), L));
                j = _mm_and_si128(j, _mm_cmplt_epi32(j, L));
                alignas(16) int mi[4];
                alignas(16) int ji[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(mi), m);
                _mm_store_si128(reinterpret_cast<__m128i*>(ji), j);
                const __m128 aL =
                    _mm_setr_ps(bufferLeft[mi[0]], bufferLeft[mi[1]], bufferLeft[mi[2]], bufferLeft[mi[3]]);
                const __m128 bL =
                    _mm_setr_ps(bufferLeft[ji[0]], bufferLeft[ji[1]], bufferLeft[ji[2]], bufferLeft[ji[3]]);
                const __m128 aR =
                    _mm_setr_ps(bufferRight[mi[0]], bufferRight[mi[1]], bufferRight[mi[2]], bufferRight[mi[3]]);
                const __m128 bR =
                    _mm_setr_ps(bufferRight[ji[0]], bufferRight[ji[1]], bufferRight[ji[2]], bufferRight[ji[3]]);
                const __m128 cL = _mm_mul_ps(_mm_add_ps(aL, _mm_mul_ps(f, _mm_sub_ps(bL, aL))), window[q]);
                const __m128 cR = _mm_mul_ps(_mm_add_ps(aR, _mm_mul_ps(f, _mm_sub_ps(bR, aR))), window[q]);
                sumLV = _mm_add_ps(sumLV, cL);
                sumRV = _mm_add_ps(sumRV, cR);
                if (measuring)
                    squaresV = _mm_add_ps(squaresV, _mm_add_ps(_mm_mul_ps(cL, cL), _mm_mul_ps(cR, cR)));
            }
        }
        float sumL = 0.0f;
        float sumR = 0.0f;
        if (reading) {
            alignas(16) float l4[4];
            alignas(16) float r4[4];
            _mm_store_ps(l4, sumLV);
            _mm_store_ps(r4, sumRV);
            sumL = (l4[0] + l4[1]) + (l4[2] + l4[3]);
            sumR = (r4[0] + r4[1]) + (r4[2] + r4[3]);
            if (measuring) {
                // Heard spread: the sum's power over the lanes' powers.
                alignas(16) float s4[4];
                _mm_store_ps(s4, squaresV);
                // One-pole smoothing of the summed power and of the lanes' own powers.
                sumPower += (sumL * sumL + sumR * sumR - sumPower) * powerCoefficient;
                lanePower += ((s4[0] + s4[1]) + (s4[2] + s4[3]) - lanePower) * powerCoefficient;
                float target = 1.0f;
                const float allowed = static_cast<float>(kSpreadHeadroom) * lanePower;
                if (mayBeInStep && spreadWarmUp <= 0 && sumPower > allowed)
                    target = std::sqrt(allowed / sumPower);
                // Down at once (the target moves with the smoothed powers),
                // back up with them, so lanes that leave the in-step settings
                // while still in step do not burst out.
                laneGain = target < laneGain ? target : laneGain + (target - laneGain) * powerCoefficient;
                if (target - laneGain < 1e-6f)
                    laneGain = target;
            }
            // A fixed 0.33 scale times laneGain.
            sumL *= 0.33f * laneGain;
            sumR *= 0.33f * laneGain;
        }
        if (spreadWarmUp > 0)
            --spreadWarmUp;
        // mix 0 passes the input, and mix 1 gives freezeAmount times the lane sum.
        left[i] = xL + mix * (freezeAmount * sumL - xL);
        right[i] = xR + mix * (freezeAmount * sumR - xR);
        // Recording, after the lanes have read.
        recordCounter += 1.0f;
        if (level != recordLevel) {
            recordLevel = level;
            if (level > 0.0f)
                recordCounter = 0.0f;
        }
        // After kMaxLength samples, writing stops and the recording is held until the next trigger
        // resets the counter.
        if (recordCounter < kMaxLength) {
            const int w = static_cast<int>(recordCounter);
            bufferLeft[w] = xL;
            bufferRight[w] = xR;
        }
    }
    // A non-finite or huge output clears the recording and the spread measure.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

// Setting laneGain back to 1 lets updateInStep's fresh-measure branch run again.
void ZMGrainFreeze::restartSignal() {
    std::memset(bufferLeft, 0, sizeof bufferLeft);
    std::memset(bufferRight, 0, sizeof bufferRight);
    sumPower = lanePower = 0.0f;
    laneGain = 1.0f;
}

// Writes the same fixed text for every index and value.
void ZMGrainFreeze::getParameterValueString(unsigned, float, char* text) {
    ZMFormatValueText(text, "%s", "todo");
}
