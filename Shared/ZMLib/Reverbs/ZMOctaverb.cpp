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

constexpr float kBodyGain = 0.666666f;
constexpr float kPitchGain = 0.666667f;

// Aims a per-sample ramp at goal, reached over one control period (steps
// inside +-1e-7 snap).
void aim(float& value, float& step, float goal, ZMSystemInfo* info) {
    ZMSampleRamp<float> ramp(info, 1e-7f);
    ramp.current = value;
    ramp.setTarget(goal);
    ramp.clock();
    value = ramp.current;
    step = ramp.step;
}

// i taken into 0 .. n - 1 (one wrap is the usual case).
inline int wrapInto(int i, int n) {
    if (i < 0)
        i += n;
    else if (i >= n)
        i -= n;
    if (i < 0 || i >= n) {
        i %= n;
        if (i < 0)
            i += n;
    }
    return i;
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
        if (frac > 0.0f) {
            i -= 1;
            t = 1.0f - frac;
        }
        i &= mask;
        phases[k] = t;
        const float* line = lines[k];
        if (i <= mask - 3) {
            v[k] = _mm_loadu_ps(line + i);
        } else {
            v[k] = _mm_setr_ps(line[i], line[(i + 1) & mask], line[(i + 2) & mask], line[(i + 3) & mask]);
        }
    }
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(v[2], v[0]));
    const __m128 e = _mm_sub_ps(v[1], v[2]);
    const __m128 c1e = _mm_add_ps(c1, e);
    const __m128 c3 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(v[3], v[1])), e), c1e);
    const __m128 c2 = _mm_sub_ps(_mm_sub_ps(_mm_setzero_ps(), c1e), c3);
    const __m128 t = _mm_load_ps(phases);
    return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, t), c2), t), c1), t), v[1]);
}

inline float holdHead(float samples) {
    if (!(samples > 0.0f))
        return 0.0f;
    return samples < ZMOctaverb::kHeadLimit ? samples : ZMOctaverb::kHeadLimit;
}

}  // namespace

int ZMOctaverb::semitonesOf(float x) {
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
        body.allpassFactor[k] = 0.381965995f * std::exp(-0.0802018866f * static_cast<float>(7 - 2 * k));
        pitch.allpassFactor[k] = 0.381965995f * std::exp(-0.0802018866f * static_cast<float>(6 - 2 * k));
    }
    onSRATEChange();
    const char* const names[4] = {"Size", "Tail", "Oct", "FX"};
    const float start[4] = {1.0f, 0.9899f, 0.95f, 1.0f};
    for (unsigned i = 0; i < 4; ++i) {
        std::snprintf(paramNames[i], kZMParamNameSize, "%s", names[i]);
        defaults[i] = start[i];
        setParameter(i, start[i]);
    }
}

ZMOctaverb::~ZMOctaverb() = default;

void ZMOctaverb::onSRATEChange() {
    const ZMSystemInfo& info = *systemInfo;
    f0 = info.noteFreqs[36][0];
    rate = info.sampleRate;
    const float scaled = info.sampleRateFactor * 44100.0f;
    const int l1 = scaled > 4.0f ? static_cast<int>(scaled) : 4;
    const float pitchScaled = info.sampleRateFactor * 192000.0f;
    const long pitchNeed = pitchScaled > 4.0f ? static_cast<long>(pitchScaled) : 4;
    long n = 1;
    while (n < pitchNeed)
        n *= 2;
    bool ok = true;
    for (int k = 0; k < kLanes; ++k) {
        for (ZMArray<float>* a : {&bodyAllpassLines[k], &voiceLines[k], &pitchAllpassLines[k]}) {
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
    if (!ok) {
        playState = 1;
        return;
    }
    lineLength = l1;
    pitchLength = static_cast<int>(n);
    for (int* w : {&bodyAllpassWrite, &voiceWrite, &pitchAllpassWrite})
        if (*w >= lineLength)
            *w = 0;
    pitchWrite &= pitchLength - 1;
    // The 10 Hz DC blocker: t = tan(pi 10 / rate) through its series.
    const float a = 31.4159012f / rate;
    const float t = a + a * a * a * (0.333333f + 1.333333f * a * a);
    dcScale = 1.0f / (1.0f + t);
    dcPole = t - 1.0f;
}

void ZMOctaverb::setParameter(unsigned index, float x) {
    if (index > 3)
        return;
    values[index] = x;
    const float v = ZMClampUnit(x);
    switch (index) {
    case 0:
        sizeValue = x;
        sizeGain = std::exp((20.0f * v + 4.0f) * 0.115129247f);
        decayTime = 0.119760484f * sizeGain * tailFactor;
        applySize();
        break;
    case 1:
        tailValue = x;
        tailFactor = ZMKernels::noteEntry(*systemInfo, 48.0f * v + 24.0f) / f0;
        decayTime = tailFactor * sizeGain * 0.119760484f;
        break;
    case 2:
        octValue = x;
        semitones = semitonesOf(x);
        ratio = std::exp(static_cast<float>(semitones) * 0.0577593856f);
        headRate = ratio + 1.0f;
        break;
    default:
        fxValue = x;
        pitchedWeight = v * v;
        plainWeight = 1.0f - v * v;
        break;
    }
}

void ZMOctaverb::applySize() {
    const ZMSystemInfo& info = *systemInfo;
    const float basePeriod = sizeGain * 0.00299401209f;
    const float noteLow = ZMKernels::noteOfFrequency(1.0f / basePeriod);
    const float noteHigh = ZMKernels::noteOfFrequency(1.0f / (basePeriod * 1.4375f));
    const float noteStep = (noteHigh - noteLow) / 7.0f;
    const float halfRate = 0.5f * rate;
    for (Network* n : {&body, &pitch}) {
        for (int k = 0; k < kLanes; ++k) {
            const float note = static_cast<float>(n->multiplier[k]) * noteStep + noteLow;
            const float f = ZMKernels::noteFrequency(info, note);
            float length = (1.0f / f) * halfRate;
            length = std::min(length, 44099.0f);
            const float voice = static_cast<float>(ZMKernels::roundToPrime(static_cast<int>(length)));
            float share = std::min(length * n->allpassFactor[k], 44099.0f);
            share = share > 0.0f ? share : 0.0f;
            const float allpass = static_cast<float>(ZMKernels::roundToPrime(static_cast<int>(share)));
            if (voice != n->voiceGlide[k].target)
                n->voiceGlide[k].setTarget(voice, n->glideMs, info);
            if (allpass != n->allpassGlide[k].target)
                n->allpassGlide[k].setTarget(allpass, n->glideMs, info);
        }
    }
}

void ZMOctaverb::clockNetworkLengths(Network& n) {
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
        const float e = n.voiceGlide[k].current * g;
        float a = e * -0.353943765f;
        a = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
        n.lossA[k] = a;
        n.lossB[k] = (1.0f - a) * std::exp(e * 2.30258512f);
    }
}

void ZMOctaverb::clock() {
    ZMSystemInfo* info = systemInfo;
    const float msPerSample = 999.99994f / rate;
    const float samplesPerMs = 0.001f * rate;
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
        const float depthTarget = headRate * 0.000660000078f * d;
        if (depthTarget != depthGlide[k].target)
            depthGlide[k].setTarget(depthTarget, 22.0f, *info);
        depthGlide[k].clock();
        aim(depth[k], depthStep[k], depthGlide[k].current, info);
        aim(fixedDelay[k], fixedStep[k], holdHead(rate * headOffset[k]), info);
    }
    lossCoefficients(pitch, g);
    aim(mix, mixStep, mixTarget, info);
}

void ZMOctaverb::setdrywet(float x) {
    drywet = ZMClampUnit(x);
    mixValue = drywet;
    mixTarget = drywet * drywet;
}

void ZMOctaverb::blockprocess(float* left, float* right, int count) {
    if (count < 1 || playState == 1)
        return;
    ZMDenormalGuard guard;
    runSamples(left, right, count);
    if (anyNonFiniteOrAbove(left, right, static_cast<unsigned long>(count), 1e30f))
        restartSignal();
}

void ZMOctaverb::runSamples(float* left, float* right, int count) {
    const int l1 = lineLength;
    const int mask = pitchLength - 1;
    const float lastDelay = static_cast<float>(l1 - 2);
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
    const float sr = rate;
    ZMKernels::ZMSineLawGains gains = ZMKernels::sineLawGains(mix);

    for (int i = 0; i < count; ++i) {
        const float inL = left[i];
        const float inR = right[i];
        const float u = -0.125f * (inL + inR);

        // Body network: all-pass, voice line, loss filter.
        alignas(16) float z[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            voiceDelay[k] += voiceStep[k];
            body.allpassDelay[k] += body.allpassStep[k];
            const float x = u + body.feedback[k];
            const float y = kBodyGain * x + body.tap[k];
            bodyAp[k][wBodyAp] = x + (-kBodyGain) * y;
            const float ad = std::min(std::max(body.allpassDelay[k], 0.0f), lastDelay);
            body.tap[k] = bodyAp[k][wrapInto(static_cast<int>(static_cast<float>(wBodyAp) - ad), l1)];

            voice[k][wVoice] = y;
            const float d = std::min(std::max(voiceDelay[k], -lastDelay), lastDelay);
            const int whole = static_cast<int>(d);
            const float t = d - static_cast<float>(whole);
            const float a = voice[k][wrapInto(wVoice - whole, l1)];
            const float c = voice[k][wrapInto(wVoice - whole - 1, l1)];
            const float r = c + (a - c) * (1.0f - t);
            z[k] = body.lossB[k] * r - body.lossA[k] * body.loss[k];
            body.loss[k] = z[k];
        }
        if (++wBodyAp >= l1)
            wBodyAp = 0;
        if (++wVoice >= l1)
            wVoice = 0;

        // Pitch network: all-pass, then the pitch line's fixed tap (read
        // before the write) and its two heads (read after it).
        alignas(16) float yB[kLanes];
        alignas(16) float fixedAt[kLanes];
        alignas(16) float head1At[kLanes];
        alignas(16) float head2At[kLanes];
        alignas(16) float ph[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            pitch.allpassDelay[k] += pitch.allpassStep[k];
            const float x = u + pitch.feedback[k];
            yB[k] = kPitchGain * x + pitch.tap[k];
            pitchAp[k][wPitchAp] = x + (-kPitchGain) * yB[k];
            const float ad = std::min(std::max(pitch.allpassDelay[k], 0.0f), lastDelay);
            pitch.tap[k] = pitchAp[k][wrapInto(static_cast<int>(static_cast<float>(wPitchAp) - ad), l1)];

            float p = phase[k] + phaseStep[k];
            // Drop the nearest integer, halves away from zero: -0.5 .. 0.5.
            p -= static_cast<float>(static_cast<int>(p + (p < 0.0f ? -0.5f : 0.5f)));
            phase[k] = p;
            ph[k] = p;
            const float p2 = p < 0.0f ? p + 0.5f : p - 0.5f;
            depth[k] += depthStep[k];
            fixedDelay[k] += fixedStep[k];
            fixedAt[k] = holdHead(fixedDelay[k]);
            head1At[k] = holdHead(sr * (depth[k] * p + headOffset[k]));
            head2At[k] = holdHead(sr * (depth[k] * p2 + headOffset[k]));
        }
        const int wRead = wPitch;
        const int wNext = (wPitch + 1) & mask;
        alignas(16) float fixed[kLanes] = {};
        if (plw != 0.0f)
            _mm_store_ps(fixed, cubicRead4(line, wRead, fixedAt, mask));
        for (int k = 0; k < kLanes; ++k)
            line[k][wRead] = yB[k];
        alignas(16) float head1[kLanes] = {};
        alignas(16) float head2[kLanes] = {};
        if (pw != 0.0f) {
            _mm_store_ps(head1, cubicRead4(line, wNext, head1At, mask));
            _mm_store_ps(head2, cubicRead4(line, wNext, head2At, mask));
        }
        alignas(16) float h[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            const float tri = 1.0f - 4.0f * std::fabs(ph[k]);
            const float pitched = head1[k] * (0.5f + 0.5f * tri) + head2[k] * (0.5f - 0.5f * tri);
            const float v = pw * pitched + plw * fixed[k];
            // 10 Hz DC blocker, then the loss filter.
            const float s = (v - dcPole * dcPrev[k]) * dcScale;
            h[k] = pitch.lossB[k] * (s - dcPrev[k]) - pitch.lossA[k] * pitch.loss[k];
            pitch.loss[k] = h[k];
            dcPrev[k] = s;
        }
        if (++wPitchAp >= l1)
            wPitchAp = 0;
        wPitch = wNext;

        // Householder reflections of the rotated lanes, joined by sum and
        // difference.
        const float halfZ = 0.5f * ((z[3] + z[0]) + (z[2] + z[1]));
        const float halfH = 0.5f * ((h[3] + h[0]) + (h[2] + h[1]));
        const float ra[kLanes] = {z[3] - halfZ, z[0] - halfZ, z[1] - halfZ, z[2] - halfZ};
        const float rb[kLanes] = {h[3] - halfH, h[0] - halfH, h[1] - halfH, h[2] - halfH};
        float sum[kLanes];
        float diff[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            sum[k] = ra[k] + rb[k];
            diff[k] = ra[k] - rb[k];
            body.feedback[k] = 0.707107f * diff[k];
            pitch.feedback[k] = 0.707107f * sum[k];
        }
        const float wetL = (sum[3] + sum[2]) + (diff[1] + diff[0]);
        const float wetR = (diff[3] + diff[2]) + (sum[1] + sum[0]);

        if (mixStep != 0.0f) {
            mix += mixStep;
            gains = ZMKernels::sineLawGains(mix);
        }
        left[i] = wetL * gains.wet + inL * gains.dry;
        right[i] = wetR * gains.wet + inR * gains.dry;
    }
    bodyAllpassWrite = wBodyAp;
    voiceWrite = wVoice;
    pitchAllpassWrite = wPitchAp;
    pitchWrite = wPitch;
}

void ZMOctaverb::restartSignal() {
    for (int k = 0; k < kLanes; ++k) {
        for (ZMArray<float>* a : {&bodyAllpassLines[k], &voiceLines[k], &pitchAllpassLines[k], &pitchLines[k]})
            std::fill(a->begin(), a->begin() + a->capacity(), 0.0f);
        body.tap[k] = body.loss[k] = body.feedback[k] = 0.0f;
        pitch.tap[k] = pitch.loss[k] = pitch.feedback[k] = 0.0f;
        dcPrev[k] = 0.0f;
    }
}

void ZMOctaverb::getParameterValueString(unsigned index, float x, char* text) {
    if (index == 2) {
        // The semitones played.
        ZMFormatValueText(text, "%d", semitonesOf(x));
        return;
    }
    const float p = 100.0f * x;
    const float a = std::fabs(p);
    if (a < 10.0f)
        ZMFormatValueText(text, "%1.2f %%", static_cast<double>(p));
    else if (a < 100.0f)
        ZMFormatValueText(text, "%2.1f %%", static_cast<double>(p));
    else
        ZMFormatValueText(text, "%3.0f %%", static_cast<double>(p));
}
