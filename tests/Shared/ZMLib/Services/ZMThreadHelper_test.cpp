/*
 * Checks that ZMThreadHelper runs a function on a thread and joins it once, and that its
 * compare-and-swap stores work.
 */
#include "Shared/ZMLib/Services/ZMThreadHelper.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(ZMThreadHelper, RunsTheFunctionOnAThread) {
    ZMThreadHelper t;
    std::atomic<int> value{0};
    ASSERT_TRUE(t.startThread([](void* p) { static_cast<std::atomic<int>*>(p)->store(42); }, &value));
    EXPECT_TRUE(t.join());
    EXPECT_EQ(42, value.load());
    // A second join fails because the thread was already joined, and a null function is refused.
    EXPECT_FALSE(t.join());
    EXPECT_FALSE(t.startThread(nullptr, nullptr));
}

TEST(ZMThreadHelper, CompareAndSwapStore) {
    volatile int v = 3;
    EXPECT_TRUE(ZMThreadHelper::setValue(&v, 5));
    EXPECT_EQ(5, v);
    EXPECT_TRUE(ZMThreadHelper::setVolatileInt(&v, -1));
    EXPECT_EQ(-1, v);
    EXPECT_FALSE(ZMThreadHelper::setValue(nullptr, 1));
}
