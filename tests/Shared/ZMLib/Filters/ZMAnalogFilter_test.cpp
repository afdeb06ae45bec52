// Analog-model filter: silent until both parameters are set, the Frequency
// and Resonance rules, the low-cut and shelf coefficients, DC blocking, the
// resonance peak, stability, and tempo-list membership.
#include "Shared/ZMLib/Filters/ZMAnalogFilter.h"

#include "Shared/ZMLib/DSP/ZMFilterTables.h"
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

StereoBuffer play(ZMAnalogFilter& f, StereoBuffer b) {
    EffectDriver driver(f, EffectCallForm::Block);
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, 256);
    return b;
}

testsupport::EffectFactory ladder(float frequency, float resonance) {
    return [=](ZMSystemInfo& info) {
        auto f = std::make_unique<ZMAnalogFilter>(0, info);
        f->setParameter(0, frequency);
        f->setParameter(1, resonance);
        return f;
    };
}

}  // namespace

TEST(AnalogFilter, InterfaceAndTempoList) {
    EffectContext ctx;
    {
        ZMAnalogFilter f(0, ctx.info);
        EXPECT_STREQ(f.effectName, "ZMAnalogFilter");
        EXPECT_STREQ(f.getParameterName(0u), "Frequency");
        EXPECT_STREQ(f.getParameterName(1u), "Resonance");
        EXPECT_TRUE(f.needsClock());
        EXPECT_TRUE(ctx.tempoClients.isInside(&f));
        EXPECT_NEAR(f.getShelfLevel(), 0.841395f, 1e-6f);
    }
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}

TEST(AnalogFilter, SilentUntilBothParametersAreSet) {
    const StereoBuffer noise = testsupport::makeNoise(4410, 2);
    for (int set : {0, 1, 2}) {  // none, Frequency only, Resonance only
        EffectContext ctx;
        ZMAnalogFilter f(0, ctx.info);
        if (set == 1)
            f.setParameter(0, 0.5f);
        if (set == 2)
            f.setParameter(1, 0.5f);
        StereoBuffer b = noise;
        f.blockprocess(b.left.data(), b.right.data(), static_cast<int>(b.size()));
        EXPECT_EQ(testsupport::peak(b.left), 0.0) << set;
        EXPECT_EQ(testsupport::peak(b.right), 0.0) << set;
    }
    EffectContext ctx;
    ZMAnalogFilter f(0, ctx.info);
    f.setParameter(0, 0.5f);
    f.setParameter(1, 0.5f);
    EXPECT_GT(testsupport::rms(play(f, noise).left), 0.01);
}

TEST(AnalogFilter, FrequencyAndResonanceRules) {
    struct Case {
        float frequency, f;
    };
    const double pi3 = 3.14159265 / 3.0;
    const Case cases[] = {{0.0f, static_cast<float>(0.0049 * pi3)},
                          {0.05f, static_cast<float>(0.0049 * pi3)},
                          {0.5f, static_cast<float>(0.25 * pi3)},
                          {0.9f, static_cast<float>(0.81 * pi3)},
                          {0.99f, 1.0f},
                          {1.0f, 1.0f}};
    EffectContext ctx;
    ZMAnalogFilter f(0, ctx.info);
    for (const Case& c : cases) {
        f.setParameter(0, c.frequency);
        EXPECT_NEAR(f.getF(), c.f, 1e-5f) << c.frequency;
        EXPECT_NEAR(f.getLadderG(), 0.5f * c.f, 1e-5f);
        EXPECT_NEAR(f.getLadderA(), c.f - 1.0f, 1e-5f);
    }
    f.setParameter(1, 0.0f);
    EXPECT_NEAR(f.getCompensation(), 1.3182f, 1e-4f);
    EXPECT_EQ(f.getFeedback(), 0.0f);
    f.setParameter(1, 1.0f);
    EXPECT_NEAR(f.getCompensation(), 1.3612f, 1e-4f);
    // k = r P(f): P falls from about 4.1 at f = 0 to about 1.89 at f = 1.
    EXPECT_NEAR(f.getFeedback(), 1.8886f, 1e-3f);
    f.setParameter(0, 0.0f);
    EXPECT_NEAR(f.getFeedback(), 4.08f, 0.02f);
    f.setParameter(1, 0.5f);
    EXPECT_NEAR(f.getFeedback(), 2.04f, 0.01f);

    // Frequency 0.05 sounds as 0.07.
    const StereoBuffer noise = testsupport::makeNoise(8820, 3);
    EffectContext a, b;
    auto low = ladder(0.05f, 0.7f)(a.info);
    auto floor = ladder(0.07f, 0.7f)(b.info);
    const StereoBuffer ya = play(static_cast<ZMAnalogFilter&>(*low), noise);
    const StereoBuffer yb = play(static_cast<ZMAnalogFilter&>(*floor), noise);
    EXPECT_TRUE(testsupport::sameSamples(ya.left, yb.left));
}

TEST(AnalogFilter, LowCutAndShelfCoefficients) {
    struct Case {
        float rate, hz;
        int column;
        float fraction;
    };
    const Case cases[] = {
        {44100.0f, 30.0f, 0, 0.0136f}, {44100.0f, 2000.0f, 0, 0.907f}, {96000.0f, 2000.0f, 0, 0.4167f}};
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        ZMAnalogFilter f(0, ctx.info);
        const auto p = f.gridPoint(c.hz);
        EXPECT_EQ(p.column, c.column) << c.rate << " " << c.hz;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-3f) << c.rate << " " << c.hz;
        const ZMAnalogFilter::Section& s = c.hz == 30.0f ? f.getChain(1).outputCut : f.getChain(0).shelf;
        const float fr = p.fraction;
        EXPECT_NEAR(s.g, (1 - fr) * s121FILTER1[0][0] + fr * s121FILTER1[1][0], 1e-6f);
        EXPECT_NEAR(s.q, (1 - fr) * s121FILTER2[0][0] + fr * s121FILTER2[1][0], 1e-6f);
    }
}

TEST(AnalogFilter, RateChangeRecomputesSectionsAndKeepsStates) {
    EffectContext ctx;
    ZMAnalogFilter f(0, ctx.info);
    f.setParameter(0, 0.5f);
    f.setParameter(1, 0.5f);
    play(f, testsupport::makeNoise(1000, 4));
    const ZMAnalogFilter::Chain before = f.getChain(0);
    const float shelfG = before.shelf.g;
    ctx.info.setSampleRate(96000.0f);
    ctx.tempoClients.informClientsSRate();
    EXPECT_NE(f.getChain(0).shelf.g, shelfG);
    EXPECT_EQ(f.getChain(0).z[2], before.z[2]);
    EXPECT_EQ(f.getChain(0).shelf.band, before.shelf.band);
}

TEST(AnalogFilter, ConstantInputDecaysToZero) {
    for (float resonance : {0.0f, 0.5f, 1.0f}) {
        EffectContext ctx;
        auto f = ladder(0.5f, resonance)(ctx.info);
        StereoBuffer dc(3 * 44100);
        std::fill(dc.left.begin(), dc.left.end(), 0.5f);
        std::fill(dc.right.begin(), dc.right.end(), -0.5f);
        const StereoBuffer out = play(static_cast<ZMAnalogFilter&>(*f), dc);
        EXPECT_LT(testsupport::peak(testsupport::tail(out.left, 4410)), 1e-6) << resonance;
        EXPECT_LT(testsupport::peak(testsupport::tail(out.right, 4410)), 1e-6) << resonance;
    }
}

TEST(AnalogFilter, ResonanceRaisesAPeakBetweenOneAndTwoKilohertz) {
    std::vector<double> freqs;
    for (double hz = 125.0; hz < 16000.0; hz *= std::pow(2.0, 0.25))
        freqs.push_back(hz);
    const auto resonant = testsupport::sineGainsDb(ladder(0.5f, 0.9f), freqs, EffectCallForm::Block, 0.1f);
    size_t best = 0;
    for (size_t i = 1; i < freqs.size(); ++i)
        if (resonant[i] > resonant[best])
            best = i;
    EXPECT_GE(freqs[best], 1000.0);
    EXPECT_LE(freqs[best], 2000.0);
    const double flat = testsupport::sineGainsDb(ladder(0.5f, 0.0f), {freqs[best]}, EffectCallForm::Block, 0.1f)[0];
    EXPECT_GE(resonant[best] - flat, 10.0) << freqs[best];
}

TEST(AnalogFilter, FullResonanceStaysFiniteAtEveryFrequency) {
    for (int i = 0; i <= 10; ++i) {
        const float frequency = 0.1f * static_cast<float>(i);
        EffectContext ctx;
        auto f = ladder(frequency, 1.0f)(ctx.info);
        const StereoBuffer out = play(static_cast<ZMAnalogFilter&>(*f), testsupport::makeNoise(44100, 9, 1.0f));
        EXPECT_TRUE(testsupport::allFinite(out)) << frequency;
        EXPECT_LT(testsupport::peak(out.left), 10.0) << frequency;
    }
}
