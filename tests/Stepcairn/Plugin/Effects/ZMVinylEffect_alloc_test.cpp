// The vinyl modules allocate nothing while they are driven, and their
// buffers, sized at construction and at every tempo change, hold a run of
// sixteen tied steps (which may be a few samples longer than sixteen steps)
// without growing at the run start.
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"

#include "tests/support/EffectAllocCheck.h"
#include "tests/support/VinylModules.h"

#include <gtest/gtest.h>

TEST(ZMVinylAlloc, DrivingAllocatesNothing) {
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(testsupport::makeWithVinylBuffers<ZMVinylStop>), 0);
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(testsupport::makeWithVinylBuffers<ZMVinylScratch>), 0);
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(testsupport::makeWithVinylBuffers<ZMVinylStopUser>), 0);
}

TEST(ZMVinylAlloc, SixteenTiedStepsNeverGrowTheBuffers) {
    testsupport::EffectContext ctx(44100.0f, 499.0);
    ZMArray<float> left, right;
    ZMVinylStop stop(11, ctx.info, left, right);
    ZMVinylScratch scratch(12, ctx.info, left, right);
    ZMVinylStopUser vinyl(13, ctx.info, left, right);
    ZMVinylEffect* const modules[3] = {&stop, &scratch, &vinyl};
    auto noise = testsupport::makeNoise(256, 3);

    // Tempo modes and tempi from fast to slow: each change may grow the
    // buffers (outside the guard); the runs after it never do.
    for (double tempo : {499.0, 177.7, 120.0, 97.3, 45.0}) {
        for (float factor : {3.0f, 2.0f, 1.0f, 0.75f, 0.5f}) {
            ctx.info.setTempo(tempo);
            ctx.info.tempoFactor = factor;
            ctx.info.updateSamplesPerStep();
            ctx.tempoClients.informClientsBPM();
            const double sixteen = 16.0 * static_cast<double>(ctx.info.samplesPerStepInt);
            testsupport::AllocationGuard guard;
            for (ZMVinylEffect* m : modules) {
                for (double extra : {0.0, 7.0, 15.0}) {
                    m->prepareWithTotalRunTime(sixteen + extra, false);
                    m->blockprocessWet(noise.left.data(), noise.right.data(), 32);
                }
            }
            EXPECT_EQ(guard.count(), 0) << tempo << " " << factor;
        }
    }

    // Shorter steps only shorten the buffers in use.
    testsupport::AllocationGuard guard;
    ctx.info.setTempo(240.0);
    ctx.info.tempoFactor = 2.0f;
    ctx.info.updateSamplesPerStep();
    ctx.tempoClients.informClientsBPM();
    EXPECT_EQ(guard.count(), 0);
}
