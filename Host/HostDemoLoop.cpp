#include "Host/HostDemoLoop.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small fixed pseudo-random source of values in -1 to 1.
class Noise {
public:
    float next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(state_)) / 2147483648.0f;
    }

private:
    std::uint32_t state_ = 0x2545F491u;
};

// Adds one hit starting at frame start into the left/right mix.
template <typename Voice>
void addHit(std::vector<float>& mix, std::size_t frames, std::size_t start, double seconds, int sampleRate,
            float panLeft, float panRight, Voice voice) {
    std::size_t length = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t i = 0; i < length && start + i < frames; ++i) {
        float v = voice(static_cast<double>(i) / sampleRate);
        mix[(start + i) * 2] += v * panLeft;
        mix[(start + i) * 2 + 1] += v * panRight;
    }
}

}  // namespace

// Steps are eighth notes: the loop's kicks fall on steps 0, 3, 4, 5 and
// 8, 11, 12, 13, its snares on 2, 6, 10 and 14.
const int HostDemoLoop::kPattern[kLanes][kSteps] = {
    // Slice: the kick of step 0 again on step 7, the snare of step 6 twice at the end.
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 7, 7},
    // Loop: an eighth of a two-step run repeated (a stutter) on steps 4 and 5.
    {0, 0, 0, 0, 13, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // Envelope: a decaying gate over steps 8 and 9.
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 26, 0, 0, 0, 0, 0, 0},
    // Filter: a lowpass sweep over steps 10 to 13.
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 26, 26, 26, 0, 0},
    // FX1: a delay on step 2 whose echoes ring on.
    {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // FX2: a reverb on the last step, into the next bar and the tail.
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
};

std::vector<float> HostDemoLoop::synthesise(int sampleRate, double tempo) {
    if (sampleRate < 1 || !(tempo > 0.0))
        return {};
    const double secondsPerStep = 60.0 / tempo / 4.0;
    const int steps = kBars * 16;
    const std::size_t frames = static_cast<std::size_t>(std::llround(steps * secondsPerStep * sampleRate));
    std::vector<float> mix(frames * 2, 0.0f);
    Noise noise;

    // Sixteenth steps of one bar.
    static const int kKick[] = {0, 6, 8, 10};
    static const int kSnare[] = {4, 12};

    for (int bar = 0; bar < kBars; ++bar) {
        for (int step = 0; step < 16; ++step) {
            const std::size_t start =
                static_cast<std::size_t>(std::llround((bar * 16 + step) * secondsPerStep * sampleRate));
            if (std::find(std::begin(kKick), std::end(kKick), step) != std::end(kKick)) {
                // Pitch falls from 150 Hz towards 45 Hz; the phase is the integral.
                addHit(mix, frames, start, 0.45, sampleRate, 0.8f, 0.8f, [](double t) {
                    double phase = 2.0 * kPi * (45.0 * t + (150.0 - 45.0) * 0.03 * (1.0 - std::exp(-t / 0.03)));
                    return static_cast<float>(std::sin(phase) * std::exp(-t / 0.12));
                });
            }
            if (std::find(std::begin(kSnare), std::end(kSnare), step) != std::end(kSnare)) {
                addHit(mix, frames, start, 0.25, sampleRate, 0.55f, 0.55f, [&noise](double t) {
                    double tone = std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.05);
                    double rattle = noise.next() * std::exp(-t / 0.07);
                    return static_cast<float>(0.5 * tone + 0.6 * rattle);
                });
            }
            if (step % 2 == 0) {
                // Bright noise: the difference of successive noise values.
                float previous = 0.0f;
                const bool open = step == 14;
                const float accent = step % 4 == 0 ? 0.35f : 0.22f;
                addHit(mix, frames, start, open ? 0.18 : 0.06, sampleRate, accent * 0.8f, accent,
                       [&noise, &previous, open](double t) {
                           float n = noise.next();
                           float bright = n - previous;
                           previous = n;
                           return static_cast<float>(0.5 * bright * std::exp(-t / (open ? 0.06 : 0.015)));
                       });
            }
        }
    }

    float peak = 0.0f;
    for (float v : mix)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f) {
        // -6 dBFS: the demo's pattern and the factory presets add up to
        // about 5 dB at their peaks (echoes on hits, resonant sweeps).
        const float gain = kPeak / peak;
        for (float& v : mix)
            v *= gain;
    }
    return mix;
}
