#pragma once
// The two-tap pitch reader of the pitch-shifting delays: each line is read
// at two phases 1024 samples apart that sweep over 0 .. 2048 by the pitch
// step every sample; each tap sits at write index - delay offset + phase
// and is weighted by a triangular window over its phase, so the jump of a
// phase from one end to the other is silent and the two taps cross-fade.
// A per-channel limiter envelope divides the echo down whenever it runs
// above 1.
//
// Plain values and pure functions; nothing allocates or locks. [any]
#include <cmath>

namespace ZMPitchTaps {

constexpr int kPhaseSpan = 2048;      // range of the two phases
constexpr int kPhaseDistance = 1024;  // distance between them; also added to each delay

// [any] Window weight of a phase: u = float((phase - start) x invSize) x 255,
// held to 0 .. 255, read linearly between table[j] and table[j + 1].
inline float windowWeight(const float* table, double phase, int start, double invSize) {
    float u = static_cast<float>((phase - static_cast<double>(start)) * invSize) * 255.0f;
    if (!(u > 0.0f))
        u = 0.0f;
    if (u > 255.0f)
        u = 255.0f;
    const int j = static_cast<int>(u);
    return table[j] + (table[j + 1] - table[j]) * (u - static_cast<float>(j));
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
    return line[k] + (line[next] - line[k]) * fraction;
}

// [any] A phase advanced by step and wrapped into 0 .. 2048 by one
// correction (the step is at most one span).
inline double advancePhase(double phase, double step) {
    phase += step;
    if (phase < 0.0)
        phase += kPhaseSpan;
    else if (phase >= kPhaseSpan)
        phase -= kPhaseSpan;
    return phase;
}

// [any] The limiter's coefficient at an integer sample rate: the envelope
// falls to 1 % in rate / 200 samples (199.99998 being the single-precision
// value just below 200).
inline double limiterCoefficient(int sampleRate) {
    return std::pow(0.01, 199.99998 / static_cast<double>(sampleRate > 0 ? sampleRate : 1));
}

// Limiter of one channel: envelope = (envelope - |s|) c + |s|, c the attack
// coefficient while |s| exceeds the envelope, else the release one; s is
// divided by the envelope while the envelope exceeds 1. [audio] A plain value.
struct ZMTapLimiter {
    double envelope = 0.0;
    double attack = 0.0;
    double release = 0.0;
    float run(float s) {
        const double u = std::fabs(static_cast<double>(s));
        const double c = u > envelope ? attack : release;
        envelope = (envelope - u) * c + u;
        if (envelope < 1e-30)
            envelope = 0.0;  // no denormal left behind by a decayed tail
        return envelope > 1.0 ? static_cast<float>(s / envelope) : s;
    }
};

}  // namespace ZMPitchTaps
