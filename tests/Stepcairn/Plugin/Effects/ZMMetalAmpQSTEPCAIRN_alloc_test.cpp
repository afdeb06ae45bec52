// DISTORTION allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes.
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMMetalAmpQSTEPCAIRNAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven([](ZMSystemInfo& info) {
                  return std::make_unique<ZMMetalAmpQSTEPCAIRN>(ZMMetalAmpQSTEPCAIRN::kFxId, info, nullptr);
              }),
              0);
}
