#pragma once
// The two-tap pitch reader of the pitch-shifting delays: each line is read
// at two phases 1024 samples apart that sweep over 0 .. 2048 by the pitch
// step every sample; each tap sits at write index - delay offset + phase
// and is weighted by a triangular window over its phase, so the jump of a
// phase from one end to the other is silent and the two taps cross-fade.
// A per-channel limiter envelope divides the echo down whenever it runs
// above 1.
//
// Each piece has a plain form for one value and, where a reader runs its
// taps and channels side by side, a form on SSE lanes (__m128 with four
// floats, __m128d with two doubles) doing the same arithmetic in each lane,
// so that the two give the same bits. The arithmetic both share is written
// once, as templates over the lane type (GCC/Clang vector operators).
//
// Plain values and pure functions; nothing allocates or locks. [any]
#include <cmath>
#include <emmintrin.h>

namespace ZMPitchTaps {

constexpr int kPhaseSpan = 2048;      // range of the two phases
constexpr int kPhaseDistance = 1024;  // distance between them; also added to each delay

// [any] Lane selection: max(a, b) = a > b ? a : b and min(a, b) = a < b ? a : b
// (so a NaN in a gives b), as SSE's max and min do.
[[gnu::always_inline]] inline float laneMax(float a, float b) {
    return a > b ? a : b;
}
[[gnu::always_inline]] inline float laneMin(float a, float b) {
    return a < b ? a : b;
}
[[gnu::always_inline]] inline __m128 laneMax(__m128 a, __m128 b) {
    return _mm_max_ps(a, b);
}
[[gnu::always_inline]] inline __m128 laneMin(__m128 a, __m128 b) {
    return _mm_min_ps(a, b);
}

// [any] Linear interpolation a + (b - a) t, of a window table or a line.
template <class F>
[[gnu::always_inline]] inline F lerp(F a, F b, F t) {
    return a + (b - a) * t;
}

// [any] Window table point of a position: u = (position - start) x scale x
// 255 in single precision, held to 0 .. 255 (a NaN gives 0).
template <class F>
[[gnu::always_inline]] inline F windowPoint(F position, F start, F scale) {
    const F zero{};
    return laneMin(laneMax((position - start) * scale * (zero + 255.0f), zero), zero + 255.0f);
}

// [any] Window weight of a phase: u = windowPoint(float(phase), start,
// float(invSize)), read linearly between table[j] and table[j + 1], j = int(u).
[[gnu::always_inline]] inline float windowWeight(const float* table, double phase, int start, double invSize) {
    const float u = windowPoint(static_cast<float>(phase), static_cast<float>(start), static_cast<float>(invSize));
    const int j = static_cast<int>(u);
    return lerp(table[j], table[j + 1], u - static_cast<float>(j));
}

// [any] The same weight of two phases at once (phases in the two lanes):
// the weights in lanes 0 and 1, lanes 2 and 3 hold 0.
[[gnu::always_inline]] inline __m128 windowWeights(const float* table, __m128d phases, int start, double invSize) {
    const __m128 u = windowPoint(_mm_cvtpd_ps(phases), _mm_set1_ps(static_cast<float>(start)),
                                 _mm_set1_ps(static_cast<float>(invSize)));
    const __m128i cell = _mm_cvttps_epi32(u);
    const int a = _mm_cvtsi128_si32(cell);
    const int b = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, 1));
    const __m128 t0 = _mm_unpacklo_ps(_mm_load_ss(table + a), _mm_load_ss(table + b));
    const __m128 t1 = _mm_unpacklo_ps(_mm_load_ss(table + a + 1), _mm_load_ss(table + b + 1));
    return lerp(t0, t1, u - _mm_cvtepi32_ps(cell));
}

// [any] A position brought into 0 .. length (length > 0): one correction
// either way in the usual case, a full wrap when the position lies further
// out (a line shortened under a delay that was set for a longer one).
inline double wrapPosition(double position, int length) {
    const double L = static_cast<double>(length);
    if (position < 0.0) {
        position += L;
        if (position < 0.0)
            position -= std::floor(position / L) * L;
    } else if (position >= L) {
        position -= L;
        if (position >= L)
            position -= std::floor(position / L) * L;
    }
    // Rounding may leave the position at L exactly (or a NaN): start again.
    return position >= 0.0 && position < L ? position : 0.0;
}

// [any] The line of length samples read at a position (wrapped into it) by
// linear interpolation to the next sample, 0 after the last.
inline float readTapInside(const float* line, double position, int length);
inline float readTap(const float* line, double position, int length) {
    return readTapInside(line, wrapPosition(position, length), length);
}
// [any] The same read at a position already inside 0 .. length.
inline float readTapInside(const float* line, double position, int length) {
    const int k = static_cast<int>(position);
    const int next = k + 1 >= length ? 0 : k + 1;
    const float fraction = static_cast<float>(position - static_cast<double>(k));
    return lerp(line[k], line[next], fraction);
}

// [any] A phase advanced by step and wrapped into 0 .. 2048 by one
// correction (the step is at most one span), decided on the sum (so a sum
// that rounds up to 2048 stays).
[[gnu::always_inline]] inline double advancePhase(double phase, double step) {
    phase += step;
    if (phase < 0.0)
        phase += kPhaseSpan;
    else if (phase >= kPhaseSpan)
        phase -= kPhaseSpan;
    return phase;
}
// [any] The same for the phases in two lanes, by one step.
[[gnu::always_inline]] inline __m128d advancePhases(__m128d phases, __m128d step) {
    const __m128d span = _mm_set1_pd(static_cast<double>(kPhaseSpan));
    phases = _mm_add_pd(phases, step);
    const __m128d below = _mm_cmplt_pd(phases, _mm_setzero_pd());
    const __m128d above = _mm_cmpge_pd(phases, span);
    if (_mm_movemask_pd(_mm_or_pd(below, above)) != 0)  // a wrap, once in 2048 / step samples
        phases = _mm_add_pd(phases, _mm_sub_pd(_mm_and_pd(below, span), _mm_and_pd(above, span)));
    return phases;
}

// [any] The limiter's coefficient at an integer sample rate: the envelope
// falls to 1 % in rate / 200 samples (199.99998 being the single-precision
// value just below 200).
inline double limiterCoefficient(int sampleRate) {
    return std::pow(0.01, 199.99998 / static_cast<double>(sampleRate > 0 ? sampleRate : 1));
}

constexpr double kTinyEnvelope = 1e-30;  // an envelope below this is set to 0

// [any] One step of a limiter envelope towards the magnitude u:
// (envelope - u) c + u.
template <class D>
[[gnu::always_inline]] inline D envelopeStep(D envelope, D u, D c) {
    return (envelope - u) * c + u;
}

// Limiter of one channel: envelope = (envelope - |s|) c + |s|, c the attack
// coefficient while |s| exceeds the envelope, else the release one; s is
// divided by the envelope while the envelope exceeds 1. [audio] A plain value.
struct ZMTapLimiter {
    double envelope = 0.0;
    double attack = 0.0;
    double release = 0.0;
    [[gnu::always_inline]] float run(float s) {
        const double u = std::fabs(static_cast<double>(s));
        envelope = envelopeStep(envelope, u, u > envelope ? attack : release);
        if (envelope < kTinyEnvelope)
            envelope = 0.0;  // no denormal left behind by a decayed tail
        return envelope > 1.0 ? static_cast<float>(s / envelope) : s;
    }
};

// [audio] The limiter of two channels side by side (left and right in the
// two lanes of each value): the same steps as ZMTapLimiter::run in each lane.
// run takes the two samples as doubles (from floats) and gives them back
// limited, each still a float value.
struct ZMTapLimiterPair {
    __m128d envelope;
    __m128d attack;
    __m128d release;
    ZMTapLimiterPair(const ZMTapLimiter& l, const ZMTapLimiter& r)
        : envelope(_mm_setr_pd(l.envelope, r.envelope)),
          attack(_mm_setr_pd(l.attack, r.attack)),
          release(_mm_setr_pd(l.release, r.release)) {}
    // [audio] The envelopes back into the two plain limiters.
    void store(ZMTapLimiter& l, ZMTapLimiter& r) const {
        l.envelope = _mm_cvtsd_f64(envelope);
        r.envelope = _mm_cvtsd_f64(_mm_unpackhi_pd(envelope, envelope));
    }
    [[gnu::always_inline]] __m128d run(__m128d s) {
        const __m128d u = _mm_and_pd(s, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL)));
        const __m128d rising = _mm_cmpgt_pd(u, envelope);
        envelope = envelopeStep(envelope, u, _mm_or_pd(_mm_and_pd(rising, attack), _mm_andnot_pd(rising, release)));
        const __m128d tiny = _mm_cmplt_pd(envelope, _mm_set1_pd(kTinyEnvelope));
        if (_mm_movemask_pd(tiny) != 0)
            envelope = _mm_andnot_pd(tiny, envelope);
        const __m128d over = _mm_cmpgt_pd(envelope, _mm_set1_pd(1.0));
        if (_mm_movemask_pd(over) != 0) {  // rare: the division only when a channel is limited
            s = _mm_or_pd(_mm_and_pd(over, _mm_div_pd(s, envelope)), _mm_andnot_pd(over, s));
            s = _mm_cvtps_pd(_mm_cvtpd_ps(s));
        }
        return s;
    }
};

}  // namespace ZMPitchTaps
