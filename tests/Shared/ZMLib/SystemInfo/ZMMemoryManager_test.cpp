/*
 * Checks that ZMMemoryManager's fill writes only within each registered region. Fills from 4 to 8
 * bytes up to the region size are not whole floats, so the manager handles them differently
 * depending on the fill value.
 */
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ZMMemoryManager, FillWritesWholeFloatsOrClearsBytes) {
    // The 12-byte buffers are two bytes longer than the registered size, which shows the fill
    // stops at the entry's end.
    alignas(16) unsigned char half[12];
    alignas(16) unsigned char zero[12];
    alignas(16) unsigned char tiny[4];
    std::memset(half, 0xAB, sizeof half);
    std::memset(zero, 0xAB, sizeof zero);
    std::memset(tiny, 0xAB, sizeof tiny);

    ZMMemoryManager mm;
    // 10 bytes with a non-zero fill holds 2 whole floats. Bytes 8 and 9 are left out, because a
    // non-zero pattern cannot be written partially.
    mm.addMemory(half, 10, 0.5f);
    // A zero fill clears the exact byte count, so all 10 bytes become 0.
    mm.addMemory(zero, 10, 0.0f);
    // 3 bytes cannot hold one float, so with a non-zero fill nothing is written.
    mm.addMemory(tiny, 3, 0.25f);
    mm.fillAll();

    float f[2];
    std::memcpy(f, half, sizeof f);
    EXPECT_EQ(0.5f, f[0]);
    EXPECT_EQ(0.5f, f[1]);
    EXPECT_EQ(0xAB, half[8]);  // the partial float stays
    EXPECT_EQ(0xAB, half[9]);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(0, zero[i]) << i;
    EXPECT_EQ(0xAB, zero[10]);  // beyond the entry
    for (unsigned char b : tiny)
        EXPECT_EQ(0xAB, b);  // under 4 bytes: skipped
}

TEST(ZMMemoryManager, RemoveErasesFirstMatchOnly) {
    int a = 0, b = 0;
    ZMMemoryManager mm;
    mm.addMemory(&a, 4, 0.0f);
    mm.addMemory(&b, 4, 0.0f);
    // Registering a pointer twice creates two entries. Removing it removes only the earlier one,
    // so the second entry's 1.0 fill stays.
    mm.addMemory(&a, 4, 1.0f);
    // A null pointer is not registered, so the count is still 3.
    mm.addMemory(nullptr, 4, 0.0f);  // ignored
    ASSERT_EQ(3u, mm.getNumEntries());
    EXPECT_TRUE(mm.removeMemory(&a));
    ASSERT_EQ(2u, mm.getNumEntries());
    EXPECT_EQ(&b, mm.getEntry(0).pointer);
    EXPECT_EQ(&a, mm.getEntry(1).pointer);
    EXPECT_EQ(1.0f, mm.getEntry(1).fill);
    // Removing a pointer that was never registered returns false and changes nothing.
    EXPECT_FALSE(mm.removeMemory(&mm));
    EXPECT_EQ(2u, mm.getNumEntries());
}
