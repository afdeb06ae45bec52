#include "Shared/ZMLib/Dynamics/ZMAmp.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testsupport::EffectContext;

// The gate on the module-wide level 1.0: the follower settles at
// 0.010526338, the gate stays open below Gate 0.1147 and closes above; Gate
// 0 keeps it open.
TEST(ZMAmp, GateOnTheModuleWideLevel) {
    for (auto [gate, open] : {std::pair{0.0f, 1}, std::pair{0.11f, 1}, std::pair{0.12f, 0}, std::pair{0.5f, 0}}) {
        EffectContext ctx;
        ZMAmp m(1, ctx.info);
        float l[32] = {}, r[32] = {};
        for (int i = 0; i < 200; ++i) {
            m.setParameter(2, gate);  // as the owner does, once per period
            m.blockprocess(l, r, 32);
            ASSERT_LE(m.gateGain, 1.0f);
        }
        EXPECT_NEAR(0.010526338f, m.follower, 1e-7f);
        EXPECT_EQ(open, m.gateOpen) << gate;
        EXPECT_EQ(open ? 1.0f : 0.0f, std::round(m.gateGain)) << gate;
    }
}

// A gain target sent every period is reached one period later; a target of
// 0 from below 0.0001 snaps to silence at once.
TEST(ZMAmp, GainRamp) {
    EffectContext ctx;
    ZMAmp m(1, ctx.info);
    m.setdrywet(1.0f);  // dry 0, wet 1
    testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Block);
    driver.setParameter(0, 0.8f);
    driver.setParameter(1, 0.5f);
    driver.start(1e6);
    testsupport::StereoBuffer b(64);
    driver.processBuffer(b, 64);
    EXPECT_NEAR(0.8f, m.currentGain, 1e-6f);

    m.currentGain = 0.00005f;
    m.setParameter(0, 0.0f);
    EXPECT_EQ(0.0f, m.currentGain);
    EXPECT_EQ(0.0f, m.increment);
}

// Pan gains and texts agree: "L100" puts the signal on the left.
TEST(ZMAmp, PanAndTexts) {
    EffectContext ctx;
    ZMAmp m(1, ctx.info);
    m.setdrywet(1.0f);
    m.clock();
    const float k = m.wetGain * 2.828426f;
    EXPECT_FLOAT_EQ(std::sqrt(0.5f) * k, m.leftGain);
    EXPECT_FLOAT_EQ(m.leftGain, m.rightGain);
    for (int i = 0; i < 60; ++i)
        m.setParameter(1, 0.0f);
    m.clock();
    EXPECT_NEAR(k, m.leftGain, 1e-4f);
    EXPECT_NEAR(0.0f, m.rightGain, 1e-4f);

    struct Case {
        unsigned index;
        float x;
        const char* text;
    };
    for (const Case& c :
         {Case{1, 0.0f, "L100"}, Case{1, 1.0f, "R100"}, Case{1, 0.49f, "Center"}, Case{1, 0.51f, "Center"},
          Case{1, 0.25f, "L50"}, Case{1, -5.0f, "L100"}, Case{0, 1.0f, "6.00 db"}, Case{0, 0.5f, "0.00 db"},
          Case{0, 0.25f, "-48.00 db"}, Case{2, 0.5f, "50.00"}, Case{3, 0.5f, ""}}) {
        char text[32] = "junk";
        m.getParameterValueString(c.index, c.x, text);
        EXPECT_EQ(std::string(c.text), text) << c.index << " " << c.x;
    }
    EXPECT_TRUE(m.getBipolarDisplay(1));
    EXPECT_FALSE(m.getBipolarDisplay(0));
}

// The gate reads the level source it was built on.
TEST(ZMAmp, GateFollowsItsLevelSource) {
    EffectContext ctx;
    float level = 0.0f;
    ZMAmp m(1, level, ctx.info);
    float l[32] = {}, r[32] = {};
    for (int i = 0; i < 100; ++i) {
        m.setParameter(2, 0.2f);
        m.blockprocess(l, r, 32);
    }
    EXPECT_EQ(0, m.gateOpen);
    level = 50.0f;
    m.setParameter(2, 0.2f);
    m.setParameter(2, 0.2f);
    EXPECT_EQ(1, m.gateOpen);
}

// A level that reaches the threshold at every fourth gate update and falls
// below it in between (the follower, 0.811516 of the way back per update,
// peaks at 1/0.9 of the threshold) opens the gate and keeps it open: each
// update at the threshold arms the four-update hold again, so the gate does
// not chatter. After the last peak it stays open four updates more and
// closes at the fifth. Heard on a steady input, one update per period.
TEST(ZMAmp, GateHoldsThroughALevelHoveringAtTheThreshold) {
    EffectContext ctx;
    float level = 0.0f;
    ZMAmp m(1, level, ctx.info);
    m.setdrywet(1.0f);
    const float gate = 0.5f;
    const double threshold = 0.8 * gate * gate;
    const double decay = 0.811516;
    const double peakFollower = threshold / 0.9;
    const float pulse = static_cast<float>(peakFollower * (1.0 - std::pow(decay, 4.0)) / (1.0 - decay) / 0.010526338);
    const int firstPulse = 120, lastPulse = 160, updates = 200;
    const int hold = 4;  // gate updates
    std::vector<int> open;
    for (int u = 0; u < updates; ++u) {
        level = u >= firstPulse && u <= lastPulse && (u - firstPulse) % 4 == 0 ? pulse : 0.0f;
        m.setParameter(0, 1.0f);
        m.setParameter(1, 0.5f);
        m.setParameter(2, gate);
        m.clock();
        float l[32], r[32];
        std::fill(l, l + 32, 1.0f);
        std::fill(r, r + 32, 1.0f);
        m.blockprocess(l, r, 32);
        ASSERT_TRUE(l[31] > 1.0f || l[31] < 1e-3f) << u << ": " << l[31];
        open.push_back(l[31] > 1.0f);
    }
    int opened = -1;
    for (int u = firstPulse; u <= lastPulse && opened < 0; ++u)
        if (open[static_cast<std::size_t>(u)])
            opened = u;
    ASSERT_GE(opened, firstPulse);
    EXPECT_EQ(0, (opened - firstPulse) % 4) << "opens at a peak";
    for (int u = opened; u <= lastPulse + hold; ++u)
        EXPECT_TRUE(open[static_cast<std::size_t>(u)]) << "closed at update " << u;
    for (int u = lastPulse + hold + 1; u < updates; ++u)
        EXPECT_FALSE(open[static_cast<std::size_t>(u)]) << "open at update " << u;
}
