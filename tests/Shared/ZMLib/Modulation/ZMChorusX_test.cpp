/*
 * Checks the two-LFO chorus family. It covers ZMChorusX's mono handling and Stereo fold, the lower
 * bound of its taps at the shallowest depth, and sub-sample reads in ZMChorusVoices. It also
 * covers each module's routing at mix 0, the texts and names of the stereo variants, and how
 * centres behave across a sample-rate change. The play helper ticks the control clock once before
 * every 32-sample block.
 */
#include "Shared/ZMLib/Modulation/ZMChorusX.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zmchorusx_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

void play(ZMEffect& m, StereoBuffer& b) {
    for (std::size_t pos = 0; pos < b.size(); pos += 32) {
        const int n = static_cast<int>(std::min<std::size_t>(32, b.size() - pos));
        m.clock();
        m.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}
}  // namespace

// ZMChorusX reads only the left input; at Stereo 0 both outputs are equal.
TEST(ZMChorusX, IgnoresTheRightInputAndFoldsToMono) {
    EffectContext ctx;
    ZMChorusX a(1, ctx.info);
    ZMChorusX b(1, ctx.info);
    a.setParameter(2, 0.0f);
    b.setParameter(2, 0.0f);
    StereoBuffer x = testsupport::makeNoise(8192, 1);
    StereoBuffer y = x;
    // y differs from x only in its right input, so equal outputs show that this input is never
    // read.
    y.right = testsupport::makeNoise(8192, 2).right;
    play(a, x);
    play(b, y);
    EXPECT_TRUE(testsupport::sameSamples(x.left, y.left));
    EXPECT_TRUE(testsupport::sameSamples(x.right, y.right));
    // From sample 64 on, Stereo 0 keeps the two outputs within 1e-6 of each other.
    for (std::size_t i = 64; i < x.size(); ++i)
        ASSERT_NEAR(x.left[i], x.right[i], 1e-6) << i;
}

// Depth 0 centres the LFOs at 0.2 and 0.238197 ms; no tap goes below 0.
TEST(ZMChorusX, ShallowestDepthKeepsTapsAboveZero) {
    EffectContext ctx;
    ZMChorusX c(1, ctx.info);
    c.setParameter(1, 0.0f);
    // Centres are kept in samples; dividing by samples per ms gives milliseconds.
    EXPECT_NEAR(0.2, c.voices.centreA / c.samplesPerMs, 1e-6);
    EXPECT_NEAR(0.238197, c.voices.centreB / c.samplesPerMs, 1e-6);
    float lowest = 1e9f;
    // Follows play's cadence without audio: one clock, then 32 tap advances, repeated 3000 times.
    // The lowest tap must reach below 0.1 ms but never go negative.
    for (int k = 0; k < 3000; ++k) {
        c.clock();
        for (int s = 0; s < 32; ++s) {
            c.voices.advance();
            for (const auto& t : c.voices.taps)
                lowest = std::min(lowest, t.current);
        }
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LT(lowest, 0.1f * c.samplesPerMs);
}

// A tap below one sample reads between the newest sample and the one before.
TEST(ZMChorusX, SubSampleTapInterpolatesTheNewestSamples) {
    EffectContext ctx;
    ZMChorusVoices v(ctx.info);
    const float line[8] = {0, 1, 2, 3, 10, 20, 5, 6};
    v.taps[0].jumpTo(0.25f);
    // read takes the tap, the line, its length and the newest position. Tap 0 at 0.25 from
    // position 5 blends line[5] = 20 with line[4] = 10, giving 0.75 x 20 + 0.25 x 10 = 17.5.
    EXPECT_FLOAT_EQ(0.75f * 20.0f + 0.25f * 10.0f, v.read(0, line, 8, 5));
    v.taps[1].jumpTo(0.5f);
    // At position 0 the sample before wraps to line[7] = 6, so half a sample gives 0.5 x 0 + 0.5 x
    // 6 = 3.
    EXPECT_FLOAT_EQ(0.5f * 0.0f + 0.5f * 6.0f, v.read(1, line, 8, 0));
}

// At mix 0 the stereo modules pass both inputs; ZMChorusX gives the left
// input on both outputs at Stereo 1 and 1.414214 x it at Stereo 0.
TEST(ZMChorusX, DryMixRoutings) {
    const StereoBuffer in = testsupport::makeNoise(4096, 3);
    EffectContext ctx;
    struct Case {
        std::unique_ptr<ZMEffect> module;
        float stereo;
        bool passesRight;
        double gain;
    };
    // A stereo value of -1 leaves the Stereo parameter unset; 1.414214 is the square root of 2.
    Case cases[4] = {{std::make_unique<ZMChorusXStereo>(1, ctx.info), -1.0f, true, 1.0},
                     {std::make_unique<ZMChorusYStereo>(1, ctx.info), -1.0f, true, 1.0},
                     {std::make_unique<ZMChorusX>(1, ctx.info), 1.0f, false, 1.0},
                     {std::make_unique<ZMChorusX>(1, ctx.info), 0.0f, false, 1.414214}};
    for (Case& c : cases) {
        if (c.stereo >= 0.0f)
            c.module->setParameter(2, c.stereo);
        c.module->setdrywet(0.0f);
        StereoBuffer b = in;
        play(*c.module, b);
        for (std::size_t i = 64; i < in.size(); ++i) {
            ASSERT_NEAR(c.gain * in.left[i], b.left[i], 1e-5) << c.module->effectName << " " << i;
            ASSERT_NEAR(c.gain * (c.passesRight ? in.right[i] : in.left[i]), b.right[i], 1e-5)
                << c.module->effectName << " " << i;
        }
    }
}

TEST(ZMChorusX, TwoEngineTextsAndNames) {
    EffectContext ctx;
    ZMChorusYStereo y(1, ctx.info);
    char text[64];
    y.getParameterValueString(1, 0.5f, text);
    // Below 100 % the text shows one decimal; at 100 % it shows none.
    EXPECT_STREQ("50.0 %", text);
    y.getParameterValueString(1, 1.0f, text);
    EXPECT_STREQ("100 %", text);
    EXPECT_STREQ("Macro", y.effectName);
    EXPECT_FLOAT_EQ(0.47f, y.getDefaultValue(1));
    ZMChorusXStereo s(1, ctx.info);
    s.getParameterValueString(0, 0.5f, text);
    EXPECT_STREQ("todo", text);
    EXPECT_STREQ("ZMChorusXStereo", s.effectName);
}

// After a sample-rate change the centres keep their samples until Depth is
// set; taps longer than the new, shorter line read inside it.
TEST(ZMChorusX, CentresKeepTheirSamplesUntilDepthIsSet) {
    EffectContext ctx(96000.0f);
    ZMChorusX c(1, ctx.info);
    c.setParameter(1, 1.0f);
    const float before = c.voices.centreB;
    ctx.info.setSampleRate(22050.0f);
    c.onSRATEChange();
    EXPECT_EQ(before, c.voices.centreB);
    // The kept centre now lies beyond two thirds of the shorter line, so 1.5 times it overruns the
    // line. The play below must still stay finite.
    EXPECT_GT(1.5f * before, static_cast<float>(c.line.length));
    StereoBuffer b = testsupport::makeNoise(8192, 7);
    play(c, b);
    EXPECT_TRUE(testsupport::allFinite(b));
    c.setParameter(1, 1.0f);
    // Setting depth again rescales the centre by the rate ratio, here 22050 / 96000, about 0.23.
    EXPECT_NEAR(before * 22050.0f / 96000.0f, c.voices.centreB, 1e-3);
}

}  // namespace zmchorusx_test
