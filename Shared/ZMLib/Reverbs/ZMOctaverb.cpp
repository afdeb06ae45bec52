/*
 * Runs the octave reverb's control and audio paths. setParameter turns the four values into size
 * gain, decay time, transposition and head weights, and Size also calls applySize, which sets
 * glide targets for each lane's voice and all-pass lengths. clock, once per control tick, advances
 * those glides, aims per-sample ramps at them and derives loss coefficients from decayTime.
 * runSamples adds the ramp steps each sample inside its SSE loop and writes the lane state back.
 * onSRATEChange must size the lines before audio runs; the constructor calls it. A failed
 * allocation stops blockprocess, and non-finite output clears the lines through restartSignal.
 */
#include "Shared/ZMLib/Reverbs/ZMOctaverb.h"

#include "Shared/ZMLib/DSP/ZMDSPUtils.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// All-pass gains of the body and pitch diffusers, used by runSamples as g and -g: the output is y
// = g x + tap and the line receives x - g y.
constexpr float kBodyGain = 0.666666f;
constexpr float kPitchGain = 0.666667f;

// Aims a per-sample ramp at goal, reached over one control period (steps
// inside +-1e-7 snap).
void aim(float& value, float& step, float goal, ZMSystemInfo* info) {
    // The ramp lives only for this call: value and step go in and come back out, so the caller's
    // own arrays carry the ramp between control ticks and runSamples adds step once per sample.
    ZMSampleRamp<float> ramp(info, 1e-7f);
    ramp.current = value;
    ramp.setTarget(goal);
    ramp.clock();
    value = ramp.current;
    step = ramp.step;
}

// Four-point cubic reads of the four pitch lines at delays d (at least 0)
// behind the write index w: lane k's value at position w - d[k] (delay 1 is
// the newest sample before w). Each lane's four points are loaded as one
// vector and the four lanes are turned into point vectors, so that the
// cubic (the HalfThenSplitDouble order of ZMKernels::cubicRead) runs on all
// four lanes at once.
inline __m128 cubicRead4(float* const* lines, int w, const float* d, int mask) {
    alignas(16) float phases[4];
    __m128 v[4];
    for (int k = 0; k < 4; ++k) {
        const int whole = static_cast<int>(d[k]);
        const float frac = d[k] - static_cast<float>(whole);
        // Position w - d + N - 1 split into its whole part i and phase t.
        int i = w - 1 - whole;
        float t = 0.0f;
        // Example d = 3.25: whole 3, i = w - 5, t = 0.75, so the cubic runs between points w - 4
        // and w - 3 at 0.75, which is position w - 3.25; with no fraction t stays 0 and the read
        // returns point w - d exactly.
        if (frac > 0.0f) {
            i -= 1;
            t = 1.0f - frac;
        }
        // mask + 1 is the pitch line length, a power of two, so this and-mask also wraps negative
        // indices into the line.
        i &= mask;
        phases[k] = t;
        const float* line = lines[k];
        // The four points are contiguous only when i + 3 does not pass the end of the line;
        // otherwise each point wraps on its own.
        if (i <= mask - 3) {
            v[k] = _mm_loadu_ps(line + i);
        } else {
            v[k] = _mm_setr_ps(line[i], line[(i + 1) & mask], line[(i + 2) & mask], line[(i + 3) & mask]);
        }
    }
    // After the transpose v[j] holds point j of all four lanes, so each coefficient below is one
    // vector operation.
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(v[2], v[0]));
    const __m128 e = _mm_sub_ps(v[1], v[2]);
    const __m128 c1e = _mm_add_ps(c1, e);
    const __m128 c3 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(v[3], v[1])), e), c1e);
    const __m128 c2 = _mm_sub_ps(_mm_sub_ps(_mm_setzero_ps(), c1e), c3);
    const __m128 t = _mm_load_ps(phases);
    // At t = 0 this gives point 1, and at t = 1 the sum c3 + c2 + c1 reduces to -e, giving point
    // 2, so the curve passes through both inner points.
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, t), c2), t), c1), t), v[1]);
}

inline float holdHead(float samples) {
    // The negated test also sends NaN to 0.
    if (!(samples > 0.0f))
        return 0.0f;
    return samples < ZMOctaverb::kHeadLimit ? samples : ZMOctaverb::kHeadLimit;
}

}  // namespace

int ZMOctaverb::semitonesOf(float x) {
    // x = 0.95 gives 12 x 0.9 = 10.8, truncated to 10; the ends give -12 and 12, and truncation
    // toward zero maps x = 0.48 (-0.48) to 0.
    return static_cast<int>(12.0f * (2.0f * ZMClampUnit(x) - 1.0f));
}

ZMOctaverb::ZMOctaverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list)
    : ZMEffect(static_cast<int>(id), 4, info, list),
      bodyAllpassLines{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
                       ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)},
      voiceLines{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
                 ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)},
      pitchAllpassLines{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
                        ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)},
      pitchLines{ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true),
                 ZMArray<float>(info.memoryManager, true, true), ZMArray<float>(info.memoryManager, true, true)} {
    std::snprintf(effectName, kZMEffectNameSize, "Octaverb");
    // Both networks start with the same glide setup, a two-sample all-pass ramp and zero filter,
    // tap and feedback state.
    for (Network* n : {&body, &pitch}) {
        for (int k = 0; k < kLanes; ++k) {
            n->voiceGlide[k] = ZMKernels::ZMGlide{50.0f, 0.0f, 0.0f, 0.0f};
            n->allpassGlide[k] = ZMKernels::ZMGlide{50.0f, 0.0f, 0.0f, 0.0f};
            n->allpassDelay[k] = 2.0f;
            n->allpassStep[k] = 0.0f;
            n->tap[k] = n->lossA[k] = n->lossB[k] = n->loss[k] = n->feedback[k] = 0.0f;
        }
    }
    body.gain = kBodyGain;
    body.glideMs = 22.0f;
    pitch.gain = kPitchGain;
    pitch.glideMs = 16.0f;
    for (int k = 0; k < kLanes; ++k) {
        // Body lanes are voices 0, 2, 4, 6, pitch lanes 1, 3, 5, 7; the
        // all-pass share rises from voice 0 to voice 7.
        body.multiplier[k] = 2 * k;
        pitch.multiplier[k] = 2 * k + 1;
        // Example share factors: body voice 0 gets 0.382 x exp(-0.561) ≈ 0.218, while pitch voice
        // 7 (exponent 0) gets the full 0.382.
        body.allpassFactor[k] = 0.381965995f * std::exp(-0.0802018866f * static_cast<float>(7 - 2 * k));
        pitch.allpassFactor[k] = 0.381965995f * std::exp(-0.0802018866f * static_cast<float>(6 - 2 * k));
    }
    // Sets rate, f0 and the line sizes; the Size and Tail cases of setParameter read rate and f0,
    // so this runs before the start values are applied.
    onSRATEChange();
    const char* const names[4] = {"Size", "Tail", "Oct", "FX"};
    // Oct 0.95 starts at +10 semitones, and FX 1 plays only the reversed heads.
    const float start[4] = {1.0f, 0.9899f, 0.95f, 1.0f};
    startParameters(names, start, 4);
}

ZMOctaverb::~ZMOctaverb() = default;

void ZMOctaverb::onSRATEChange() {
    const ZMSystemInfo& info = *systemInfo;
    f0 = info.noteFreqs[36][0];
    rate = info.sampleRate;
    const float scaled = info.sampleRateFactor * 44100.0f;
    // At a factor of 1, l1 = 44100 and pitchNeed = 192000, which the loop rounds up to n = 262144;
    // neither length drops below 4.
    const int l1 = scaled > 4.0f ? static_cast<int>(scaled) : 4;
    const float pitchScaled = info.sampleRateFactor * 192000.0f;
    const long pitchNeed = pitchScaled > 4.0f ? static_cast<long>(pitchScaled) : 4;
    long n = 1;
    while (n < pitchNeed)
        n *= 2;
    bool ok = true;
    for (int k = 0; k < kLanes; ++k) {
        for (ZMArray<float>* a : {&bodyAllpassLines[k], &voiceLines[k], &pitchAllpassLines[k]}) {
            // A line with enough capacity is only resized, so its contents stay; alloc comes first
            // in the && so every line is still tried after one fails.
            if (a->capacity() >= static_cast<unsigned long>(l1))
                a->resize(static_cast<unsigned long>(l1));
            else
                ok = a->alloc(static_cast<unsigned long>(l1)) && ok;
        }
        ZMArray<float>& p = pitchLines[k];
        if (p.capacity() >= static_cast<unsigned long>(n))
            p.resize(static_cast<unsigned long>(n));
        else
            ok = p.alloc(static_cast<unsigned long>(n)) && ok;
    }
    // On failure the old lengths and write indices stay, and playState 1 makes blockprocess return
    // at once.
    if (!ok) {
        playState = 1;
        return;
    }
    playState = 0;
    lineLength = l1;
    pitchLength = static_cast<int>(n);
    // A write index past a shrunken line restarts at 0; the pitch index is masked instead, which
    // its power-of-two length allows.
    for (int* w : {&bodyAllpassWrite, &voiceWrite, &pitchAllpassWrite})
        if (*w >= lineLength)
            *w = 0;
    pitchWrite &= pitchLength - 1;
    // The 10 Hz DC blocker: t = tan(pi 10 / rate) through its series.
    const float a = 31.4159012f / rate;
    const float t = a + a * a * a * (0.333333f + 1.333333f * a * a);
    // At 44100 Hz a ≈ 7.12e-4, so dcScale ≈ 0.99929 and dcPole ≈ -0.99929.
    dcScale = 1.0f / (1.0f + t);
    dcPole = t - 1.0f;
}

void ZMOctaverb::setParameter(unsigned index, float x) {
    // Indices above 3 are ignored; values keeps the raw x while the derived quantities come from
    // the clamped v.
    if (index > 3)
        return;
    values[index] = x;
    const float v = ZMClampUnit(x);
    switch (index) {
    case 0:
        sizeValue = x;
        // v = 1 gives sizeGain 10^1.2 ≈ 15.85 and v = 0 gives 10^0.2 ≈ 1.585; with tailFactor 1
        // the decay time is then about 1.90 s or 0.19 s.
        sizeGain = std::exp((20.0f * v + 4.0f) * 0.115129247f);
        // Size and Tail each rebuild decayTime from the other's latest value, so either order of
        // setting them ends the same.
        decayTime = 0.119760484f * sizeGain * tailFactor;
        applySize();
        break;
    case 1:
        tailValue = x;
        // Tail changes only the decay; clock turns decayTime into loss coefficients at its next
        // tick, and the lengths stay.
        tailFactor = ZMKernels::noteEntry(*systemInfo, 48.0f * v + 24.0f) / f0;
        decayTime = tailFactor * sizeGain * 0.119760484f;
        break;
    case 2:
        octValue = x;
        semitones = semitonesOf(x);
        // 10 semitones give ratio exp(0.578) ≈ 1.78 and headRate 2.78; -12 semitones give 0.5 and
        // 1.5.
        ratio = std::exp(static_cast<float>(semitones) * 0.0577593856f);
        headRate = ratio + 1.0f;
        break;
    default:
        fxValue = x;
        // v = 0.5 gives 0.25 to the heads and 0.75 to the fixed tap; a weight of exactly 0 lets
        // runSamples skip that cubic read.
        pitchedWeight = v * v;
        plainWeight = 1.0f - v * v;
        break;
    }
}

void ZMOctaverb::applySize() {
    const ZMSystemInfo& info = *systemInfo;
    // sizeGain 15.85 gives a base period of 0.0475 s (21.1 Hz); the eight voices step evenly in
    // notes from it down to the note of a period 1.4375 times longer.
    const float basePeriod = sizeGain * 0.00299401209f;
    const float noteLow = ZMKernels::noteOfFrequency(1.0f / basePeriod);
    const float noteHigh = ZMKernels::noteOfFrequency(1.0f / (basePeriod * 1.4375f));
    const float noteStep = (noteHigh - noteLow) / 7.0f;
    const float halfRate = 0.5f * rate;
    for (Network* n : {&body, &pitch}) {
        for (int k = 0; k < kLanes; ++k) {
            // multiplier picks the voice: body lanes take the even steps and pitch lanes the odd
            // ones, so voice 7 sits at noteHigh.
            const float note = static_cast<float>(n->multiplier[k]) * noteStep + noteLow;
            const float f = ZMKernels::noteFrequency(info, note);
            // Half a period in samples: 21.1 Hz at 44100 Hz gives about 1046; lengths are capped
            // at 44099 so they fit the one-second lines.
            float length = (1.0f / f) * halfRate;
            length = std::min(length, 44099.0f);
            const float voice = static_cast<float>(ZMKernels::roundToPrime(static_cast<int>(length)));
            float share = std::min(length * n->allpassFactor[k], 44099.0f);
            // Negative shares are held at 0 before the prime rounding.
            share = share > 0.0f ? share : 0.0f;
            const float allpass = static_cast<float>(ZMKernels::roundToPrime(static_cast<int>(share)));
            // Targets are set only on a change, so setting Size to the same value does not restart
            // a glide already under way.
            if (voice != n->voiceGlide[k].target)
                n->voiceGlide[k].setTarget(voice, n->glideMs, info);
            if (allpass != n->allpassGlide[k].target)
                n->allpassGlide[k].setTarget(allpass, n->glideMs, info);
        }
    }
}

void ZMOctaverb::clockNetworkLengths(Network& n) {
    // Each tick the glides step first, then the all-pass ramp is aimed at the new glide value; the
    // voice ramps are aimed in clock.
    for (int k = 0; k < kLanes; ++k)
        n.voiceGlide[k].clock();
    for (int k = 0; k < kLanes; ++k)
        n.allpassGlide[k].clock();
    for (int k = 0; k < kLanes; ++k)
        aim(n.allpassDelay[k], n.allpassStep[k], n.allpassGlide[k].current, systemInfo);
}

void ZMOctaverb::lossCoefficients(Network& n, float g) {
    // b / (1 - a) is the loop gain of a 60 dB decay in decayTime; the pole
    // at -a makes the lows decay faster than the highs.
    for (int k = 0; k < kLanes; ++k) {
        // Worked example: L = 1046, decayTime 1.90 s and 44100 Hz give e ≈ -0.0375, a ≈ 0.0133 and
        // b ≈ 0.987 x 0.917 ≈ 0.905; a grows with longer lines and is held to 0 .. 1.
        const float e = n.voiceGlide[k].current * g;
        float a = e * -0.353943765f;
        a = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
        n.lossA[k] = a;
        n.lossB[k] = (1.0f - a) * std::exp(e * 2.30258512f);
    }
}

void ZMOctaverb::clock() {
    ZMSystemInfo* info = systemInfo;
    // (L x msPerSample - 1) x samplesPerMs works out to L minus rate / 1000 samples: at 44100 Hz a
    // voice length of 1046 gives a delay target of about 1001.9.
    const float msPerSample = 999.99994f / rate;
    const float samplesPerMs = 0.001f * rate;
    // g is -3 / (decayTime x rate) and negative, so the loss factor 10^(L g) lies below 1 for
    // every positive length.
    const float g = (1.0f / decayTime) * (-3.0f / rate);

    clockNetworkLengths(body);
    for (int k = 0; k < kLanes; ++k)
        aim(voiceDelay[k], voiceStep[k], (body.voiceGlide[k].current * msPerSample - 1.0f) * samplesPerMs, info);
    lossCoefficients(body, g);

    clockNetworkLengths(pitch);
    for (int k = 0; k < kLanes; ++k) {
        const float d = (pitch.voiceGlide[k].current * msPerSample - 1.0f) * samplesPerMs;
        headOffset[k] = 0.001f * d;
        // A window of no length has no increment: the lane keeps its last one.
        if (std::fabs(d) >= 1e-3f)
            phaseStep[k] = (1.0f / rate) * 1515.15137f * (1.0f / d);
        // depth x phaseStep x rate equals headRate x 0.00066 x 1515.15 ≈ headRate, so each head's
        // delay grows by headRate samples per sample and its read point moves at 1 - headRate =
        // -ratio: the signal plays backwards at the transposition ratio.
        const float depthTarget = headRate * 0.000660000078f * d;
        if (depthTarget != depthGlide[k].target)
            depthGlide[k].setTarget(depthTarget, 22.0f, *info);
        depthGlide[k].clock();
        aim(depth[k], depthStep[k], depthGlide[k].current, info);
        // The fixed tap sits at rate x headOffset samples, the delay the heads swing around at
        // phase 0, held by holdHead to 0 .. kHeadLimit.
        aim(fixedDelay[k], fixedStep[k], holdHead(rate * headOffset[k]), info);
    }
    lossCoefficients(pitch, g);
    // The mix ramp follows mixTarget from setdrywet, with a step that stays fixed through the next
    // block.
    aim(mix, mixStep, mixTarget, info);
}

void ZMOctaverb::setdrywet(float x) {
    // The ramp heads for x^2 at the next clock, while mixValue keeps the clamped x.
    drywet = ZMClampUnit(x);
    mixValue = drywet;
    mixTarget = drywet * drywet;
}

void ZMOctaverb::blockprocess(float* left, float* right, int count) {
    // With playState 1 the block is passed through untouched.
    if (count < 1 || playState == 1)
        return;
    ZMDenormalGuard guard;
    runSamples(left, right, count);
    // A block with any non-finite sample, or one above 1e30, is left as produced, but the lines
    // and lane states are cleared for the next block.
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMOctaverb::runSamples(float* left, float* right, int count) {
    // The four lanes of each network run as one SSE vector; the lane state
    // stays in registers for the call.
    const int l1 = lineLength;
    const int mask = pitchLength - 1;
    int wBodyAp = bodyAllpassWrite;
    int wVoice = voiceWrite;
    int wPitchAp = pitchAllpassWrite;
    int wPitch = pitchWrite;
    float* bodyAp[kLanes];
    float* voice[kLanes];
    float* pitchAp[kLanes];
    float* line[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        bodyAp[k] = bodyAllpassLines[k].data();
        voice[k] = voiceLines[k].data();
        pitchAp[k] = pitchAllpassLines[k].data();
        line[k] = pitchLines[k].data();
    }
    const float pw = pitchedWeight;
    const float plw = plainWeight;
    const __m128 pwv = _mm_set1_ps(pw);
    const __m128 plwv = _mm_set1_ps(plw);
    const __m128 srv = _mm_set1_ps(rate);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    // Delays are held to l1 - 2 so each read position stays within one line length of the write
    // index, which wrap relies on.
    const __m128 lastDelay = _mm_set1_ps(static_cast<float>(l1 - 2));
    const __m128 headLimit = _mm_set1_ps(kHeadLimit);
    const __m128 bodyGain = _mm_set1_ps(kBodyGain);
    const __m128 bodyGainNeg = _mm_set1_ps(-kBodyGain);
    const __m128 pitchGain = _mm_set1_ps(kPitchGain);
    const __m128 pitchGainNeg = _mm_set1_ps(-kPitchGain);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 dcPoleV = _mm_set1_ps(dcPole);
    const __m128 dcScaleV = _mm_set1_ps(dcScale);
    const __m128i l1v = _mm_set1_epi32(l1);

    __m128 bFeedback = _mm_load_ps(body.feedback);
    __m128 bTap = _mm_load_ps(body.tap);
    __m128 bDelay = _mm_load_ps(body.allpassDelay);
    const __m128 bDelayStep = _mm_load_ps(body.allpassStep);
    __m128 vDelay = _mm_load_ps(voiceDelay);
    const __m128 vDelayStep = _mm_load_ps(voiceStep);
    const __m128 bLossA = _mm_load_ps(body.lossA);
    const __m128 bLossB = _mm_load_ps(body.lossB);
    __m128 bLoss = _mm_load_ps(body.loss);
    __m128 pFeedback = _mm_load_ps(pitch.feedback);
    __m128 pTap = _mm_load_ps(pitch.tap);
    __m128 pDelay = _mm_load_ps(pitch.allpassDelay);
    const __m128 pDelayStep = _mm_load_ps(pitch.allpassStep);
    const __m128 pLossA = _mm_load_ps(pitch.lossA);
    const __m128 pLossB = _mm_load_ps(pitch.lossB);
    __m128 pLoss = _mm_load_ps(pitch.loss);
    __m128 ph = _mm_load_ps(phase);
    const __m128 phStep = _mm_load_ps(phaseStep);
    __m128 dep = _mm_load_ps(depth);
    const __m128 depStep = _mm_load_ps(depthStep);
    __m128 fix = _mm_load_ps(fixedDelay);
    const __m128 fixStep = _mm_load_ps(fixedStep);
    const __m128 offset = _mm_load_ps(headOffset);
    __m128 dc = _mm_load_ps(dcPrev);
    // Gains are recomputed inside the loop only while the mix ramp moves.
    ZMKernels::ZMSineLawGains gains = ZMKernels::sineLawGains(mix);

    // Wraps lane positions into 0 .. l1 - 1 (each lies within one length).
    auto wrap = [&l1v](__m128i i) {
        i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), l1v));
        return _mm_sub_epi32(i, _mm_andnot_si128(_mm_cmplt_epi32(i, l1v), l1v));
    };
    auto gather = [](float* const* lines, __m128i idx) {
        alignas(16) int at[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), idx);
        return _mm_setr_ps(lines[0][at[0]], lines[1][at[1]], lines[2][at[2]], lines[3][at[3]]);
    };
    auto scatter = [](float* const* lines, int w, __m128 v) {
        alignas(16) float x[kLanes];
        _mm_store_ps(x, v);
        for (int k = 0; k < kLanes; ++k)
            lines[k][w] = x[k];
    };
    auto clampHead = [&zero, &headLimit](__m128 d) { return _mm_min_ps(_mm_max_ps(d, zero), headLimit); };

    for (int i = 0; i < count; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        // The mono input, scaled by 1/8 and inverted, feeds every lane of both networks.
        const __m128 u = _mm_set1_ps(-0.125f * (inL + inR));

        // Body network: all-pass (its integer tap read for the next sample),
        // voice line read with linear interpolation, loss filter.
        vDelay = _mm_add_ps(vDelay, vDelayStep);
        // Ramps step before use, so a block's first sample already takes one step past the stored
        // value.
        bDelay = _mm_add_ps(bDelay, bDelayStep);
        __m128 x = _mm_add_ps(u, bFeedback);
        const __m128 y = _mm_add_ps(_mm_mul_ps(bodyGain, x), bTap);
        // The all-pass outputs g x plus the tap read on the previous sample and writes x - g y to
        // its line.
        scatter(bodyAp, wBodyAp, _mm_add_ps(x, _mm_mul_ps(bodyGainNeg, y)));
        __m128 ad = _mm_min_ps(_mm_max_ps(bDelay, zero), lastDelay);
        // The tap position w - ad is truncated rather than interpolated, and is read after this
        // sample's write.
        bTap = gather(bodyAp, wrap(_mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(static_cast<float>(wBodyAp)), ad))));
        scatter(voice, wVoice, y);
        // Example d = 3.25: at = w - 3, atOlder = w - 4 and t = 0.25, so r = 0.75 a + 0.25 c, the
        // value 3.25 samples back; d = 0 reads the y just written.
        const __m128 d = _mm_min_ps(_mm_max_ps(vDelay, _mm_sub_ps(zero, lastDelay)), lastDelay);
        const __m128i whole = _mm_cvttps_epi32(d);
        const __m128 t = _mm_sub_ps(d, _mm_cvtepi32_ps(whole));
        const __m128i at = wrap(_mm_sub_epi32(_mm_set1_epi32(wVoice), whole));
        const __m128i atOlder = wrap(_mm_sub_epi32(_mm_set1_epi32(wVoice - 1), whole));
        const __m128 a = gather(voice, at);
        const __m128 c = gather(voice, atOlder);
        const __m128 r = _mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(a, c), _mm_sub_ps(one, t)));
        // One-pole loss filter z = b r - a z_prev, with gain b / (1 + a) at DC and b / (1 - a) at
        // half the rate.
        const __m128 z = _mm_sub_ps(_mm_mul_ps(bLossB, r), _mm_mul_ps(bLossA, bLoss));
        bLoss = z;
        if (++wBodyAp >= l1)
            wBodyAp = 0;
        if (++wVoice >= l1)
            wVoice = 0;

        // Pitch network: all-pass, then the pitch line's fixed tap (read
        // before the write) and its two heads (read after it).
        pDelay = _mm_add_ps(pDelay, pDelayStep);
        x = _mm_add_ps(u, pFeedback);
        const __m128 yB = _mm_add_ps(_mm_mul_ps(pitchGain, x), pTap);
        scatter(pitchAp, wPitchAp, _mm_add_ps(x, _mm_mul_ps(pitchGainNeg, yB)));
        ad = _mm_min_ps(_mm_max_ps(pDelay, zero), lastDelay);
        pTap = gather(pitchAp, wrap(_mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(static_cast<float>(wPitchAp)), ad))));
        if (++wPitchAp >= l1)
            wPitchAp = 0;

        // The phase drops its nearest integer (halves away from zero).
        ph = _mm_add_ps(ph, phStep);
        const __m128 phSign = _mm_and_ps(ph, signBit);
        // Example: ph = 0.52 loses trunc(1.02) = 1 and becomes -0.48, and ph = -0.52 loses -1, so
        // the phase stays within -0.5 .. 0.5.
        ph = _mm_sub_ps(ph, _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(ph, _mm_or_ps(half, phSign)))));
        // The second head half a window away: phase + 0.5 below 0, - 0.5 otherwise.
        const __m128 negative = _mm_cmplt_ps(ph, zero);
        // ph = -0.48 gives 0.02 and ph = 0.3 gives -0.2, so one head wraps exactly when the other
        // passes its middle.
        const __m128 ph2 =
            _mm_add_ps(ph, _mm_or_ps(_mm_and_ps(negative, half), _mm_andnot_ps(negative, _mm_set1_ps(-0.5f))));
        dep = _mm_add_ps(dep, depStep);
        fix = _mm_add_ps(fix, fixStep);
        alignas(16) float fixedAt[kLanes];
        alignas(16) float head1At[kLanes];
        alignas(16) float head2At[kLanes];
        _mm_store_ps(fixedAt, clampHead(fix));
        // Each head's delay is rate x (depth x phase + offset) samples, swinging either side of
        // the fixed tap's delay.
        _mm_store_ps(head1At, clampHead(_mm_mul_ps(srv, _mm_add_ps(_mm_mul_ps(dep, ph), offset))));
        _mm_store_ps(head2At, clampHead(_mm_mul_ps(srv, _mm_add_ps(_mm_mul_ps(dep, ph2), offset))));
        const int wRead = wPitch;
        const int wNext = (wPitch + 1) & mask;
        __m128 fixed = zero;
        // The fixed tap reads before this sample is written and the heads read after, so delay 1
        // means the previous sample for the tap and the new one for the heads.
        if (plw != 0.0f)
            fixed = cubicRead4(line, wRead, fixedAt, mask);
        scatter(line, wRead, yB);
        __m128 pitched = zero;
        if (pw != 0.0f) {
            const __m128 head1 = cubicRead4(line, wNext, head1At, mask);
            const __m128 head2 = cubicRead4(line, wNext, head2At, mask);
            // tri runs from 1 at phase 0 to -1 at |phase| 0.5, so head 1 weighs 1 - 2|ph| and head
            // 2 weighs 2|ph|: each head is silent at the moment its own phase wraps.
            const __m128 tri = _mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(4.0f), _mm_andnot_ps(signBit, ph)));
            const __m128 halfTri = _mm_mul_ps(half, tri);
            pitched =
                _mm_add_ps(_mm_mul_ps(head1, _mm_add_ps(half, halfTri)), _mm_mul_ps(head2, _mm_sub_ps(half, halfTri)));
        }
        wPitch = wNext;
        const __m128 v = _mm_add_ps(_mm_mul_ps(pwv, pitched), _mm_mul_ps(plwv, fixed));
        // 10 Hz DC blocker, then the loss filter.
        const __m128 s = _mm_mul_ps(_mm_sub_ps(v, _mm_mul_ps(dcPoleV, dc)), dcScaleV);
        const __m128 h = _mm_sub_ps(_mm_mul_ps(pLossB, _mm_sub_ps(s, dc)), _mm_mul_ps(pLossA, pLoss));
        pLoss = h;
        dc = s;

        // Householder reflections of the rotated lanes (q3, q0, q1, q2) less
        // their half sum, joined by sum and difference.
        alignas(16) float zs[kLanes];
        alignas(16) float hs[kLanes];
        _mm_store_ps(zs, z);
        _mm_store_ps(hs, h);
        // Subtracting half the four-lane sum applies I - 0.5 x 1 1^T, which is orthogonal for four
        // lanes, as are the rotation and the 0.707107 sum and difference, so the feedback neither
        // gains nor loses energy and decay comes from the loss filters.
        const __m128 halfZ = _mm_set1_ps(0.5f * ((zs[3] + zs[0]) + (zs[2] + zs[1])));
        const __m128 halfH = _mm_set1_ps(0.5f * ((hs[3] + hs[0]) + (hs[2] + hs[1])));
        // The shuffle orders the lanes z3, z0, z1, z2.
        const __m128 ra = _mm_sub_ps(_mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 1, 0, 3)), halfZ);
        const __m128 rb = _mm_sub_ps(_mm_shuffle_ps(h, h, _MM_SHUFFLE(2, 1, 0, 3)), halfH);
        const __m128 sum = _mm_add_ps(ra, rb);
        const __m128 diff = _mm_sub_ps(ra, rb);
        const __m128 root = _mm_set1_ps(0.707107f);
        // Differences feed the body network and sums feed the pitch network, so each network hears
        // the other at the next sample.
        bFeedback = _mm_mul_ps(root, diff);
        pFeedback = _mm_mul_ps(root, sum);
        alignas(16) float sums[kLanes];
        alignas(16) float diffs[kLanes];
        _mm_store_ps(sums, sum);
        _mm_store_ps(diffs, diff);
        // Left takes sum lanes 3 and 2 and difference lanes 1 and 0; right takes the other four.
        const float wetL = (sums[3] + sums[2]) + (diffs[1] + diffs[0]);
        const float wetR = (diffs[3] + diffs[2]) + (sums[1] + sums[0]);

        // mixStep is fixed for the block, so a zero step keeps the gains computed before the loop.
        if (mixStep != 0.0f) {
            mix += mixStep;
            gains = ZMKernels::sineLawGains(mix);
        }
        left[i] = wetL * gains.wet + inL * gains.dry;
        right[i] = wetR * gains.wet + inR * gains.dry;
    }
    // Lane state and write indices go back to the members for the next call and for clock.
    _mm_store_ps(body.feedback, bFeedback);
    _mm_store_ps(body.tap, bTap);
    _mm_store_ps(body.allpassDelay, bDelay);
    _mm_store_ps(voiceDelay, vDelay);
    _mm_store_ps(body.loss, bLoss);
    _mm_store_ps(pitch.feedback, pFeedback);
    _mm_store_ps(pitch.tap, pTap);
    _mm_store_ps(pitch.allpassDelay, pDelay);
    _mm_store_ps(pitch.loss, pLoss);
    _mm_store_ps(phase, ph);
    _mm_store_ps(depth, dep);
    _mm_store_ps(fixedDelay, fix);
    _mm_store_ps(dcPrev, dc);
    bodyAllpassWrite = wBodyAp;
    voiceWrite = wVoice;
    pitchAllpassWrite = wPitchAp;
    pitchWrite = wPitch;
}

void ZMOctaverb::restartSignal() {
    // Each line is zeroed over its whole capacity, not only its current size.
    for (int k = 0; k < kLanes; ++k) {
        for (ZMArray<float>* a : {&bodyAllpassLines[k], &voiceLines[k], &pitchAllpassLines[k], &pitchLines[k]})
            std::fill(a->begin(), a->begin() + a->capacity(), 0.0f);
        // Ramps, phases, glides and write indices keep their values, so lengths and pitch carry on
        // after the clear.
        body.tap[k] = body.loss[k] = body.feedback[k] = 0.0f;
        pitch.tap[k] = pitch.loss[k] = pitch.feedback[k] = 0.0f;
        dcPrev[k] = 0.0f;
    }
}

void ZMOctaverb::getParameterValueString(unsigned index, float x, char* text) {
    // Oct shows the semitones from semitonesOf, e.g. x = 0.95 shows 10.
    if (index == 2) {
        // The semitones played.
        ZMFormatValueText(text, "%d", semitonesOf(x));
        return;
    }
    // Other values show as a percent of the unclamped x, with decimals by size: 0.0523 gives 5.23
    // %, 0.523 gives 52.3 % and 1 gives 100 %.
    const float p = 100.0f * x;
    const float a = std::fabs(p);
    if (a < 10.0f)
        ZMFormatValueText(text, "%1.2f %%", static_cast<double>(p));
    else if (a < 100.0f)
        ZMFormatValueText(text, "%2.1f %%", static_cast<double>(p));
    else
        ZMFormatValueText(text, "%3.0f %%", static_cast<double>(p));
}
