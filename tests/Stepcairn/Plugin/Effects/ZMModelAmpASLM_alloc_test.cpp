// DISTORTION2 allocates nothing while it is driven: runs, blocks, control
// ticks and parameter changes.
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMModelAmpASLMAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven([](ZMSystemInfo& info) {
                  return std::make_unique<ZMModelAmpASLM>(ZMModelAmpASLM::kFxId, info, nullptr);
              }),
              0);
}
