// Three-band equaliser: exact at neutral, the band gains at DC and as heard,
// state clearing, and its value texts (without any message box).
#include "Shared/ZMLib/Filters/ZMEQ.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/FilterResponse.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace zmeq_test {
namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Feeds 64-frame chunks with a shorter last one (1000 frames are 15 full chunks plus 40); the
// buffer is a copy, and the states carry on between chunks.
StereoBuffer wet(ZMEQ& eq, StereoBuffer b, int block = 64) {
    for (size_t pos = 0; pos < b.size(); pos += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), b.size() - pos));
        eq.blockprocessWet(b.left.data() + pos, b.right.data() + pos, n);
    }
    return b;
}

}  // namespace

// The equaliser keeps the base class's name texts; its values read 0 though each default is 0.5,
// and G2 is twice G1, both scaled by the rate.
TEST(Equaliser, InterfaceKeepsTheBaseNames) {
    EffectContext ctx;
    ZMEQ eq(0, ctx.info);
    EXPECT_STREQ(eq.effectName, "ZMEffect unspecified");
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(eq.getParameterName(i), "no name set");
        EXPECT_EQ(eq.values[i], 0.0f);
        EXPECT_EQ(eq.getDefaultValue(static_cast<int>(i)), 0.5f);
        EXPECT_TRUE(eq.getBipolarDisplay(i));
    }
    EXPECT_FALSE(eq.needsClock());
    EXPECT_FLOAT_EQ(eq.getG1(), 3298.575f / 44100.0f);
    EXPECT_FLOAT_EQ(eq.getG2(), 6597.15f / 44100.0f);
}

TEST(Equaliser, NeutralGivesBackTheInputSampleForSample) {
    const StereoBuffer noise = testsupport::makeNoise(8000, 3, 1.0f);
    EffectContext ctx;
    ZMEQ eq(0, ctx.info);
    // Even with values reading 0, a fresh equaliser returns every sample bit for bit.
    const StereoBuffer fresh = wet(eq, noise);
    EXPECT_TRUE(testsupport::sameSamples(fresh.left, noise.left));
    EXPECT_TRUE(testsupport::sameSamples(fresh.right, noise.right));

    // Away from neutral and back: exact again, in both forms.
    for (unsigned i = 0; i < 3; ++i)
        eq.setParameter(i, 0.1f + 0.3f * static_cast<float>(i));
    // Playing with the bands away from neutral fills the states; back at 0.5 the output must still
    // be exact, so nothing left in the states leaks through.
    wet(eq, noise);
    for (unsigned i = 0; i < 3; ++i)
        eq.setParameter(i, 0.5f);
    const StereoBuffer back = wet(eq, noise);
    EXPECT_TRUE(testsupport::sameSamples(back.left, noise.left));
    eq.setdrywet(1.0f);
    StereoBuffer mixed = noise;
    eq.blockprocess(mixed.left.data(), mixed.right.data(), static_cast<int>(mixed.size()));
    EXPECT_TRUE(testsupport::sameSamples(mixed.right, noise.right));
}

TEST(Equaliser, ConstantSettlesToTheLowGainSquared) {
    // DC settles to the low gain squared: 1/64 (1/8 per section) at 0, 3.515625 (1.875 squared) at
    // 1, and 1 at neutral; 0.25 in gives 0.00390625 out at 0.
    for (auto [low, factor] : {std::pair{0.0f, 1.0 / 64.0}, std::pair{1.0f, 3.515625}, std::pair{0.5f, 1.0}}) {
        EffectContext ctx;
        ZMEQ eq(0, ctx.info);
        eq.setParameter(0, low);
        eq.setParameter(1, 0.5f);
        eq.setParameter(2, 0.5f);
        StereoBuffer dc(44100);
        std::fill(dc.left.begin(), dc.left.end(), 0.25f);
        std::fill(dc.right.begin(), dc.right.end(), -0.25f);
        const StereoBuffer out = wet(eq, dc);
        // The tolerance scales with the expected factor, so the smallest case is held just as
        // tightly.
        EXPECT_NEAR(out.left.back(), 0.25 * factor, 1e-5 * factor) << low;
        EXPECT_NEAR(out.right.back(), -0.25 * factor, 1e-5 * factor) << low;
    }
}

TEST(Equaliser, BandsAsHeard) {
    // parameter, value, frequency, gain in dB at least (min) and at most (max)
    struct Case {
        unsigned index;
        float value;
        double hz, min, max;
    };
    // The gains of a band's far end stay within its two sections' gain
    // squared: 1/64 (-36.1 dB) ... 3.515625 (+10.9 dB); the high band peaks a
    // little above it.
    const Case cases[] = {
        {0, 0.0f, 40.0, -36.2, -25.0}, {0, 1.0f, 40.0, 10.0, 10.95},    {2, 0.0f, 16000.0, -60.0, -25.0},
        {2, 1.0f, 16000.0, 9.0, 13.0}, {1, 0.0f, 1000.0, -36.2, -15.0}, {1, 1.0f, 1000.0, 6.0, 10.95},
    };
    for (const Case& c : cases) {
        const testsupport::EffectFactory make = [c](ZMSystemInfo& info) {
            auto eq = std::make_unique<ZMEQ>(0, info);
            eq->setdrywet(1.0f);
            for (unsigned i = 0; i < 3; ++i)  // the owner sends every value at each tick
                eq->setParameter(i, i == c.index ? c.value : 0.5f);
            return eq;
        };
        // One sine gain with the mix at 1, compared against the case's lower and upper limit in
        // dB.
        const double db = testsupport::sineGainsDb(make, {c.hz}, EffectCallForm::Block)[0];
        EXPECT_GE(db, c.min) << c.index << " " << c.value;
        EXPECT_LE(db, c.max) << c.index << " " << c.value;
    }
}

TEST(Equaliser, RateChangeAndRunStartClearTheState) {
    EffectContext ctx;
    ZMEQ eq(0, ctx.info);
    eq.setParameter(0, 0.9f);
    auto played = [&] {
        wet(eq, testsupport::makeNoise(1000, 8));
        // Two particular state slots must be nonzero after playing, so a later clear is actually
        // visible.
        return eq.getState(0)[1] != 0.0f && eq.getState(1)[3] != 0.0f;
    };
    auto cleared = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4; ++i)
                if (eq.getState(c)[i] != 0.0f)
                    return false;
        return true;
    };
    ASSERT_TRUE(played());
    ctx.info.setSampleRate(48000.0f);
    // The new rate is set on the info before onSRATEChange, which then clears all eight states and
    // rescales G1 and G2 to 48000.
    eq.onSRATEChange();
    EXPECT_TRUE(cleared());
    EXPECT_FLOAT_EQ(eq.getG1(), 3298.575f / 48000.0f);
    EXPECT_FLOAT_EQ(eq.getG2(), 6597.15f / 48000.0f);
    ASSERT_TRUE(played());
    // prepare reports true and clears the states as well, after they were refilled by playing
    // again.
    EXPECT_TRUE(eq.prepare());
    EXPECT_TRUE(cleared());
}

TEST(Equaliser, PercentTextsWithoutAMessageBox) {
    testsupport::RecordingMessageSink sink;
    EffectContext ctx;
    ZMEQ eq(0, ctx.info);
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // Three significant figures: 0.5 gives "50.0 %", 1 gives "100 %", 0.05 gives "5.00 %" and 0
    // gives "0.00 %"; index 3 yields an empty string.
    const Case cases[] = {{0, 0.5f, "50.0 %"},   {1, 1.0f, "100 %"},  {2, 0.05f, "5.00 %"},
                          {2, 0.123f, "12.3 %"}, {0, 0.0f, "0.00 %"}, {3, 0.5f, ""}};
    for (const Case& c : cases) {
        char text[kZMValueTextSize] = "junk";
        eq.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
    // The recording sink must stay empty, so no message was raised while the texts were made.
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace zmeq_test
