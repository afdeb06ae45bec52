/*
 * Checks ZMSpringReverb through its parameters, attributes and block calls, then reads its public
 * state: glide and ramp values, loop and emphasis gains, dispersion lane periods, the low-cut
 * table, option and value texts, and the lines after a sample-rate change. Each test builds a
 * fresh reverb on its own EffectContext, so nothing carries over between cases. Values set by
 * setParameter are read only after settle has played enough silence for glides and ramps to reach
 * them. Audio tests play buffers and check the left channel's peak, finiteness and T30.
 */
#include "Shared/ZMLib/Reverbs/ZMSpringReverb.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zmspringreverb_test {
using reverbtest::play;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

std::unique_ptr<ZMSpringReverb> makeSpring(EffectContext& ctx) {
    return std::unique_ptr<ZMSpringReverb>(new ZMSpringReverb(1, ctx.info, nullptr));
}

// 400 control periods of silence: every glide and ramp lands.
void settle(ZMSpringReverb& s) {
    // 400 × 32 gives 12800 samples; the buffer's output is thrown away, and only the reverb's
    // state matters afterwards.
    StereoBuffer quiet(400 * 32);
    play(s, quiet);
}

}  // namespace

TEST(ZMSpringReverb, SettledSpringLengthsFollowSize) {
    struct Case {
        float size;
        float la, lb, ma, na, mb, nb;
    };
    const Case cases[] = {{0.0f, 314.18f, 194.17f, 2646.1f, 1635.4f, 1635.4f, 1010.7f},
                          {1.0f, 626.87f, 387.43f, 5279.7f, 3263.1f, 3263.1f, 2016.7f}};
    for (const Case& c : cases) {
        EffectContext ctx;
        auto s = makeSpring(ctx);
        // Only size is set here; tail and the other parameters keep their defaults.
        s->setParameter(0, c.size);
        settle(*s);
        EXPECT_NEAR(c.la, s->lengthGlideA.current, 0.02f) << c.size;
        EXPECT_NEAR(c.lb, s->lengthGlideB.current, 0.02f) << c.size;
        EXPECT_NEAR(c.ma, s->allpassGlide2A.current, 0.2f) << c.size;
        EXPECT_NEAR(c.na, s->allpassGlide3A.current, 0.2f) << c.size;
        EXPECT_NEAR(c.mb, s->allpassGlide2B.current, 0.2f) << c.size;
        EXPECT_NEAR(c.nb, s->allpassGlide3B.current, 0.2f) << c.size;
        // The ramps that carry them into the audio path have arrived too.
        EXPECT_NEAR(c.la, s->ramp[ZMSpringReverb::kLineA], 0.02f);
        // Return1B's ramp carries half of glide B's length, e.g. 0.5 × 387.43 ≈ 193.7 at size 1.
        EXPECT_NEAR(0.5f * c.lb, s->ramp[ZMSpringReverb::kReturn1B], 0.02f);
    }
}

TEST(ZMSpringReverb, LoopGainFollowsTailAndSize) {
    struct Case {
        float size, tail, gain;
    };
    // The two cases are opposite corners: large size with no tail gives 0.7490, small size with
    // full tail gives 0.9910.
    for (const Case& c : {Case{1.0f, 0.0f, 0.7490f}, Case{0.0f, 1.0f, 0.9910f}}) {
        EffectContext ctx;
        auto s = makeSpring(ctx);
        s->setParameter(0, c.size);
        s->setParameter(1, c.tail);
        settle(*s);
        EXPECT_NEAR(c.gain, s->loopGain, 5e-4f) << c.size << " " << c.tail;
    }
}

TEST(ZMSpringReverb, EmphasisBoostAndAttenuation) {
    struct Case {
        float emph, attenuation, boost;
    };
    for (const Case& c : {Case{0.0f, 0.70795f, 1.4105f}, Case{1.0f, 0.089125f, 11.108f}}) {
        EffectContext ctx;
        auto s = makeSpring(ctx);
        // No settle is needed, since the attenuation target and the band coefficients are read
        // straight after setParameter; the attenuation falls as the boost rises.
        s->setParameter(3, c.emph);
        EXPECT_NEAR(c.attenuation, s->outputGainTarget, 1e-5f) << c.emph;
        // The band's peak gain is 1 / d, so the filter peaks at 1 + E / d.
        EXPECT_NEAR(c.boost, 1.0f + s->emphE / s->emphD, 2e-3f) << c.emph;
    }
}

TEST(ZMSpringReverb, DispersionChoicesSetTheLanePeriods) {
    struct Case {
        int choice;
        float a[3], b[3];
    };
    // Choices outside 0..3 are held to the list's ends. In every choice lanes 0 and 1 match
    // between A and B, while B's lane 2 is longer than A's.
    const Case cases[] = {
        {0, {168.56f, 206.45f, 252.85f}, {168.56f, 206.45f, 309.68f}},
        {1, {59.60f, 72.99f, 89.40f}, {59.60f, 72.99f, 109.49f}},
        {2, {21.07f, 25.81f, 31.61f}, {21.07f, 25.81f, 38.71f}},
        {3, {7.45f, 9.12f, 11.17f}, {7.45f, 9.12f, 13.69f}},
        {7, {7.45f, 9.12f, 11.17f}, {7.45f, 9.12f, 13.69f}},             // above the list: "Higher"
        {-5, {168.56f, 206.45f, 252.85f}, {168.56f, 206.45f, 309.68f}},  // below it: "Low"
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        auto s = makeSpring(ctx);
        s->setAttribute(0, c.choice == 0 ? 1 : 0);  // so that every choice starts a glide
        s->setAttribute(0, c.choice);
        for (int lane = 0; lane < 3; ++lane) {
            EXPECT_NEAR(c.a[lane], s->laneGlidesA[lane].target, 0.01f) << c.choice << " lane " << lane;
            EXPECT_NEAR(c.b[lane], s->laneGlidesB[lane].target, 0.01f) << c.choice << " lane " << lane;
        }
    }
}

TEST(ZMSpringReverb, LowCutChoices) {
    const float hz[4] = {32.70f, 68.30f, 142.65f, 297.94f};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(hz[c], ZMSpringReverb::lowCutFrequency(c), 0.01f) << c;
    // An index past the table's end reads its last entry, so 9 returns the same 297.94 as choice
    // 3.
    EXPECT_EQ(ZMSpringReverb::lowCutFrequency(3), ZMSpringReverb::lowCutFrequency(9));
}

TEST(ZMSpringReverb, AttributeOptionsAreAppended) {
    EffectContext ctx;
    auto s = makeSpring(ctx);
    // getAttributeOptions appends without clearing: "kept" stays first, attribute 1 adds nothing,
    // and attribute 2 adds four low-cut names after the dispersion names.
    std::vector<std::string> list{"kept"};
    s->getAttributeOptions(0, list);
    EXPECT_EQ((std::vector<std::string>{"kept", "Low", "Medium", "High", "Higher"}), list);
    s->getAttributeOptions(1, list);
    EXPECT_EQ(5u, list.size());
    s->getAttributeOptions(2, list);
    EXPECT_EQ((std::vector<std::string>{"kept", "Low", "Medium", "High", "Higher", "32Hz", "68Hz", "140Hz", "300Hz"}),
              list);
}

TEST(ZMSpringReverb, PercentTextsForEveryIndex) {
    EffectContext ctx;
    auto s = makeSpring(ctx);
    // The text keeps three significant digits and the sign, the same for indices 0, 2 and 7:
    // 0.6398 rounds to "64.0 %".
    const std::pair<float, const char*> cases[] = {
        {0.05f, "5.00 %"}, {0.6398f, "64.0 %"}, {1.0f, "100 %"}, {-0.5f, "-50.0 %"}};
    for (unsigned index : {0u, 2u, 7u}) {
        for (const auto& [x, text] : cases) {
            char out[32];
            s->getParameterValueString(index, x, out);
            EXPECT_EQ(std::string(text), out) << index << " " << x;
        }
    }
}

TEST(ZMSpringReverb, DryUntilTheFirstClockThenAVanishingWetShare) {
    EffectContext ctx;
    auto s = makeSpring(ctx);
    const StereoBuffer input = testsupport::makeNoise(32, 5, 0.9f);
    StereoBuffer b = input;
    // A single 32-sample call made before any clock leaves both channels bit-identical to the
    // input.
    s->blockprocess(b.left.data(), b.right.data(), 32);
    EXPECT_EQ(input.left, b.left);
    EXPECT_EQ(input.right, b.right);
    StereoBuffer more = testsupport::makeNoise(44100, 6, 0.5f);
    const StereoBuffer moreIn = more;
    // With the mix never set, a further second of noise stays within 1e-6 of its input.
    play(*s, more);
    double worst = 0.0;
    for (std::size_t i = 0; i < more.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(more.left[i]) - moreIn.left[i]));
    EXPECT_LT(worst, 1e-6);
}

TEST(ZMSpringReverb, RingsAndDecaysWithTail) {
    double t30[2];
    const float tails[2] = {0.0f, 1.0f};
    for (int k = 0; k < 2; ++k) {
        EffectContext ctx;
        auto s = makeSpring(ctx);
        s->setParameter(1, tails[k]);
        s->setdrywet(1.0f);
        StereoBuffer warm(4410);
        play(*s, warm);
        StereoBuffer ir = testsupport::makeImpulse(3 * 44100, 0, 1.0f);
        play(*s, ir);
        EXPECT_TRUE(testsupport::allFinite(ir));
        EXPECT_GT(testsupport::peak(ir.left), 1e-3);
        t30[k] = testsupport::t30Seconds(ir, 44100.0);
    }
    EXPECT_GT(t30[1], 2.0 * t30[0]);
}

TEST(ZMSpringReverb, RateChangeClearsTheLinesAndKeepsTheFilters) {
    EffectContext ctx;
    auto s = makeSpring(ctx);
    s->setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(8820, 8, 0.5f);
    play(*s, b);
    // The filter coefficients are captured before the change and must be bit-equal after it, while
    // the line lengths follow the new rate.
    const float colorK = s->color.k;
    const float lowCutK = s->lowCut.k;
    ctx.info.setSampleRate(48000.0f);
    s->onSRATEChange();
    EXPECT_EQ(colorK, s->color.k);
    EXPECT_EQ(lowCutK, s->lowCut.k);
    EXPECT_EQ(48000, s->forwardLineA.length);
    EXPECT_EQ(208979, s->returnAllpass2B.line.length);
    // These lines and every A dispersion lane held noise before the change, and each of their
    // samples must now be zero.
    for (const ZMSpringReverb::Line* l : {&s->forwardLineA, &s->returnLineB, &s->returnAllpass2A.line})
        for (std::size_t i = 0; i < l->buffer.size(); ++i)
            ASSERT_EQ(0.0f, l->buffer[i]);
    for (const ZMArray<float>& lane : s->dispersionA.lanes)
        for (std::size_t i = 0; i < lane.size(); ++i)
            ASSERT_EQ(0.0f, lane[i]);
}

// Choices below the list and sizes far above 1 at 192 kHz keep every delay
// inside its buffer (the sanitizers watch the reads).
TEST(ZMSpringReverb, ExtremeChoiceAndSizeStayInsideTheBuffers) {
    // At 192 kHz, with choice -5, size 10 and tail 5, the final glide positions are compared with
    // the lengths of the buffers they read.
    EffectContext ctx(192000.0f);
    auto s = makeSpring(ctx);
    s->setAttribute(0, -5);
    s->setParameter(0, 10.0f);
    s->setParameter(1, 5.0f);
    s->setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(192000, 12, 0.5f);
    play(*s, b);
    EXPECT_TRUE(testsupport::allFinite(b));
    for (int lane = 0; lane < 3; ++lane)
        EXPECT_LT(s->laneGlidesB[lane].current, static_cast<float>(s->dispersionB.length));
    EXPECT_LT(s->allpassGlide2A.current, static_cast<float>(s->returnAllpass2A.line.length));
}

}  // namespace zmspringreverb_test
