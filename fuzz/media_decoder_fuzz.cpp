// Compressed audio files as the media decoder reads them: the first byte
// names the file (".mp3", ".m4a", ".flac", ".ogg" or ".aifc"), the rest is
// its content, opened through ZMAudioFiles with a title at 44.1 kHz; getData
// then fills buffers of the count and stays inside them.
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "fuzz/FuzzSupport.h"

#include <string>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size < 1 || size > 1 << 20)
        return 0;
    static const char* const names[] = {"input.mp3", "input.m4a", "input.flac", "input.ogg", "input.aifc"};
    const std::string path = fuzzsupport::writeScratchFile(names[data[0] % 5], data + 1, size - 1);
    ZMAudioFiles files;
    std::string title;
    const std::uint32_t count = files.openFile(path.c_str(), title, 44100.0f);
    // Longer files are legal but too slow to fill here.
    if (count == 0 || count > 1u << 22)
        return 0;
    std::vector<float> left(count), right(count);
    float* channels[2] = {left.data(), right.data()};
    files.audioFile->getData(channels);
    float* again[2] = {left.data(), right.data()};
    require(!files.audioFile->getData(again), "one getData per open");
    return 0;
}
