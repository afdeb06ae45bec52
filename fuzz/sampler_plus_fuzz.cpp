// The grain sampler's two readers of outside data. By the first byte the rest
// of the input is either a saved sampler block for read (even) or the pitch
// cache ".zmaf" beside a small fixed sample that is then loaded (odd; bit 1
// makes the cache older than the sample). Whatever they hold, the loaded
// period table never points past a frame, a read answers one of its codes
// and a ready sample has its buffers.
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/SamplerFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

using fuzzsupport::require;

namespace {

constexpr time_t kSampleTime = 1000000;

void setTime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

const std::string& fixedSample() {
    static const std::string path = [] {
        const std::string p = fuzzsupport::writeScratchFile("Fixed.wav", nullptr, 0, "sampler");
        testsupport::writeSampleFile(p, testsupport::samplerFuzzSample(), 44100);
        setTime(p, kSampleTime);
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size < 1 || size > 1 << 16)
        return 0;
    const std::string& sample = fixedSample();
    ZMSamplerPlusData d;
    if (data[0] % 2 == 0) {
        // Paths in the block may name any file: analysis off, so that no
        // cache is written beside a stranger's sample.
        d.analysisMode = 4;
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data + 1, size - 1);
        chunk.recordFileReferences = (data[0] & 2) != 0;
        const int result = d.read(chunk, false);
        require(result >= 0 && result <= 3, "read answers one of its codes");
        require(chunk.loadedFiles.size() <= 1 && chunk.missingFiles.size() <= 1, "one reference per block");
    } else {
        const std::string cache = fuzzsupport::writeScratchFile("Fixed.zmaf", data + 1, size - 1, "sampler");
        setTime(cache, (data[0] & 2) ? kSampleTime - 1 : kSampleTime);
        require(d.loadFile(sample.c_str(), false, nullptr), "the fixed sample loads whatever its cache holds");
        require(d.periodStarts != nullptr, "an analysed sample has a period table");
    }
    if (d.periodStarts)
        for (std::uint64_t i = 0; i < d.frames; ++i)
            require(d.periodStarts[i] <= i, "a period starts at or before its frame");
    if (d.ready.load())
        require(d.left && d.right && d.frames > 0, "a ready sample has its buffers");
    return 0;
}
