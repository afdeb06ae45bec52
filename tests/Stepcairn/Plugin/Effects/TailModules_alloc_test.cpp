// The effect run with the three real tail modules allocates nothing: runs
// of each, the tail path while they ring, forced stops.
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectRunProbes.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

// Everything that may allocate (modules, run, slot, noise) is built before the guard; 12000 frames
// cover 4 × (2000 + 1000) samples.
TEST(TailModulesAllocation, RunsAndTheTailPathAllocateNothing) {
    testsupport::EffectContext ctx;
    ZMPitchDelayQSTEPCAIRN delay(3, ctx.info, nullptr);
    ZMReverbHQSTEPCAIRN reverb(6, ctx.info, nullptr);
    ZMReverb3SL reverb2(15, ctx.info);
    testsupport::ProbeEffect probe(ctx.info, 0, 5, testsupport::ProbeEffect::Output::Pass, false);
    ZM_EffectRun run(ctx.info);
    // Tails are registered before the guard, so only processing is counted.
    run.setTailEffects(&delay, &reverb, &reverb2);
    ZM_SLM_SPECIAL slot;
    slot.motions[0] = {0.2f, 0.9f, 0.25f, 0.25f, 7};
    slot.motions[3] = {0.0f, 1.0f, 0.25f, 0.25f, 13};
    slot.setAttribute(3, 2);
    slot.setAttribute(4, 1);
    testsupport::StereoBuffer b = testsupport::makeNoise(12000, 8);

    // Counts allocations from here until count() is read.
    testsupport::AllocationGuard guard;
    int pos = 0;
    for (ZMEffect* module : {static_cast<ZMEffect*>(&delay), static_cast<ZMEffect*>(&reverb),
                             static_cast<ZMEffect*>(&reverb2), static_cast<ZMEffect*>(&probe)}) {
        // Each module plays 2000 samples in blocks of 100, is force-stopped, then 1000 more
        // samples go through the run while earlier tails may still ring.
        run.prepare(2000, module, &slot, false);
        for (int end = pos + 2000; pos < end; pos += 100)
            run.process(b.left.data() + pos, b.right.data() + pos, 100);
        run.forceStop();
        run.process(b.left.data() + pos, b.right.data() + pos, 1000);
        pos += 1000;
    }
    EXPECT_EQ(0, guard.count());
}
