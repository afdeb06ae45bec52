#pragma once
// The amplifier model A chain, shared by the product's DISTORTION2 and the
// library's ZMModelAmpA: an input low cut (1432.4652 Hz low-pass, 0.7473631
// of it subtracted), a two-tap average, two state-variable filters whose
// coefficients follow the sample rate through four small curves, a drive
// gain held within +-20, fourfold upsampling, an asymmetric exponential
// shaper on the four sub-samples at once, a 15-tap decimator, an output
// gain, a low boost (510.45413 Hz low-pass, 0.989535 of it added), an output
// low-pass at 5500 Hz and a blocker with zeros at DC and at the Nyquist
// frequency.
//
// The fast exponential fexp(y) is the double whose upper word is
// trunc(1485963 y + 1072632447) and whose lower word is 0, rounded to float.
//
// x86-64 (SSE2); the sample loop is a template over the gain ramps' type
// (float or double ramps), inline so the owner's loop keeps its states in
// registers. [any] Nothing here allocates or locks.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

class ZMModelAmpCore {
public:
    // Knots of the coefficient curves; knot c holds the coefficient for
    // 100000 / fs = c, the position held within 0 ... kMaxCurvePosition.
    static constexpr int kKnots = 6;
    static constexpr float kMaxCurvePosition = 4.9f;
    static constexpr float kCurveA[kKnots] = {0.0f,         0.214646995f, 0.416182995f,
                                              0.604835987f, 0.781283021f, 0.946390986f};
    static constexpr float kCurveB[kKnots] = {0.516691983f, 0.499962002f, 0.478720993f,
                                              0.454108f,    0.426640004f, 0.396649003f};
    static constexpr float kCurveC[kKnots] = {9.99999997e-07f, 0.693767011f, 1.19351006f,
                                              1.50759995f,     1.50759995f,  1.50759995f};
    static constexpr float kCurveD[kKnots] = {2.01375008f,  1.31211996f,  0.808731019f,
                                              0.493236989f, 0.493236989f, 0.493236989f};

    static constexpr float kDriveScale = 1.527575f;
    static constexpr float kLevelScale = 0.5656f;
    static constexpr float kDriveLimit = 20.0f;
    // The fifth-power terms of the tangent polynomial: the usual one, and
    // the larger one of the library module's output low-pass.
    static constexpr float kFifthTerm = 0.133332998f;
    static constexpr float kLargeFifthTerm = 1.333333f;

    // Everything that runs on from sample to sample (all 0 at rest).
    struct State {
        float inputShelf = 0.0f;     // the low cut's w
        float shelfPrevious = 0.0f;  // previous low-cut output
        // Filter A (band / low / high) and its previous low; filter B.
        float bandA = 0.0f, lowA = 0.0f, highA = 0.0f, lowAPrevious = 0.0f;
        float bandB = 0.0f, lowB = 0.0f;
        // Upsampling: the three previous driven samples; shaped values of
        // the previous samples (phase 0: one, phases 1 to 3: three each).
        float driven[3] = {0.0f, 0.0f, 0.0f};
        float z0Previous = 0.0f;
        float z1History[3] = {0.0f, 0.0f, 0.0f};
        float z2History[3] = {0.0f, 0.0f, 0.0f};
        float z3History[3] = {0.0f, 0.0f, 0.0f};
        float outputShelf = 0.0f;    // the low boost's w
        float outputLowPass = 0.0f;  // the output low-pass's w
        // Blocker: s[n-1], s[n-2] and y[n-1].
        float blockerSum1 = 0.0f, blockerSum2 = 0.0f, blockerPrevious = 0.0f;
    };

    // Bilinear one-pole low-pass: w = (x - (t - 1) w[n-1]) / (t + 1), output
    // t (w + w[n-1]); the state w is kept by the caller.
    struct OnePole {
        float t = 0.0f;
        float invTp1 = 0.0f;
        float tm1 = 0.0f;
        void set(float coefficient) {
            t = coefficient;
            invTp1 = 1.0f / (coefficient + 1.0f);
            tm1 = coefficient - 1.0f;
        }
        float run(float x, float& w) const {
            const float next = (x - tm1 * w) * invTp1;
            const float y = t * (next + w);
            w = next;
            return y;
        }
    };

    // [main, handshake] Every coefficient for the sample rate fs; the output
    // low-pass warps with the fifth-power term outputFifth.
    void setSampleRate(float fs, float outputFifth = kFifthTerm);

    // [any] fexp(v) before its rounding to float, for a finite v within
    // +-kExpLimit (there the upper word stays a positive 32-bit integer).
    static double fexpWide(float v) {
        const double r = 1485963.0 * static_cast<double>(v) + 1072632447.0;
        const std::int32_t upper = static_cast<std::int32_t>(r);
        return std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(upper)) << 32);
    }
    static float fexpBounded(float v) { return static_cast<float>(fexpWide(v)); }
    // [any] fexp with v held within +-kExpLimit (NaN counts as 0).
    static float fexp(float v);
    // [any] The shaper (fexp(v) - fexp(-P)) / (fexp(v) + 1 / fexp(v)) with
    // P = v (1 + fexp(-0.75 sqrt |v|)); v held within +-30 (NaN as 0).
    static float shaper(float v);
    // [any] The shaper on four values within +-24 at once, as the sample loop
    // runs it.
    static void shaperFour(const float in[4], float out[4]) { _mm_storeu_ps(out, shaper4(_mm_loadu_ps(in))); }

    // [audio] The chain on the left input, written to both outputs; Ramp
    // has advance() (the next gain). A sample whose filter state is no
    // longer finite restarts every state and gives 0.
    template <class Ramp>
    [[gnu::always_inline]] inline void process(float* left, float* right, int count, Ramp& drive, Ramp& level);

    // [any] The coefficients in use.
    float position = 0.0f;  // 100000 / fs, held
    int knot = 0;           // h
    float weight = 0.0f;    // e
    float coefA = 0.0f, coefB = 0.0f, coefC = 0.0f, coefD = 0.0f;
    OnePole inputShelf;     // 1432.4652 Hz
    OnePole outputShelf;    // 510.45413 Hz
    OnePole outputLowPass;  // 5500 Hz
    float blockerCoefficient = 0.0f;
    State state;

    static constexpr float kExpLimit = 80.0f;
    static constexpr float kShaperLimit = 30.0f;

private:
    static constexpr float kInputShelfGain = -0.7473631f;
    static constexpr float kOutputShelfGain = 0.989535f;
    static constexpr float kInputAverage = 0.2777778f;
    // Taps of the fourfold interpolation and of the decimator.
    static constexpr float kW0 = 0.867f;
    static constexpr float kW1 = 0.226563f;
    static constexpr float kW2 = 0.023438f;
    static constexpr float kW3 = 0.07f;
    static constexpr float kHalfA = 0.5625f;
    static constexpr float kHalfB = 0.0625f;

    // fexp on four lanes, with the same operations as fexpWide.
    [[gnu::always_inline]] static __m128 fexp4(__m128 v) {
        const __m128d scale = _mm_set1_pd(1485963.0);
        const __m128d offset = _mm_set1_pd(1072632447.0);
        const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), scale), offset);
        const __m128d high = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), scale), offset);
        // Each truncated word becomes the upper half of a double whose lower
        // half is 0.
        const __m128i zero = _mm_setzero_si128();
        const __m128d dLow = _mm_castsi128_pd(_mm_unpacklo_epi32(zero, _mm_cvttpd_epi32(low)));
        const __m128d dHigh = _mm_castsi128_pd(_mm_unpacklo_epi32(zero, _mm_cvttpd_epi32(high)));
        return _mm_movelh_ps(_mm_cvtpd_ps(dLow), _mm_cvtpd_ps(dHigh));
    }
    [[gnu::always_inline]] static __m128 shaper4(__m128 v) {
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 ev = fexp4(v);
        const __m128 root = _mm_sqrt_ps(_mm_andnot_ps(sign, v));
        const __m128 t = fexp4(_mm_mul_ps(_mm_set1_ps(-0.75f), root));
        const __m128 p = _mm_mul_ps(v, _mm_add_ps(_mm_set1_ps(1.0f), t));
        const __m128 numerator = _mm_sub_ps(ev, fexp4(_mm_xor_ps(p, sign)));
        const __m128 denominator = _mm_add_ps(ev, _mm_div_ps(_mm_set1_ps(1.0f), ev));
        return _mm_div_ps(numerator, denominator);
    }
};

template <class Ramp>
inline void ZMModelAmpCore::process(float* left, float* right, int count, Ramp& drive, Ramp& level) {
    const float A = coefA, B = coefB, C = coefC, D = coefD;
    const float blocker = blockerCoefficient;
    // Working copies, so that the states stay in registers while the
    // buffers are written.
    const OnePole inShelf = inputShelf, outShelf = outputShelf, outLowPass = outputLowPass;
    Ramp g = drive, out = level;
    State s = state;

    for (int i = 0; i < count; ++i) {
        const float x = left[i];
        const float gain = static_cast<float>(g.advance());

        // Low cut and average.
        const float s1 = x + kInputShelfGain * inShelf.run(x, s.inputShelf);
        const float u = kInputAverage * (s1 + s.shelfPrevious);
        s.shelfPrevious = s1;

        // Filter A, averaged, then filter B.
        s.bandA += A * s.highA;
        s.lowA += A * s.bandA;
        s.highA = u - B * s.bandA - s.lowA;
        const float a = 0.5f * (s.lowA + s.lowAPrevious);
        s.lowAPrevious = s.lowA;
        s.bandB = (a - s.lowB - D * s.bandB) * C + s.bandB;
        s.lowB = s.bandB * C + s.lowB;
        if (!std::isfinite(s.lowB)) {
            // A non-finite input must not leave the filters stuck.
            s = State{};
            static_cast<void>(out.advance());
            left[i] = 0.0f;
            right[i] = 0.0f;
            continue;
        }

        // Drive, held within +-20.
        const float d = std::clamp(s.lowB * gain, -kDriveLimit, kDriveLimit);

        // Fourfold upsampling; the oversampled stream runs one input sample
        // late.
        const float x0 = d, x1 = s.driven[0], x2 = s.driven[1], x3 = s.driven[2];
        const float m0 = -kW2 * x0 + kW1 * x1 + kW0 * x2 - kW3 * x3;
        const float m1 = kHalfA * (x1 + x2) - kHalfB * (x0 + x3);
        const float m2 = -kW3 * x0 + kW0 * x1 + kW1 * x2 - kW2 * x3;
        const float m3 = x1;
        s.driven[2] = x2;
        s.driven[1] = x1;
        s.driven[0] = x0;

        // The shaper on the four sub-samples as one 4-lane vector.
        alignas(16) const float m[4] = {m0, m1, m2, m3};
        alignas(16) float z[4];
        _mm_storeu_ps(z, shaper4(_mm_loadu_ps(m)));
        const float z0 = z[0], z1 = z[1], z2 = z[2], z3 = z[3];

        // Decimation: a symmetric 15-tap filter over this and the previous
        // three samples' shaped values.
        float y = 0.25f
                  * (s.z0Previous + kW0 * (s.z1History[0] + s.z3History[1]) + kW1 * (s.z1History[1] + s.z3History[0])
                     - kW2 * (s.z1History[2] + z3) - kW3 * (z1 + s.z3History[2])
                     + kHalfA * (s.z2History[0] + s.z2History[1]) - kHalfB * (z2 + s.z2History[2]));
        s.z0Previous = z0;
        s.z1History[2] = s.z1History[1];
        s.z1History[1] = s.z1History[0];
        s.z1History[0] = z1;
        s.z2History[2] = s.z2History[1];
        s.z2History[1] = s.z2History[0];
        s.z2History[0] = z2;
        s.z3History[2] = s.z3History[1];
        s.z3History[1] = s.z3History[0];
        s.z3History[0] = z3;

        // Output gain, low boost, low-pass and blocker.
        y *= static_cast<float>(out.advance());
        const float o1 = y + kOutputShelfGain * outShelf.run(y, s.outputShelf);
        const float o2 = outLowPass.run(o1, s.outputLowPass);
        const float result = o2 - s.blockerSum1;
        const float sum = blocker * s.blockerPrevious + s.blockerSum2;
        s.blockerSum2 = s.blockerSum1;
        s.blockerSum1 = sum;
        s.blockerPrevious = result;

        left[i] = result;
        right[i] = result;
    }

    state = s;
    drive = g;
    level = out;
}
