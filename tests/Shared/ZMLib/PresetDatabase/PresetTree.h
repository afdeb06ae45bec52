#pragma once
// A preset root for the preset index tests: private user folders with
// "presetpath0" naming a fresh root, the application's values, a recording
// message sink, and helpers that write preset files of each format.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Shared/ZMLib/Presets/ZMPresetDescription.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace presettest {

using Words = std::vector<std::uint32_t>;

// The words a chunk writer appends after a header of formatId.
inline Words chunkFile(std::int32_t formatId, const std::function<void(ZMChunk&)>& body) {
    ZMChunk chunk;
    chunk.beginCountPass();
    chunk.writeHeader(formatId);
    body(chunk);
    if (!chunk.beginWritePass())
        return {};
    chunk.writeHeader(formatId);  // takes the counted words as the total
    body(chunk);
    return Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

class PresetTree {
public:
    PresetTree() {
        root = folders.scratch() + "/presets/";
        std::filesystem::create_directories(root);
        setkeyvalue("presetpath0", root.c_str());
    }
    // Writes a file below the root (folders made as needed).
    void write(const std::string& relative, const Words& words) const {
        std::filesystem::create_directories(std::filesystem::path(root + relative).parent_path());
        testsupport::writeFileWords(root + relative, words);
    }
    void writeBytes(const std::string& relative, const std::vector<unsigned char>& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(root + relative).parent_path());
        testsupport::writeFileBytes(root + relative, bytes);
    }
    // A legacy preset (no description) with a body.
    void legacy(const std::string& relative, const Words& body = {11, 22, 33}) const {
        write(relative, chunkFile(ZMChunk::kFormatPlain, [&](ZMChunk& c) {
                  for (auto w : body)
                      c.addInt(static_cast<int>(w));
              }));
    }
    // A preset carrying the description, then a body.
    void described(const std::string& relative, const ZMPresetDescription& d, const Words& body = {44, 55}) const {
        write(relative, chunkFile(ZMChunk::kFormatWithDescription, [&](ZMChunk& c) {
                  d.addToChunk(c);
                  for (auto w : body)
                      c.addInt(static_cast<int>(w));
              }));
    }

    testsupport::ScopedUserFolders folders;
    testsupport::ScopedZMLIBValues values{"Stepcairn"};
    testsupport::RecordingMessageSink sink;
    std::string root;
};

}  // namespace presettest
