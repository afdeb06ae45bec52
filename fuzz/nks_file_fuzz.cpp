// The input as an NKS file, read by the file constructor: nothing is read
// outside the file and the state chunk is no larger than the input.
#include "Shared/ZMLib/PresetDatabase/ZMChunkNKS.h"
#include "fuzz/FuzzSupport.h"

#include <cstdio>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;  // the reader prints what it read
    (void)quiet;
    if (size > 1 << 20)
        return 0;
    const std::string path = fuzzsupport::writeScratchFile("preset.nksf", data, size);
    ZMChunkNKS nks(path.c_str(), 1);
    const unsigned char* chunk = nullptr;
    std::uint32_t chunkSize = 0;
    if (nks.getChunk(&chunk, &chunkSize))
        require(chunkSize <= size, "the state chunk comes from the file");
    require(nks.parameters.empty(), "the reader fills no controller pages");
    return 0;
}
