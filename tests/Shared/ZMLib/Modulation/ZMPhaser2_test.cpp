#include "Shared/ZMLib/Modulation/ZMPhaser2.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
}  // namespace

// setdrywet(1) gives dry and wet 0.7071, sine law on a quarter turn.
TEST(ZMPhaser2, FullMixGivesEqualPowerGains) {
    EffectContext ctx;
    ZMPhaser2 p(1, ctx.info);
    EXPECT_EQ(0.0f, p.dry);
    EXPECT_EQ(0.0f, p.wet);
    p.setdrywet(1.0f);
    EXPECT_NEAR(0.70710678, p.dry, 1e-6);
    EXPECT_NEAR(0.70710678, p.wet, 1e-6);
}

// The sweep runs from the base note up by the range: depth 0, color 0
// covers notes 46 to 58; depth 1, color 1 starts at 82 and is held at 127.
TEST(ZMPhaser2, SweepCoversBaseNotePlusRange) {
    struct Case {
        float color, depth, low, high;
    };
    for (const Case c : {Case{0.0f, 0.0f, 46.0f, 58.0f}, {1.0f, 1.0f, 82.0f, 127.0f}}) {
        EffectContext ctx;
        ZMPhaser2 p(1, ctx.info);
        p.setParameter(0, 1.0f);  // 8 Hz
        p.setParameter(1, c.color);
        p.setParameter(2, c.depth);
        float lo = 1000.0f;
        float hi = -1000.0f;
        for (int k = 0; k < 1378; ++k) {  // one second of ticks
            p.clock();
            lo = std::min(lo, p.note);
            hi = std::max(hi, p.note);
        }
        EXPECT_NEAR(c.low, lo, 0.02) << c.color;
        EXPECT_NEAR(c.high, hi, 0.02) << c.color;
    }
}

// F 0 stops ZMPhaser2's LFO; ZMStereoPhaser's still runs at 0.05 Hz.
TEST(ZMPhaser2, LowestRateStopsOnlyTheMonoLfo) {
    EffectContext ctx;
    ZMPhaser2 mono(1, ctx.info);
    ZMStereoPhaser stereo(1, ctx.info);
    mono.setParameter(0, 0.0f);
    stereo.setParameter(0, 0.0f);
    for (int k = 0; k < 100; ++k)
        mono.clock();
    EXPECT_EQ(0.0f, mono.lfoPhase);
    StereoBuffer b = testsupport::makeNoise(44100, 2);
    stereo.blockprocess(b.left.data(), b.right.data(), 44100);
    EXPECT_NEAR(0.05, stereo.lfoPhase, 1e-4);
}

// A note above half the sample rate is held there: at 22.05 kHz note 127
// (12.5 kHz) sets the coefficient of 11025 Hz.
TEST(ZMPhaser2, NotesAboveNyquistAreHeld) {
    EffectContext ctx(22050.0f);
    ZMPhaser2 p(1, ctx.info);
    p.setParameter(1, 1.0f);
    p.setParameter(2, 1.0f);
    const double o = 11025.0 * 3.141593 / 22050.0;
    const double t = o + o * o * o * (0.333333 + 0.133333 * o * o);
    const double atNyquist = (t - 1.0) / (t + 1.0);
    bool held = false;
    for (int k = 0; k < 700 && !held; ++k) {
        p.clock();
        held = p.note == 127.0f;
    }
    ASSERT_TRUE(held);
    EXPECT_NEAR(atNyquist, p.coefA, 1e-5);
    EXPECT_GT(p.coefA, 0.6f);
}

// ZMStereoPhaser: the first clock lands the crossfade on 0.000123 (dry
// target about 1, wet about 0.000193); setdrywet starts a 22 ms crossfade
// that an unchanged target does not restart, ending at 0.7071 each.
TEST(ZMStereoPhaser, CrossfadeOver22Milliseconds) {
    EffectContext ctx;
    ZMStereoPhaser p(1, ctx.info);
    p.clock();
    EXPECT_NEAR(1.0, p.dry.target, 1e-6);
    EXPECT_NEAR(0.000193, p.wet.target, 1e-6);
    p.setdrywet(1.0f);
    const float ticks = p.crossfade.ticksLeft;
    EXPECT_NEAR(22.0 * 44100.0 / 32000.0, ticks, 1e-3);
    for (int k = 0; k < 5; ++k)
        p.clock();
    p.setdrywet(1.0f);
    EXPECT_EQ(ticks - 5.0f, p.crossfade.ticksLeft);
    for (int k = 0; k < 40; ++k) {
        p.clock();
        StereoBuffer b(32);
        p.blockprocess(b.left.data(), b.right.data(), 32);
    }
    EXPECT_NEAR(0.70710678, p.dry.current, 1e-5);
    EXPECT_NEAR(0.70710678, p.wet.current, 1e-5);
}

// Each channel runs its own chain and feedback: a silent right input stays
// silent while the left one sounds.
TEST(ZMStereoPhaser, ChannelsRunTheirOwnChains) {
    EffectContext ctx;
    ZMStereoPhaser p(1, ctx.info);
    p.setdrywet(1.0f);
    EffectDriver driver(p, EffectCallForm::Block);
    driver.start(1e6);
    StereoBuffer b = testsupport::makeNoise(8192, 12);
    std::fill(b.right.begin(), b.right.end(), 0.0f);
    driver.processBuffer(b, 256);
    EXPECT_GT(testsupport::rms(b.left), 0.05);
    EXPECT_LT(testsupport::peak(b.right), 1e-6);
}
