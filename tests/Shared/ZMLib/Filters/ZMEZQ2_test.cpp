// Two-band equaliser: widths, glides, coefficients, what the bands do to a
// sine at their centre, the squared mix and the value texts.
#include "Shared/ZMLib/Filters/ZMEZQ2.h"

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

// Band 1 at F1 with level 1 at l1, band 2 neutral, mix as given (none: never
// set).
testsupport::EffectFactory ezq2(float f1, float l1, float mix) {
    // Each call of the returned factory builds a fresh module on the system info it is given. This
    // lets a measuring helper make as many instances as it needs from one set of captured values.
    // Parameter 3 at 0.5 holds band 2 at its neutral level.
    return [=](ZMSystemInfo& info) {
        auto m = std::make_unique<ZMEZQ2>(0, info);
        m->setParameter(0, f1);
        m->setParameter(1, l1);
        m->setParameter(3, 0.5f);
        // A negative mix skips setdrywet, so the module keeps the mix target it starts with.
        // BeforeSetdrywetTheOutputIsTheInput shows that this start leaves the output practically
        // dry.
        if (mix >= 0.0f)
            m->setdrywet(mix);
        return m;
    };
}

// Calls clock n times without any audio. Glides advance one step per call. An n of zero or less
// does nothing.
void ticks(ZMEZQ2& m, int n) {
    for (int i = 0; i < n; ++i)
        m.clock();
}

}  // namespace

// Only attribute indexes 1 and 3 list the six octave widths. Index 4 lies past the four parameters
// and gets an empty list like 0 and 2. Band 1's default width option of 2 gives w = 2, the same as
// option 2 in WidthOptions.
TEST(EZQ2, InterfaceAndDefaults) {
    EffectContext ctx;
    ZMEZQ2 m(0, ctx.info);
    EXPECT_STREQ(m.effectName, "EZQ2");
    const char* names[] = {"F1", "LvL1", "F2", "lvl2"};
    const float defaults[] = {0.19f, 1.0f, 0.8297f, 0.6799f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(m.getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(m.getDefaultValue(static_cast<int>(i)), defaults[i]);
    }
    EXPECT_TRUE(m.needsClock());
    for (int index : {0, 1, 2, 3, 4}) {
        std::vector<std::string> options;
        m.getAttributeOptions(index, options);
        if (index == 1 || index == 3) {
            EXPECT_EQ(options, (std::vector<std::string>{"1 Oct", "2 Oct", "3 Oct", "4 Oct", "5 Oct", "6 Oct"}));
        } else {
            EXPECT_TRUE(options.empty());
        }
    }
    EXPECT_EQ(m.getBand(0).widthOption, 2);
    EXPECT_FLOAT_EQ(m.getBand(1).w, 2.0f);
}

// Options 1 to 5 give w equal to the option, and option 0 gives 0.1. Out-of-range options clamp,
// so 9 acts like 5 and -3 like 0. Attribute 3 reaches only getBand(1).
TEST(EZQ2, WidthOptions) {
    struct Case {
        int option;
        float w;
    };
    const Case cases[] = {{0, 0.1f}, {1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}, {5, 5.0f}, {9, 5.0f}, {-3, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        EffectContext ctx;
        ZMEZQ2 m(0, ctx.info);
        m.setAttribute(3, c.option);
        const ZMEZQ2::Band& b = m.getBand(1);
        EXPECT_FLOAT_EQ(b.w, c.w);
        // For w = 2, f = 1.414² ≈ 1.9994.
        const float f = std::pow(1.414f, c.w);
        EXPECT_FLOAT_EQ(b.f, f);
        // m is (f² − 1)/(f·V), held within [0.01, 100]. Changing the width therefore also changes
        // the a0 checked on the next line.
        const float expected = std::clamp((f * f - 1.0f) / (f * b.V), 0.01f, 100.0f);
        EXPECT_FLOAT_EQ(b.m, expected);
        EXPECT_FLOAT_EQ(b.a0, 1.0f + b.K * b.K + b.m * b.K);
        EXPECT_FLOAT_EQ(m.getBand(0).w, 2.0f);  // band 1 untouched
    }
}

// At 44.1 kHz with one clock per 32 samples, a glide spans 11.025 ticks and ends on the 12th.
// Glide 2 follows parameter 0 and glide 4 follows the mix.
TEST(EZQ2, GlidesTakeTwelveTicksAndAnUnchangedTargetKeepsGoing) {
    EffectContext ctx;  // 44.1 kHz, control rate 32: 11.025 ticks
    ZMEZQ2 m(0, ctx.info);
    // The constructor's first values glide from 0.000321.
    EXPECT_FLOAT_EQ(m.getGlide(2).current, 0.000321f);
    EXPECT_FLOAT_EQ(m.getGlide(2).target, 0.19f);
    ticks(m, 12);
    // This uses exact equality because the last tick sets current to the target rather than adding
    // a final step.
    EXPECT_EQ(m.getGlide(2).current, 0.19f);

    m.setParameter(0, 0.7f);
    ticks(m, 5);
    const ZMEZQ2::Glide before = m.getGlide(2);
    // Setting the same target again must leave ticksLeft and step alone, so the glide still ends
    // 12 ticks after the first call. Here that is 5 + 6 + 1.
    m.setParameter(0, 0.7f);  // the same target again
    EXPECT_EQ(m.getGlide(2).ticksLeft, before.ticksLeft);
    EXPECT_EQ(m.getGlide(2).step, before.step);
    ticks(m, 6);
    EXPECT_NE(m.getGlide(2).current, 0.7f);  // 11 ticks
    ticks(m, 1);
    EXPECT_EQ(m.getGlide(2).current, 0.7f);  // the 12th snaps

    // The mix glides the same way; before setdrywet its target is 0.000123.
    EXPECT_FLOAT_EQ(m.getGlide(4).target, 0.000123f);
}

// Parameter 0.5 gives note 72, about 523.25 Hz. K is tan(π·hz/rate), a1 is 2(K² − 1) and a2 is 1 +
// K² − m·K.
TEST(EZQ2, FrequencyTerms) {
    EffectContext ctx;
    ZMEZQ2 m(0, ctx.info);
    m.setParameter(0, 0.5f);
    // Twelve ticks let the glide toward 0.5 reach it, so the band is computed at its target.
    ticks(m, 12);
    // b is a reference into the module, so the check after onSRATEChange reads the recomputed
    // section.
    const ZMEZQ2::Band& b = m.getBand(0);
    EXPECT_FLOAT_EQ(b.note, 72.0f);
    EXPECT_NEAR(b.hz, 523.25f, 0.01f);
    EXPECT_FLOAT_EQ(b.K, std::tan(b.hz * 3.14159265f / 44100.0f));
    EXPECT_FLOAT_EQ(b.a1, 2.0f * (b.K * b.K - 1.0f));
    EXPECT_FLOAT_EQ(b.a2, 1.0f + b.K * b.K - b.m * b.K);

    // A new sample rate moves the section with it.
    ctx.info.setSampleRate(22050.0f);
    // Changing the rate in the info alone changes nothing here. onSRATEChange recomputes K from
    // the stored hz, and at 22050 Hz the angle doubles.
    m.onSRATEChange();
    EXPECT_FLOAT_EQ(b.K, std::tan(b.hz * 3.14159265f / 22050.0f));
}

// With both levels at 0.5 and full wet, each sample must match the input within 1e-6. Beforehand,
// 4096 silent samples let the mix glide stand exactly at 1. The driver is started for 4096 + 8192
// = 12288 samples.
TEST(EZQ2, NeutralLevelsPassTheInput) {
    EffectContext ctx;
    ZMEZQ2 m(0, ctx.info);
    m.setParameter(1, 0.5f);
    m.setParameter(3, 0.5f);
    m.setdrywet(1.0f);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(12288);
    StereoBuffer settle(4096);
    driver.processBuffer(settle, 256);
    EXPECT_EQ(m.getRampMix(), 1.0f);
    const StereoBuffer input = testsupport::makeNoise(8192, 5);
    StereoBuffer b = input;
    driver.processBuffer(b, 256);
    for (std::size_t i = 0; i < b.size(); ++i) {
        ASSERT_NEAR(b.left[i], input.left[i], 1e-6);
        ASSERT_NEAR(b.right[i], input.right[i], 1e-6);
    }
}

// The mix enters squared, so the starting target of 0.000123 weights the wet path by about 1.5e-8.
// Full-scale noise therefore stays within 1e-5 of the input.
TEST(EZQ2, BeforeSetdrywetTheOutputIsTheInput) {
    EffectContext ctx;
    ZMEZQ2 m(0, ctx.info);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(8192);
    const StereoBuffer input = testsupport::makeNoise(8192, 6, 1.0f);
    StereoBuffer b = input;
    driver.processBuffer(b, 256);
    for (std::size_t i = 0; i < b.size(); ++i)
        ASSERT_NEAR(b.left[i], input.left[i], 1e-5);
}

TEST(EZQ2, BandGainAtItsCentre) {
    // 1.059^18 ≈ 2.806, and squaring it gives V2 ≈ 7.875. Level 1 raises the centre by V2 and
    // level 0 lowers it by 1/V2.
    const double V2 = std::pow(std::pow(1.059, 18.0), 2.0);  // 7.875: +17.9 dB
    struct Case {
        float level, mix;
        double gain;  // linear
    };
    // A mix of x weights the wet path by x² and the dry path by 1 − x². For level 1 at mix 0.5
    // that gives 0.25·7.875 + 0.75 ≈ 2.72, about 8.7 dB.
    const Case cases[] = {
        {1.0f, 1.0f, V2},
        {0.0f, 1.0f, 1.0 / V2},
        {1.0f, 0.5f, 0.25 * V2 + 0.75},
        {0.0f, 0.5f, 0.25 / V2 + 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.mix));
        // 523.25 Hz is the centre that F1 = 0.5 reaches, as traced in FrequencyTerms. Both
        // channels are measured against a 0.2 dB tolerance.
        const auto g = testsupport::sineGains(ezq2(0.5f, c.level, c.mix), {523.25}, EffectCallForm::Block);
        EXPECT_NEAR(g[0].left, testsupport::toDb(c.gain), 0.2);
        EXPECT_NEAR(g[0].right, testsupport::toDb(c.gain), 0.2);
    }
    EXPECT_NEAR(testsupport::toDb(V2), 17.9, 0.05);
    // Far from the centre the band leaves the signal alone.
    const auto far = testsupport::sineGainsDb(ezq2(0.5f, 1.0f, 1.0f), {40.0, 12000.0}, EffectCallForm::Block);
    EXPECT_LT(std::fabs(far[0]), 1.0);
    EXPECT_LT(std::fabs(far[1]), 1.0);
}

// At 11050 Hz the angle π·hz/rate would pass π/2, where tan grows without bound. Held at 0.45π, K
// = tan(0.45π) ≈ 6.3, which stays finite and positive. All four parameters at 1 put both bands at
// the top note with full boost.
TEST(EZQ2, LowestRatesKeepTheBandsBelowHalfTheRate) {
    // At 11050 Hz the top note (8.4 kHz) lies past half the rate: the band is
    // held to 0.45 x the rate, so the section stays stable.
    EffectContext ctx(11050.0f);
    ZMEZQ2 m(0, ctx.info);
    for (unsigned i = 0; i < 4; ++i)
        m.setParameter(i, 1.0f);
    m.setdrywet(1.0f);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(11025);
    StereoBuffer b = testsupport::makeNoise(11025, 7, 0.5f);
    driver.processBuffer(b, 256);
    // getBand(0).angle is the held angle itself, checked against 0.45π.
    EXPECT_NEAR(m.getBand(0).angle, 0.45f * 3.14159265f, 1e-5);
    EXPECT_GT(m.getBand(0).K, 0.0f);
    EXPECT_TRUE(testsupport::allFinite(b));
    EXPECT_LT(testsupport::peak(b.left), 100.0);
}

// Parameters 1 and 3 map 0 to 1 onto −100 % to 100 %, so 0.75 reads 50.0 %. Parameters 0 and 2
// print the value as a percentage. The number of digits shown varies with size: 100 %, 50.0 %,
// 5.00 %.
TEST(EZQ2, ValueTexts) {
    EffectContext ctx;
    ZMEZQ2 m(0, ctx.info);
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {1, 0.0f, "-100 %"}, {1, 0.5f, "0.0 %"},  {3, 1.0f, "100 %"},   {3, 0.75f, "50.0 %"},
        {0, 1.0f, "100 %"},  {2, 0.5f, "50.0 %"}, {0, 0.05f, "5.00 %"},
    };
    for (const Case& c : cases) {
        // The buffer must be kZMValueTextSize long, since getParameterValueString writes into it.
        char text[kZMValueTextSize];
        m.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
}
