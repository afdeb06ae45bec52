/*
 * Checks the aligned allocators. Each one hands out a block rounded up to the alignment and stores
 * the raw allocation pointer in the bytes just before the returned address. The free functions
 * read that pointer back, and rawBefore reads it the same way.
 */
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Derives from ZMAligned, so new and delete go through the 32-byte aligned allocator. The 37-byte
// payload gives the object an odd size.
struct AlignedThing : ZMAligned {
    explicit AlignedThing(int v) : value(v) { std::memset(payload, v, sizeof payload); }
    virtual ~AlignedThing() = default;
    int value;
    char payload[37];
};

struct DerivedThing : AlignedThing {
    DerivedThing() : AlignedThing(3) {}
    std::vector<int> extra = std::vector<int>(10, 1);
};

// Copies rather than dereferences, because the stored pointer is not guaranteed to sit at an
// address aligned for a void pointer.
std::uintptr_t rawBefore(const void* p) {
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<const char*>(p) - sizeof(void*), sizeof raw);
    return reinterpret_cast<std::uintptr_t>(raw);
}

}  // namespace

TEST(ZMAligned, ObjectsLiveOn32ByteBoundariesWithRawPointerBefore) {
    std::vector<AlignedThing*> things;
    for (int i = 0; i < 40; ++i) {
        auto* t = new AlignedThing(i);
        ASSERT_NE(nullptr, t);
        const auto addr = reinterpret_cast<std::uintptr_t>(t);
        EXPECT_EQ(0u, addr % 32);
        const std::uintptr_t raw = rawBefore(t);
        // The raw pointer sits at least one pointer size below the object and at most alignment
        // plus pointer size minus one below it, which is 8 to 39 bytes for 32-byte alignment.
        EXPECT_GE(addr - raw, 8u);
        EXPECT_LE(addr - raw, 39u);
        things.push_back(t);
    }
    for (AlignedThing* t : things)
        delete t;
    // Deleting through the base frees the derived object's block.
    AlignedThing* d = new DerivedThing;
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(d) % 32);
    delete d;
}

TEST(ZMAligned, FloatBlocksAre16ByteAligned) {
    // A size of 0 must still return a non-null, aligned block that can be freed.
    for (unsigned long n : {0ul, 1ul, 5ul, 1024ul}) {
        float* a = ZMAlocAlignedFloat(n);
        float* b = ZMAlocAlignedZMFloat(n);
        void* c = ZMAlocAligned(n * 4 + 1);
        for (void* p : {static_cast<void*>(a), static_cast<void*>(b), c}) {
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 16);
            const std::uintptr_t raw = rawBefore(p);
            EXPECT_GE(reinterpret_cast<std::uintptr_t>(p) - raw, 8u);
            EXPECT_LE(reinterpret_cast<std::uintptr_t>(p) - raw, 23u);
        }
        if (n > 0)
            std::memset(a, 0, n * sizeof(float));
        ZMDeAlocAligned(a);
        ZMDeAlocAligned(b);
        ZMDeAlocAligned(c);
    }
    // Freeing null must be a no-op.
    ZMDeAlocAligned(nullptr);
}

TEST(ZMAligned, InvalidRequestsGiveNull) {
    // An alignment of 0, or 24 (not a power of two), is rejected. A size that overflows once
    // alignment and header are added also returns null instead of wrapping.
    EXPECT_EQ(nullptr, _aligned_malloc_impl(16, 0));
    EXPECT_EQ(nullptr, _aligned_malloc_impl(16, 24));
    EXPECT_EQ(nullptr, _aligned_malloc_impl(~std::size_t{0} - 8, 16));
    EXPECT_EQ(nullptr, ZMAlocAlignedFloat(~0ul));
    void* p = _aligned_malloc_impl(100, 64);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 64);
    _aligned_free_impl(p);
}
