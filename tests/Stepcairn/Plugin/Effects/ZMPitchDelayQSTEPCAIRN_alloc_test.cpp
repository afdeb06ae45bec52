// The DELAY allocates nothing while it is driven (runs, blocks, control
// ticks, parameter and attribute changes, value texts), nor when a tempo
// rise shortens its lines or a fall returns them within their capacity.
// Only lines longer than any before are allocated anew.
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"

#include "tests/support/EffectAllocCheck.h"

#include <gtest/gtest.h>

TEST(ZMPitchDelayAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven([](ZMSystemInfo& info) {
                  return std::make_unique<ZMPitchDelayQSTEPCAIRN>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
              }),
              0);
}

TEST(ZMPitchDelayAlloc, ShorterLinesAllocateNothing) {
    testsupport::EffectContext ctx(44100.0f, 60.0);
    ZMPitchDelayQSTEPCAIRN delay(3, ctx.info, nullptr);
    testsupport::EffectDriver driver(delay);
    auto noise = testsupport::makeNoise(4096, 5);
    driver.start(4096);
    char text[kZMValueTextSize];
    testsupport::AllocationGuard guard;
    ctx.info.setTempo(240.0);
    delay.onBPMChange();
    driver.processBuffer(noise, 64);
    ctx.info.setTempo(60.0);
    delay.onBPMChange();  // back within the capacity
    driver.processBuffer(noise, 64);
    delay.setAttribute(0, 2);
    delay.getParameterValueString(0, text);
    delay.endFeed();
    delay.blockprocessWet(noise.left.data(), noise.right.data(), 4096);  // a whole host block as a tail
    EXPECT_EQ(guard.count(), 0);
    EXPECT_EQ(352800u, delay.getLineLength());
}
