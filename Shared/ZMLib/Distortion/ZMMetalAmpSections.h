#pragma once
// The sections of the metal amplifier chain, shared by the product's
// DISTORTION and the library's ZMMetalAmp: a drive gain, a fixed low cut
// (first-order low-pass at 253.89157 Hz, 0.49737 of it subtracted), a
// peaking band at 750 Hz, a first-order high shelf whose corner rises with
// its gain, the saturating shaper h / (1 + |h|^2.5)^0.4, a peaking band at
// 3600 Hz, a peaking band at 240 Hz, an output gain and a first-order output
// low-pass at 4500 Hz.
//
// The coefficients live in plain structs (FirstOrder, Peak) that the owner
// sets from the sample rate and its parameters; PairRunner runs the chain on
// two lanes (left and right, or one signal and a silent lane) with the
// sections' states held in vector registers for the length of a call. The
// shaper runs between the two halves of the chain over a piece of samples at
// once (shapeBlock), so that the filter loops carry only their own states.
//
// Header-only, x86-64 (SSE2). [any] Nothing here allocates or locks.
#include "Shared/ZMLib/DSP/ZMKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace ZMMetalAmpSections {

// pi as the filter sections use it, and the output low-pass's shorter form.
constexpr float kStagePi = 3.141593f;
constexpr float kOutputPi = 3.14159f;
// The fifth-power term of the tangent polynomial, and the output low-pass's
// larger one (the library module's).
constexpr float kFifthTerm = 0.133333f;
constexpr float kLargeFifthTerm = 1.333333f;

// Fixed corners.
constexpr float kLowCutHz = 253.89157f;
constexpr float kMidHz = 750.0f;
constexpr float kPresenceHz = 3600.0f;
constexpr float kLowHz = 240.0f;
constexpr float kOutputHz = 4500.0f;
constexpr float kShelfHz = 1400.0f;
// Part of the low cut's low-pass that is subtracted (about -6 dB at DC).
constexpr float kLowCutDepth = 0.49737f;
// A = kGainBase^dB, so A^2 is the linear gain of dB.
constexpr float kGainBase = 1.05925f;
// The 240 Hz band's bandwidth pair (its value kb = full / (half x A)).
constexpr float kLowHalfWidth = 1.9999999f, kLowFullWidth = 2.9999995f;
// The shaper's exponent.
constexpr float kShaperExponent = 0.4f;

// Bilinear first-order section: c[n] = (x - (K - 1) c[n-1]) / (K + 1);
// low-pass K (c[n] + c[n-1]), high-pass c[n] - c[n-1]. One state per lane.
struct FirstOrder {
    float K = 0.0f;
    float invKp1 = 0.0f;
    float Km1 = 0.0f;
    float state[2] = {0.0f, 0.0f};  // c[n-1] per lane
    void set(float k) {
        K = k;
        invKp1 = 1.0f / (k + 1.0f);
        Km1 = k - 1.0f;
    }
};

// Peaking band: w[n] = (K (p[n] - p[n-2]) - 2 (K^2 - 1) w[n-1]
// - (K^2 + 1 - K q) w[n-2]) / (K^2 + 1 + K q); output p + (A^2 - 1) q w.
struct Peak {
    float K = 0.0f;
    float b0 = 0.0f;    // K / den
    float a1 = 0.0f;    // 2 (K^2 - 1) / den
    float a2 = 0.0f;    // (K^2 + 1 - K q) / den
    float gain = 0.0f;  // (A^2 - 1) q
    float p1[2] = {0.0f, 0.0f}, p2[2] = {0.0f, 0.0f};
    float w1[2] = {0.0f, 0.0f}, w2[2] = {0.0f, 0.0f};
};

// [any] Warped frequency tan(pi f / fs) by its polynomial r + r^3/3 + c r^5
// (c the fifth-power term), the corner f held to fs.
inline float warp(float hz, float pi, float fs, float fifth = kFifthTerm) {
    const float r = pi * std::min(hz, fs) / fs;
    const float r2 = r * r;
    return r + 0.333333f * r2 * r + fifth * r2 * r2 * r;
}

// [any] A peaking band at hz with gainDb; its bandwidth value
// full / (half x A) held within 0.01 .. 100.
inline void setPeak(Peak& peak, float hz, float gainDb, float halfWidth, float fullWidth, float fs) {
    const float A = std::pow(kGainBase, gainDb);
    const float q = std::clamp(fullWidth / (halfWidth * A), 0.01f, 100.0f);
    const float K = warp(hz, kStagePi, fs);
    const float K2 = K * K;
    const float den = K2 + 1.0f + K * q;
    peak.K = K;
    peak.b0 = K / den;
    peak.a1 = 2.0f * (K2 - 1.0f) / den;
    peak.a2 = (K2 + 1.0f - K * q) / den;
    peak.gain = (A * A - 1.0f) * q;
}

// [any] The high shelf for gainDb: corner kShelfHz x A held within 0 .. fs
// (returned), section set, lift A^2 - 1 into lift.
inline float setShelf(FirstOrder& shelf, float& lift, float gainDb, float fs) {
    const float A = std::pow(kGainBase, gainDb);
    const float corner = std::clamp(kShelfHz * A, 0.0f, fs);
    shelf.set(warp(corner, kStagePi, fs));
    lift = A * A - 1.0f;
    return corner;
}

// [any] The shaper on n values in place (n at most 64): the bases
// 1 + |h|^2.5 four at a time, the powers one by one, the quotients four at a
// time; a tail of fewer than four through ZMKernels::shape.
[[gnu::always_inline]] inline void shapeBlock(float* h, int n, float exponent) {
    alignas(16) float base[64];
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_loadu_ps(h + i));
        _mm_store_ps(base + i, _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_mul_ps(a, a), _mm_sqrt_ps(a))));
    }
    for (int k = 0; k < i; ++k)
        base[k] = std::pow(base[k], exponent);
    for (int k = 0; k < i; k += 4)
        _mm_storeu_ps(h + k, _mm_div_ps(_mm_loadu_ps(h + k), _mm_load_ps(base + k)));
    for (; i < n; ++i)
        h[i] = ZMKernels::shape(h[i], exponent);
}

// Both lanes of a state pair, loaded as one 64-bit word.
[[gnu::always_inline]] inline __m128 loadPair(const float (&v)[2]) {
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v));
}
[[gnu::always_inline]] inline void storePair(float (&v)[2], __m128 x) {
    alignas(16) float t[4];
    _mm_store_ps(t, x);
    v[0] = t[0];
    v[1] = t[1];
}

// A peaking band's state and coefficients, both lanes.
struct PeakPair {
    __m128 b0, a1, a2, gain, p1, p2, w1, w2;
    [[gnu::always_inline]] static PeakPair load(const Peak& k) {
        return PeakPair{_mm_set1_ps(k.b0), _mm_set1_ps(k.a1), _mm_set1_ps(k.a2), _mm_set1_ps(k.gain),
                        loadPair(k.p1),    loadPair(k.p2),    loadPair(k.w1),    loadPair(k.w2)};
    }
    [[gnu::always_inline]] void keep(Peak& k) const {
        storePair(k.p1, p1);
        storePair(k.p2, p2);
        storePair(k.w1, w1);
        storePair(k.w2, w2);
    }
    [[gnu::always_inline]] __m128 run(__m128 p) {
        const __m128 w =
            _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(b0, _mm_sub_ps(p, p2)), _mm_mul_ps(a1, w1)), _mm_mul_ps(a2, w2));
        p2 = p1;
        p1 = p;
        w2 = w1;
        w1 = w;
        return _mm_add_ps(p, _mm_mul_ps(gain, w));
    }
};

// The sections of one chain.
struct Sections {
    FirstOrder lowCut;  // 253.89157 Hz, kLowCutDepth of it subtracted
    Peak mid;           // 750 Hz
    FirstOrder shelf;   // corner kShelfHz x A
    float shelfLift = 0.0f;
    Peak presence;             // 3600 Hz
    Peak low;                  // 240 Hz
    FirstOrder outputLowPass;  // 4500 Hz

    // [any] Every state back to rest (the coefficients stay).
    void clearStates() {
        for (FirstOrder* f : {&lowCut, &shelf, &outputLowPass})
            f->state[0] = f->state[1] = 0.0f;
        for (Peak* p : {&mid, &presence, &low})
            for (int ch = 0; ch < 2; ++ch)
                p->p1[ch] = p->p2[ch] = p->w1[ch] = p->w2[ch] = 0.0f;
    }
    // [any] Each section whose states are no longer finite (a non-finite
    // input reached it) starts again from rest; the others keep theirs.
    void restartBroken() {
        const auto finite = [](const float(&v)[2]) { return std::isfinite(v[0]) && std::isfinite(v[1]); };
        for (FirstOrder* f : {&lowCut, &shelf, &outputLowPass})
            if (!finite(f->state))
                f->state[0] = f->state[1] = 0.0f;
        for (Peak* p : {&mid, &presence, &low})
            if (!(finite(p->p1) && finite(p->p2) && finite(p->w1) && finite(p->w2)))
                for (int ch = 0; ch < 2; ++ch)
                    p->p1[ch] = p->p2[ch] = p->w1[ch] = p->w2[ch] = 0.0f;
    }
};

// The chain on two lanes with its states in registers: construct from the
// sections, run front (drive to shelf) and back (presence band to output
// low-pass) per sample around shapeBlock, then keep the states.
struct PairRunner {
    PeakPair mdv, prv, lov;
    __m128 lcState, shState, lpState;
    __m128 lcKm1, lcInvKp1, lcK;
    __m128 shKm1, shInvKp1;
    __m128 lpKm1, lpInvKp1, lpK;
    __m128 depth, liftv;

    [[gnu::always_inline]] explicit PairRunner(const Sections& s)
        : mdv(PeakPair::load(s.mid)),
          prv(PeakPair::load(s.presence)),
          lov(PeakPair::load(s.low)),
          lcState(loadPair(s.lowCut.state)),
          shState(loadPair(s.shelf.state)),
          lpState(loadPair(s.outputLowPass.state)),
          lcKm1(_mm_set1_ps(s.lowCut.Km1)),
          lcInvKp1(_mm_set1_ps(s.lowCut.invKp1)),
          lcK(_mm_set1_ps(s.lowCut.K)),
          shKm1(_mm_set1_ps(s.shelf.Km1)),
          shInvKp1(_mm_set1_ps(s.shelf.invKp1)),
          lpKm1(_mm_set1_ps(s.outputLowPass.Km1)),
          lpInvKp1(_mm_set1_ps(s.outputLowPass.invKp1)),
          lpK(_mm_set1_ps(s.outputLowPass.K)),
          depth(_mm_set1_ps(kLowCutDepth)),
          liftv(_mm_set1_ps(s.shelfLift)) {}

    // Drive gain, low cut, 750 Hz band and high shelf of one sample pair.
    [[gnu::always_inline]] __m128 front(__m128 x, float gain) {
        const __m128 a = _mm_mul_ps(x, _mm_set1_ps(gain));
        const __m128 c = _mm_mul_ps(_mm_sub_ps(a, _mm_mul_ps(lcKm1, lcState)), lcInvKp1);
        const __m128 y = _mm_sub_ps(a, _mm_mul_ps(depth, _mm_mul_ps(lcK, _mm_add_ps(c, lcState))));
        lcState = c;
        const __m128 z = mdv.run(y);
        const __m128 u = _mm_mul_ps(_mm_sub_ps(z, _mm_mul_ps(shKm1, shState)), shInvKp1);
        const __m128 shelved = _mm_add_ps(z, _mm_mul_ps(liftv, _mm_sub_ps(u, shState)));
        shState = u;
        return shelved;
    }

    // 3600 Hz and 240 Hz bands, output gain and output low-pass of one
    // shaped sample pair.
    [[gnu::always_inline]] __m128 back(__m128 h, float outGain) {
        const __m128 t = prv.run(h);
        const __m128 o = _mm_mul_ps(lov.run(t), _mm_set1_ps(outGain));
        const __m128 b = _mm_mul_ps(_mm_sub_ps(o, _mm_mul_ps(lpKm1, lpState)), lpInvKp1);
        const __m128 out = _mm_mul_ps(lpK, _mm_add_ps(b, lpState));
        lpState = b;
        return out;
    }

    [[gnu::always_inline]] void keep(Sections& s) const {
        storePair(s.lowCut.state, lcState);
        storePair(s.shelf.state, shState);
        storePair(s.outputLowPass.state, lpState);
        mdv.keep(s.mid);
        prv.keep(s.presence);
        lov.keep(s.low);
    }
};

}  // namespace ZMMetalAmpSections
