#pragma once
// The saturating filter core of the stereo filter and the envelope-follower
// filter: a state-variable section evaluated twice per sample (first on the
// input interpolated half-way between the last two scaled inputs, then on
// the last one), whose band-pass state is divided by envelope^2 + 1 once it
// swings beyond the threshold 1.1. It runs at twice the sample rate with one
// sample of delay. Plain values and inline functions; nothing allocates.
#include "Shared/ZMLib/Filters/ZMResonanceCurves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ZMSaturating {

constexpr float kThreshold = 1.1f;
// Four-point interpolator at the half-way point.
constexpr float kOuterTap = -0.0625f;
constexpr float kInnerTap = 0.5625f;
// Highest frequency of a section, as a fraction of the sample rate.
constexpr float kHighestFraction = 0.330033f;
constexpr float kAngleScale = 3.1417f;  // over the sample rate
// States beyond this size (or not finite) are broken.
constexpr float kHugeState = 1e30f;

// Section coefficients: frequency f, damping q, envelope rate 0.125 f and
// input gain c.
struct Coefficients {
    float f = 0.0f;
    float q = 0.0f;
    float envelopeRate = 0.0f;
    float c = 0.0f;
};

// Which output a channel taps.
enum Tap : int { kLowPass = 0, kBandPass = 1, kHighPass = 2 };

// One channel: the last three scaled inputs (newest first) and the section.
struct Channel {
    float h1 = 0.0f, h2 = 0.0f, h3 = 0.0f;
    float envelope = 0.0f;
    float high = 0.0f;
    float band = 0.0f;
    float low = 0.0f;

    // [audio] One sample; returns the tapped output.
    template <Tap T>
    float run(float x, const Coefficients& k) {
        const float h0 = k.c * x;
        const float s = kOuterTap * h3 + kInnerTap * h2 + kInnerTap * h1 + kOuterTap * h0;
        const float bp1 = band + k.f * (s - low - k.q * band);
        const float swing = std::fabs(bp1);
        envelope = envelope + k.envelopeRate * ((swing > kThreshold ? swing : kThreshold) - kThreshold - envelope);
        const float sat = bp1 / (envelope * envelope + 1.0f);
        const float lp1 = low + k.f * bp1;
        high = h1 - lp1 - k.q * sat;
        band = sat + k.f * high;
        low = lp1 + k.f * band;
        h3 = h2;
        h2 = h1;
        h1 = h0;
        if constexpr (T == kLowPass)
            return low;
        else if constexpr (T == kBandPass)
            return band;
        else
            return high;
    }

    // [audio] Whether a state went non-finite or beyond 1e30.
    bool broken() const {
        const float states[] = {h1, h2, h3, envelope, high, band, low};
        bool bad = false;
        for (float v : states)
            bad = bad || !(std::fabs(v) <= kHugeState);
        return bad;
    }
    // [audio] Back to rest.
    void clear() { *this = Channel(); }
};

// [any] Resonance v (0 ... 1) to the shaped resonance a: entry trunc(4054.05 v)
// of the resonance curve (v held to 0 ... 1, NaN as 0).
inline float shapedResonance(const float (&curve)[kResonanceCurveEntries], float v) {
    const float held = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return curve[static_cast<int>(4054.05f * held)];
}

// [any] Section frequency of a MIDI note: 8.175799 x 1.059463^note Hz held to
// 1 ... highest.
inline float noteHz(float note, float highest) {
    const float hz = 8.175799f * std::pow(1.059463f, note);
    return hz > 1.0f ? (hz < highest ? hz : highest) : 1.0f;
}

// [any] Frequency coefficient of an angle w = Hz x 3.1417 / rate:
// w - 0.000334 w^2 - 0.040984 w^3.
inline float frequencyCoefficient(float w) {
    return w - 0.000334f * w * w - 0.040984f * w * w * w;
}

// [any] Damping: min(2 - f, 2 (1 - a)).
inline float damping(float f, float twoOneMinusA) {
    const float open = 2.0f - f;
    return open < twoOneMinusA ? open : twoOneMinusA;
}

// The tap attribute (index 0) both filter modules share: types above 2 act
// as 2; a negative type is stored but keeps the tap.
struct TypeAttribute {
    float filterType = 0.0f;
    int filterTypeIndex = 0;
    int tap = kLowPass;

    // [audio, main]
    void set(int type) {
        const int t = std::min(type, 2);
        filterType = static_cast<float>(t);
        filterTypeIndex = t;
        if (t >= 0)
            tap = t;
    }

    // [main] The option names of the attribute.
    static void options(std::vector<std::string>& out) {
        for (const char* name : {"Lowpass", "Bandpass", "Highpass"})
            out.emplace_back(name);
    }
};

}  // namespace ZMSaturating
