#pragma once
// Small fixtures of the sampler tests: 16-bit WAV files written byte by byte,
// samples filled from memory, blocks as words, and the value a load from a
// file makes of a 16-bit sample.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/ChunkWords.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace samplertest {

using Words = std::vector<std::uint32_t>;

// A 16-bit PCM WAV file of one or two channels (frames interleaved).
inline void writeWav(const std::string& path, const std::vector<short>& interleaved, int channels,
                     std::uint32_t rate = 44100) {
    testsupport::Bytes data;
    for (short s : interleaved) {
        data.push_back(static_cast<unsigned char>(s & 0xFF));
        data.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
    }
    testsupport::AudioFileBuilder(testsupport::AudioFileBuilder::Wav)
        .chunk("fmt ", testsupport::wavFmtBody(1, static_cast<std::uint16_t>(channels), rate,
                                               static_cast<std::uint16_t>(2 * channels), 16))
        .chunk("data", data)
        .write(path);
}

// A mono WAV file of n frames of a ramp-like signal that crosses zero.
inline std::vector<short> wave(int n, int seed = 1) {
    std::vector<short> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] =
            static_cast<short>(12000.0 * std::sin(0.07 * (i + 1) * seed) + 37 * ((i * seed) % 11));
    return s;
}

// What a load from a file makes of a 16-bit sample.
inline short loadedValue(short s) {
    return static_cast<short>(std::trunc(static_cast<float>(s) * (1.0f / 32768.0f) * 32767.0f));
}

// The frames 0 to length - 1 of a channel.
inline std::vector<short> frames(const short* buffer, int length) {
    return buffer ? std::vector<short>(buffer, buffer + length) : std::vector<short>{};
}

// A sample filled from memory.
inline void setSamples(ZMSampleData& s, const std::vector<short>& l, const std::vector<short>* r = nullptr,
                       float rate = 44100.0f) {
    s.load(l.data(), r ? r->data() : nullptr, static_cast<int>(l.size()), rate);
}

}  // namespace samplertest
