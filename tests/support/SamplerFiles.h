#pragma once
// Sample files for the grain sampler's tests and fuzz target, written with
// the library's own 16-bit writers, and the small fixed sample the fuzz
// target and its seeds share.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Writes the mono samples as a 16-bit stereo WAV (".wav") or AIFF (any other
// extension) file at rate; false when the writer failed.
inline bool writeSampleFile(const std::string& path, const std::vector<float>& samples, std::uint32_t rate) {
    const bool wav = path.size() >= 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
    ZMAudioFileWAV wavFile;
    ZMAudioFileAIFF aiffFile;
    ZMAudioFileBase& f = wav ? static_cast<ZMAudioFileBase&>(wavFile) : aiffFile;
    const auto frames = static_cast<std::uint32_t>(samples.size());
    if (f.writeFile(path.c_str(), frames, rate, 0) != 1)
        return false;
    std::vector<float> copy = samples;
    float* channels[2] = {copy.data(), copy.data()};
    return f.setData(channels, frames, true);
}

// A decaying 150 Hz sawtooth with a short click: something like a kick.
inline std::vector<float> kickLikeSample(std::size_t frames, double rate = 44100.0) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double phase = std::fmod(t * 150.0, 1.0);
        x[i] = static_cast<float>((2.0 * phase - 1.0) * 0.8 * std::exp(-t * 3.0));
    }
    return x;
}

// The fuzz target's fixed sample: 5,000 frames at 44.1 kHz.
inline std::vector<float> samplerFuzzSample() {
    return kickLikeSample(5000);
}

}  // namespace testsupport
