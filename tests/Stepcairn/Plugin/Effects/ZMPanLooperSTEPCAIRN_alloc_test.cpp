// LOOPER allocates nothing on the audio path except when a tempo change
// lengthens its recording.
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

TEST(PanLooperAlloc, EverySettingPlaysWithoutAllocating) {
    testsupport::EffectContext ctx;
    ZMPanLooperSTEPCAIRN module(ZMPanLooperSTEPCAIRN::kFxId, ctx.info, nullptr);
    testsupport::EffectDriver driver(module);
    driver.setTickHook([](long tick, std::vector<float>& params) {
        for (std::size_t i = 0; i < params.size(); ++i)
            params[i] = static_cast<float>((tick + 3 * static_cast<long>(i)) % 11) / 10.0f;
    });
    const auto lists = testsupport::attributeLists(module);
    const auto input = testsupport::makeNoise(12000, 22, 1.0f);
    testsupport::StereoBuffer work(input.size());

    testsupport::AllocationGuard guard;
    testsupport::playEveryOption(module, driver, lists, input, work);
    EXPECT_EQ(guard.count(), 0);
}

// A tempo rise shortens the recording in place; a fall may grow it (the one
// allocation the audio path allows), and going back up allocates nothing.
TEST(PanLooperAlloc, TempoRiseAllocatesNothing) {
    testsupport::EffectContext ctx(44100.0f, 120.0);
    ZMPanLooperSTEPCAIRN module(ZMPanLooperSTEPCAIRN::kFxId, ctx.info, nullptr);
    testsupport::EffectDriver driver(module);
    auto buffer = testsupport::makeNoise(8192, 23);
    driver.start(44100);

    auto changeTempo = [&](double bpm) {
        ctx.info.setTempo(bpm);
        ctx.info.updateSamplesPerStep();
        ctx.tempoClients.informClientsBPM();
    };
    {
        testsupport::AllocationGuard guard;
        changeTempo(240.0);
        driver.processBuffer(buffer, 512);
        EXPECT_EQ(guard.count(), 0);
    }
    changeTempo(60.0);  // grows: allowed to allocate
    {
        testsupport::AllocationGuard guard;
        changeTempo(90.0);
        driver.processBuffer(buffer, 512);
        EXPECT_EQ(guard.count(), 0);
    }
}
