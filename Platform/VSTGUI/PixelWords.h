#pragma once
// Four 32-bit pixels at a time as vectors of the compiler (GCC and clang):
// the pixels as words, their bytes, and their bytes in pairs of 16-bit lanes.
// Loads and stores take any byte address.
#include <cstdint>
#include <cstring>

namespace pixelwords {

using Words = std::uint32_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(16)));
using Pairs = std::uint16_t __attribute__((vector_size(16)));

// [any] The four pixels from p on.
inline Words loadWords(const unsigned char* p) {
    Words w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// [any] Writes four pixels from p on.
inline void storeWords(unsigned char* p, Words w) {
    std::memcpy(p, &w, sizeof w);
}

}  // namespace pixelwords
