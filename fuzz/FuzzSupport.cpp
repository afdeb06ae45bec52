/*
 * Implements the shared fuzz helpers: a process-wide environment built on first use, scratch files
 * written under its scratch folder, chunks filled from raw input, an aborting check and a bounded
 * little-endian word reader. writeScratchFile and fillChunk report failures through require, so a
 * failed write or allocation stops the run.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzzsupport {

testsupport::UniClientEnvironment& environment() {
    // Targets call this before they build statics of their own, so that
    // those go first when the process ends.
    static testsupport::UniClientEnvironment env;
    env.messages.messages.clear();
    return env;
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size,
                             const std::string& folder) {
    std::string dir = environment().folders.scratch();
    if (!folder.empty()) {
        dir += "/" + folder;
        std::filesystem::create_directories(dir);
    }
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (size > 0)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Checked after close, so a failure that only shows when the data is flushed also stops the
    // run.
    require(static_cast<bool>(out), "scratch file written");
    return path;
}

void fillChunk(ZMChunk& chunk, const std::uint8_t* data, std::size_t size) {
    // Fewer than four bytes hold no whole word, so the chunk is emptied rather than copied.
    if (size < 4) {
        chunk.freeBlock();
        chunk.setCursor(0);
        return;
    }
    require(chunk.assignCopy(data, size), "chunk block allocated");
}

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

std::uint32_t wordAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    std::uint32_t word = 0;
    // Bytes past size add nothing: with size 6 and offset 4 the word is data[4] | data[5] << 8.
    for (std::size_t i = 0; i < 4; ++i)
        if (offset + i < size)
            word |= static_cast<std::uint32_t>(data[offset + i]) << (8 * i);
    return word;
}

}  // namespace fuzzsupport
