#pragma once
// Test signals for effect modules: seeded stereo noise, sine, impulse, an
// index ramp and a burst of bad values, as stereo buffers. Everything is deterministic (the noise has
// its own generator, the same on every machine). Header-only, so that the
// benchmark programs share it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace testsupport {

// Two channels of equal length.
struct StereoBuffer {
    explicit StereoBuffer(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t size() const { return left.size(); }

    std::vector<float> left;
    std::vector<float> right;
};

// Uniform white noise in [-1, 1) from a 32-bit xorshift generator; the seed
// 0 is replaced by 1.
class SeededNoise {
public:
    explicit SeededNoise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Top 24 bits to [0, 1), then to [-1, 1).
        return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state_;
};

// Noise of the given peak amplitude; the two channels are independent.
inline StereoBuffer makeNoise(std::size_t frames, std::uint32_t seed, float amplitude = 0.5f) {
    StereoBuffer b(frames);
    SeededNoise left(seed), right(seed * 2654435761u + 1u);
    for (std::size_t i = 0; i < frames; ++i) {
        b.left[i] = amplitude * left.next();
        b.right[i] = amplitude * right.next();
    }
    return b;
}

// amplitude x sin(2 pi freq i / sampleRate + phase) on both channels.
inline StereoBuffer makeSine(std::size_t frames, double freq, double sampleRate, float amplitude = 0.5f,
                             double phase = 0.0) {
    StereoBuffer b(frames);
    const double w = 2.0 * std::numbers::pi * freq / sampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(w * static_cast<double>(i) + phase));
        b.left[i] = v;
        b.right[i] = v;
    }
    return b;
}

// Silence with one sample of the given amplitude at index at, both channels.
inline StereoBuffer makeImpulse(std::size_t frames, std::size_t at = 0, float amplitude = 1.0f) {
    StereoBuffer b(frames);
    if (at < frames) {
        b.left[at] = amplitude;
        b.right[at] = amplitude;
    }
    return b;
}

// Sample i holds i + 1 on the left and -(i + 1) on the right, so an output
// value tells which input sample (and channel) it came from; 0 means
// nothing arrived. Exact up to 2^24 frames.
inline StereoBuffer makeIndexRamp(std::size_t frames) {
    StereoBuffer b(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        b.left[i] = static_cast<float>(i + 1);
        b.right[i] = -static_cast<float>(i + 1);
    }
    return b;
}

// Full-scale noise with bad values scattered over it: NaN, both infinities
// and +-1e30, every 89 samples from sample 50 on, the right channel one
// sample after the left and two places further in that list.
inline StereoBuffer makeBadBurst(std::size_t frames, std::uint32_t seed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {nan, inf, -inf, 1e30f, -1e30f};
    StereoBuffer b = makeNoise(frames, seed, 1.0f);
    for (std::size_t i = 50, k = 0; i + 1 < b.size(); i += 89, ++k) {
        b.left[i] = bad[k % 5];
        b.right[i + 1] = bad[(k + 2) % 5];
    }
    return b;
}

}  // namespace testsupport
