// Envelope-follower filter: the peak follower and its release, the
// smoothing limits, the cutoff the envelope opens, the aligned layout and
// what a listener hears when the input gets louder.
#include "Shared/ZMLib/Filters/ZMFollowFilter.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Sets the cutoff on parameter 0, the amount on 2 and the rate on 3, and sets full wet. Resonance
// stays at its default of 0.81.
std::unique_ptr<ZMFollowFilter> follower(ZMSystemInfo& info, float cutoff, float amount, float rate) {
    std::unique_ptr<ZMFollowFilter> m(new ZMFollowFilter(0, info));
    m->setParameter(0, cutoff);
    m->setParameter(2, amount);
    m->setParameter(3, rate);
    m->setdrywet(1.0f);
    return m;
}

// Plays silence for n control periods (ramps settle, nothing raises the peak).
void silence(ZMFollowFilter& m, int periods) {
    // Uses one clock per 32-sample block, matching the control period. The zeros are refilled
    // every time because blockprocess writes its output over the buffer.
    std::vector<float> l(32), r(32);
    for (int i = 0; i < periods; ++i) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        m.clock();
        m.blockprocess(l.data(), r.data(), 32);
    }
}

float noteHz(float note) {
    // The cap is 0.330033 × 44100 ≈ 14554 Hz. Notes whose frequency would pass it get the cap, as
    // note 196 does in CutoffEndsFollowsTheEnvelope.
    const float hz = 8.175799f * std::pow(1.059463f, note);
    return std::min(hz, 0.330033f * 44100.0f);
}

}  // namespace

// Five instances are checked, not one, so that a 32-byte object address or a 16-byte ramp block
// cannot pass by chance.
TEST(FollowFilter, InterfaceAlignmentAndTexts) {
    EffectContext ctx;
    std::vector<std::unique_ptr<ZMFollowFilter>> modules;
    for (int i = 0; i < 5; ++i) {
        modules.emplace_back(new ZMFollowFilter(i, ctx.info));
        ASSERT_NE(modules.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(modules.back().get()) % 32, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(modules.back()->getRampBlock()) % 16, 0u);
    }
    ZMFollowFilter& m = *modules.front();
    EXPECT_STREQ(m.effectName, "ZMFollowFilter");
    const char* names[] = {"cutoff", "res", "amt", "rate", "AFiltertype"};
    const float defaults[] = {0.0f, 0.81f, 0.17f, 0.06f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(m.getParameterName(i), names[i]);
        EXPECT_FLOAT_EQ(m.getDefaultValue(static_cast<int>(i)), defaults[i]);
    }
    struct Case {
        unsigned index;
        float value;
        const char* text;
    };
    // The amount prints four times its value, so 0.25 reads 100 % and 0.1 reads 40.0 %. Rate and
    // cutoff print as they are.
    const Case cases[] = {
        {2, 0.25f, "100 %"}, {2, 0.1f, "40.0 %"}, {2, 0.01f, "4.00 %"}, {3, 0.06f, "6.00 %"}, {0, 1.0f, "100 %"}};
    for (const Case& c : cases) {
        char text[kZMValueTextSize];
        m.getParameterValueString(c.index, c.value, text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
    }
    // 9 selects high-pass. The following −1 leaves it there.
    m.setAttribute(0, 9);
    EXPECT_EQ(m.getTap(), ZMSaturating::kHighPass);
    m.setAttribute(0, -1);
    EXPECT_EQ(m.getTap(), ZMSaturating::kHighPass);
}

// The release is 15849 ms × 10^(−3·rate). Rate 0.5 gives 501.19 ms, rate 1 gives 15.849 ms, and
// rate 0.06 gives 15849 × 0.6607 ≈ 10471 ms. The smoothing frequency may not fall below
// 0.000040690105 × rate, which is 1.79 Hz at 44.1 kHz, so it applies at rates 0 and 0.06.
TEST(FollowFilter, RateGivesReleaseAndSmoothing) {
    struct Case {
        float rate, releaseMs, smoothingHz;
    };
    const Case cases[] = {
        {0.06f, 10471.3f, 0.000040690105f * 44100.0f},  // below the lowest limit: 1.79 Hz
        {0.5f, 501.19f, 8.0f},
        {1.0f, 15.849f, 28.0f},
        {0.0f, 15849.0f, 0.000040690105f * 44100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EffectContext ctx;
        auto m = follower(ctx.info, 0.0f, 0.2f, c.rate);
        EXPECT_NEAR(m->getReleaseMs(), c.releaseMs, c.releaseMs * 1e-4);
        EXPECT_NEAR(m->getSmoothingHz(), c.smoothingHz, 1e-3);
        // The release rate is the fall per sample: 1/(ms × samples per ms). At rate 0.06 that is
        // 1/461784 ≈ 2.17e-6. The 1e-9 keeps the divisor above zero.
        EXPECT_FLOAT_EQ(m->getReleaseRate(), 1.0f / (m->getReleaseMs() * 44.1f + 1e-9f));
    }
    EXPECT_NEAR(0.000040690105 * 44100.0, 1.79, 0.005);

    // A new sample rate recomputes the release rate and the limits.
    EffectContext ctx;
    auto m = follower(ctx.info, 0.0f, 0.2f, 0.06f);
    ctx.info.setSampleRate(96000.0f);
    m->onSRATEChange();
    // At 96 kHz there are 96 samples per ms, and the smoothing floor scales with the rate as well.
    EXPECT_FLOAT_EQ(m->getReleaseRate(), 1.0f / (m->getReleaseMs() * 96.0f + 1e-9f));
    EXPECT_NEAR(m->getSmoothingHz(), 0.000040690105f * 96000.0f, 1e-4);
}

// An impulse of height h sets the peak to the settled amount ramp times h, which is 4·amount·h.
// The peak then falls by releaseRate·top on each sample. The check also finds it has stopped at
// exactly 0 rather than going below it.
TEST(FollowFilter, ImpulseSetsThePeakWhichFallsLinearlyOverTheReleaseTime) {
    for (float amount : {0.1f, 0.25f}) {
        for (float h : {0.5f, 1.0f}) {
            SCOPED_TRACE(std::to_string(amount) + " " + std::to_string(h));
            EffectContext ctx;
            auto m = follower(ctx.info, 0.2f, amount, 0.06f);
            // Twenty silent periods bring the amount ramp exactly to 4·amount. This lets the next
            // line use exact equality.
            silence(*m, 20);  // the amount ramp settles
            EXPECT_EQ(m->getRampBlock()[4], 4.0f * amount);
            std::vector<float> l(32, 0.0f), r(32, 0.0f);
            l[0] = h;
            m->clock();
            m->blockprocess(l.data(), r.data(), 32);
            const float top = 4.0f * amount * h;
            const float fall = m->getReleaseRate() * top;
            // The impulse is sample 0 of the block, so 31 falling samples follow it in the same
            // block.
            EXPECT_NEAR(m->getPeak(), top - 31.0f * fall, 1e-6f * top);
            // Linear: after n more samples, n steps lower.
            silence(*m, 1000);
            // 1000 periods of 32 samples add 32000 more steps.
            EXPECT_NEAR(m->getPeak(), top - (31.0f + 32000.0f) * fall, 1e-3f * top);
            // Gone after the release time (about 10.5 s).
            silence(*m, static_cast<int>(10.5 * 44100 / 32));
            EXPECT_EQ(m->getPeak(), 0.0f);
        }
    }
}

// Only positive samples raise the peak. With the envelope at 0, the note is just 100·cutoff + 26 =
// 46.
TEST(FollowFilter, NegativeInputAloneNeverRaisesThePeak) {
    EffectContext ctx;
    auto m = follower(ctx.info, 0.2f, 1.0f, 0.5f);
    EffectDriver driver(*m, EffectCallForm::Block);
    driver.start(44100);
    StereoBuffer b = testsupport::makeNoise(22050, 4, 1.0f);
    for (std::size_t i = 0; i < b.size(); ++i) {
        b.left[i] = -std::fabs(b.left[i]);
        b.right[i] = -std::fabs(b.right[i]);
    }
    driver.processBuffer(b, 64);
    EXPECT_EQ(m->getPeak(), 0.0f);
    EXPECT_EQ(m->getSmoothed(), 0.0f);
    EXPECT_FLOAT_EQ(m->getNote(), 100.0f * 0.2f + 26.0f);
}

// When settled, the note is 100·cutoff + 26 plus an envelope term. With amount 1 and a level of 1,
// that term adds 100: 0.2 gives 46 + 100 = 146, and 0.7 gives 196, whose frequency is capped.
TEST(FollowFilter, CutoffFollowsTheEnvelope) {
    struct Case {
        float cutoff, amount, level;
        float note;  // once settled
    };
    const Case cases[] = {
        {0.3f, 0.0f, 1.0f, 56.0f},   // amount 0: the cutoff alone
        {0.0f, 0.0f, 0.0f, 26.0f},   //
        {0.2f, 1.0f, 1.0f, 146.0f},  // an envelope above 1 counts as 1
        {0.7f, 1.0f, 1.0f, 196.0f},  // held to the highest frequency
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutoff);
        EffectContext ctx;
        auto m = follower(ctx.info, c.cutoff, c.amount, 1.0f);
        EffectDriver driver(*m, EffectCallForm::Block);
        driver.start(44100);
        StereoBuffer b(44100);
        std::fill(b.left.begin(), b.left.end(), c.level);
        std::fill(b.right.begin(), b.right.end(), c.level);
        driver.processBuffer(b, 128);
        // One more clock recomputes the coefficients from the final smoothed envelope before they
        // are read.
        m->clock();
        EXPECT_NEAR(m->getNote(), c.note, 1e-3);
        const float w = noteHz(m->getNote()) * 3.1417f / 44100.0f;
        const ZMSaturating::Coefficients& k = m->getCoefficients();
        // f is a cubic in the angle w. envelopeRate is one eighth of f.
        EXPECT_FLOAT_EQ(k.f, w - 0.000334f * w * w - 0.040984f * w * w * w);
        EXPECT_FLOAT_EQ(k.envelopeRate, 0.125f * k.f);
        // The smoothed envelope itself goes above 1. The limit to 1 applies only where it moves
        // the note.
        if (c.amount > 0.0f) {
            EXPECT_GT(m->getSmoothed(), 1.0f);
        }
    }
}

// setParameter stores the resonance term A at once, but q is only rebuilt at the next clock. With
// A ≈ 0.997487, q = 2(1 − A) ≈ 0.005.
TEST(FollowFilter, DampingFollowsResonanceAtTheNextClock) {
    EffectContext ctx;
    auto m = follower(ctx.info, 0.1f, 0.0f, 0.5f);
    m->clock();
    const float before = m->getCoefficients().q;
    m->setParameter(1, 1.0f);
    EXPECT_EQ(m->getCoefficients().q, before);
    EXPECT_NEAR(m->getA(), 0.997487f, 1e-5f);
    m->clock();
    EXPECT_FLOAT_EQ(m->getCoefficients().q, 2.0f * (1.0f - m->getA()));
}

// Each call builds a fresh module with resonance 0, rate 1 and amount 0.5. It plays 0.5 s of a 2
// kHz sine and measures its amplitude over the last 8820 samples (0.2 s), relative to the input
// level, in dB.
TEST(FollowFilter, LouderInputOpensTheLowPass) {
    // At cutoff 0 the filter sits at 36.7 Hz; a loud 2 kHz tone opens it, a
    // quiet one does not.
    auto gain = [](float level) {
        EffectContext ctx;
        auto m = follower(ctx.info, 0.0f, 0.5f, 1.0f);
        m->setParameter(1, 0.0f);
        EffectDriver driver(*m, EffectCallForm::Block);
        driver.start(44100);
        StereoBuffer b = testsupport::makeSine(22050, 2000.0, 44100.0, level);
        driver.processBuffer(b, 256);
        return testsupport::toDb(testsupport::sineAmplitude(testsupport::tail(b.left, 8820), 2000.0, 44100.0) / level);
    };
    EXPECT_GT(gain(0.5f), gain(0.001f) + 20.0);
}
