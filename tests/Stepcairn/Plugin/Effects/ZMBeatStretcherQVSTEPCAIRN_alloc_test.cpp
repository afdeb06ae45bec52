// GRAIN allocates nothing while it is driven (runs, blocks, control ticks,
// parameter and attribute changes), nor when a faster tempo shortens its
// recording; a slower tempo that lengthens it beyond what was allocated
// is the one case that allocates.
#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectAllocCheck.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

using Grain = ZMBeatStretcherQVSTEPCAIRN;

TEST(ZMBeatStretcherQVSTEPCAIRNAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(
                  [](ZMSystemInfo& info) { return std::make_unique<Grain>(Grain::kFxId, info, nullptr); }),
              0);
}

TEST(ZMBeatStretcherQVSTEPCAIRNAlloc, TempoChangesWithinTheAllocation) {
    testsupport::EffectContext ctx;
    Grain grain(Grain::kFxId, ctx.info, nullptr);
    testsupport::EffectDriver driver(grain);
    auto noise = testsupport::makeNoise(8192, 3);
    driver.start(44100);
    // The recording is aligned memory from malloc, which the guard does
    // not see: its address tells whether it was moved.
    const float* recording = grain.getGrain(0).left;
    {
        // Faster, then back to the first tempo, then up to 12 beats of the
        // first tempo (what construction allocated): no allocation.
        testsupport::AllocationGuard guard;
        for (double tempo : {160.0, 120.0, 81.0}) {
            ctx.info.setTempo(tempo);
            ctx.tempoClients.informClientsBPM();
            driver.processBuffer(noise, 64);
        }
        EXPECT_EQ(guard.count(), 0);
    }
    EXPECT_EQ(grain.getGrain(0).left, recording);
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_EQ(grain.getRecordingSize(), static_cast<unsigned long>(8 * 44100 + 5512));
    EXPECT_NE(grain.getGrain(0).left, recording);
}
