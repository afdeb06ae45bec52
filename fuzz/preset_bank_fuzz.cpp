// The preset bank's folder scan: one preset file of any content in a bank
// folder, scanned fully and lazily. A file is skipped or ends the scan, or
// its entry holds exactly the words its header claims.
#include "Shared/ZMLib/Presets/ZMChunkBank.h"
#include "fuzz/FuzzSupport.h"

using fuzzsupport::require;

namespace {
constexpr int kMinClientVersion = 1;
constexpr int kEngineMagic = 554534;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& env = fuzzsupport::environment();
    if (size > 1 << 18)
        return 0;
    const std::string file = fuzzsupport::writeScratchFile("Fuzzed.zmS", data, size, "bank");
    const std::string folder = env.folders.scratch() + "/bank";
    for (bool lazy : {false, true}) {
        ZMChunkBank bank;
        bank.scanPath(folder.c_str(), "zmS", kMinClientVersion, kEngineMagic, lazy);
        require(bank.getNumEntries() <= 1, "one file gives at most one entry");
        require(bank.getName() == "bank", "the bank is named after its folder");
        if (ZMChunkEntry* entry = bank.getEntry(0)) {
            require(entry->name == "Fuzzed", "the entry is named after its file");
            require(size >= ZMChunk::kHeaderWords * 4, "an entry has a header");
            const std::uint32_t claimed = fuzzsupport::wordAt(data, size, 0);
            if (lazy) {
                require(entry->getFilePath() == file, "a lazy entry keeps the path");
            } else {
                require(entry->chunk.getBlockWords() == claimed, "an entry holds the words its header claims");
                require(claimed <= size / 4, "an entry holds no more than the file");
                require(entry->chunk.getCursor() == 0, "an entry's cursor is at the start");
            }
        }
    }
    return 0;
}
