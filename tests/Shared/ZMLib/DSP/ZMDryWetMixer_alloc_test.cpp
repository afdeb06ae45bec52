#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>
#include <vector>

// Mixing, ramping, copying and every hand-over allocate nothing.
TEST(DryWetMixerAlloc, MixingAndChangesDoNotAllocate) {
    ZMDryWetMixer m;
    std::vector<float> dL(512, 0.5f), dR(512, 0.5f), wL(512, 0.25f), wR(512, 0.25f);
    testsupport::AllocationGuard guard;
    for (int round = 0; round < 4; ++round) {
        m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 512);  // steady (copy in round 0)
        m.setMode(round);
        m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 20);  // ramp, partly
        m.setMix(0.25f * round);
        m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 100);  // ramp, then steady
        m.postMix(0.5f);
        m.postMode(6 - round);
        m.postBypass(round % 2 == 1);
        m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 64);  // applies the posted change
        m.setBypass(round % 2 == 0);
        m.jumpToTargets();
        m.doMix(dL.data(), dR.data(), wL.data(), wR.data(), 0);
    }
    EXPECT_EQ(0, guard.count());
}
