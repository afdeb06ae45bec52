// The phaser allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes.
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMQuorvexPhaserAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(
                  [](ZMSystemInfo& info) { return std::make_unique<ZMQuorvexPhaser>(ZMQuorvexPhaser::kFxId, info); }),
              0);
}
