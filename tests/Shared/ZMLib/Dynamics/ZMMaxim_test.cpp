#include "Shared/ZMLib/Dynamics/ZMMaxim.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using testsupport::EffectContext;

// Gain the module applies to a steady left level (right channel at 0.5).
float steadyGain(ZMMaxim& m, float leftLevel) {
    std::vector<float> l(4096, leftLevel), r(4096, 0.5f);
    m.blockprocess(l.data(), r.data(), 4096);
    return r.back() / 0.5f;
}

}  // namespace

TEST(ZMMaxim, CurveAndBlend) {
    struct Case {
        float peakDb, gainDb;
    };
    for (const Case& c : {Case{-60.0f, 30.0f}, Case{-40.0f, 30.0f}, Case{0.0f, 0.0f}, Case{6.0f, -6.0f}}) {
        EffectContext ctx;
        ZMMaxim m(1, ctx.info, nullptr);
        m.setParameter(1, 1.0f);
        EXPECT_NEAR(c.gainDb, 20.0 * std::log10(steadyGain(m, std::pow(10.0f, c.peakDb / 20.0f))), 1e-3) << c.peakDb;
    }
    EffectContext ctx;
    ZMMaxim m(1, ctx.info, nullptr);
    m.setParameter(1, 0.0f);
    testsupport::StereoBuffer b = testsupport::makeNoise(1000, 2, 0.1f);
    const testsupport::StereoBuffer in = b;
    m.blockprocess(b.left.data(), b.right.data(), 1000);
    EXPECT_EQ(in.left, b.left);
    EXPECT_EQ(in.right, b.right);
}

// Only the left channel is measured: a right-only signal gets the silent
// detector's +30 dB times max.
TEST(ZMMaxim, RightChannelIsNotMeasured) {
    EffectContext ctx;
    ZMMaxim m(1, ctx.info, nullptr);
    m.setParameter(1, 0.5f);
    EXPECT_NEAR(1.0f + 0.5f * (std::pow(10.0f, 1.5f) - 1.0f), steadyGain(m, 0.0f), 1e-3f);
}

// rel 0 and 1 release over an eighth of a beat and a beat; a tempo change
// acts only after update.
TEST(ZMMaxim, ReleaseFollowsTheTempoThroughUpdate) {
    EffectContext ctx;
    ZMMaxim m(1, ctx.info, nullptr);
    EXPECT_NEAR(2756.25, 1.0 / m.reciprocal, 0.05);
    m.setParameter(0, 1.0f);
    EXPECT_NEAR(22050.0, 1.0 / m.reciprocal, 0.1);
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_NEAR(22050.0, 1.0 / m.reciprocal, 0.1);
    m.update(true);
    EXPECT_NEAR(44100.0, 1.0 / m.reciprocal, 0.2);
    EXPECT_EQ(1.0f, m.values[0]);
}
