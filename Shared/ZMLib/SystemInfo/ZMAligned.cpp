/*
 * Allocates aligned blocks by over-allocating with malloc, rounding an address down to the
 * alignment and storing malloc's pointer just before it; every other helper here goes through this
 * pair.
 */
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

void* _aligned_malloc_impl(std::size_t bytes, std::size_t alignment) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    // Rounding start down loses less than alignment bytes, so at least 8 bytes stay before the
    // aligned address for the stored pointer. Example: raw 0x1004 with alignment 16 gives start
    // 0x101B and aligned 0x1010.
    const std::size_t extra = alignment + 7;
    if (bytes > std::numeric_limits<std::size_t>::max() - extra)
        return nullptr;
    void* raw = std::malloc(bytes + extra);
    if (!raw)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + extra;
    const std::uintptr_t aligned = start & ~static_cast<std::uintptr_t>(alignment - 1);
    void* p = reinterpret_cast<void*>(aligned);
    // memcpy writes the pointer without assuming that its slot is pointer-aligned.
    std::memcpy(static_cast<char*>(p) - sizeof(void*), &raw, sizeof(void*));
    return p;
}

void _aligned_free_impl(void* p) {
    if (!p)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(p) - sizeof(void*), sizeof(void*));
    std::free(raw);
}

void* ZMAlocAligned(std::size_t bytes) {
    return _aligned_malloc_impl(bytes, 16);
}

float* ZMAlocAlignedZMFloat(unsigned long n) {
    return ZMAlocAlignedFloat(n);
}

float* ZMAlocAlignedFloat(unsigned long n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(float))
        return nullptr;
    return static_cast<float*>(_aligned_malloc_impl(n * sizeof(float), 16));
}

void ZMDeAlocAligned(void* p) {
    _aligned_free_impl(p);
}

void* ZMAligned::operator new(std::size_t size) noexcept {
    return _aligned_malloc_impl(size, kAlignment);
}

void ZMAligned::operator delete(void* p) noexcept {
    _aligned_free_impl(p);
}
