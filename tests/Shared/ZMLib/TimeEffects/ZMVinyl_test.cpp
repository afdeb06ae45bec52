#include "Shared/ZMLib/TimeEffects/ZMVinyl.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// The delay heard at each sample of an index ramp played through the module
// at mix m: the wet part of the output is the input d samples back.
std::vector<double> heardDelays(const StereoBuffer& in, const StereoBuffer& out, float m) {
    std::vector<double> d(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double wet = (out.left[i] - (1.0 - m) * in.left[i]) / m;
        d[i] = in.left[i] - wet;
    }
    return d;
}

// Plays an index ramp with setdrywet(1) and parameters sent at every tick.
std::vector<double> playRamp(ZMVinyl& v, std::size_t frames) {
    v.setdrywet(1.0f);
    EffectDriver driver(v, EffectCallForm::Block);
    driver.start(static_cast<double>(frames));
    const StereoBuffer in = testsupport::makeIndexRamp(frames);
    StereoBuffer out = in;
    driver.processBuffer(out, 256);
    return heardDelays(in, out, 0.99f);
}

}  // namespace

TEST(ZMVinyl, DefaultsAt120BpmAnd44kHz) {
    EffectContext ctx;
    ZMVinyl v(1, ctx.info);
    // Entry 13 of the one-beat list, "1/64T": 1/24 beat = 918.75 samples.
    const ZMSyncList* list = v.syncList->getList(v.syncMode);
    EXPECT_STREQ("1/64T", list->entryAt(list->getIndex(v.values[0])).name);
    EXPECT_NEAR(44100.0 / 918.75, v.frequency, 1e-3);
    EXPECT_FLOAT_EQ(7717.5f, v.maxSize);
    EXPECT_FLOAT_EQ(7717.5f, v.sizeTarget);
    EXPECT_NEAR(3.93f, v.shapeTarget, 1e-3f);
    const float defaults[4] = {0.8499f, 1.0f, 0.9799f, 1.0f};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(defaults[i], v.getDefaultValue(static_cast<int>(i)));
    EXPECT_STREQ("vinyl", v.effectName);
    // Dry until setdrywet, whose target is 0.99 at most.
    EXPECT_EQ(0.0f, v.wetGain);
    v.setdrywet(1.0f);
    EXPECT_FLOAT_EQ(0.99f, v.wetGain);
    v.setdrywet(5.0f);
    EXPECT_FLOAT_EQ(0.99f, v.wetGain);
    char text[kZMValueTextSize] = "x";
    for (unsigned i = 0; i < 4; ++i) {
        v.getParameterValueString(i, 0.3f, text);
        EXPECT_STREQ("todo", text);
    }
}

TEST(ZMVinyl, DryAfterConstructionWhileTheLinesRecord) {
    EffectContext ctx;
    ZMVinyl v(1, ctx.info);
    EffectDriver driver(v, EffectCallForm::Block);
    driver.start(4096);
    const StereoBuffer in = testsupport::makeNoise(4096, 4);
    StereoBuffer out = in;
    driver.processBuffer(out, 100);
    EXPECT_TRUE(testsupport::sameSamples(in.left, out.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, out.right));
    // The lines hold what was played.
    EXPECT_EQ(in.left[4095], v.lineLeft[4095]);
}

// g between 0 and 0.9 at every tick restarts the wobble at its peak, which
// holds the delay near the size; g 0 or 0.9 and above lets it swing down to
// one sample.
TEST(ZMVinyl, GFreezesTheDelayNearTheSize) {
    struct Case {
        float g;
        bool frozen;
    };
    for (const Case c :
         {Case{0.5f, true}, Case{0.05f, true}, Case{0.0f, false}, Case{0.9f, false}, Case{1.0f, false}}) {
        EffectContext ctx;
        ZMVinyl v(1, ctx.info);
        v.setParameter(1, 0.5f);  // 3858.75 samples
        v.setParameter(3, c.g);
        const std::vector<double> d = playRamp(v, 22050);
        const auto [lo, hi] = std::minmax_element(d.begin() + 11025, d.end());
        EXPECT_LT(*hi, 3858.75 + 0.5) << c.g;
        if (c.frozen) {
            EXPECT_GT(*lo, 0.9 * 3858.75) << c.g;
        } else {
            EXPECT_LT(*lo, 2.0) << c.g;
            EXPECT_GT(*hi, 0.9 * 3858.75) << c.g;
        }
    }
}

TEST(ZMVinyl, SizeZeroKeepsTheDelayAtOneSample) {
    EffectContext ctx;
    ZMVinyl v(1, ctx.info);
    v.setParameter(1, 0.0f);
    const std::vector<double> d = playRamp(v, 8192);
    for (std::size_t i = 64; i < d.size(); ++i)
        ASSERT_NEAR(1.0, d[i], 0.02) << i;
}

// Speed acts at once; size and slope glide over 20 control ticks (15 ms).
TEST(ZMVinyl, SpeedJumpsSizeAndSlopeGlide) {
    EffectContext ctx;
    ZMVinyl v(1, ctx.info);
    v.setdrywet(1.0f);
    EffectDriver driver(v, EffectCallForm::Block);
    driver.start(1e6);
    StereoBuffer b = testsupport::makeNoise(32 * 40, 2);
    driver.processBuffer(b, 32);  // glides from 0 settle
    ASSERT_FLOAT_EQ(7717.5f, v.sizeValue);
    driver.setParameter(0, 0.0f);  // "bar": one wobble per four beats
    EXPECT_NEAR(44100.0f / 88200.0f, v.frequency, 1e-6f);
    driver.setParameter(1, 0.5f);
    driver.setParameter(2, 0.0f);
    StereoBuffer part = testsupport::makeNoise(32 * 10, 3);
    driver.processBuffer(part, 32);
    EXPECT_GT(v.sizeValue, 3858.75f + 100.0f);
    EXPECT_LT(v.sizeValue, 7717.5f - 100.0f);
    EXPECT_GT(v.shapeValue, 1.0f);
    StereoBuffer rest = testsupport::makeNoise(32 * 11, 4);
    driver.processBuffer(rest, 32);
    EXPECT_FLOAT_EQ(3858.75f, v.sizeValue);
    EXPECT_NEAR(0.5f, v.shapeValue, 1e-5f);  // only small negative steps snap
}

// Values outside 0..1 (and NaN) never move the read outside the line.
TEST(ZMVinyl, OutOfRangeValuesStayInTheLine) {
    for (float x : {-3.0f, 7.0f, NAN}) {
        EffectContext ctx;
        ZMVinyl v(1, ctx.info);
        for (unsigned i = 0; i < 4; ++i)
            v.setParameter(i, x);
        const std::vector<double> d = playRamp(v, 4096);
        for (std::size_t i = 64; i < d.size(); ++i)
            ASSERT_TRUE(d[i] >= 0.5 && d[i] <= v.maxSize + 1.0) << x << " at " << i << ": " << d[i];
    }
}

// After a sample-rate change the size in force is 175 ms of the new rate:
// the slowest wobble held at its peak (g sent at every tick, the other
// parameters sent once, as an owner sends them) is heard at that delay, and
// until it has passed only silence comes from the cleared lines.
TEST(ZMVinyl, SizeFollowsASampleRateChange) {
    struct Case {
        float from, to;
    };
    for (const Case c : {Case{96000.0f, 22050.0f}, Case{22050.0f, 96000.0f}}) {
        EffectContext ctx(c.from);
        ZMVinyl v(1, ctx.info);
        v.setdrywet(1.0f);
        v.setParameter(0, 0.0f);  // one wobble a bar
        auto play = [&v](StereoBuffer& b) {
            for (std::size_t i = 0; i < b.size(); i += 32) {
                v.blockprocess(b.left.data() + i, b.right.data() + i, 32);
                v.setParameter(3, 0.5f);
                v.clock();
            }
        };
        StereoBuffer before = testsupport::makeNoise(32 * 400, 5);
        play(before);
        ctx.info.setSampleRate(c.to);
        ctx.tempoClients.informClientsSRate();
        const StereoBuffer in = testsupport::makeIndexRamp(32 * 2000);
        StereoBuffer out = in;
        play(out);
        const std::vector<double> d = heardDelays(in, out, 0.99f);
        const double size = 0.175 * c.to;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.99 * size); ++i)
            ASSERT_NEAR(0.01f * in.left[i], out.left[i], 1e-2f) << c.from << " to " << c.to << " at " << i;
        const auto [lo, hi] = std::minmax_element(d.begin() + 32 * 1000, d.end());
        EXPECT_GT(*lo, 0.99 * size) << c.from << " to " << c.to;
        EXPECT_LT(*hi, 1.01 * size) << c.from << " to " << c.to;
    }
}
