/*
 * Checks ZMQCompMax through its exposed fields and static helpers: the values the Comp control
 * derives, the knee and saturation shapes, the attack and release coefficients, the mix path and
 * the lift that Max gives to quiet input. makeQ gives every case its own module and context. play
 * copies a buffer, feeds it through an EffectDriver in 256-sample calls and returns the result.
 */
#include "Shared/ZMLib/Dynamics/ZMQCompMax.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

// A fresh module per case keeps ramp and detector state from leaking between cases.
std::unique_ptr<ZMQCompMax> makeQ(EffectContext& ctx) {
    return std::unique_ptr<ZMQCompMax>(new ZMQCompMax(1, ctx.info, nullptr));
}

// Taking the buffer by value leaves the caller's input intact for sample-by-sample comparison with
// the output.
StereoBuffer play(ZMQCompMax& m, StereoBuffer b) {
    testsupport::EffectDriver driver(m, testsupport::EffectCallForm::Block);
    // The run length given to start equals the buffer length, so the whole buffer is one run.
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, 256);
    return b;
}

}  // namespace

// The "Comp" law: knee, ratio and gain reference.
TEST(ZMQCompMax, CompLaw) {
    struct Case {
        float comp, s, T, r, g0;
    };
    // Each row lists the expected slope, threshold, ratio target and gain-reference target for one
    // Comp setting; T2 must always be half the gain reference.
    for (const Case& c :
         {Case{0.0f, 0.2846f, -6.831f, 0.3609f, -2.465f}, Case{0.5f, 0.7622f, -18.294f, 0.8402f, -15.371f},
          Case{0.7f, 0.8837f, -21.21f, 0.9081f, -18.0f}}) {
        EffectContext ctx;
        auto m = makeQ(ctx);
        m->setParameter(0, c.comp);
        EXPECT_NEAR(c.s, m->s, 1e-3) << c.comp;
        EXPECT_NEAR(c.T, m->T, 2e-3) << c.comp;
        EXPECT_NEAR(c.r, m->rRamp.target, 1e-3) << c.comp;
        EXPECT_NEAR(c.g0, m->g0Ramp.target, 2e-3) << c.comp;
        EXPECT_FLOAT_EQ(0.5f * m->g0Ramp.target, m->T2);
    }
    // From Comp 0.7 the reference rests at -18 dB and the gain below the
    // knee rises above 0 dB, which G (2 - |G|) turns into an attenuation.
    for (auto [comp, gainDb] : {std::pair{0.7f, 1.264f}, std::pair{1.0f, 5.956f}}) {
        EffectContext ctx;
        auto m = makeQ(ctx);
        m->setParameter(0, comp);
        // Gain below the knee in dB is the reference minus ratio times threshold. At Comp 0.7: -18
        // - 0.9081 x -21.21 = 1.26 dB.
        const float below = m->g0Ramp.target - m->rRamp.target * m->T;
        EXPECT_NEAR(gainDb, below, 2e-3) << comp;
        const float G = std::pow(10.0f, below / 20.0f);
        // G above 1 gives G(2 - G) below 1. For example, 1.264 dB is G = 1.1567, and 1.1567 x
        // 0.8433 = 0.975, a cut.
        EXPECT_LT(G * (2.0f - G), 1.0f);
    }
}

// The knee, the input saturation and the time laws.
TEST(ZMQCompMax, KneeSaturationAndTimes) {
    // The cases expect knee to behave as a softened max of level and threshold. Far below, it
    // gives the threshold; far above, the level; at the threshold it sits w/4 higher (-10 + 5/4 =
    // -8.75).
    EXPECT_EQ(-10.0f, ZMQCompMax::knee(-30.0f, -10.0f, 5.0f));
    EXPECT_EQ(0.0f, ZMQCompMax::knee(0.0f, -10.0f, 5.0f));
    EXPECT_NEAR(-10.0f + 5.0f * 0.25f, ZMQCompMax::knee(-10.0f, -10.0f, 5.0f), 1e-6f);
    struct Case {
        float x, y;
    };
    // The expected values follow x(2 - |x|). For example, 0.5 gives 0.75, 1.5 gives 0.75, and 2
    // gives 0.
    for (const Case& c : {Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{0.5f, 0.75f}, Case{1.5f, 0.75f}, Case{2.0f, 0.0f}})
        EXPECT_EQ(c.y, ZMQCompMax::saturate(c.x)) << c.x;

    EffectContext ctx;
    auto m = makeQ(ctx);
    m->setParameter(2, 0.0f);  // 1 ms
    m->setParameter(3, 1.0f);  // 1 s
    // 1 ms is 44.1 samples at 44.1 kHz; the coefficient times that sample count must equal ln 2,
    // and the release does the same over 1 s.
    EXPECT_NEAR(0.693147, m->attackCoef * 0.001 * 44100.0, 1e-4);
    EXPECT_NEAR(0.693147, m->releaseCoef * 44100.0, 1e-4);
}

// Silent until setdrywet; mix 0 passes the input, mix 1 the processed signal
// alone.
TEST(ZMQCompMax, MixAndSilenceUntilSetDryWet) {
    const StereoBuffer in = testsupport::makeNoise(8192, 5, 0.3f);
    {
        EffectContext ctx;
        auto m = makeQ(ctx);
        const StereoBuffer out = play(*m, in);
        // With no setdrywet call, every output sample is exactly zero.
        EXPECT_EQ(0.0, testsupport::peak(out.left));
        EXPECT_EQ(0.0, testsupport::peak(out.right));
    }
    {
        EffectContext ctx;
        auto m = makeQ(ctx);
        m->setdrywet(0.0f);
        const StereoBuffer out = play(*m, in);
        for (std::size_t i = 64; i < in.size(); ++i)
            ASSERT_EQ(in.left[i], out.left[i]) << i;
    }
    {
        EffectContext ctx;
        auto m = makeQ(ctx);
        m->setdrywet(1.0f);
        const StereoBuffer out = play(*m, in);
        // At mix 1 the dry ramps end at exactly 0 and the wet ramp at 1.
        EXPECT_EQ(0.0f, m->dryLeft.current);
        EXPECT_EQ(0.0f, m->dryRight.current);
        EXPECT_NEAR(1.0f, m->wetLeft.current, 1e-6f);
        EXPECT_GT(testsupport::rms(out.left), 0.0);
    }
}

// Stage 2 lifts a quiet band by -T2 dB times Max; Max 0 leaves it alone.
TEST(ZMQCompMax, MaximiserLiftsQuietMaterial) {
    for (float comp : {0.0f, 1.0f}) {
        double level[2];
        float t2 = 0.0f;
        for (int i = 0; i < 2; ++i) {
            EffectContext ctx;
            auto m = makeQ(ctx);
            m->setParameter(0, comp);
            m->setParameter(1, i == 0 ? 0.0f : 1.0f);
            m->setdrywet(1.0f);
            testsupport::EffectDriver driver(*m, testsupport::EffectCallForm::Block);
            // A 1 kHz sine at 0.001 (-60 dBFS) runs for four seconds; only the last 44100 samples
            // are measured.
            StereoBuffer b = testsupport::makeSine(4 * 44100, 1000.0, 44100.0, 0.001f);
            driver.start(static_cast<double>(b.size()));
            driver.processBuffer(b, 256);
            level[i] = testsupport::rms(testsupport::tail(b.left, 44100));
            t2 = m->T2;
        }
        // The Max 1 over Max 0 level ratio in dB must equal -T2. At Comp 0 the gain reference is
        // -2.465, so T2 is -1.2325, a lift of about 1.23 dB.
        EXPECT_NEAR(-t2, 20.0 * std::log10(level[1] / level[0]), 0.05) << comp;
    }
}
