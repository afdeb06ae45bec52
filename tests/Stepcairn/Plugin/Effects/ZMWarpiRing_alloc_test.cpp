// The ring modulator allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes.
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMWarpiRingAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(
                  [](ZMSystemInfo& info) { return std::make_unique<ZMWarpiRing>(ZMWarpiRing::kFxId, info, nullptr); }),
              0);
}
