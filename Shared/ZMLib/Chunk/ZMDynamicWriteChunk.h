#pragma once
// A chunk that grows while a single pass appends: before each append, when
// the cursor after it would reach the capacity, the capacity doubles (128
// words when empty) until it lies above; the words written so far are kept.
// Its addInt and addFloat store even while the count-only flag is set; its
// text, byte and raw appends honour the flag as the base does but still grow.
// Pad bytes are zero here, but readers never rely on that.
#include "Shared/ZMLib/Chunk/ZMChunk.h"

class ZMDynamicWriteChunk : public ZMChunk {
public:
    // An initial block of initialWords words (none for 0). The thread that
    // owns the chunk.
    explicit ZMDynamicWriteChunk(std::uint32_t initialWords = 0);

    using ZMChunk::addString;

    void addFloat(float value) override;
    void add128Bit(ZMBitfield128 bits) override;
    void addInt(int value) override;
    void writeBytes(const void* data, unsigned int bytes) override;
    void addString(const char* data, int bytes) override;
    void addString(const char* text) override;
    void addBytes(const unsigned char* data, unsigned long bytes) override;

    // The words of the current block.
    std::uint32_t getCapacity() const { return blockWords_; }

private:
    // Grows so that the cursor after an append (cursorAfter) lies below the
    // capacity. False (overrun flag set) when that is impossible.
    bool ensureRoom(std::uint64_t cursorAfter);
};
