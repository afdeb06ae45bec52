#include "Shared/ZMLib/TimeEffects/ZMTapeFinger.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>

namespace zmtapefinger_test {
namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

void play(ZMTapeFingerX& m, StereoBuffer& buf, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; i += 32) {
        const int n = static_cast<int>(to - i < 32 ? to - i : 32);
        m.blockprocess(buf.left.data() + i, buf.right.data() + i, n);
        m.clock();
    }
}

}  // namespace

TEST(ZMTapeFinger, InputPassesUntilAWetAmountIsSet) {
    EffectContext ctx;
    ZMTapeFingerX m(1, ctx.info, nullptr);
    EXPECT_STREQ("Tapefinger", m.effectName);
    EXPECT_STREQ("no name set", m.getParameterName(2u));
    const StereoBuffer in = testsupport::makeNoise(2000, 3);
    StereoBuffer out = in;
    play(m, out, 0, out.size());
    EXPECT_EQ(in.left, out.left);
    EXPECT_EQ(in.right, out.right);
    m.setdrywet(0.5f);
    m.clock();
    play(m, out, 0, out.size());
    EXPECT_NE(in.left, out.left);
}

// A run slows the tape down: the wet path starts as the input and ends in
// silence; end mode 0 then stays silent at full wet, end mode 1 passes the
// input.
TEST(ZMTapeFinger, RunBrakesThenEndsByTheEndMode) {
    for (int mode : {0, 1}) {
        EffectContext ctx;
        ZMTapeFingerX m(1, ctx.info, nullptr);
        m.setAttribute(0, mode);
        EXPECT_EQ(mode, m.getAttribute(0));
        m.setParameter(0, 1.0f / 15.0f);  // "1/128": 689 samples
        m.setdrywet(1.0f);
        m.clock();
        m.setParameter(2, 1.0f);
        StereoBuffer buf = testsupport::makeSine(4000, 220.0, 44100.0, 0.5f);
        const StereoBuffer in = buf;
        play(m, buf, 0, buf.size());
        EXPECT_TRUE(m.finished);
        // Early in the run the tape still plays at speed 1 with the filter
        // open: a sine comes back at nearly its level.
        float early = 0.0f;
        for (std::size_t i = 100; i < 300; ++i)
            early = std::fmax(early, std::fabs(buf.left[i]));
        EXPECT_GT(early, 0.35f);
        for (std::size_t i = 1200; i < buf.size(); ++i) {
            ASSERT_EQ(mode == 0 ? 0.0f : in.left[i], buf.left[i]) << i;
            ASSERT_EQ(mode == 0 ? 0.0f : in.right[i], buf.right[i]) << i;
        }
    }
}

TEST(ZMTapeFinger, SlopeExponents) {
    EffectContext ctx;
    ZMTapeFingerX m(1, ctx.info, nullptr);
    const float cases[][2] = {{0.0f, 0.3f}, {0.5f, 0.9996f}, {1.0f, 2.5f}};
    for (const auto& c : cases) {
        m.setParameter(1, c[0]);
        EXPECT_NEAR(c[1], m.exponent, 1e-5f) << c[0];
    }
    EXPECT_TRUE(m.getBipolarDisplay(1));
    EXPECT_FALSE(m.getBipolarDisplay(0));
}

// 1 twice starts one run; 1 then 0.7 restarts with the four-period
// smoothing; 1, 0, 1 restarts without it.
TEST(ZMTapeFinger, TriggerSequences) {
    struct Case {
        float values[3];
        int count;
        unsigned ticksAfter;  // the run's ticks after the last value
        float hold;
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 0.0f}, 2, 10, 0.0f}, {{1.0f, 0.7f, 0.0f}, 2, 0, 1.0f}, {{1.0f, 0.0f, 1.0f}, 3, 0, 0.0f}};
    for (const Case& c : cases) {
        EffectContext ctx;
        ZMTapeFingerX m(1, ctx.info, nullptr);
        m.setParameter(0, 1.0f);
        m.unprepare();  // a clean start without smoothing
        for (int k = 0; k < c.count; ++k) {
            m.setParameter(2, c.values[k]);
            if (k == 0)
                for (int t = 0; t < 10; ++t)
                    m.clock();
        }
        EXPECT_EQ(c.ticksAfter, m.ticks) << c.values[1];
        EXPECT_EQ(c.hold, m.hold) << c.values[1];
        if (c.hold > 0.0f) {
            EXPECT_FLOAT_EQ(-0.25f / 32.0f, m.holdStep);
        }
    }
}

// Time picks the list at 1 - x: 1 is the longest entry; a run is held to
// the tape's length.
TEST(ZMTapeFinger, TimeTextsAndRunLength) {
    EffectContext ctx;
    ZMTapeFingerX m(1, ctx.info, nullptr);
    char text[kZMValueTextSize] = "";
    m.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ("bar", text);
    m.getParameterValueString(1, 0.75f, text);
    EXPECT_STREQ("50.0 %", text);
    m.setParameter(0, 1.0f);
    EXPECT_NEAR(2000.0f, m.runMs, 0.01f);  // 4 beats at 120 BPM
    std::vector<std::string> menu;
    m.fillParamMenu(0, menu);
    ASSERT_EQ(16u, menu.size());
    EXPECT_EQ("bar", menu.back());
}

// At 11,050 Hz and 45 BPM four bars (235,733 samples) exceed the tape
// (235,729): the run is held to the tape and plays to its end without
// reading past it.
TEST(ZMTapeFinger, RunLongerThanTheTapeIsHeldToIt) {
    EffectContext ctx(11050.0f, 45.0);
    ZMTapeFingerX m(1, ctx.info, getDefaultPowerSyncList());
    m.setParameter(0, 14.0f / 15.0f);
    char text[kZMValueTextSize] = "";
    m.getParameterValueString(0, 14.0f / 15.0f, text);
    ASSERT_STREQ("4 bars", text);
    ASSERT_EQ(235729u, m.tapeLeft.capacity());
    EXPECT_LE(m.runMs * 11.05f, 235727.5f);
    m.setParameter(1, 1.0f);
    m.setdrywet(1.0f);
    m.clock();
    m.unprepare();
    m.setParameter(2, 1.0f);
    StereoBuffer buf = testsupport::makeNoise(m.tapeLeft.capacity() + 3000, 7);
    play(m, buf, 0, buf.size());
    EXPECT_TRUE(m.finished);
    for (float v : buf.left)
        ASSERT_TRUE(std::isfinite(v));
}

namespace {
// A bar-long run ("bar" at 120 BPM: 88,200 samples) with Slope 0.5 on a
// steady tone at full wet: the tape output alone.
StereoBuffer brakedTone(double hz) {
    EffectContext ctx;
    ZMTapeFingerX m(1, ctx.info, nullptr);
    m.setParameter(0, 1.0f);
    m.setParameter(1, 0.5f);
    m.setdrywet(1.0f);
    m.clock();
    m.unprepare();
    m.setParameter(2, 1.0f);
    StereoBuffer buf = testsupport::makeSine(88192, hz, 44100.0, 0.5f);
    play(m, buf, 0, buf.size());
    return buf;
}

std::span<const float> window(const StereoBuffer& b, std::size_t centre) {
    return std::span<const float>(b.left).subspan(centre - 2048, 4096);
}
}  // namespace

// The finger brakes the tape along its curve (nearly straight at Slope 0.5):
// the read speed falls from 1 towards 0 over the bar, so a 1 kHz tone falls
// through about 954, 750, 523 and 353 Hz.
TEST(ZMTapeFinger, ToneFallsWithTheReadSpeed) {
    const StereoBuffer out = brakedTone(1000.0);
    struct Point {
        std::size_t centre;
        double hz;
    };
    for (const Point& p : {Point{4096, 954.0}, Point{22050, 750.0}, Point{42060, 523.0}, Point{57060, 353.0}}) {
        const double heard = testsupport::dominantFrequency(window(out, p.centre), 44100.0);
        EXPECT_NEAR(p.hz, heard, 0.02 * p.hz) << "at " << p.centre;
    }
}

// The low-pass closes as the tape slows (its coefficient 0.9 m^2 + 0.1 at
// speed m): half way an 8 kHz tone, heard at about 4 kHz, has lost at least
// 6 dB against its level at the start, while a 1 kHz tone keeps its level.
TEST(ZMTapeFinger, LowPassClosesAsTheTapeSlows) {
    auto drop = [](double hz) {
        const StereoBuffer out = brakedTone(hz);
        return testsupport::toDb(testsupport::rms(window(out, 44100)) / testsupport::rms(window(out, 4096)));
    };
    EXPECT_LT(drop(8000.0), -6.0);
    EXPECT_NEAR(0.0, drop(1000.0), 1.0);
}

}  // namespace zmtapefinger_test
