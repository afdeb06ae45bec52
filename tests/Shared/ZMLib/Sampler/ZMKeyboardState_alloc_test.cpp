// The consumer's side of the key state allocates nothing: taking full lists
// copies into the caller's record and clears the lists without freeing.
#include "Shared/ZMLib/Sampler/ZMKeyboardState.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ZMKeyboardStateAlloc, TakingRequestsAllocatesNothing) {
    ZMKeyboardState s;
    auto taken = std::make_unique<ZMKeyRequests>();
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < 128; ++n)
            s.requestPress(n, 64);
        for (int i = 0; i < ZMKeyboardState::kMaxRequests; ++i)
            s.requestRelease(i % 128);
        testsupport::AllocationGuard guard;
        ASSERT_TRUE(s.takeRequests(*taken));
        EXPECT_EQ(0, guard.count());
        EXPECT_EQ(128, taken->numNoteOns);
        EXPECT_EQ(ZMKeyboardState::kMaxRequests, taken->numNoteOffs);
    }
}
