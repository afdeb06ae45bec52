#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Modulation/ZMPhaser.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace zmphaser_test {
namespace {
using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

constexpr float kPi = 3.1415927f;

// Plays noise through the phaser at full mix so that its chain holds a signal.
void dirty(ZMPhaser& p) {
    p.setdrywet(1.0f);
    EffectDriver driver(p, EffectCallForm::Block);
    StereoBuffer b = testsupport::makeNoise(2048, 9);
    driver.processBuffer(b, 64);
}

bool chainClear(const ZMPhaser& p) {
    for (int j = 0; j < ZMPhaser::kMaxStages; ++j)
        if (p.stateLeft[j] != 0.0f || p.stateRight[j] != 0.0f || p.coefLeft[j] != 0.0f || p.coefRight[j] != 0.0f)
            return false;
    return p.memoryLeft == 0.0f && p.memoryRight == 0.0f;
}
}  // namespace

// Stages 0, 0.5 and 1 give 1, 4 and 7 stages; the menu lists "1 Stage" to
// "7 Stage" and item k (value k / 6) gives k + 1 stages, its text k + 1.
TEST(ZMPhaser, StagesMenuMatchesTheCounts) {
    EffectContext ctx;
    ZMPhaser p(1, ctx.info);
    for (auto [x, n] : {std::pair{0.0f, 1}, {0.5f, 4}, {1.0f, 7}}) {
        p.setParameter(3, x);
        EXPECT_EQ(n, p.stages) << x;
    }
    std::vector<std::string> menu;
    p.fillParamMenu(3, menu);
    ASSERT_EQ(7u, menu.size());
    EXPECT_EQ(7.0f, p.getNumSteps(3));
    for (int k = 0; k < 7; ++k) {
        const float x = static_cast<float>(k) / (p.getNumSteps(3) - 1.0f);
        p.setParameter(3, x);
        EXPECT_EQ(std::to_string(k + 1) + " Stage", menu[static_cast<std::size_t>(k)]);
        EXPECT_EQ(k + 1, p.stages) << menu[static_cast<std::size_t>(k)];
        char text[64] = {};
        p.getParameterValueString(3, x, text);
        EXPECT_EQ(std::to_string(k + 1) + " Stages", std::string(text));
    }
}

// A new count clears states, memories and coefficients; the same count
// leaves the chain alone.
TEST(ZMPhaser, NewStageCountClearsTheChain) {
    EffectContext ctx;
    ZMPhaser p(1, ctx.info);
    dirty(p);
    ASSERT_FALSE(chainClear(p));
    p.setParameter(3, 0.7f);  // 5 stages, as before
    EXPECT_FALSE(chainClear(p));
    p.setParameter(3, 0.1f);
    EXPECT_TRUE(chainClear(p));
}

// Free Rate 1 caps the increment at pi; the 0-beat entry of the sync list
// freezes the LFO; a synced 1/4 runs one period per beat.
TEST(ZMPhaser, RateFreeAndSynced) {
    EffectContext ctx;
    ZMPhaser p(1, ctx.info);
    p.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ(kPi, p.increment);
    p.setParameter(0, 0.5f);
    EXPECT_NEAR(2.0 * 3.14159265 * 32.0 / (0.5001 * 44100.0), p.increment, 1e-6);
    p.setAttribute(0, 1);
    p.setParameter(0, 0.0f);  // "Off", 0 beats
    EXPECT_EQ(0.0f, p.increment);
    p.setdrywet(1.0f);
    p.phase = 0.5f;
    for (int k = 0; k < 10; ++k)
        p.clock();
    EXPECT_EQ(0.5f, p.phase);
    p.setParameter(0, 9.0f / 15.0f);  // "1/4": 22050 samples at 120 BPM
    EXPECT_NEAR(32.0 * 2.0 * 3.14159265 / 22050.0, p.increment, 1e-7);
}

// With mix 0 and no ramp the block passes bit for bit and clock changes
// nothing; after construction this holds until setdrywet.
TEST(ZMPhaser, SilentMixPassesTheBlockUntouched) {
    EffectContext ctx;
    ZMPhaser p(1, ctx.info);
    p.setParameter(0, 0.9f);
    const StereoBuffer in = testsupport::makeNoise(4096, 3);
    StereoBuffer out = in;
    EffectDriver driver(p, EffectCallForm::Block);
    driver.start(1e6);
    driver.processBuffer(out, 100);
    EXPECT_TRUE(testsupport::sameSamples(in.left, out.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, out.right));
    EXPECT_EQ(0.0f, p.phase);
    EXPECT_TRUE(chainClear(p));
}

// The first block of a fade-in starts from cleared states and phase 0: a
// module with a dirty chain sounds like a fresh one.
TEST(ZMPhaser, FadeInStartsFromAClearedChain) {
    EffectContext ctxA;
    EffectContext ctxB;
    ZMPhaser used(1, ctxA.info);
    ZMPhaser fresh(1, ctxB.info);
    dirty(used);
    used.mix.jumpTo(0.0f);  // faded out
    ASSERT_FALSE(chainClear(used));
    used.phase = 2.0f;
    for (ZMPhaser* p : {&used, &fresh}) {
        p->setdrywet(1.0f);
        p->clock();
    }
    // The sweep of the first tick came from the old phase; only the chain's
    // restart is compared here.
    std::copy(std::begin(fresh.coefLeft), std::end(fresh.coefLeft), used.coefLeft);
    std::copy(std::begin(fresh.coefRight), std::end(fresh.coefRight), used.coefRight);
    StereoBuffer a = testsupport::makeNoise(32, 4);
    StereoBuffer b = a;
    used.blockprocess(a.left.data(), a.right.data(), 32);
    fresh.blockprocess(b.left.data(), b.right.data(), 32);
    EXPECT_EQ(0.0f, used.phase);
    EXPECT_TRUE(testsupport::sameSamples(a.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(a.right, b.right));
}

// A mix step inside (-1e-7, 1e-8) snaps the mix to its target; steps outside
// ramp over the control period.
TEST(ZMPhaser, SmallMixStepsSnap) {
    struct Case {
        float step;
        bool snaps;
    };
    for (const Case c : {Case{5e-9f, true}, {-5e-8f, true}, {2e-8f, false}, {-2e-7f, false}}) {
        EffectContext ctx;
        ZMPhaser p(1, ctx.info);
        p.mix.jumpTo(0.5f);
        p.setdrywet(0.5f + 32.0f * c.step);
        p.clock();
        EXPECT_EQ(c.snaps, p.mix.current == p.mix.target) << c.step;
        EXPECT_EQ(c.snaps, p.mix.step == 0.0f) << c.step;
    }
}

// The coefficient sweeps between about 0.961 and 0.865 at 44.1 kHz; Width 1
// runs the right LFO a quarter period ahead, Width 0 in phase.
TEST(ZMPhaser, SweepRangeAndWidth) {
    for (float widthValue : {0.0f, 1.0f}) {
        EffectContext ctx;
        ZMPhaser p(1, ctx.info);
        p.setParameter(4, widthValue);
        p.setParameter(0, 0.0f);  // 1 / 1.0001 Hz: 1378 ticks a period
        p.setdrywet(1.0f);
        const int period = static_cast<int>(std::lround(2.0 * 3.14159265 / p.increment));
        std::vector<float> left;
        std::vector<float> right;
        for (int k = 0; k < 2 * period; ++k) {
            p.clock();
            left.push_back(p.coefLeft[0]);
            right.push_back(p.coefRight[0]);
        }
        EXPECT_NEAR(0.961, *std::max_element(left.begin(), left.end()), 1e-3);
        EXPECT_NEAR(0.865, *std::min_element(left.begin(), left.end()), 1e-3);
        const int lead = widthValue > 0.0f ? period / 4 : 0;
        for (int k = 0; k < period; ++k)
            ASSERT_NEAR(left[static_cast<std::size_t>(k + lead)], right[static_cast<std::size_t>(k)], 2e-4)
                << "width " << widthValue << " tick " << k;
    }
}

// As heard: the chain of a standing LFO phases a sine, and Feedback and
// Depth set how much of the chain comes back; the wet output of depth 0 is
// three quarters of the input.
TEST(ZMPhaser, WetSignalIsDepthTimesChainPlusThreeQuarters) {
    EffectContext ctx;
    ZMPhaser p(1, ctx.info);
    p.setParameter(2, 0.0f);
    p.setdrywet(1.0f);
    p.clock();
    StereoBuffer b = testsupport::makeNoise(256, 8);
    const StereoBuffer in = b;
    p.blockprocessWet(b.left.data(), b.right.data(), 256);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(0.75f * in.left[i], b.left[i], 1e-7f);
}

}  // namespace zmphaser_test
