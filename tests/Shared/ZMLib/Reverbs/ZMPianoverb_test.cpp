#include "Shared/ZMLib/Reverbs/ZMPianoverb.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zmpianoverb_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

std::unique_ptr<ZMPianoverb> make(EffectContext& ctx) {
    return std::unique_ptr<ZMPianoverb>(new ZMPianoverb(1, ctx.info, nullptr));
}
}  // namespace

TEST(ZMPianoverb, SizeTunesTheLanes) {
    struct Case {
        float size;
        float hz[4];
        float delay[4];
        // 0: not checked. F follows the period sample for sample; the note
        // table runs about 5e-6 above the ideal semitone curve (440.002 Hz
        // at note 69), which moves it by up to 1.5e-3.
        float F[4];
        float corner;
    };
    const Case cases[] = {
        {0.4899f,
         {121.86f, 129.11f, 136.78f, 144.92f},
         {359.39f, 339.08f, 319.91f, 301.81f},
         {1.3897f, 1.0784f, 1.9071f, 1.8118f},
         5.346f},
        {0.0f,
         {1046.5f, 1108.7f, 1174.7f, 1244.5f},
         {39.64f, 37.28f, 35.04f, 32.94f},
         {1.6404f, 1.2752f, 1.0428f, 1.9357f},
         2.976f},
        {1.0f, {12.98f, 13.75f, 14.57f, 15.43f}, {3395.5f, 3204.8f, 3024.8f, 2854.9f}, {0, 0, 0, 0}, 31.25f},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        auto r = make(ctx);
        r->setParameter(0, c.size);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(c.hz[k], r->laneFrequency[k], 1e-4f * c.hz[k] + 0.01f) << c.size << " lane " << k;
            EXPECT_NEAR(c.delay[k], r->newDelay[k], 0.01f + 1e-4f * c.delay[k]) << c.size << " lane " << k;
            EXPECT_NEAR(c.delay[k], r->glide[k].target, 0.01f + 1e-4f * c.delay[k]);
            if (c.F[k] != 0.0f) {
                EXPECT_NEAR(c.F[k], r->fracDelay[k], 2e-3f) << c.size << " lane " << k;
            }
        }
        EXPECT_NEAR(c.corner, r->sumCutoff, 1e-3f) << c.size;
    }
    EffectContext ctx;
    auto r = make(ctx);
    EXPECT_NEAR(0.99923867f, r->sumFeedback, 2e-7f);
    EXPECT_NEAR(0.00038066f, r->sumGain, 2e-8f);
}

TEST(ZMPianoverb, LinesAndPans) {
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const int sizes[] = {65536, 65536, 131072};
    for (int i = 0; i < 3; ++i) {
        EffectContext ctx(rates[i]);
        auto r = make(ctx);
        EXPECT_EQ(sizes[i], r->lineSize);
        EXPECT_EQ(static_cast<unsigned long>(sizes[i]), r->lines[3].size());
    }
    EffectContext ctx;
    auto r = make(ctx);
    const float left[4] = {0.515388f, 0.838525f, 0.572822f, 0.800391f};
    const float right[4] = {0.856957f, 0.544862f, 0.819680f, 0.599479f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(left[k], r->panLeft[k], 1e-6f);
        EXPECT_NEAR(right[k], r->panRight[k], 1e-6f);
    }
}

TEST(ZMPianoverb, ResoSetsTheBandWidth) {
    const float reso[] = {0.0f, 0.5999f, 1.0f};
    const float inverseD[] = {0.2668f, 0.4956f, 0.7488f};
    for (int i = 0; i < 3; ++i) {
        EffectContext ctx;
        auto r = make(ctx);
        r->setParameter(3, reso[i]);
        EXPECT_NEAR(inverseD[i], 1.0f / r->bandDamping, 1e-4f);
    }
    EffectContext ctx;
    auto r = make(ctx);
    r->setParameter(3, 0.0f);
    EXPECT_EQ(0.0f, r->bandMix);
}

namespace {

// The wet level of a steady sine at hz (tail 0, so the ring settles fast).
double wetLevel(float rate, float color, float reso, double hz) {
    EffectContext ctx(rate);
    auto r = make(ctx);
    r->setParameter(1, 0.0f);
    r->setParameter(2, color);
    r->setParameter(3, reso);
    r->setdrywet(1.0f);
    testsupport::EffectDriver driver(*r, testsupport::EffectCallForm::Block);
    driver.start(1e6);
    StereoBuffer buf = testsupport::makeSine(static_cast<std::size_t>(rate * 2.0f), hz, rate, 0.25f);
    driver.processBuffer(buf, 256);
    EXPECT_TRUE(testsupport::allFinite(buf));
    return testsupport::sineAmplitude(testsupport::tail(buf.left, static_cast<std::size_t>(rate / 2)), hz, rate);
}

}  // namespace

// The input band as heard, against Reso 0 (no boost) at the same tone:
// Color puts its centre at note 66 x + 60 (261.6 Hz at 0, 304.6 Hz at the
// default, 1760 Hz at 0.5) and Reso lifts it there by 1.059^(36 y)
// (+10.75 dB at the default, +17.93 dB at 1). At a low rate Color 1
// (11840 Hz) is held to 0.45 x the rate, where the band still sits and
// lifts.
TEST(ZMPianoverb, ColorAndResoSetTheHeardBoost) {
    struct Case {
        float rate, color, reso;
        double hz, boostDb, tolerance;
    };
    const Case cases[] = {
        {44100.0f, 0.0f, 1.0f, 261.63, 17.93, 0.3},   {44100.0f, 0.0398f, 0.5999f, 304.6, 10.75, 0.3},
        {44100.0f, 0.0398f, 1.0f, 304.6, 17.93, 0.3}, {44100.0f, 0.5f, 1.0f, 1760.0, 17.93, 0.3},
        {16000.0f, 1.0f, 1.0f, 7200.0, 17.93, 0.3},
    };
    auto boostDb = [](float rate, float color, float reso, double hz) {
        return testsupport::toDb(wetLevel(rate, color, reso, hz) / wetLevel(rate, color, 0.0f, hz));
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.boostDb, boostDb(c.rate, c.color, c.reso, c.hz), c.tolerance)
            << "Color " << c.color << " Reso " << c.reso << " at " << c.hz;
    }
    // The band is symmetric about its centre: an octave above and an octave
    // below lift alike, and at least 2 dB less than the centre.
    const double above = boostDb(44100.0f, 0.0398f, 1.0f, 2.0 * 304.6);
    const double below = boostDb(44100.0f, 0.0398f, 1.0f, 0.5 * 304.6);
    EXPECT_LT(above, 17.93 - 2.0);
    EXPECT_NEAR(above, below, 0.2);
}

// Size tunes the four lanes to notes n to n + 3, n = 76 (1 - x) + 8: the
// strongest resonance heard (searched from three semitones below the lowest
// lane to three above the highest) lies within half a semitone of the top
// lane at every size (measured: the lanes' pans and coupling favour it).
TEST(ZMPianoverb, SizeSetsTheHeardPitch) {
    for (float size : {0.15f, 0.25f, 0.4899f, 0.6f}) {
        EffectContext ctx;
        auto r = make(ctx);
        r->setParameter(0, size);
        r->setParameter(1, 0.0f);
        r->setParameter(3, 0.0f);
        r->setdrywet(1.0f);
        const StereoBuffer ir = reverbtest::impulseResponse(*r, 22050);
        const double n = 76.0 * (1.0 - size) + 8.0;
        double best = 0.0;
        double bestNote = 0.0;
        for (double note = n - 3.0; note < n + 6.0; note += 0.05) {
            const double hz = 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
            const double m = testsupport::responseMagnitude(ir.left, hz, 44100.0)
                             + testsupport::responseMagnitude(ir.right, hz, 44100.0);
            if (m > best) {
                best = m;
                bestNote = note;
            }
        }
        EXPECT_NEAR(n + 3.0, bestNote, 0.5) << "Size " << size;
    }
}

// Tail sets the time of a 26 dB decay of the loops, 10^((48 x - 12) / 20) s:
// 0.2512 s at 0 and 1 s at 0.25, that is 60 dB in 2.3 times that. At the
// default Size the heard decay is about a tenth shorter (the loops' two-point
// averages take the harmonics down faster), within 6 %.
TEST(ZMPianoverb, TailSetsTheHeardDecay) {
    double t60[2];
    const float tails[2] = {0.0f, 0.25f};
    for (int i = 0; i < 2; ++i) {
        EffectContext ctx;
        auto r = make(ctx);
        r->setParameter(1, tails[i]);
        r->setParameter(3, 0.0f);
        r->setdrywet(1.0f);
        t60[i] = testsupport::t30Seconds(reverbtest::impulseResponse(*r, 4 * 44100), 44100.0);
        const double stated = std::pow(10.0, (48.0 * tails[i] - 12.0) / 20.0) * 60.0 / 26.06;
        EXPECT_NEAR(0.9 * stated, t60[i], 0.06 * stated) << "Tail " << tails[i];
    }
    EXPECT_NEAR(std::pow(10.0, 12.0 / 20.0), t60[1] / t60[0], 0.4);
}

TEST(ZMPianoverb, MixFollowsOnlyThroughClock) {
    EffectContext ctx;
    auto r = make(ctx);
    const StereoBuffer in = testsupport::makeNoise(256, 9, 0.5f);
    StereoBuffer buf = in;
    r->blockprocess(buf.left.data(), buf.right.data(), 256);
    EXPECT_TRUE(testsupport::sameSamples(in.left, buf.left));
    EXPECT_TRUE(testsupport::sameSamples(in.right, buf.right));
    r->setdrywet(0.3f);
    buf = in;
    r->blockprocess(buf.left.data(), buf.right.data(), 32);
    EXPECT_TRUE(testsupport::sameSamples(std::span<const float>(in.left).first(32),
                                         std::span<const float>(buf.left).first(32)));
    r->clock();
    r->blockprocess(buf.left.data(), buf.right.data(), 32);
    EXPECT_NEAR(0.3f, r->mixNow.current, 1e-6f);
    // A Size change while a glide runs restarts it from where it is.
    r->setParameter(0, 0.2f);
    for (int t = 0; t < 5; ++t)
        r->clock();
    const float now = r->glide[0].current;
    r->setParameter(0, 0.8f);
    EXPECT_NEAR((now - r->newDelay[0]) / (16.0f * ctx.info.cTicksPerMs), r->glide[0].step, 1e-4f);
    EXPECT_EQ(now, r->glide[0].current);
}

TEST(ZMPianoverb, TextsAndUnknownIndex) {
    EffectContext ctx;
    auto r = make(ctx);
    struct Case {
        unsigned index;
        float x;
        const char* text;
    };
    char text[kZMValueTextSize];
    for (const Case c : {Case{0, 0.4899f, "49.0 %"}, Case{0, 1.0f, "100 %"}, Case{2, 0.0398f, "3.98 %"}}) {
        r->getParameterValueString(c.index, c.x, text);
        EXPECT_STREQ(c.text, text);
    }
    const float mix = r->mix;
    const float q = r->bandDamping;
    r->setParameter(4, 0.1f);
    EXPECT_EQ(mix, r->mix);
    EXPECT_EQ(q, r->bandDamping);
    EXPECT_EQ(0.4899f, r->values[0]);
}

}  // namespace zmpianoverb_test
