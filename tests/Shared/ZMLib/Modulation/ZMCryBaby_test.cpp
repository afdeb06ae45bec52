#include "Shared/ZMLib/Modulation/ZMCryBaby.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;
}  // namespace

// Wah 0: centre 450 Hz, r = 1 - theta / 4, gain 0.08; wah 1: 2216.06 Hz,
// r = 1 - theta / 2, gain 0.32. The impulse response peaks near the
// centre: within 3 % up to the middle of the pedal; at wah 1 the broad
// peak sits about 3.4 % higher (2292 Hz), lifted by the differentiated
// input. The first output sample of a fresh module is 0.
TEST(ZMCryBaby, PedalSetsCentreWidthAndGain) {
    struct Case {
        float wah, centre, q, gain, peakTolerance;
    };
    for (const Case c : {Case{0.0f, 450.0f, 4.0f, 0.08f, 0.03f},
                         {1.0f, 2216.06f, 2.0f, 0.32f, 0.04f},
                         {0.5f, 998.6f, 2.828427f, 0.16f, 0.03f}}) {
        EffectContext ctx;
        ZMCryBaby w(1, ctx.info);
        w.setParameter(0, c.wah);
        const double theta = c.centre * 3.14159265 / 44100.0;
        const double r = 1.0 - theta / c.q;
        EXPECT_NEAR(c.gain, w.inputGain, 1e-6) << c.wah;
        EXPECT_NEAR(-r * r, w.feedback2, 1e-5) << c.wah;
        EXPECT_NEAR(2.0 * r * std::cos(2.0 * theta), w.feedback1, 1e-5) << c.wah;

        StereoBuffer ir = testsupport::makeImpulse(16384);
        w.blockprocess(ir.left.data(), ir.right.data(), 16384);
        EXPECT_EQ(0.0f, ir.left[0]);
        double best = 0.0;
        double bestHz = 0.0;
        for (double hz = 200.0; hz < 5000.0; hz += 2.0) {
            const double m = testsupport::responseMagnitude(ir.left, hz, 44100.0);
            if (m > best) {
                best = m;
                bestHz = hz;
            }
        }
        EXPECT_NEAR(c.centre, bestHz, c.peakTolerance * c.centre) << c.wah;
    }
}

// A constant input is differentiated away: once the first difference has
// rung out the output is 0.
TEST(ZMCryBaby, ConstantInputGivesNothing) {
    EffectContext ctx;
    ZMCryBaby w(1, ctx.info);
    w.setParameter(0, 0.3f);
    StereoBuffer b(44100);
    std::fill(b.left.begin(), b.left.end(), 0.5f);
    w.blockprocess(b.left.data(), b.right.data(), 44100);
    EXPECT_LT(testsupport::peak(testsupport::tail(b.left, 4410)), 1e-7);
    EXPECT_GT(testsupport::peak(b.left), 0.01);
}
