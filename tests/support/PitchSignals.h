#pragma once
// Mono test tones for pitch analysis, each of known period: sine, sawtooth, a
// vowel-like tone (a pulse train through three formant resonators), a tone
// with a slow vibrato, and a periodic noise waveform (one stretch of seeded
// noise repeated). Deterministic; header-only, so that the benchmark programs
// share them.
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace testsupport {

// amplitude x sin(2 pi freq i / sampleRate).
inline std::vector<float> makeMonoSine(std::size_t frames, double freq, double sampleRate, float amplitude = 0.5f) {
    return makeSine(frames, freq, sampleRate, amplitude).left;
}

// A naive rising sawtooth from -amplitude to +amplitude (every harmonic, 1/k).
inline std::vector<float> makeSawtooth(std::size_t frames, double freq, double sampleRate, float amplitude = 0.5f) {
    std::vector<float> x(frames);
    const double step = freq / sampleRate;
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        x[i] = amplitude * static_cast<float>(2.0 * phase - 1.0);
        phase += step;
        phase -= std::floor(phase);
    }
    return x;
}

// A vowel-like tone: one impulse per period through two-pole resonators at
// 700, 1220 and 2600 Hz (an "a"), summed and scaled to the given peak. The
// fundamental is weak; the formants carry most of the energy, as in a voice.
inline std::vector<float> makeFormantTone(std::size_t frames, double freq, double sampleRate, float amplitude = 0.5f) {
    const double formants[3] = {700.0, 1220.0, 2600.0};
    const double bandwidths[3] = {130.0, 70.0, 160.0};
    const double gains[3] = {1.0, 0.5, 0.25};
    std::vector<double> y(frames, 0.0);
    for (int f = 0; f < 3; ++f) {
        const double r = std::exp(-std::numbers::pi * bandwidths[f] / sampleRate);
        const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * formants[f] / sampleRate);
        const double a2 = -r * r;
        double y1 = 0.0, y2 = 0.0, phase = 1.0;
        for (std::size_t i = 0; i < frames; ++i) {
            phase += freq / sampleRate;
            double in = 0.0;
            if (phase >= 1.0) {
                phase -= 1.0;
                in = 1.0;
            }
            const double v = in + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = v;
            y[i] += gains[f] * v;
        }
    }
    double peak = 0.0;
    for (double v : y)
        peak = std::max(peak, std::fabs(v));
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = peak > 0.0 ? static_cast<float>(amplitude * y[i] / peak) : 0.0f;
    return x;
}

// A sine whose frequency swings by depth (a ratio, e.g. 0.02 for 2 %) around
// freq at rate Hz, with its first three harmonics.
inline std::vector<float> makeVibratoTone(std::size_t frames, double freq, double sampleRate, double rate = 5.0,
                                          double depth = 0.02, float amplitude = 0.5f) {
    std::vector<float> x(frames);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = freq * (1.0 + depth * std::sin(2.0 * std::numbers::pi * rate * t));
        phase += 2.0 * std::numbers::pi * f / sampleRate;
        if (phase > 2.0 * std::numbers::pi)
            phase -= 2.0 * std::numbers::pi;
        x[i] =
            amplitude
            * static_cast<float>(0.6 * std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase));
    }
    return x;
}

// period samples of seeded noise in [-amplitude, amplitude), repeated.
inline std::vector<float> makePeriodicNoise(std::size_t frames, std::size_t period, std::uint32_t seed,
                                            float amplitude = 0.5f) {
    SeededNoise noise(seed);
    std::vector<float> cycle(period);
    for (float& v : cycle)
        v = amplitude * noise.next();
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = cycle[i % period];
    return x;
}

// Seeded white noise in [-amplitude, amplitude), mono.
inline std::vector<float> makeMonoNoise(std::size_t frames, std::uint32_t seed, float amplitude = 0.5f) {
    return makeNoise(frames, seed, amplitude).left;
}

}  // namespace testsupport
