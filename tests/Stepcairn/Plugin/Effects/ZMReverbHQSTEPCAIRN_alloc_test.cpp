// REVERB allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes, value texts.
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMReverbHQAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven([](ZMSystemInfo& info) {
                  return std::unique_ptr<ZMEffect>(new ZMReverbHQSTEPCAIRN(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
              }),
              0);
}
