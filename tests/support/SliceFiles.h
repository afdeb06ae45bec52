#pragma once
// Files for the slice sampler's tests, fuzz target and benchmark: 32-bit
// float stereo WAV files whose samples are stored exactly, so a test can
// read back what a voice played. Clicks mark frames for the transient
// detector; a ramp's samples name their own frame.
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A ramp sample's value per frame: frame f holds f x kRampScale (exact below
// 2^24 frames).
inline constexpr float kRampScale = 1.0f / 65536.0f;

// The bytes of a 32-bit float WAV file of the two channels (equal lengths).
inline Bytes sliceWavBytes(const std::vector<float>& left, const std::vector<float>& right, std::uint32_t rate) {
    Bytes data(left.size() * 8);
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::memcpy(&data[i * 8], &left[i], 4);
        std::memcpy(&data[i * 8 + 4], &right[i], 4);
    }
    return AudioFileBuilder(AudioFileBuilder::Wav)
        .chunk("fmt ", wavFmtBody(3, 2, rate, 8, 32))
        .chunk("data", data)
        .bytes();
}

// Writes both channels as one 32-bit float stereo WAV file.
inline void writeSliceWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                          std::uint32_t rate = 44100) {
    writeFileBytes(path, sliceWavBytes(left, right, rate));
}

// frames frames of a quiet floor (background) with a click of amplitude at
// each given frame, in both channels.
inline std::vector<float> clicks(std::uint64_t frames, const std::vector<std::uint64_t>& at, float amplitude = 1.0f,
                                 float background = 0.001f) {
    std::vector<float> x(frames, background);
    for (std::uint64_t c : at)
        if (c < frames)
            x[c] = amplitude;
    return x;
}

// frames frames whose sample at frame f is f x kRampScale.
inline std::vector<float> ramp(std::uint64_t frames) {
    std::vector<float> x(frames);
    for (std::uint64_t f = 0; f < frames; ++f)
        x[f] = static_cast<float>(f) * kRampScale;
    return x;
}

// Writes a click file (both channels alike).
inline void writeClicks(const std::string& path, std::uint64_t frames, const std::vector<std::uint64_t>& at,
                        std::uint32_t rate = 44100, float amplitude = 1.0f) {
    const std::vector<float> x = clicks(frames, at, amplitude);
    writeSliceWav(path, x, x, rate);
}

// Writes a ramp file (both channels alike).
inline void writeRamp(const std::string& path, std::uint64_t frames, std::uint32_t rate = 44100) {
    const std::vector<float> x = ramp(frames);
    writeSliceWav(path, x, x, rate);
}

}  // namespace testsupport
