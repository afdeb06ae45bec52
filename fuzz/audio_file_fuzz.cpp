// WAV and AIFF files as the audio-file readers read them: any bytes, as a
// ".wav" file through the WAV reader and as an ".aif" file through the AIFF
// reader, are either refused or opened claiming no more bytes and frames
// than the file holds; getData then fills buffers of frameCount frames and
// stays inside them.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/AudioFileChecks.h"

#include <vector>

using fuzzsupport::require;

namespace {

void readAll(ZMAudioFileBase& f, const std::string& path, std::size_t size) {
    const std::uint32_t frames = f.openFile(path.c_str(), nullptr, 44100.0f);
    require(testsupport::audioFileBoundsBroken(f, frames, size).empty(),
            "an open reader claims no more than the file holds");
    if (!f.file || f.frameCount == 0)
        return;
    std::vector<float> left(f.frameCount), right(f.frameCount);
    float* channels[2] = {left.data(), right.data()};
    const bool read = f.getData(channels);
    const bool convertible = ZMAudioFileBase::bytesPerFrame(f.sampleFormat) != 0 && f.sampleFormat != kZMMono64Bit
                             && f.sampleFormat != kZMStereo64Bit;
    require(read == convertible, "getData reads every layout with a converter from an unchanged file");
    // Mono layouts also into one buffer for both channels.
    if (f.isMono()) {
        float* same[2] = {left.data(), left.data()};
        f.getData(same);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 20)
        return 0;
    {
        ZMAudioFileWAV wav;
        readAll(wav, fuzzsupport::writeScratchFile("input.wav", data, size), size);
    }
    {
        ZMAudioFileAIFF aiff;
        readAll(aiff, fuzzsupport::writeScratchFile("input.aif", data, size), size);
    }
    return 0;
}
