#include "Shared/ZMLib/Modulation/ZMChorus.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;
constexpr float kPi = 3.1415927f;

void playInCalls(ZMChorus& c, StereoBuffer& b, int size, bool wetOnly = false) {
    for (std::size_t pos = 0; pos < b.size(); pos += static_cast<std::size_t>(size)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), b.size() - pos));
        if (wetOnly)
            c.blockprocessWet(b.left.data() + pos, b.right.data() + pos, n);
        else
            c.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}

std::size_t loudest(const std::vector<float>& x) {
    std::size_t at = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[at]))
            at = i;
    return at;
}
}  // namespace

TEST(ZMChorus, DepthZeroIsAPlainDelayOf511) {
    EffectContext ctx;
    ZMChorus c(1, ctx.info);
    c.setParameter(0, 0.8f);
    const StereoBuffer in = testsupport::makeNoise(1500, 6);
    StereoBuffer out = in;
    playInCalls(c, out, 29, true);
    for (std::size_t i = 511; i < in.size(); ++i) {
        ASSERT_EQ(in.left[i - 511], out.left[i]) << i;
        ASSERT_EQ(in.right[i - 511], out.right[i]) << i;
    }
}

// Width 1 reads the right ring half an LFO period away: with the sine
// standing at its top the left delay is 511 - 1.9 x 256, the right one 511 -
// 0.1 x 256; width 0 reads both alike.
TEST(ZMChorus, WidthMovesTheRightRead) {
    for (float width : {0.0f, 1.0f}) {
        EffectContext ctx;
        ZMChorus c(1, ctx.info);
        c.setParameter(1, 1.0f);
        c.setParameter(3, width);
        c.phase = kPi / 2.0f;
        StereoBuffer b = testsupport::makeImpulse(600, 0);
        playInCalls(c, b, 32, true);
        EXPECT_EQ(25u, loudest(b.left));
        EXPECT_EQ(width > 0.0f ? 485u : 25u, loudest(b.right)) << width;
    }
}

// A shape change moves the phase so that the LFO value carries on; the
// shape in use keeps the phase.
TEST(ZMChorus, ShapeChangeKeepsTheLfoValue) {
    struct Case {
        float from, to, phase, tolerance;
    };
    const Case cases[] = {
        {0.0f, 0.5f, kPi / 4.0f, 1e-5f},  // sine -> triangle
        {0.5f, 0.75f, 2.0f, 1e-5f},       // triangle -> cubed triangle
        {0.75f, 1.0f, 4.0f, 1e-4f},       // -> second cubic
        {1.0f, 0.0f, 5.5f, 1e-4f},        // -> sine
        {0.0f, 1.0f, 0.3f, 1e-4f},        // sine -> second cubic
        {1.0f, 0.5f, 2.5f, 1e-4f},        // second cubic -> triangle
    };
    for (const Case& k : cases) {
        EffectContext ctx;
        ZMChorus c(1, ctx.info);
        c.setlfostyle(k.from);
        c.phase = k.phase;
        const float before = c.shape(c.phase);
        c.setlfostyle(k.to);
        EXPECT_NEAR(before, c.shape(c.phase), k.tolerance) << k.from << " -> " << k.to;
        EXPECT_GE(c.phase, 0.0f);
        EXPECT_LE(c.phase, 2.0f * kPi);
        const float kept = c.phase;
        c.setlfostyle(k.to);
        EXPECT_EQ(kept, c.phase);
    }
    EXPECT_NEAR(
        std::sin(kPi / 4.0f) * kPi / 2.0f,
        [] {
            EffectContext ctx;
            ZMChorus c(1, ctx.info);
            c.phase = kPi / 4.0f;
            c.setlfostyle(0.5f);
            return c.phase;
        }(),
        1e-6f);
}

TEST(ZMChorus, ShapesAndTexts) {
    EXPECT_FLOAT_EQ(1.0f, zmbtri(kPi / 2.0f));
    EXPECT_NEAR(-1.0f, zmbtri(1.5f * kPi), 1e-6f);
    EXPECT_NEAR(-0.125f, zmbcubic(1.75f * kPi), 1e-6f);
    EXPECT_NEAR(1.0f, zmbcubic2(kPi / 2.0f), 1e-6f);
    EXPECT_NEAR(-1.0f, zmbcubic2(1.5f * kPi), 1e-6f);
    EXPECT_NEAR(-0.75f, zmbcubic2(0.0f), 1e-6f);
    EffectContext ctx;
    ZMChorus c(1, ctx.info);
    struct Text {
        unsigned index;
        float x;
        const char* text;
    };
    const Text texts[] = {{2, 0.25f, "SINE"},     {2, 0.5f, "TRI"},   {2, 0.75f, "CUBIC"}, {2, 1.0f, "CUBIC1"},
                          {3, 0.5f, "90.000000"}, {1, 0.5f, "50.00"}, {0, 0.25f, "25.00"}};
    char text[kZMValueTextSize];
    for (const Text& t : texts) {
        c.getParameterValueString(t.index, t.x, text);
        EXPECT_STREQ(t.text, text) << t.index << " " << t.x;
    }
    c.setAttribute(0, 1);
    c.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ("1/32", text);
}

TEST(ZMChorus, RateFreeAndSynced) {
    EffectContext ctx;
    ZMChorus c(1, ctx.info);
    c.setParameter(0, 0.5f);  // 40 x 0.125 = 5 Hz
    EXPECT_NEAR(2.0 * M_PI * 5.0 / 44100.0, c.increment, 1e-8);
    c.setAttribute(0, 1);
    c.setParameter(0, 11.0f / 15.0f);  // "1/8": 11025 samples per period
    EXPECT_FLOAT_EQ(6.2831855f / 11025.0f, c.increment);
    c.setParameter(0, 0.0f);
    EXPECT_EQ(0.0f, c.increment);
    c.phase = 1.0f;
    StereoBuffer b = testsupport::makeNoise(256, 2);
    playInCalls(c, b, 32);
    EXPECT_EQ(1.0f, c.phase);
    // After reset nothing moves until the parameters are set again.
    c.reset();
    EXPECT_EQ(0.0f, c.depth);
    EXPECT_EQ(0.0f, c.increment);
    playInCalls(c, b, 32);
    EXPECT_EQ(0.0f, c.phase);
}

// With the wet gain 0 on two calls in a row the second passes unchanged and
// silence enters the rings; a rise from 0 fades the ring input in over one
// control period, a fall fades it out.
TEST(ZMChorus, WetGainFadesTheRingInput) {
    EffectContext ctx;
    ZMChorus c(1, ctx.info);
    c.setdrywet(1.0f);
    StereoBuffer ones(32);
    auto fill = [&](float v) {
        std::fill(ones.left.begin(), ones.left.end(), v);
        std::fill(ones.right.begin(), ones.right.end(), v);
    };
    fill(1.0f);
    c.blockprocess(ones.left.data(), ones.right.data(), 32);  // rise from 0: fade in
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR((i + 1) / 32.0f, c.ringLeft[i], 1e-6f) << i;
    fill(1.0f);
    c.blockprocess(ones.left.data(), ones.right.data(), 32);  // steady
    EXPECT_EQ(1.0f, c.ringLeft[40]);
    c.setdrywet(0.0f);
    fill(1.0f);
    c.blockprocess(ones.left.data(), ones.right.data(), 32);  // fall to 0: fade out
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(1.0f - (i + 1) / 32.0f, c.ringLeft[64 + i], 1e-6f) << i;
    const StereoBuffer in = testsupport::makeNoise(32, 9);
    StereoBuffer b = in;
    c.blockprocess(b.left.data(), b.right.data(), 32);  // second call at 0
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, b.right));
    for (int i = 96; i < 128; ++i)
        EXPECT_EQ(0.0f, c.ringLeft[i]) << i;
}

// The ramps of a wet-gain change last one control period whatever the call
// size: calls of 1024 sound like calls of 32, and the gains stay in 0..1.
TEST(ZMChorus, WetGainRampsLastOnePeriodInLongCalls) {
    const StereoBuffer in = testsupport::makeNoise(4096, 12);
    std::vector<StereoBuffer> outs;
    for (int size : {32, 1024}) {
        EffectContext ctx;
        ZMChorus c(1, ctx.info);
        c.setParameter(0, 0.6f);
        c.setParameter(1, 0.7f);
        StereoBuffer b = in;
        for (std::size_t pos = 0; pos < b.size(); pos += static_cast<std::size_t>(size)) {
            if (pos % 2048 == 0)
                c.setdrywet(pos == 0 ? 0.9f : 0.2f);
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), b.size() - pos));
            c.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
            ASSERT_GE(c.gain, 0.0f);
            ASSERT_LE(c.gain, 1.0f);
            ASSERT_GE(c.fade, 0.0f);
            ASSERT_LE(c.fade, 1.0f);
        }
        EXPECT_FLOAT_EQ(std::sqrt(0.2f), c.gain) << size;
        outs.push_back(b);
    }
    for (std::size_t k = 1; k < outs.size(); ++k)
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_NEAR(outs[0].left[i], outs[k].left[i], 1e-6f) << i;
            ASSERT_NEAR(outs[0].right[i], outs[k].right[i], 1e-6f) << i;
        }
}
