#pragma once
// Files for the slice sampler's tests, fuzz target and benchmark: 32-bit
// float stereo WAV files whose samples are stored exactly, so a test can
// read back what a voice played. Clicks mark frames for the transient
// detector; a ramp's samples name their own frame. Header-only: the fuzz
// targets and benchmarks use it without the test support library.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// A ramp sample's value per frame: frame f holds f x kRampScale (exact below
// 2^24 frames).
inline constexpr float kRampScale = 1.0f / 65536.0f;

// The bytes of a 32-bit float WAV file of the two channels (equal lengths).
inline std::vector<unsigned char> sliceWavBytes(const std::vector<float>& left, const std::vector<float>& right,
                                                std::uint32_t rate) {
    std::vector<unsigned char> out;
    // Byte by byte: GCC's overflow check misreads a range insert into the
    // still empty vector.
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(t[i]));
    };
    auto word = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto dataBytes = static_cast<std::uint32_t>(left.size() * 8);
    text("RIFF");
    word(4 + 8 + 16 + 8 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(3, 2);  // IEEE float
    word(2, 2);
    word(rate, 4);
    word(rate * 8, 4);
    word(8, 2);
    word(32, 2);
    text("data");
    word(dataBytes, 4);
    for (std::size_t i = 0; i < left.size(); ++i) {
        unsigned char b[8];
        std::memcpy(b, &left[i], 4);
        std::memcpy(b + 4, &right[i], 4);
        out.insert(out.end(), b, b + 8);
    }
    return out;
}

// Writes both channels as one 32-bit float stereo WAV file.
inline void writeSliceWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                          std::uint32_t rate = 44100) {
    const std::vector<unsigned char> bytes = sliceWavBytes(left, right, rate);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
