// The tonalizer allocates nothing while it is driven: runs, blocks, control
// ticks, parameter and attribute changes, and tempo changes that shorten
// its lines. Only a line longer than any before is allocated anew.
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMTonalizerSTEPCAIRNAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven([](ZMSystemInfo& info) {
                  return std::make_unique<ZMTonalizerSTEPCAIRN>(ZMTonalizerSTEPCAIRN::kFxId, info, nullptr);
              }),
              0);
}

TEST(ZMTonalizerSTEPCAIRNAlloc, ShorterLinesAllocateNothing) {
    testsupport::EffectContext ctx(44100.0f, 60.0);
    ZMTonalizerSTEPCAIRN tonalizer(8, ctx.info, nullptr);
    testsupport::EffectDriver driver(tonalizer);
    auto noise = testsupport::makeNoise(4096, 5);
    driver.start(4096);
    testsupport::AllocationGuard guard;
    ctx.info.setTempo(120.0);
    tonalizer.onBPMChange();
    driver.processBuffer(noise, 64);
    ctx.info.setTempo(60.0);
    tonalizer.onBPMChange();  // back within the capacity
    driver.processBuffer(noise, 64);
    EXPECT_EQ(guard.count(), 0);
    EXPECT_EQ(tonalizer.getLineLength(), 176400u);
}
