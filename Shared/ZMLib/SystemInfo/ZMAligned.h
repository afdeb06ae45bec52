#pragma once
// Aligned heap blocks. The raw block pointer returned by malloc is kept in the
// eight bytes just before the aligned address, and the block is released
// through it. Objects derived from ZMAligned live on 32-byte boundaries;
// float buffers use the same scheme with 16-byte alignment.
#include <cstddef>

// [any] Allocates. Returns a block of `bytes` bytes aligned to `alignment` (a
// power of two), or null when the allocation fails or the request is not valid.
void* _aligned_malloc_impl(std::size_t bytes, std::size_t alignment);
// [any] Frees a block from _aligned_malloc_impl; null is ignored.
void _aligned_free_impl(void* p);

// [any] 16-byte aligned blocks; null when the allocation fails.
void* ZMAlocAligned(std::size_t bytes);
float* ZMAlocAlignedZMFloat(unsigned long n);
float* ZMAlocAlignedFloat(unsigned long n);
// [any] Frees a block from the helpers above; null is ignored.
void ZMDeAlocAligned(void* p);

// Base of objects that must live in 32-byte aligned heap blocks
// (size + 39 bytes allocated). A failed allocation makes the new-expression
// yield null instead of throwing.
class ZMAligned {
public:
    static constexpr std::size_t kAlignment = 32;

    // [main]
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

protected:
    ZMAligned() = default;
    ~ZMAligned() = default;
};
