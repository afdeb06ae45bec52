/*
 * Grows the block ahead of each append so that the base class's own append code always finds room.
 * Each override works out how many words its append will take, asks ensureRoom() for a cursor
 * position below the capacity, and then calls the base append or putWord(). Growth goes through
 * resizeBlock(), which keeps the words up to the cursor.
 */
#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"

#include <bit>
#include <cstring>

namespace {

// The cap on doubling; a capacity that would have to exceed it is refused.
constexpr std::uint64_t kMaxCapacity = std::uint64_t(1) << 31;  // words

// Rounds up to whole words: 5 bytes give 2.
constexpr std::uint64_t blockWordsFor(std::uint64_t bytes) {
    return (bytes + 3) / 4;
}

}  // namespace

ZMDynamicWriteChunk::ZMDynamicWriteChunk(std::uint32_t initialWords) : ZMChunk(kGrowableBlock, false) {
    if (initialWords > 0)
        resizeBlock(initialWords, 0);
}

bool ZMDynamicWriteChunk::ensureRoom(std::uint64_t cursorAfter) {
    std::uint64_t capacity = blockWords_;
    if (cursorAfter < capacity)
        return true;
    // Example: capacity 128 and cursorAfter 128 doubles to 256, because the cursor after the
    // append has to stay strictly below the capacity.
    capacity = capacity == 0 ? 128 : capacity * 2;
    while (cursorAfter >= capacity && capacity < kMaxCapacity)
        capacity *= 2;
    // The callers ignore this result, so the append that follows still runs against the old block,
    // with the overrun flag set.
    if (cursorAfter >= capacity || capacity > kMaxCapacity
        || !resizeBlock(static_cast<std::uint32_t>(capacity), cursor_)) {
        overrun_ = true;
        return false;
    }
    return true;
}

void ZMDynamicWriteChunk::addFloat(float value) {
    ensureRoom(std::uint64_t(cursor_) + 1);
    putWord(std::bit_cast<std::uint32_t>(value));
}

void ZMDynamicWriteChunk::add128Bit(ZMBitfield128 bits) {
    ensureRoom(std::uint64_t(cursor_) + 4);
    ZMChunk::add128Bit(bits);
}

void ZMDynamicWriteChunk::addInt(int value) {
    ensureRoom(std::uint64_t(cursor_) + 1);
    putWord(static_cast<std::uint32_t>(value));
}

void ZMDynamicWriteChunk::writeBytes(const void* data, unsigned int bytes) {
    ensureRoom(std::uint64_t(cursor_) + bytes / 4);
    ZMChunk::writeBytes(data, bytes);
}

void ZMDynamicWriteChunk::addString(const char* data, int bytes) {
    // A negative count reserves no words.
    ensureRoom(std::uint64_t(cursor_) + (bytes > 0 ? unsigned(bytes) / 4 : 0u));
    ZMChunk::addString(data, bytes);
}

void ZMDynamicWriteChunk::addString(const char* text) {
    // A text of 5 bytes reserves 1 + 2 = 3 words; null reserves only its 0 word.
    const std::uint64_t words = text ? 1 + blockWordsFor(std::strlen(text)) : 1;
    ensureRoom(std::uint64_t(cursor_) + words);
    ZMChunk::addString(text);
}

void ZMDynamicWriteChunk::addBytes(const unsigned char* data, unsigned long bytes) {
    // Only the low 32 bits of the count are stored, so the room reserved follows the truncated
    // count.
    const std::uint64_t words = data ? 1 + blockWordsFor(std::uint32_t(bytes)) : 1;
    ensureRoom(std::uint64_t(cursor_) + words);
    ZMChunk::addBytes(data, bytes);
}
