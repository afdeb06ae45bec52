// REVERB 2 allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes, value texts.
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMReverb3SLAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven([](ZMSystemInfo& info) {
                  auto m = std::make_unique<ZMReverb3SL>(ZMReverb3SL::kFxId, info);
                  m->feed = true;
                  return m;
              }),
              0);
}
