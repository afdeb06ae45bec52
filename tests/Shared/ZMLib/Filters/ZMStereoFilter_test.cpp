// Stereo filter and its saturating core: the resonance curves, the cutoff
// split between the channels, resonance terms, taps, the envelope of the
// limiter, the equal-power mix and what the channels sound like.
#include "Shared/ZMLib/Filters/ZMStereoFilter.h"

#include "Shared/ZMLib/Filters/ZMResonanceCurves.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Sets resonance to 0.3 and full wet. The filter type goes through attribute 0.
testsupport::EffectFactory stereoFilter(float cutoff, float stereo, int type) {
    return [=](ZMSystemInfo& info) {
        auto m = std::make_unique<ZMStereoFilter>(0, info);
        m->setParameter(0, cutoff);
        m->setParameter(1, 0.3f);
        m->setParameter(2, stereo);
        m->setAttribute(0, type);
        m->setdrywet(1.0f);
        return m;
    };
}

// Ticks and silent blocks until the mix ramp stands at its target.
void settleMix(ZMStereoFilter& m) {
    // 200 blocks of 32 samples, each with a clock, give the mix ramp 6400 samples. That is enough
    // to land exactly on its target, which MixZeroIsTheDryInputAndMixOneTheTap checks with exact
    // equality.
    std::vector<float> l(32), r(32);
    for (int i = 0; i < 200; ++i) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        m.clock();
        m.blockprocess(l.data(), r.data(), 32);
    }
}

}  // namespace

// Both tables have 4096 entries read at x = j/4095. Table 145 holds x^0.25. Column 0 of table 150
// holds 1 − (√2 − 1)(1 − √(1 − x)), and column 1 holds the step to the next entry for linear
// interpolation. The tolerance allows for float rounding.
TEST(ResonanceCurves, MatchTheirFormulas) {
    const double root = std::sqrt(2.0) - 1.0;
    for (int j : {0, 1, 2, 2048, 4054, 4094, 4095}) {
        SCOPED_TRACE(j);
        const double x = j / 4095.0;
        EXPECT_NEAR(sDataList145table[j], std::pow(x, 0.25), 5e-7 + 1e-7);
        EXPECT_NEAR(sDataList150table[j][0], 1.0 - root * (1.0 - std::sqrt(1.0 - x)), 5e-7 + 1e-7);
        if (j < 4095) {
            EXPECT_EQ(sDataList150table[j][1], sDataList150table[j + 1][0] - sDataList150table[j][0]);
        }
    }
    EXPECT_EQ(sDataList145table[0], 0.0f);
    EXPECT_EQ(sDataList145table[4095], 1.0f);
    EXPECT_NEAR(sDataList145table[4054], 0.997487, 1e-5);
    EXPECT_EQ(sDataList150table[0][0], 1.0f);
    // At x = 1, column 0 is 2 − √2 ≈ 0.585786, and the last step is 0.
    EXPECT_NEAR(sDataList150table[4095][0], 0.585786, 1e-6);
    EXPECT_EQ(sDataList150table[4095][1], 0.0f);
    // The follower reads the same tables.
    EXPECT_EQ(&sDataList241table[0], &sDataList145table[0]);
    EXPECT_EQ(&sDataList246table[0][0], &sDataList150table[0][0]);
}

TEST(StereoFilter, InterfaceAndDefaults) {
    EffectContext ctx;
    ZMStereoFilter m(0, ctx.info);
    EXPECT_STREQ(m.effectName, "ZMStereoFilter");
    const char* names[] = {"cutoff", "res", "stereo", "AFiltertype"};
    const float defaults[] = {0.5399f, 0.81f, 0.58f, 0.0f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(m.getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(m.getDefaultValue(static_cast<int>(i)), defaults[i]);
    }
    std::vector<std::string> options;
    m.getAttributeOptions(0, options);
    EXPECT_EQ(options, (std::vector<std::string>{"Lowpass", "Bandpass", "Highpass"}));
    options.clear();
    m.getAttributeOptions(1, options);
    EXPECT_TRUE(options.empty());
    EXPECT_EQ(m.getTap(), ZMSaturating::kLowPass);
    char text[kZMValueTextSize];
    m.getParameterValueString(0, 0.5399f, text);
    EXPECT_STREQ(text, "54.0 %");
}

// Stereo 0 gives the left channel 0.625 of the cutoff and the right 0.375, stereo 1 swaps them,
// and stereo 0.5 gives each half. The note is 200·share + 26. At cutoff 0.4 and stereo 0, the left
// is note 76 and the right note 56.
TEST(StereoFilter, StereoSplitsTheCutoff) {
    struct Case {
        float stereo, left, right;  // shares of the cutoff
    };
    const Case cases[] = {{0.5f, 0.5f, 0.5f}, {0.0f, 0.625f, 0.375f}, {1.0f, 0.375f, 0.625f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stereo);
        EffectContext ctx;
        ZMStereoFilter m(0, ctx.info);
        m.setParameter(2, c.stereo);
        m.setParameter(0, 0.4f);
        EXPECT_FLOAT_EQ(m.getShare(0), c.left * 0.4f);
        EXPECT_FLOAT_EQ(m.getShare(1), c.right * 0.4f);
        for (int ch = 0; ch < 2; ++ch) {
            const float hz = 8.175799f * std::pow(1.059463f, 200.0f * m.getShare(ch) + 26.0f);
            const float w = hz * 3.1417f / 44100.0f;
            EXPECT_FLOAT_EQ(m.getHz(ch), hz);
            EXPECT_FLOAT_EQ(m.getCoefficients(ch).f, w - 0.000334f * w * w - 0.040984f * w * w * w);
            EXPECT_FLOAT_EQ(m.getCoefficients(ch).envelopeRate, 0.125f * m.getCoefficients(ch).f);
        }
    }
}

// Cutoff 0 puts both channels at note 26, about 36.7 Hz.
TEST(StereoFilter, CutoffEnds) {
    EffectContext ctx;
    ZMStereoFilter m(0, ctx.info);
    m.setParameter(0, 0.0f);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_FLOAT_EQ(m.getNote(ch), 26.0f);
        EXPECT_NEAR(m.getHz(ch), 36.7, 0.05);
    }
    // The left share of cutoff 1 at stereo 0 is note 151: held to 0.330033 x rate.
    m.setParameter(2, 0.0f);
    m.setParameter(0, 1.0f);
    // The right share, 0.375, gives note 101, which stays under the cap of about 14554 Hz.
    EXPECT_FLOAT_EQ(m.getHz(0), 0.330033f * 44100.0f);
    EXPECT_EQ(m.getHighest(), 0.330033f * 44100.0f);
    EXPECT_LT(m.getHz(1), m.getHighest());
    // A new sample rate moves the limit and the coefficients with it.
    ctx.info.setSampleRate(22050.0f);
    // At 22050 Hz the cap becomes about 7277 Hz, and the coefficients are rebuilt with the new
    // rate.
    m.onSRATEChange();
    EXPECT_FLOAT_EQ(m.getHz(0), 0.330033f * 22050.0f);
    const float w = m.getHz(1) * 3.1417f / 22050.0f;
    EXPECT_FLOAT_EQ(m.getCoefficients(1).f, w - 0.000334f * w * w - 0.040984f * w * w * w);
}

// Resonance 0 gives A = 0, c = 1 and q = min(2 − f, 2). Resonance 1 reads A from entry 4054 of
// table 145.
TEST(StereoFilter, ResonanceTerms) {
    EffectContext ctx;
    ZMStereoFilter m(0, ctx.info);
    m.setParameter(0, 0.5f);
    m.setParameter(1, 0.0f);
    EXPECT_EQ(m.getA(), 0.0f);
    for (int ch = 0; ch < 2; ++ch) {
        const ZMSaturating::Coefficients& k = m.getCoefficients(ch);
        EXPECT_EQ(k.c, 1.0f);
        EXPECT_EQ(k.q, std::min(2.0f - k.f, 2.0f));
    }
    m.setParameter(1, 1.0f);
    EXPECT_EQ(m.getA(), sDataList145table[4054]);
    EXPECT_NEAR(m.getA(), 0.997487, 1e-5);
    // p = 4095·A ≈ 4084.71, so c interpolates entry 4084 by a fraction of about 0.71.
    const float p = 4095.0f * m.getA();
    const int i = static_cast<int>(p);
    for (int ch = 0; ch < 2; ++ch) {
        const ZMSaturating::Coefficients& k = m.getCoefficients(ch);
        EXPECT_FLOAT_EQ(k.q, 2.0f * (1.0f - m.getA()));
        EXPECT_LE(k.q, 0.00503f);
        EXPECT_FLOAT_EQ(k.c, sDataList150table[i][0] + (p - static_cast<float>(i)) * sDataList150table[i][1]);
    }
}

// Option 7 clamps to 2, high-pass. Negative options keep the tap that was set before them, so the
// order of the cases matters.
TEST(StereoFilter, FilterTypeOptions) {
    struct Case {
        int option, tap;
    };
    // Applied in order: negative options keep the tap before them.
    const Case cases[] = {{1, 1}, {-1, 1}, {2, 2}, {0, 0}, {7, 2}, {-5, 2}};
    EffectContext ctx;
    ZMStereoFilter m(0, ctx.info);
    for (const Case& c : cases) {
        m.setAttribute(0, c.option);
        EXPECT_EQ(m.getTap(), c.tap) << c.option;
    }
    m.setAttribute(1, 0);  // other indexes change nothing
    EXPECT_EQ(m.getTap(), 2);
}

// The default tap is low-pass, and the sine sits at the left channel's cutoff with resonance 1. At
// 0.001 the swing stays under the threshold, so the envelope stays 0. At 1 the envelope rises and
// the last 0.1 s stays below 20.
TEST(StereoFilter, BandPassSwingBeyondThresholdRaisesTheEnvelope) {
    for (float level : {0.001f, 1.0f}) {
        EffectContext ctx;
        ZMStereoFilter m(0, ctx.info);
        m.setParameter(0, 0.35f);
        m.setParameter(1, 1.0f);
        m.setParameter(2, 0.5f);
        m.setdrywet(1.0f);
        EffectDriver driver(m, EffectCallForm::Block);
        driver.start(44100);
        const double hz = m.getHz(0);
        StereoBuffer b = testsupport::makeSine(22050, hz, 44100.0, level);
        driver.processBuffer(b, 256);
        EXPECT_TRUE(testsupport::allFinite(b));
        if (level < 0.01f) {
            EXPECT_EQ(m.getChannel(0).envelope, 0.0f);
        } else {
            EXPECT_GT(m.getChannel(0).envelope, 0.01f);
            // The limiter holds the band-pass state near the threshold.
            EXPECT_LT(testsupport::peak(testsupport::tail(b.left, 4410)), 20.0);
        }
    }
}

// The two ends of the mix must be exact. Mix 0 gives the input bit for bit. Mix 1 gives what a
// copy of channel 0's core produces through the band-pass tap, run sample by sample with the same
// coefficients.
TEST(StereoFilter, MixZeroIsTheDryInputAndMixOneTheTap) {
    for (float mix : {0.0f, 1.0f}) {
        SCOPED_TRACE(mix);
        EffectContext ctx;
        ZMStereoFilter m(0, ctx.info);
        m.setParameter(0, 0.45f);
        m.setParameter(1, 0.7f);
        m.setAttribute(0, 1);
        m.setdrywet(mix);
        settleMix(m);
        EXPECT_EQ(m.getRampMix(), mix);
        // The same core on its own, from the module's state.
        ZMSaturating::Channel core = m.getChannel(0);
        const ZMSaturating::Coefficients k = m.getCoefficients(0);
        const StereoBuffer input = testsupport::makeNoise(2048, 9);
        StereoBuffer b = input;
        EffectDriver driver(m, EffectCallForm::Block);
        driver.start(2048);
        driver.processBuffer(b, 128);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const float tapped = core.run<ZMSaturating::kBandPass>(input.left[i], k);
            ASSERT_EQ(b.left[i], mix == 0.0f ? input.left[i] : tapped) << i;
        }
    }
}

// The tolerance here is 1e-3, looser than the 1e-5 used for EZQ2's dry start.
TEST(StereoFilter, BeforeSetdrywetTheOutputIsPracticallyDry) {
    EffectContext ctx;
    ZMStereoFilter m(0, ctx.info);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(8192);
    const StereoBuffer input = testsupport::makeNoise(8192, 6);
    StereoBuffer b = input;
    driver.processBuffer(b, 256);
    for (std::size_t i = 0; i < b.size(); ++i)
        ASSERT_NEAR(b.left[i], input.left[i], 1e-3);
}

TEST(StereoFilter, AsHeard) {
    // Low-pass at cutoff 0.5, centred: lows well above highs on both channels.
    const auto centred = testsupport::sineGains(stereoFilter(0.5f, 0.5f, 0), {100.0, 5000.0}, EffectCallForm::Block);
    EXPECT_GE(centred[0].left - centred[1].left, 12.0);
    EXPECT_GE(centred[0].right - centred[1].right, 12.0);
    // Stereo 0 opens the left channel further than the right.
    const auto wide = testsupport::sineGains(stereoFilter(0.5f, 0.0f, 0), {2000.0}, EffectCallForm::Block);
    EXPECT_GT(wide[0].left, wide[0].right + 6.0);
    // High-pass the other way round.
    const auto high = testsupport::sineGains(stereoFilter(0.5f, 0.5f, 2), {100.0, 8000.0}, EffectCallForm::Block);
    EXPECT_GE(high[1].left - high[0].left, 12.0);
}
