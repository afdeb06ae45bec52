/*
 * Tests two scoped guards. ZMDenormalGuard flushes subnormal results to zero only while an
 * instance is alive. The test AllocationGuard counts heap allocations only while it is alive and
 * can be reset.
 */
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>
#include <vector>

TEST(DenormalGuard, FlushesOnlyWhileAlive) {
    ASSERT_FALSE(ZMDenormalGuard::active());
    // volatile keeps the multiplications from being folded at compile time, so the run-time
    // floating-point mode decides the result.
    volatile float tiny = 1e-39f;  // subnormal
    {
        ZMDenormalGuard g;
        EXPECT_TRUE(ZMDenormalGuard::active());
        volatile float r = tiny * 1.0f;
        EXPECT_EQ(0.0f, r);
    }
    EXPECT_FALSE(ZMDenormalGuard::active());
    volatile float r = tiny * 1.0f;
    EXPECT_NE(0.0f, r);
}

TEST(CountingAllocator, CountsOnlyInsideGuard) {
    // This is allocated before the guard exists, so it must not be counted.
    std::vector<int>* outside = new std::vector<int>(10);
    testsupport::AllocationGuard guard;
    EXPECT_EQ(0, guard.count());
    std::vector<int> v(100);
    EXPECT_EQ(1, guard.count());
    EXPECT_GE(guard.bytes(), 400u);
    guard.reset();
    v[0] = 1;
    EXPECT_EQ(0, guard.count());
    delete outside;
}
