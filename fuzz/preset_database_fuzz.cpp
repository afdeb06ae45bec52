// The input as the preset database "db.zm" of a preset root, read by a fresh
// storage: every record read is complete and the tag and author lists keep
// their invariants (distinct names, indices of presets that exist, no index
// twice in a tag entry).
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"
#include "fuzz/FuzzSupport.h"

#include <set>
#include <string>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    const std::string path = fuzzsupport::writeScratchFile(ZMPresetStorage::kDatabaseName, data, size, "presetroot");
    const std::string root = path.substr(0, path.size() - std::string(ZMPresetStorage::kDatabaseName).size());
    setkeyvalue("presetpath0", root.c_str());

    ZMPresetStorage storage;
    storage.readDatabaseFile();
    require(storage.presetCount <= storage.presetCapacity, "the records fit the array");
    for (std::uint32_t i = 0; i < storage.presetCount; ++i)
        require(storage.presets[i].storageIndex == static_cast<std::int32_t>(i), "records know their place");
    std::set<std::string> names;
    for (std::uint32_t t = 0; t < storage.tagCount; ++t) {
        require(names.insert(storage.tagList[t].name).second, "tag names are distinct");
        std::set<std::uint32_t> seen;
        for (std::uint32_t index : storage.tagList[t].presetIndices) {
            require(index < storage.presetCount, "tags name presets that exist");
            require(seen.insert(index).second, "a tag lists a preset once");
        }
    }
    names.clear();
    require(storage.authorCount <= storage.authorCapacity, "the authors fit their room");
    for (std::uint32_t a = 0; a < storage.authorCount; ++a) {
        require(names.insert(storage.authorList[a].name).second, "author names are distinct");
        for (std::uint32_t index : storage.authorList[a].presetIndices)
            require(index < storage.presetCount, "authors name presets that exist");
    }
    return 0;
}
