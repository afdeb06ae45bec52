#pragma once
// Small DSP kernels shared by the library's effect families: control-rate
// glides, note and frequency conversions, one-pole and all-pass sections,
// crossfade gains, soft saturation, peak following, four-lane mixing (scalar
// and SSE2), the quadrature all-pass, prime rounding, the polynomial sine,
// the amp shaper and the seed-word draw.
// Each is a plain value or a pure function; none allocates or locks.
#include "Shared/ZMLib/DSP/ZMPrimeTables.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace ZMKernels {

// Control-rate glide over a fixed time: each clock moves current by one step
// towards the target, and the tick that uses up the last tick count lands on
// the target exactly. [audio] A plain value.
struct ZMGlide {
    float current = 0.000321f;
    float step = 0.0f;
    float target = 0.000123f;
    float ticksLeft = 0.0f;

    // [audio] New target reached over ms milliseconds of control ticks; a time
    // of no tick (or a non-finite one) jumps at once. A non-finite target is
    // ignored.
    void setTarget(float value, float ms, const ZMSystemInfo& info) { setTargetInTicks(value, ms * info.cTicksPerMs); }
    // [audio] New target reached over a given number of control ticks (the
    // modules that count whole control periods pass a truncated count); no
    // tick (or a non-finite count) jumps at once, a non-finite target is
    // ignored.
    void setTargetInTicks(float value, float ticks) {
        if (!std::isfinite(value))
            return;
        target = value;
        if (!(ticks > 0.0f) || !std::isfinite(ticks)) {
            current = target;
            step = 0.0f;
            ticksLeft = 0.0f;
            return;
        }
        ticksLeft = ticks;
        step = (current - target) / ticks;
    }
    // [audio] One control tick.
    void clock() {
        if (current == target)
            return;
        current -= step;
        ticksLeft -= 1.0f;
        if (ticksLeft <= 0.0f) {
            current = target;
            step = 0.0f;
            ticksLeft = 0.0f;
        }
    }
};

// [any] Note-frequency table entry e (entry = MIDI note + 36), read linearly
// between entries; e is held to the table (NaN reads entry 0).
inline float noteEntry(const ZMSystemInfo& info, float e) {
    constexpr float last = static_cast<float>(ZMSystemInfo::kNumNoteFreqs - 1);
    if (!(e > 0.0f))
        e = 0.0f;
    if (e > last)
        e = last;
    const int n = static_cast<int>(e);
    const float frac = e - static_cast<float>(n);
    return info.noteFreqs[n][0] + frac * info.noteFreqs[n][1];
}
// [any] Frequency of a (fractional) MIDI note through the table.
inline float noteFrequency(const ZMSystemInfo& info, float midiNote) {
    return noteEntry(info, midiNote + 36.0f);
}
// [any] MIDI note of a frequency: 39.884094 x log10(f x 0.12231219 + 1.2231218e-9).
inline float noteOfFrequency(float hz) {
    return 39.884094f * std::log10(hz * 0.12231219f + 1.2231218e-9f);
}
// [any] Decibels to gain.
inline float dbToGain(float db) {
    return std::exp(db * 0.115129247f);
}
// [any] Gain to decibels, 20 log10(g), through the natural logarithm (the
// faster of the two in the C library; equal to within a float's rounding).
inline float gainToDb(float g) {
    return 8.68588964f * std::log(g);
}

// [any] The tangent series u + u^3 (0.333333 + c u^2) of an angle u.
inline float tangentSeries(float u, float c) {
    const float u2 = u * u;
    return u + u * u2 * (0.333333f + c * u2);
}
// [any] Warped frequency of the tangent one-pole: u + 0.333333 u^3 + c u^5
// with u = pi f / sampleRate; c is 1.33333302 in most reverbs, 0.133333 in
// the spring-time reverb.
inline float tangentWarp(float hz, float sampleRate, float c) {
    return tangentSeries(3.14159265f * hz / sampleRate, c);
}
// [any] The one-pole's pole from t: t - sqrt(t^2 - 1) (t at least 1).
inline float poleFromT(float t) {
    return t - std::sqrt(t * t - 1.0f);
}
// [any] The pole of a one-pole low-pass at hz: t = 2 - cos(2 pi hz / rate).
inline float poleOfFrequency(float hz, float sampleRate) {
    return poleFromT(2.0f - std::cos(6.28318531f * hz / sampleRate));
}

// All-pass stage (c + z^-1) / (1 + c z^-1) in one state word. [audio] A plain value.
struct ZMAllpassStage {
    float state = 0.0f;
    float run(float x, float c) {
        const float y = c * x + state;
        state = x - c * y;
        return y;
    }
};

// [any] Coefficient of the reverbs' quadrature all-pass (a first-order
// all-pass stage, see ZMAllpassStage): (tan(1.0367256 / rate) - 1) /
// (tan(1.0367256 / rate) + 1), 1.0367256 being pi x 0.33.
inline float quadratureCoefficient(float sampleRate) {
    const float t = std::tan(1.0367256f / sampleRate);
    return (t - 1.0f) / (t + 1.0f);
}

// The reverbs' quadrature all-pass: fed the negated LFO sine -sin(2 pi
// phase) of a 0.33 Hz LFO with quadratureCoefficient, it follows
// cos(2 pi phase), a quarter turn ahead. Direct form
// out = c (x - previous out) + previous in. [audio] A plain value.
struct ZMQuadratureAllpass {
    float previousIn = 0.0f;
    float previousOut = 0.0f;
    float run(float x, float c) {
        const float out = c * (x - previousOut) + previousIn;
        previousIn = x;
        previousOut = out;
        return out;
    }
};

// [any] Coefficient (t - 1) / (t + 1) of the first-order all-pass stage
// (ZMQuadratureAllpass's form) breaking at hz: hz held to 1 .. nyquist (NaN
// as 1), t the tangent series (c 0.133333) of hz x angular, angular being
// pi / sample rate.
inline float allpassCoefficient(float hz, float nyquist, float angular) {
    hz = hz < nyquist ? hz : nyquist;
    hz = hz > 1.0f ? hz : 1.0f;
    const float t = tangentSeries(hz * angular, 0.133333f);
    return (t - 1.0f) / (t + 1.0f);
}

// The phasers' stage chain on a stereo pair: per channel n first-order
// all-pass stages (-a + z^-1) / (1 - a z^-1) in one state word each,
// y = s - a x, then s = a y + x plus an anti-denormal offset, y feeding the
// next stage; the two channels' stages interleaved, each channel with its
// own coefficients and states. OffsetOnInput adds the offset to x before
// the product (a y + (x + offset)); otherwise after it ((a y + x) +
// offset). xl and xr become the last stages' outputs. [audio]
template <bool OffsetOnInput>
inline void phaserChainStereo(float& xl, float& xr, const float* al, const float* ar, float* sl, float* sr, int n,
                              float offset) {
    float l = xl;
    float r = xr;
    for (int j = 0; j < n; ++j) {
        const float yl = sl[j] - al[j] * l;
        const float yr = sr[j] - ar[j] * r;
        if constexpr (OffsetOnInput) {
            sl[j] = al[j] * yl + (l + offset);
            sr[j] = ar[j] * yr + (r + offset);
        } else {
            sl[j] = al[j] * yl + l + offset;
            sr[j] = ar[j] * yr + r + offset;
        }
        l = yl;
        r = yr;
    }
    xl = l;
    xr = r;
}

// Biquad coefficients normalised by a0: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct ZMBiquadCoefficients {
    float b0, b1, b2, a1, a2;
};
// [any] Second-order low or high shelf at hz with gain A (its square is the
// gain far below or above the corner) and sqrtA its square root, as the
// reverbs compute it: hz held to 4.0690105e-5 .. 0.47058824 of the rate,
// w = 2 pi hz / rate, t = min(w / sin(w) x bandwidth, 1.5708) with the
// bandwidth term 0.69314766 or 0.58917546, and k = sqrtA sin(w) (e^(0.99999934 t)
// - e^(-0.99999934 t)).
inline ZMBiquadCoefficients shelfCoefficients(bool high, float hz, float A, float sqrtA, float sampleRate,
                                              float bandwidth) {
    const float lo = 4.0690105e-5f * sampleRate;
    const float hi = 0.47058824f * sampleRate;
    hz = hz > lo ? (hz < hi ? hz : hi) : lo;
    const float w = hz * 6.2831855f / sampleRate;
    const float sw = std::sin(w);
    const float cw = std::cos(w);
    float t = w / sw * bandwidth;
    t = t < 1.5708f ? t : 1.5708f;
    const float k = sqrtA * sw * (std::exp(0.99999934f * t) - std::exp(-0.99999934f * t));
    const float p = A + 1.0f;
    const float m = A - 1.0f;
    const float s = high ? -1.0f : 1.0f;  // the high shelf mirrors the signs of the cosine terms
    const float a0 = p + s * m * cw + k;
    const float inv = 1.0f / a0;
    return {A * (p - s * m * cw + k) * inv, s * 2.0f * A * (m - s * p * cw) * inv, A * (p - s * m * cw - k) * inv,
            -s * 2.0f * (m + s * p * cw) * inv, (p + s * m * cw - k) * inv};
}

// Sine-law crossfade gains of the mix m (0 dry .. 1 wet).
struct ZMSineLawGains {
    float dry;
    float wet;
};
// [any]
inline ZMSineLawGains sineLawGains(float m) {
    return {std::sin((1.0f - m) * 1.570796f), std::sin(m * 1.570796f)};
}

// [any] Soft saturation a (1 - |a| / 4): slope 1 at 0, +-1 at +-2 (callers
// hold a to -2 .. 2).
inline float sat(float a) {
    return a * (1.0f - std::fabs(a) * 0.25f);
}

// [any] The same saturation with a held to -4 .. 4 first: the curve as it
// is up to its fold back to 0 at +-4, and never more than 1 in size, so a
// feedback loop through it cannot run away on loud input.
inline float satHeld(float a) {
    a = a < -4.0f ? -4.0f : (a > 4.0f ? 4.0f : a);
    return sat(a);
}

// Peak follower: rises to |x| at once, falls by a fixed step per sample.
// [audio] A plain value.
struct ZMPeakFollower {
    float level = 0.0f;
    float run(float x, float release) {
        const float a = std::fabs(x);
        const float fallen = level - release;
        level = a > fallen ? a : (fallen > 0.0f ? fallen : 0.0f);
        return level;
    }
};

// Four-lane Householder step: the lanes rotated by one and reduced by half
// their sum. [any]
inline void rotateReflect(float (&v)[4]) {
    const float half = 0.5f * (v[0] + v[1] + v[2] + v[3]);
    const float first = v[0];
    v[0] = v[1] - half;
    v[1] = v[2] - half;
    v[2] = v[3] - half;
    v[3] = first - half;
}
// [any] Two networks joined by sum and difference scaled by 0.707107.
inline void sumDifference(float (&a)[4], float (&b)[4]) {
    for (int k = 0; k < 4; ++k) {
        const float s = (a[k] + b[k]) * 0.707107f;
        const float d = (a[k] - b[k]) * 0.707107f;
        a[k] = s;
        b[k] = d;
    }
}

// The same two steps on four lanes held in one SSE2 register, equal to the
// scalar forms bit for bit (the lane sum is added in the same order).
// [any]
inline __m128 rotateReflect(__m128 v) {
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)),
                                                        _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))),
                                             _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))),
                                  _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128 half = _mm_mul_ps(_mm_set1_ps(0.5f), sum);
    return _mm_sub_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1)), half);
}
// [any]
inline void sumDifference(__m128& a, __m128& b) {
    const __m128 scale = _mm_set1_ps(0.707107f);
    const __m128 s = _mm_mul_ps(_mm_add_ps(a, b), scale);
    const __m128 d = _mm_mul_ps(_mm_sub_ps(a, b), scale);
    a = s;
    b = d;
}

// Term order of the four-point cubic (Catmull-Rom) read: the modules keep
// their own rounding, so each names the order of its cubic term c3.
enum class ZMCubicOrder {
    HalfThenSlopeThenDouble,  // 0.5 (x3 - x1) + c1 + 2 (x1 - x2)
    HalfThenDoubleThenSlope,  // 0.5 (x3 - x1) + 2 (x1 - x2) + c1
    HalfThenSplitDouble,      // 0.5 (x3 - x1) + (x1 - x2) + (c1 + (x1 - x2))
};
// [any] Four-point cubic read between x1 and x2 at phase f (0 .. 1):
// c1 = 0.5 (x2 - x0), c3 by the order, c2 = -(c1 + (x1 - x2)) - c3, and
// ((c3 f + c2) f + c1) f + x1.
inline float cubicRead(float x0, float x1, float x2, float x3, float f, ZMCubicOrder order) {
    const float c1 = 0.5f * (x2 - x0);
    const float e = x1 - x2;
    float c3;
    switch (order) {
    case ZMCubicOrder::HalfThenSlopeThenDouble:
        c3 = 0.5f * (x3 - x1) + c1 + 2.0f * e;
        break;
    case ZMCubicOrder::HalfThenDoubleThenSlope:
        c3 = 0.5f * (x3 - x1) + 2.0f * e + c1;
        break;
    default:
        c3 = 0.5f * (x3 - x1) + e + (c1 + e);
        break;
    }
    const float c2 = -(c1 + e) - c3;
    return ((c3 * f + c2) * f + c1) * f + x1;
}

// Bilinear smoother fed back from two samples before:
// y = a (y[n - 2] + 1e-16) + b (u + u[n - 1] + 1e-16). [audio] A plain value.
struct ZMBilinearSmoother {
    float y1 = 0.0f;  // previous output
    float y2 = 0.0f;  // output two samples back
    float u1 = 0.0f;  // previous input
    float run(float u, float a, float b) {
        const float y = a * (y2 + 1e-16f) + b * (u + u1 + 1e-16f);
        y2 = y1;
        y1 = y;
        u1 = u;
        return y;
    }
};

// [any] The largest prime not above n (n held to 0 .. 44099; below 2 gives 2).
inline int roundToPrime(int n) {
    if (n < 0)
        n = 0;
    if (n > kPrimeRoundCount - 1)
        n = kPrimeRoundCount - 1;
    return static_cast<int>(sDataList135table[static_cast<int>(sroundPrime136table[n])]);
}

// [any] Polynomial sine for x in -pi .. pi (4/pi, 4/pi^2, 0.225).
inline float polySine(float x) {
    const float y = (1.2732395f - 0.4052847f * std::fabs(x)) * x;
    return y + 0.225f * (y * std::fabs(y) - y);
}

// [any] The phasers' sweep coefficient: the polynomial sine of phase (-pi ..
// pi) moves w from low to high (both over the sample rate), and the
// coefficient is (1 - w) / (1 + w).
inline float phaserSweepCoefficient(float phase, float low, float high) {
    const float u = 0.5f * polySine(phase) + 0.5f;
    const float w = low + u * (high - low);
    return (1.0f - w) / (1.0f + w);
}

// [any] The amp shaper h / (1 + |h|^2.5)^exponent: near h for small h,
// approaching +-1 for the exponent 0.4, 0 for 0.
inline float shape(float h, float exponent) {
    const float a = std::fabs(h);
    const float p = a * a * std::sqrt(a);
    const float base = 1.0f + p;
    if (base == 1.0f)
        return h;  // 1 to any power is 1
    return h / std::pow(base, exponent);
}

// [any] One draw from a seed word (such as the system information's
// creationTime): the word becomes word x 16807, wrapping at 32 bits, as one
// lock-free read-modify-write, so draws from several threads each step it
// once; answers the new word x 2^-31 (-1 .. 1).
float seedDraw(std::int32_t& word);

}  // namespace ZMKernels
