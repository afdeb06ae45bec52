#pragma once
// Chunk words for the tests of chunk readers: the words an object's write()
// appends (by the two-pass write), a chunk holding given words, and the
// word of an int or a float. Header-only.
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::uint32_t word(int v) {
    return static_cast<std::uint32_t>(v);
}

inline std::uint32_t word(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

inline std::vector<std::uint32_t> writtenWords(ZMChunkableClass& object) {
    ZMChunk chunk;
    chunk.beginCountPass();
    object.write(chunk);
    EXPECT_TRUE(chunk.beginWritePass());
    chunk.setCursor(0);
    object.write(chunk);
    return std::vector<std::uint32_t>(chunk.getWords(), chunk.getWords() + chunk.getBlockWords());
}

// Replaces the chunk's block by a copy of the words, cursor 0.
inline void loadWords(ZMChunk& chunk, const std::vector<std::uint32_t>& words) {
    ASSERT_TRUE(chunk.assignCopy(words.data(), words.size() * 4));
}

}  // namespace testsupport
