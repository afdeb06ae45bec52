// The ZAP filter allocates nothing while an owner drives it (parameters,
// mix, ticks and blocks in every type and mode); only a sample-rate change
// to a higher rate may grow its comb lines.
#include "Shared/ZMLib/Filters/ZMZAPFilter.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectAllocCheck.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ZAPFilterAlloc, DrivenWithoutAllocating) {
    const auto make = [](ZMSystemInfo& info) { return std::make_unique<ZMZAPFilter>(0, info); };
    EXPECT_EQ(testsupport::countAllocationsWhileDriven(make, testsupport::EffectCallForm::Block), 0);
}

TEST(ZAPFilterAlloc, EveryTypeAndModeAndALowerRate) {
    testsupport::EffectContext ctx;
    ZMZAPFilter filter(0, ctx.info);
    auto noise = testsupport::makeNoise(1024, 3, 1.0f);

    testsupport::AllocationGuard guard;
    for (int mode = 0; mode < 2; ++mode) {
        for (int type = 0; type < 10; ++type) {
            filter.setParameter(2, (static_cast<float>(type) + 0.5f) / 10.0f);
            filter.setParameter(3, static_cast<float>(mode));
            for (int block = 0; block < 8; ++block) {
                filter.setParameter(0, static_cast<float>(block % 3) * 0.5f);
                filter.setParameter(1, static_cast<float>(block % 2));
                filter.setdrywet(block == 6 ? 0.0f : 1.0f);
                filter.clock();
                filter.blockprocess(noise.left.data() + 128 * block, noise.right.data() + 128 * block, 128);
            }
        }
    }
    ctx.info.setSampleRate(22050.0f);
    filter.onSRATEChange();
    EXPECT_EQ(guard.count(), 0);
}
