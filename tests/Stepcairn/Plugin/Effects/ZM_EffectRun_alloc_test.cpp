/*
 * Checks that the effect runner makes no heap allocation once it is set up. Tails are attached and
 * the slot holds curve, tie, stepped-random and follower motions. It runs a tail run, then a
 * module run in uneven 77-sample blocks, then processing after a forced stop.
 */
#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectRunProbes.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

using testsupport::ProbeEffect;
using testsupport::TailStub;

TEST(EffectRunAllocation, PrepareProcessAndForceStopAllocateNothing) {
    testsupport::EffectContext ctx;
    ProbeEffect probe(ctx.info, 0, 5, ProbeEffect::Output::GainByParam0, false);
    TailStub delay(ctx.info, 3), reverb(ctx.info, 6), reverb2(ctx.info, 15);
    ZM_EffectRun run(ctx.info);
    run.setTailEffects(&delay, &reverb, &reverb2);
    ZM_SLM_SPECIAL slot;
    slot.motions[0] = {0.2f, 0.9f, 0.25f, 0.25f, 7};
    slot.motions[1] = {0.1f, 0.7f, 0.6f, 0.8f, kMotionSteppedRandom};
    slot.motions[2] = {0.0f, 1.0f, 0.1f, 0.1f, kMotionEnvelopeFollower};
    slot.motions[3] = {0.0f, 1.0f, 0.25f, 0.25f, 13};
    slot.setAttribute(4, 1);
    testsupport::StereoBuffer b = testsupport::makeNoise(6000, 8);

    // The guard is built after all setup, so only the runner's calls below fall within its count.
    testsupport::AllocationGuard guard;
    // A run of the delay tail comes first and a module run second, so both the tail path and the
    // module path are covered.
    run.prepare(3000, &delay, &slot, false);
    run.process(b.left.data(), b.right.data(), 1000);
    run.prepare(3000, &probe, &slot, false);
    for (int pos = 1000; pos < 5000; pos += 77)
        run.process(b.left.data() + pos, b.right.data() + pos, 77);
    run.forceStop();
    run.process(b.left.data() + 5000, b.right.data() + 5000, 1000);
    EXPECT_EQ(0, guard.count());
}
