// FILTER allocates nothing on the audio path.
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

TEST(MultiModeFilterAlloc, EverySettingPlaysWithoutAllocating) {
    testsupport::EffectContext ctx;
    ZMMultiModeFilter module(ZMMultiModeFilter::kFxId, ctx.info, nullptr);
    testsupport::EffectDriver driver(module);
    // Each parameter gets ((tick + 3 * i) mod 11) / 10, so the values step through 0 to 1 in
    // tenths and differ between parameters; for example, tick 5 and i = 2 give 11 mod 11 = 0.
    driver.setTickHook([](long tick, std::vector<float>& params) {
        for (std::size_t i = 0; i < params.size(); ++i)
            params[i] = static_cast<float>((tick + 3 * static_cast<long>(i)) % 11) / 10.0f;
    });
    // The attribute lists, input and work buffer are built before the guard exists, so their
    // allocations are not counted.
    const auto lists = testsupport::attributeLists(module);
    const auto input = testsupport::makeNoise(2048, 24, 1.0f);
    testsupport::StereoBuffer work(input.size());

    testsupport::AllocationGuard guard;
    testsupport::playEveryOption(module, driver, lists, input, work);
    // A last run with keepFilterState set covers the prepare path that keeps the filter state.
    module.keepFilterState = true;
    driver.start(2048);
    driver.processBuffer(work, 32);
    EXPECT_EQ(guard.count(), 0);
}
