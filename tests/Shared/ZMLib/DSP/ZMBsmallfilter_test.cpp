/*
 * Tests a small two-output filter. Its constructor registers four state doubles with the effect
 * memory in the order spare, low, high, band, each 8 bytes with fill 0. fillAll resets them while
 * leaving f, and the destructor removes them again. With a coefficient derived from 1 kHz, output
 * 1 must pass 10 kHz at least 30 dB above 100 Hz, and output 0 the reverse.
 */
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(ZMBsmallfilter, RegistersItsFourStatesAndLeaves) {
    testsupport::EffectContext ctx;
    const std::size_t before = ctx.memory.getNumEntries();
    {
        ZMBsmallfilter f(1, 0.11f, ctx.info);
        // q is 1 minus the third argument, taken after its float rounding.
        EXPECT_DOUBLE_EQ(1.0 - static_cast<double>(0.11f), f.q);
        EXPECT_TRUE(f.isHighPass());
        ASSERT_EQ(before + 4, ctx.memory.getNumEntries());
        const void* order[4] = {&f.spare, &f.low, &f.high, &f.band};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& e = ctx.memory.getEntry(before + i);
            EXPECT_EQ(order[i], e.pointer) << i;
            EXPECT_EQ(8u, e.size);
            EXPECT_EQ(0.0f, e.fill);
        }
        f.f = 0.3;
        f.process(0.7);
        f.spare = 2.0;
        ctx.memory.fillAll();
        EXPECT_EQ(0.0, f.low);
        EXPECT_EQ(0.0, f.high);
        EXPECT_EQ(0.0, f.band);
        EXPECT_EQ(0.0, f.spare);
        EXPECT_EQ(0.3, f.f);
    }
    EXPECT_EQ(before, ctx.memory.getNumEntries());
}

TEST(ZMBsmallfilter, HighAndLowOutputsSoundAsNamed) {
    testsupport::EffectContext ctx;
    // 2·sin(π·1000/44100) ≈ 0.142, derived from 1000 Hz at a 44100 Hz rate.
    const double f = 2.0 * std::sin(std::numbers::pi * 1000.0 / 44100.0);
    for (int output : {0, 1}) {
        double level[2];
        int j = 0;
        for (double freq : {100.0, 10000.0}) {
            ZMBsmallfilter filter(output, 0.11f, ctx.info);
            filter.f = f;
            testsupport::StereoBuffer b = testsupport::makeSine(44100, freq, 44100.0, 0.5f);
            filter.blockprocess(b.left.data(), static_cast<int>(b.size()));
            // Only the last 22050 samples are measured, skipping the start, and the level is
            // divided by the 0.5 input amplitude.
            level[j++] = testsupport::sineAmplitude(testsupport::tail(b.left, 22050), freq, 44100.0) / 0.5;
        }
        if (output != 0)
            EXPECT_GT(testsupport::toDb(level[1]) - testsupport::toDb(level[0]), 30.0);
        else
            EXPECT_GT(testsupport::toDb(level[0]) - testsupport::toDb(level[1]), 30.0);
    }
}
