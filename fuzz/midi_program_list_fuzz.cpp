// MIDI program lists: a ".zmmp" file read from disk (the stream chunk) and the
// same bytes read in memory as the state chunk carries them. A refused list
// leaves the previous list exactly as it was; an accepted one keeps every
// slot's word count within its block.
#include "Shared/ZMLib/Midi/ZMMidiPrgList.h"
#include "Shared/ZMLib/Presets/ZMClassFile.h"
#include "fuzz/FuzzSupport.h"

#include <memory>

using fuzzsupport::require;

namespace {

// A list with a name and three filled slots, as a user would have it.
std::unique_ptr<ZMMidiPrgList> previousList() {
    auto list = std::make_unique<ZMMidiPrgList>();
    list->listName = "Before.zmmp";
    const std::uint32_t words[] = {10, 15, 0x42F00000u, 0x472C4400u, 26101977, 1, 2, 3, 4, 5};
    for (int slot : {0, 64, 127}) {
        list->storeWords(slot, words, 10);
        list->setName(slot, "Slot " + std::to_string(slot));
    }
    return list;
}

void checkList(const ZMMidiPrgList& list) {
    for (int slot = 0; slot < ZMMidiPrgList::kNumSlots; ++slot) {
        const ZMChunk* chunk = list.getChunk(slot);
        require(list.getWordCount(slot) <= chunk->getBlockWords(), "a slot's word count stays within its block");
    }
}

void readAndCheck(const std::uint8_t* data, std::size_t size, bool fromFile) {
    auto list = previousList();
    const auto before = fuzzsupport::writtenWords([&](ZMChunk& c) { list->write(c); });
    const std::string nameBefore = list->listName;
    bool loaded;
    if (fromFile) {
        const std::string path = fuzzsupport::writeScratchFile("Fuzzed.zmmp", data, size);
        loaded = list->read(path.c_str()) == 1;
    } else {
        ZMChunk chunk;
        fuzzsupport::fillChunk(chunk, data, size);
        loaded = loadClass(list.get(), chunk);
    }
    if (!loaded) {
        require(list->listName == nameBefore, "a refused list keeps its name");
        require(fuzzsupport::writtenWords([&](ZMChunk& c) { list->write(c); }) == before,
                "a refused list changes nothing");
    }
    checkList(*list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 18)
        return 0;
    readAndCheck(data, size, true);
    readAndCheck(data, size, false);
    return 0;
}
