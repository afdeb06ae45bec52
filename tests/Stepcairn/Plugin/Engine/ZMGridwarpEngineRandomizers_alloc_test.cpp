/*
 * Checks that no randomiser allocates: with an allocation-counting guard in place, every lane's
 * track-random mode is set to each value from 0 to 8 and the six lane randomisers run, allRand
 * runs under main modes 0 to 6 in both variants, and allInit runs last; the count must stay zero.
 */
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

using Engine = ZMGridwarpEngine;

// A MIDI-learned randomise parameter runs the randomisers on the audio
// thread: no mode of any of them allocates.
TEST(RandomizerAlloc, NoRandomiserAllocates) {
    testsupport::EffectContext ctx;
    Engine engine(ctx.info, nullptr);
    // Built after the engine, so the engine's own construction is not counted, only the calls
    // below.
    testsupport::AllocationGuard guard;
    for (int mode = 0; mode <= 8; ++mode) {
        for (int lane = 0; lane < Engine::kNumLanes; ++lane)
            engine.randomSettings[Engine::kFirstTrackRandomSetting + lane].store(static_cast<float>(mode));
        engine.randomizeSlice();
        engine.randomizeLoop();
        engine.randomizeEnvelope();
        engine.randomizeFilter();
        engine.randomizeCustom1();
        engine.randomizeCustom2();
        engine.randomSettings[Engine::kMainRandomSetting].store(static_cast<float>(mode % 7));
        for (float variant : {0.0f, 1.0f}) {
            engine.monophonicMode.store(variant);
            engine.allRand();
        }
    }
    engine.allInit();
    EXPECT_EQ(0, guard.count());
}
