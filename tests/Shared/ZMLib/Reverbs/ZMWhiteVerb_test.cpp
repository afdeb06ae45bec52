#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Reverbs/ZMWhiteVerb.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zmwhiteverb_test {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

std::unique_ptr<ZMWhiteVerb> makeWhite(EffectContext& ctx) {
    return std::unique_ptr<ZMWhiteVerb>(new ZMWhiteVerb(1, ctx.info, nullptr));
}

// Plays b in control periods of 32, clock first.
void play(ZMWhiteVerb& r, StereoBuffer& b) {
    for (std::size_t i = 0; i < b.size(); i += 32) {
        r.clock();
        r.blockprocess(b.left.data() + i, b.right.data() + i,
                       static_cast<int>(std::min<std::size_t>(32, b.size() - i)));
    }
}

}  // namespace

TEST(ZMWhiteVerb, DefaultLengthsAtEachRate) {
    struct Case {
        float rate;
        float allpass[2][4], main[2][4];
    };
    const Case cases[] = {
        {44100.0f, {{1213, 1327, 1459, 1601}, {1259, 1381, 1523, 1669}}, {{263, 337, 433, 563}, {293, 383, 491, 631}}},
        {48000.0f, {{1321, 1447, 1583, 1741}, {1381, 1511, 1663, 1823}}, {{283, 367, 467, 613}, {317, 419, 541, 691}}},
    };
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        auto r = makeWhite(ctx);
        for (int chain = 0; chain < 2; ++chain)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(c.allpass[chain][k], r->allpassLength[chain][k]) << c.rate << " " << chain << " " << k;
                EXPECT_EQ(c.main[chain][k], r->mainLength[chain][k]) << c.rate << " " << chain << " " << k;
            }
    }
}

TEST(ZMWhiteVerb, MixFollowsTheSineLawOfItsSquare) {
    EffectContext ctx;
    auto r = makeWhite(ctx);
    const StereoBuffer noise = testsupport::makeNoise(4096, 1, 0.5f);
    StereoBuffer b = noise;
    play(*r, b);
    EXPECT_TRUE(testsupport::sameSamples(noise.left, b.left));
    r->setdrywet(0.5f);
    r->clock();
    StereoBuffer s(32);
    r->blockprocess(s.left.data(), s.right.data(), 32);
    EXPECT_NEAR(0.92388f, std::sin((1.0f - r->mixCurrent) * r->mixAngle), 1e-5f);
    EXPECT_NEAR(0.38268f, std::sin(r->mixCurrent * r->mixAngle), 1e-5f);
    reverbtest::expectMixLaw<ZMWhiteVerb>(0.5f, 0.92388f, 0.38268f);
}

TEST(ZMWhiteVerb, ValueTexts) {
    EffectContext ctx;
    auto r = makeWhite(ctx);
    const struct {
        float x;
        const char* text;
    } cases[] = {{0.1498f, "15.0 %"}, {0.0f, "0.00 %"}, {-0.5f, "-50.0 %"}, {1.0f, "100 %"}, {0.05f, "5.00 %"}};
    for (const auto& c : cases) {
        char text[kZMValueTextSize] = "";
        r->getParameterValueString(3, c.x, text);
        EXPECT_STREQ(c.text, text) << c.x;
    }
}

// Size 1: the input high-pass sits at 0 Hz. Ten minutes of DC keep the
// network's input exactly -0.125 (L + R) with the filter state at 0, and the
// tail reaches a steady state (decay time 19 s).
TEST(ZMWhiteVerb, DirectInputAtZeroHertzStaysExact) {
    EffectContext ctx;
    auto r = makeWhite(ctx);
    r->setParameter(0, 1.0f);
    ASSERT_EQ(0.0f, r->inputFrequency);
    r->setdrywet(1.0f);
    StereoBuffer second(44100);
    StereoBuffer at300;
    bool exact = true;
    for (int s = 0; s < 600; ++s) {
        std::fill(second.left.begin(), second.left.end(), 1e-3f);
        std::fill(second.right.begin(), second.right.end(), 1e-3f);
        for (std::size_t i = 0; i < second.size(); i += 32) {
            r->clock();
            r->blockprocess(second.left.data() + i, second.right.data() + i,
                            static_cast<int>(std::min<std::size_t>(32, second.size() - i)));
            exact = exact && r->lastInput == -0.125f * (1e-3f + 1e-3f) && r->inputState == 0.0f;
        }
        if (s == 299)
            at300 = second;
    }
    EXPECT_TRUE(exact);
    double worst = 0.0;
    for (std::size_t i = 0; i < second.size(); ++i)
        worst = std::max({worst, std::fabs(static_cast<double>(second.left[i]) - at300.left[i]),
                          std::fabs(static_cast<double>(second.right[i]) - at300.right[i])});
    EXPECT_LE(worst, 1e-6);
    EXPECT_GT(testsupport::peak(second.left), 1e-5);
}

// locut 1 at Tail 0 drives the loss of the longer lines to its limit: the
// tail still dies away instead of ringing at half the sample rate.
TEST(ZMWhiteVerb, LossAtItsLimitStillDecays) {
    EffectContext ctx;
    auto r = makeWhite(ctx);
    r->setParameter(1, 0.0f);
    r->setParameter(3, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(-r->lossPole[c][k], 1.0f);
    r->setdrywet(1.0f);
    StereoBuffer warm(32 * 40);
    play(*r, warm);
    StereoBuffer b = testsupport::makeImpulse(44100 * 5, 0, 1.0f);
    play(*r, b);
    const std::span<const float> l(b.left), rr(b.right);
    EXPECT_LT(testsupport::peak(l.subspan(b.size() - 4410)), 1e-6);
    EXPECT_LT(testsupport::peak(rr.subspan(b.size() - 4410)), 1e-6);
}

// Tail scales the decay time by 2^((24 v - 12) / 12): 0.5 at 0, 1 at 0.5,
// 2 at 1, so each half of its range doubles the heard decay. Without shelf
// cut or loss (hicut and locut 0) the decay is the same at every frequency;
// at the default Size and Tail 0.5 the lines lose 26 dB per 0.35 s of
// passes, which with the all-passes and main delays of each pass is heard
// as a 60 dB decay of about 2.2 s (measured).
TEST(ZMWhiteVerb, TailSetsTheHeardDecay) {
    double t60[3];
    const float tails[3] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        EffectContext ctx;
        auto r = makeWhite(ctx);
        r->setParameter(1, tails[i]);
        r->setParameter(2, 0.0f);
        r->setParameter(3, 0.0f);
        r->setdrywet(1.0f);
        StereoBuffer ir = testsupport::makeImpulse(10 * 44100, 64);
        play(*r, ir);
        t60[i] = testsupport::t30Seconds(ir, 44100.0);
    }
    EXPECT_NEAR(2.0, t60[1] / t60[0], 0.3) << t60[0] << " " << t60[1];
    EXPECT_NEAR(2.0, t60[2] / t60[1], 0.3) << t60[1] << " " << t60[2];
    EXPECT_NEAR(2.2, t60[1], 0.2);
}

}  // namespace zmwhiteverb_test
