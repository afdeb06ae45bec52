#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZM_MIXER_SSE 1
#endif

namespace {

constexpr int kDryL = 0, kDryR = 1, kWetL = 2, kWetR = 3;

// Brings a mix into 0 to 1; false for NaN.
bool clampMix(float& m) {
    if (std::isnan(m))
        return false;
    m = std::min(std::max(m, 0.0f), 1.0f);
    return true;
}

// The gains of a mix law (0 to 6) at mix m.
void lawGainsFor(int mode, float m, float* g) {
    switch (mode) {
    case 0:
        g[kDryL] = g[kDryR] = 1.0f - m;
        g[kWetL] = g[kWetR] = m;
        break;
    case 1: {
        const float d = 1.0f - m;
        g[kDryL] = g[kDryR] = d > 0.0f ? std::sqrt(d) : 0.0f;
        g[kWetL] = g[kWetR] = m > 0.0f ? std::sqrt(m) : 0.0f;
        break;
    }
    case 2:
        g[kDryL] = g[kDryR] = 1.0f;
        g[kWetL] = g[kWetR] = m;
        break;
    case 3:
        g[kDryL] = g[kDryR] = m;
        g[kWetL] = g[kWetR] = 1.0f;
        break;
    case 4:
        g[kDryL] = g[kDryR] = 0.0f;
        g[kWetL] = g[kWetR] = m;
        break;
    case 5:
        g[kDryL] = g[kDryR] = 0.0f;
        g[kWetL] = m > 0.5f ? 2.0f - 2.0f * m : 1.0f;
        g[kWetR] = m < 0.5f ? 2.0f * m : 1.0f;
        break;
    case 6:
        g[kDryL] = g[kDryR] = 0.5f;
        g[kWetL] = 1.0f - m;
        g[kWetR] = m;
        break;
    default:
        break;
    }
}

// wet *= gw; dry = dry * gd + wet, sample by sample.
void scaleAdd(float* dry, float* wet, float gd, float gw, unsigned n) {
    unsigned i = 0;
#ifdef ZM_MIXER_SSE
    const __m128 vd = _mm_set1_ps(gd);
    const __m128 vw = _mm_set1_ps(gw);
    for (; i + 4 <= n; i += 4) {
        const __m128 d = _mm_loadu_ps(dry + i);
        const __m128 w = _mm_mul_ps(_mm_loadu_ps(wet + i), vw);
        _mm_storeu_ps(wet + i, w);
        _mm_storeu_ps(dry + i, _mm_add_ps(_mm_mul_ps(d, vd), w));
    }
#endif
    for (; i < n; ++i) {
        const float d = dry[i];
        const float w = wet[i] * gw;
        wet[i] = w;
        dry[i] = d * gd + w;
    }
}

// As scaleAdd, with sample i taking the gains ad + (first + i) * sd and
// aw + (first + i) * sw.
void rampScaleAdd(float* dry, float* wet, float ad, float sd, float aw, float sw, unsigned first, unsigned n) {
    unsigned i = 0;
#ifdef ZM_MIXER_SSE
    const __m128 lane = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 vad = _mm_set1_ps(ad), vsd = _mm_set1_ps(sd);
    const __m128 vaw = _mm_set1_ps(aw), vsw = _mm_set1_ps(sw);
    for (; i + 4 <= n; i += 4) {
        const __m128 idx = _mm_add_ps(_mm_set1_ps(static_cast<float>(first + i)), lane);
        const __m128 gd = _mm_add_ps(vad, _mm_mul_ps(idx, vsd));
        const __m128 gw = _mm_add_ps(vaw, _mm_mul_ps(idx, vsw));
        const __m128 d = _mm_loadu_ps(dry + i);
        const __m128 w = _mm_mul_ps(_mm_loadu_ps(wet + i), gw);
        _mm_storeu_ps(wet + i, w);
        _mm_storeu_ps(dry + i, _mm_add_ps(_mm_mul_ps(d, gd), w));
    }
#endif
    for (; i < n; ++i) {
        const float fi = static_cast<float>(first + i);
        const float d = dry[i];
        const float w = wet[i] * (aw + fi * sw);
        wet[i] = w;
        dry[i] = d * (ad + fi * sd) + w;
    }
}

void copySamples(float* to, const float* from, unsigned n) {
    if (to != from)
        std::memmove(to, from, n * sizeof(float));
}

}  // namespace

ZMDryWetMixer::ZMDryWetMixer(int initialMode, float initialMix) : mode(initialMode), mix(1.0f) {
    if (clampMix(initialMix))
        mix.store(initialMix);
    // The laws start from mode 0 at mix 1, so that a mode outside 0 to 6
    // still has gains to keep.
    lawGainsFor(0, 1.0f, lawGains);
    computeTargets();
    jumpToTargets();
}

const char* ZMDryWetMixer::getModeName(int m) {
    return m >= 0 && m < kModeCount ? kModeNames[m] : "";
}

void ZMDryWetMixer::computeTargets() {
    const int md = mode.load(std::memory_order_relaxed);
    const bool byp = bypass.load(std::memory_order_relaxed);
    if (md >= 0 && md < kModeCount)
        lawGainsFor(md, mix.load(std::memory_order_relaxed), lawGains);
    appliedMode = md;
    appliedBypass = byp;
    static constexpr float kBypassGains[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const float* t = byp ? kBypassGains : lawGains;
    bool differs = false;
    for (int k = 0; k < 4; ++k) {
        targetGains[k] = t[k];
        differs = differs || targetGains[k] != currentGains[k];
    }
    // A running ramp restarts from the current gains.
    if (differs) {
        rampCount = rampLength;
        startRamp();
    }
    noteRest();
}

void ZMDryWetMixer::startRamp() {
    rampTotal = rampCount;
    for (int k = 0; k < 4; ++k) {
        rampStart[k] = currentGains[k];
        rampStep[k] = rampTotal > 0 ? (targetGains[k] - currentGains[k]) / static_cast<float>(rampTotal) : 0.0f;
    }
}

void ZMDryWetMixer::setMode(int m) {
    mode.store(m, std::memory_order_relaxed);
    computeTargets();
}

void ZMDryWetMixer::setMix(float m) {
    if (!clampMix(m))
        return;
    mix.store(m, std::memory_order_relaxed);
    computeTargets();
}

void ZMDryWetMixer::setBypass(bool on) {
    if (bypass.load(std::memory_order_relaxed) == on)
        return;
    bypass.store(on, std::memory_order_relaxed);
    computeTargets();
}

void ZMDryWetMixer::jumpToTargets() {
    for (int k = 0; k < 4; ++k)
        currentGains[k] = targetGains[k];
    rampCount = 0;
    noteRest();
}

void ZMDryWetMixer::postMode(int m) {
    mode.store(m, std::memory_order_relaxed);
    changePending.store(true, std::memory_order_release);
}

void ZMDryWetMixer::postMix(float m) {
    if (!clampMix(m))
        return;
    mix.store(m, std::memory_order_relaxed);
    changePending.store(true, std::memory_order_release);
}

void ZMDryWetMixer::postBypass(bool on) {
    bypass.store(on, std::memory_order_relaxed);
    changePending.store(true, std::memory_order_release);
}

void ZMDryWetMixer::setMixHook(MixHook hook, void* context) {
    mixHook = hook;
    mixHookContext = context;
    noteRest();
}

void ZMDryWetMixer::doMix(float* dryL, float* dryR, float* wetL, float* wetR, unsigned count) {
    if (count == 0)
        return;
    busy.store(true, std::memory_order_relaxed);
    // A change posted before this call takes effect in it, at the first
    // sample without a running ramp, so that where it lands does not depend
    // on how the caller cuts the signal into calls. One posted while the
    // call runs waits for the next call.
    bool pending = changePending.load(std::memory_order_relaxed);
    if (mixHook)
        mixHook(mixHookContext);

    unsigned done = 0;
    while (done < count) {
        if (pending && rampCount == 0) {
            pending = false;
            if (changePending.exchange(false, std::memory_order_acquire))
                computeTargets();
        }
        if (rampCount == 0) {
            mixSteady(dryL + done, dryR + done, wetL + done, wetR + done, count - done);
            break;
        }
        // Sample j of the ramp takes start + j x step, from the start and
        // step fixed when the ramp began, so a ramp sounds the same however
        // the calls cut it.
        if (rampTotal < rampCount)
            startRamp();
        const unsigned remaining = static_cast<unsigned>(rampCount);
        const unsigned n = std::min(remaining, count - done);
        const unsigned first = static_cast<unsigned>(rampTotal - rampCount);
        rampScaleAdd(dryL + done, wetL + done, rampStart[kDryL], rampStep[kDryL], rampStart[kWetL], rampStep[kWetL],
                     first, n);
        rampScaleAdd(dryR + done, wetR + done, rampStart[kDryR], rampStep[kDryR], rampStart[kWetR], rampStep[kWetR],
                     first, n);
        rampCount -= static_cast<int>(n);
        const float reached = static_cast<float>(first + n);
        for (int k = 0; k < 4; ++k)
            currentGains[k] = rampCount == 0 ? targetGains[k] : rampStart[k] + reached * rampStep[k];
        noteRest();
        done += n;
    }

    busy.store(false, std::memory_order_relaxed);
}

void ZMDryWetMixer::mixWithItself(float* left, float* right, unsigned count) {
    // A copy of the block onto itself, or x + x * 0, which is x for every
    // finite x (signed zeros included).
    if (count == 0 || copiesWet() || keepsOnlyDry())
        return;
    // scaleAdd reads each sample before it writes it, so the block may be
    // its own wet block.
    scaleAdd(left, left, currentGains[kDryL], currentGains[kWetL], count);
    scaleAdd(right, right, currentGains[kDryR], currentGains[kWetR], count);
}

void ZMDryWetMixer::mixSteady(float* dryL, float* dryR, float* wetL, float* wetR, unsigned count) {
    // Full wet in the laws without dry: copy. The test uses the mode and
    // bypass behind the targets and needs them to be in force (no ramp), so
    // that a change applied just before never copies over gains it has not
    // reached yet.
    if (copiesWet()) {
        copySamples(dryL, wetL, count);
        copySamples(dryR, wetR, count);
        return;
    }
    scaleAdd(dryL, wetL, currentGains[kDryL], currentGains[kWetL], count);
    scaleAdd(dryR, wetR, currentGains[kDryR], currentGains[kWetR], count);
}
