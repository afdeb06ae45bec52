// The chord synthesiser allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes.
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMToneAdaptorAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(
                  [](ZMSystemInfo& info) { return std::make_unique<ZMToneAdaptor>(ZMToneAdaptor::kFxId, info); }),
              0);
}
