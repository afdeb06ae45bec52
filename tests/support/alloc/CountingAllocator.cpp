// Replacement global allocator: counts every operator new on a thread while
// an AllocationGuard is alive on that thread.
#include "tests/support/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
// Each counter is per thread, so allocations made on other threads are never seen; t_depth counts
// the guards alive on this thread, and counting stays on while any of them lives.
thread_local int t_depth = 0;
thread_local long t_count = 0;
thread_local std::size_t t_bytes = 0;

// Records the size the caller asked for, not the size after a zero size is raised to one byte.
void note(std::size_t n) noexcept {
    if (t_depth > 0) {
        ++t_count;
        t_bytes += n;
    }
}

void* plainAlloc(std::size_t n) {
    note(n);
    // malloc(0) may return null, but operator new must return a non-null pointer even for zero
    // bytes, so a request of 0 allocates 1.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* alignedAlloc(std::size_t n, std::align_val_t al) {
    note(n);
    std::size_t a = static_cast<std::size_t>(al);
    // posix_memalign needs an alignment that is a power of two and a multiple of sizeof(void*), so
    // smaller requests are raised, e.g. 4 becomes 8 where pointers are 8 bytes.
    if (a < sizeof(void*))
        a = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, a, n ? n : 1) != 0)
        throw std::bad_alloc();
    return p;
}
}  // namespace

namespace testsupport {
AllocationGuard::AllocationGuard() {
    ++t_depth;
    // Counters are shared by every guard on the thread, so constructing a nested guard also zeroes
    // what an outer guard reads.
    reset();
}
AllocationGuard::~AllocationGuard() {
    --t_depth;
}
long AllocationGuard::count() const {
    return t_count;
}
std::size_t AllocationGuard::bytes() const {
    return t_bytes;
}
void AllocationGuard::reset() {
    t_count = 0;
    t_bytes = 0;
}
}  // namespace testsupport

void* operator new(std::size_t n) {
    return plainAlloc(n);
}
void* operator new[](std::size_t n) {
    return plainAlloc(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note(n);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    note(n);
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return alignedAlloc(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return alignedAlloc(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    // The nothrow form turns the bad_alloc from alignedAlloc into a null return.
    try {
        return alignedAlloc(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return alignedAlloc(n, a);
    } catch (...) {
        return nullptr;
    }
}

// Every form releases with free, which fits memory from both malloc and posix_memalign; releases
// are not counted.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
