/*
 * Checks ZMArray's allocation rules. alloc always zeroes. resize keeps the buffer while the size
 * fits the capacity, and otherwise reallocates to exactly the new size. With a memory manager and
 * the register flag set, the array keeps exactly one manager entry that matches its current
 * buffer.
 */
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

TEST(ZMArray, ResizeSmallerKeepsBufferAndContents) {
    for (bool aligned : {false, true}) {
        ZMArray<float> a(nullptr, false, aligned);
        ASSERT_TRUE(a.alloc(8));
        for (unsigned i = 0; i < 8; ++i)
            a[i] = static_cast<float>(i + 1);
        float* before = a.data();
        ASSERT_TRUE(a.resize(3));
        EXPECT_EQ(before, a.data());
        EXPECT_EQ(3u, a.size());
        EXPECT_EQ(8u, a.capacity());
        // Growing back within the capacity neither moves nor clears.
        ASSERT_TRUE(a.resize(8));
        EXPECT_EQ(before, a.data());
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(static_cast<float>(i + 1), a[i]);
    }
}

TEST(ZMArray, ResizeLargerKeepsOldCapacityAndZeroesTail) {
    for (bool aligned : {false, true}) {
        ZMArray<float> a(nullptr, false, aligned);
        ASSERT_TRUE(a.alloc(6));
        for (unsigned i = 0; i < 6; ++i)
            a[i] = static_cast<float>(i + 1);
        ASSERT_TRUE(a.resize(2));  // size 2, capacity 6: all six values move
        // Growth past the capacity reallocates to exactly the requested size and copies the whole
        // old capacity, not just the current size. That is why values 3 to 6 survive and only
        // indexes 6 to 9 come back as zero.
        ASSERT_TRUE(a.resize(10));
        EXPECT_EQ(10u, a.size());
        EXPECT_EQ(10u, a.capacity());
        for (unsigned i = 0; i < 6; ++i)
            EXPECT_EQ(static_cast<float>(i + 1), a[i]);
        for (unsigned i = 6; i < 10; ++i)
            EXPECT_EQ(0.0f, a[i]);
    }
}

TEST(ZMArray, AllocZeroesAndResizeOfEmptyAllocates) {
    ZMArray<float> a;
    EXPECT_EQ(nullptr, a.data());
    // Resizing an empty array allocates, so capacity goes from 0 to 4.
    ASSERT_TRUE(a.resize(4));
    EXPECT_EQ(4u, a.capacity());
    a[3] = 7.0f;
    // alloc of the same size still clears the contents, unlike resize.
    ASSERT_TRUE(a.alloc(4));
    EXPECT_EQ(0.0f, a[3]);
    // alloc(0) releases the buffer and leaves data null.
    ASSERT_TRUE(a.alloc(0));
    EXPECT_EQ(nullptr, a.data());
    EXPECT_EQ(0u, a.size());
}

TEST(ZMArray, AlignedFlagGives16ByteAlignment) {
    ZMArray<float> a(nullptr, false, true);
    for (unsigned long n : {1ul, 3ul, 17ul, 1000ul}) {
        ASSERT_TRUE(a.resize(n));
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(a.data()) % 16) << n;
        ASSERT_TRUE(a.alloc(n + 1));
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(a.data()) % 16) << n;
    }
}

TEST(ZMArray, RegisteredExactlyOnceAfterAnySequence) {
    ZMMemoryManager mm;
    std::mt19937 rng(1234);
    for (bool aligned : {false, true}) {
        {
            ZMArray<float> a(&mm, true, aligned);
            // A second registered array keeps one entry always present, so the counts below show
            // that a's own entry is added and removed correctly. That gives 2 entries with a
            // buffer and 1 without.
            ZMArray<float> other(&mm, true, aligned);
            ASSERT_TRUE(other.alloc(5));
            for (int step = 0; step < 200; ++step) {
                const unsigned long n = rng() % 64;
                // Random calls to alloc and resize, with sizes from 0 to 63, mix in shrinking,
                // growth past capacity and releasing to zero.
                ASSERT_TRUE((rng() % 2) ? a.alloc(n) : a.resize(n));
                if (a.data()) {
                    ASSERT_EQ(1u, mm.countEntries(a.data())) << step;
                    ASSERT_EQ(2u, mm.getNumEntries()) << step;
                    // The entry covers the whole allocation.
                    for (std::size_t i = 0; i < mm.getNumEntries(); ++i) {
                        if (mm.getEntry(i).pointer == a.data()) {
                            ASSERT_EQ(a.capacity() * sizeof(float), mm.getEntry(i).size);
                        }
                    }
                } else {
                    ASSERT_EQ(1u, mm.getNumEntries()) << step;
                }
            }
        }
        // Both arrays are destroyed at the end of the scope, so they must unregister and leave the
        // manager empty.
        EXPECT_EQ(0u, mm.getNumEntries());
    }
}

TEST(ZMArray, UnregisteredArrayLeavesManagerAlone) {
    ZMMemoryManager mm;
    ZMArray<float> a(&mm, false, true);
    ASSERT_TRUE(a.alloc(16));
    ASSERT_TRUE(a.resize(32));
    EXPECT_EQ(0u, mm.getNumEntries());
}

TEST(ZMArray, RegisteredBufferIsClearedByTheManager) {
    ZMMemoryManager mm;
    ZMArray<float> a(&mm, true, true);
    ASSERT_TRUE(a.alloc(4));
    for (unsigned i = 0; i < 4; ++i)
        a[i] = 3.0f;
    // fillAll writes each registered entry's fill value. The default fill here is 0, as the zeroed
    // array shows.
    mm.fillAll();
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, a[i]);
}

TEST(ZMArray, FailedGrowthLeavesArrayUnchanged) {
    ZMMemoryManager mm;
    ZMArray<float> a(&mm, true, true);
    ASSERT_TRUE(a.alloc(4));
    a[0] = 1.0f;
    float* before = a.data();
    // A size that cannot be allocated makes resize return false, leaving the buffer, size,
    // contents and manager entry all as they were.
    EXPECT_FALSE(a.resize(~0ul));
    EXPECT_EQ(before, a.data());
    EXPECT_EQ(4u, a.size());
    EXPECT_EQ(1.0f, a[0]);
    EXPECT_EQ(1u, mm.countEntries(before));
}
