/*
 * Checks that steady block processing in the plug-in client does no heap allocation once the first
 * block has run, with every lane holding a pattern that mixes in-range entries, NaN and negative
 * values. The engine sees the transport move because a static host time, handed out through the
 * host callback, is advanced by hand before each block. A counting guard then records allocations
 * across two bars, a span that includes a restart and an audition switch.
 */
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/UniClientBlocks.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zmgridwarpengine_alloc_test {
using Engine = ZMGridwarpEngine;

namespace {

// Shared with timeHost so the test can move the transport between blocks; the callback hands out
// its address, so each block reads what the loop stored last.
VstTimeInfo s_time = testsupport::hostTime(120.0, 0.0, true);

VstIntPtr timeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&s_time) : 0;
}

}  // namespace

TEST(EngineAlloc, SteadyProcessingWithAllLanesPatternedAllocatesNothing) {
    testsupport::UniClientEnvironment env;
    auto client = testsupport::makeUniClient(false, &timeHost);
    s_time = testsupport::hostTime(165.375, 0.0, true);  // 16000 samples per step
    Engine& engine = client->engine;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float slice[16] = {1, 17, 3, 0, -3, 6, 7, 99, 9, nan, 11, 0, 13, 14, 15, 16};
    const float loop[16] = {15, 26, 0, 21, 26, 25, 0, 10, 7, nan, -3, 99, 16, 26, 26, 26};
    for (unsigned long c = 0; c < 16; ++c) {
        engine.getListLineDCO(Engine::kSlice)->setValue(0, c, slice[c]);
        engine.getListLineDCO(Engine::kLoop)->setValue(0, c, loop[c]);
        // The other lanes: presets, user slots, ties, random and bad values.
        engine.getListLineDCO(Engine::kEnvelope)->setValue(0, c, loop[(c + 3) % 16]);
        engine.getListLineDCO(Engine::kFilter)->setValue(0, c, static_cast<float>((c * 7) % 27));
        engine.getListLineDCO(Engine::kFX1)->setValue(0, c, static_cast<float>((c * 5 + 1) % 27));
        engine.getListLineDCO(Engine::kFX2)->setValue(0, c, static_cast<float>((c * 3) % 27));
    }
    for (int lane = Engine::kLoop; lane < Engine::kNumLanes; ++lane)
        engine.randomSettings[Engine::kFirstStepRandomSetting + lane].store(0.0f);
    testsupport::BlockBuffers block(512);
    block.process(*client);  // the first block may size what it needs

    testsupport::AllocationGuard guard;
    double position = 512.0;
    // 2 * 16 * 16000 / 512 is 1000 blocks, which is two bars of 16 steps at 16000 samples a step.
    for (int i = 0; i < 2 * 16 * 16000 / 512; ++i) {
        // ppqPos counts beats, so the sample position is divided by samplesPerBeat. Block i starts
        // at 512 * (i + 1) because the warm-up block took the first 512 samples.
        s_time.ppqPos = position / client->systemInfo.samplesPerBeat;
        if (i == 300)
            engine.restartAtNextStep = true;
        if (i == 400) {
            client->AutoSoloUser = 1;
            engine.customViewLane.store(0);
            engine.auditionValue.store(24);
        }
        block.process(*client);
        position += 512.0;
    }
    // The restart at block 300 and the solo and audition switch at block 400 must both run without
    // allocating, and the NaN list entries must not reach the output.
    EXPECT_EQ(0, guard.count());
    for (float v : block.left())
        ASSERT_TRUE(std::isfinite(v));
}

}  // namespace zmgridwarpengine_alloc_test
