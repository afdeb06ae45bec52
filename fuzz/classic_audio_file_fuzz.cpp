// WAV and AIFF files as the classic reader reads them: any bytes are either
// refused (the object closed and reset) or opened with a frame count between
// 0 and the file's size over the bytes of one frame; the whole-file read and
// counted reads then stay inside arrays of that many frames.
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 20)
        return 0;
    std::string path = fuzzsupport::writeScratchFile("input.wav", data, size);
    ZMAudiofile f(44100);
    const int result = f.openafread(path.data());
    require(result >= 0 && result <= 3, "openafread answers one of its four results");
    if (result != 1) {
        require(f.state == ZMAudiofile::kClosed && f.file == nullptr && f.numSamples == 0 && f.sampleRate == 44100,
                "a refused file leaves the object closed and reset");
        return 0;
    }
    const int frameBytes = f.numChannels * f.bitsPerSample / 8;
    require(frameBytes == 2 || frameBytes == 3 || frameBytes == 4 || frameBytes == 6, "a layout the readers convert");
    require(f.numSamples >= 0 && static_cast<std::size_t>(f.numSamples) <= size / static_cast<std::size_t>(frameBytes),
            "the frame count lies within the file");
    const int frames = std::min(f.numSamples, 1 << 22);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size());
    if (frames == f.numSamples)
        f.readfloat(left.data(), right.data());
    // Counted reads from the start again, in two parts.
    if (f.openafread(path.data()) == 1 && frames > 0) {
        f.readfloat(left.data(), right.data(), frames / 2);
        f.readfloat(left.data(), right.data(), frames - frames / 2);
    }
    return 0;
}
