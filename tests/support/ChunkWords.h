#pragma once
// Saved blocks as plain words, for the tests of chunk readers and writers:
// the word of an int or a float, what a writer appends (by the two-pass
// write), a chunk holding given words, and the cuts of a block after each of
// its words. Header-only.
//
//   auto words = testsupport::writtenWords([&](ZMChunk& c) { model.write(c); });
//   ZMChunk chunk;
//   testsupport::loadWords(chunk, words);
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <vector>

namespace testsupport {

using Words = std::vector<std::uint32_t>;

inline std::uint32_t word(int value) {
    return static_cast<std::uint32_t>(value);
}

inline std::uint32_t word(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// The words write appends to an empty chunk.
template <class Write>
requires std::invocable<Write&, ZMChunk&> Words writtenWords(Write&& write) {
    ZMChunk chunk;
    chunk.beginCountPass();
    write(chunk);
    if (!chunk.beginWritePass())
        return {};
    chunk.setCursor(0);
    write(chunk);
    const std::uint32_t* words = chunk.getWords();
    return Words(words, words + chunk.getBlockWords());
}

// The words a saved object's write() appends.
inline Words writtenWords(ZMChunkableClass& object) {
    return writtenWords([&](ZMChunk& c) { object.write(c); });
}

// The chunk holds a copy of the words, cursor 0, no overrun. False when it
// cannot be allocated.
inline bool loadWords(ZMChunk& chunk, const Words& words) {
    chunk.clearOverrun();
    if (words.empty()) {
        chunk.freeBlock();
        chunk.setCursor(0);
        return true;
    }
    return chunk.assignCopy(words.data(), words.size() * 4);
}

// The block without its last words: cut(words, k) keeps the first k.
inline Words cut(const Words& words, std::size_t keep) {
    return Words(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(keep < words.size() ? keep : words.size()));
}

}  // namespace testsupport
