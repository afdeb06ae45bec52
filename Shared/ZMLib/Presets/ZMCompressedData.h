#pragma once
// [any] Nothing here is shared. zlib compression of memory blocks (zlib format:
// a zlib header, deflate with level 9, 15 window bits, memory level 8, the
// default strategy), and a compressed block that remembers its uncompressed
// size. Used for whole-state undo snapshots.
#include <cstdint>
#include <vector>

// What the decompressors return on failure (all bits set).
constexpr unsigned int kZMUncompressFailed = 0xFFFFFFFFu;

// [any] Replaces out by the zlib stream of the length bytes at data, gathered
// in 8,192-byte pieces. False (out empty) when zlib fails or data is null with
// a length above 0.
bool compress_memory(const void* data, unsigned long length, std::vector<unsigned char>& out);

// [any] Inflates the whole zlib stream in into out (capacity bytes) in one
// finishing step. The number of bytes produced when the stream ended properly;
// kZMUncompressFailed for an empty input, a damaged or cut stream, or one that
// does not fit out.
unsigned int uncompress_Memory(const std::vector<unsigned char>& in, unsigned char* out, unsigned int capacity);
unsigned int uncompress_MemoryArray(const unsigned char* in, unsigned int length, unsigned char* out,
                                    unsigned int capacity);

struct ZMCompressedData {
    std::uint32_t size = 0;           // uncompressed bytes
    std::vector<unsigned char> data;  // the zlib stream

    // [any] Compresses length bytes at bytes into data and records the size.
    // False (nothing kept) on failure or a length above 32 bits.
    bool compress(const void* bytes, unsigned long length);

    // [any] A new array (delete[] by the caller) with exactly size inflated
    // bytes; null when size is 0, data is empty, the stream does not inflate to
    // exactly size bytes, or the array cannot be allocated.
    unsigned char* unCompress() const;

    // [any] Forgets the block.
    void clear();
    bool isEmpty() const { return size == 0 || data.empty(); }
};
