// Analog-model filter: silent until both parameters are set, the Frequency
// and Resonance rules, the low-cut and shelf coefficients, DC blocking, the
// flat pass band and the resonance peak as heard, every setting dying away,
// stability, and tempo-list membership.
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

// Runs through EffectDriver, as the owner would, started with the buffer's length in frames and
// fed in 256-frame blocks; the buffer is a copy.
StereoBuffer play(ZMAnalogFilter& f, StereoBuffer b) {
    EffectDriver driver(f, EffectCallForm::Block);
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, 256);
    return b;
}

// Both parameters are sent, because the filter stays silent until Frequency and Resonance have
// each been set.
testsupport::EffectFactory ladder(float frequency, float resonance) {
    return [=](ZMSystemInfo& info) {
        auto f = std::make_unique<ZMAnalogFilter>(0, info);
        f->setParameter(0, frequency);
        f->setParameter(1, resonance);
        return f;
    };
}

}  // namespace

// The filter needs the clock and joins the tempo client list on construction; it leaves the list
// when destroyed, so the count falls back to zero after the scope.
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
    // Here blockprocess is called directly, without the driver; either parameter alone still
    // leaves both channels at exact zero.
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
    // The cases fit f = min(1, max(Frequency, 0.07) squared times pi/3): 0.05 acts as 0.07
    // (0.0049), 0.9 gives 0.81 pi/3 = 0.848, and 0.99 gives 0.98 pi/3, about 1.026, held to 1.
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
        // The ladder's g is half of f and its a is f - 1, at every Frequency.
        EXPECT_NEAR(f.getLadderG(), 0.5f * c.f, 1e-5f);
        EXPECT_NEAR(f.getLadderA(), c.f - 1.0f, 1e-5f);
    }
    // Compensation depends on Resonance alone here: 1.3182 at 0 and 1.3612 at 1.
    f.setParameter(1, 0.0f);
    EXPECT_NEAR(f.getCompensation(), 1.3182f, 1e-4f);
    f.setParameter(1, 1.0f);
    EXPECT_NEAR(f.getCompensation(), 1.3612f, 1e-4f);

    // k = 1 + r (K - 1): K = P(f) (about 1.89 at f = 1, 3.23 at Frequency
    // 0.5), falling from 3.95 to 1 as P rises from 3.95 to 4.08.
    struct FeedbackCase {
        float frequency, resonance, k;
    };
    // Worked example: at Frequency 0.5, Resonance 1 gives K = 3.2344, so Resonance 0.5 gives 1 +
    // 0.5 x 2.2344 = 2.1172; at Frequency 0, K = 1.0273 and half of the rise gives 1.0137.
    const FeedbackCase feedback[] = {{1.0f, 0.0f, 1.0f},    {1.0f, 1.0f, 1.8886f}, {0.5f, 0.5f, 2.1172f},
                                     {0.5f, 1.0f, 3.2344f}, {0.2f, 1.0f, 3.9408f}, {0.15f, 1.0f, 2.6161f},
                                     {0.0f, 1.0f, 1.0273f}, {0.0f, 0.5f, 1.0137f}};
    for (const FeedbackCase& c : feedback) {
        f.setParameter(0, c.frequency);
        f.setParameter(1, c.resonance);
        EXPECT_NEAR(f.getFeedback(), c.k, 2e-3f) << c.frequency << " " << c.resonance;
    }

    // Frequency 0.05 sounds as 0.07.
    const StereoBuffer noise = testsupport::makeNoise(8820, 3);
    // Each module gets its own context, so nothing is shared between the two runs; identical
    // samples show the 0.07 floor as heard.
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
    // gridPoint places a frequency in the coefficient grid; the same 2000 Hz falls at fraction
    // 0.907 at 44.1 kHz but 0.4167 at 96 kHz, because it is a smaller share of the rate.
    const Case cases[] = {
        {44100.0f, 30.0f, 0, 0.0136f}, {44100.0f, 2000.0f, 0, 0.907f}, {96000.0f, 2000.0f, 0, 0.4167f}};
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        ZMAnalogFilter f(0, ctx.info);
        const auto p = f.gridPoint(c.hz);
        EXPECT_EQ(p.column, c.column) << c.rate << " " << c.hz;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-3f) << c.rate << " " << c.hz;
        // 30 Hz is checked on the second chain's output low-cut and 2000 Hz on the first chain's
        // shelf.
        const ZMAnalogFilter::Section& s = c.hz == 30.0f ? f.getChain(1).outputCut : f.getChain(0).shelf;
        const float fr = p.fraction;
        // Each coefficient is a straight-line blend of entries [0][0] and [1][0] of the two
        // tables, weighted by the fraction.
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
    // The rate is changed on the info before the tempo clients are told, since the filter reads
    // the new rate when told.
    ctx.info.setSampleRate(96000.0f);
    ctx.tempoClients.informClientsSRate();
    EXPECT_NE(f.getChain(0).shelf.g, shelfG);
    // The rate change recomputes the coefficients but keeps the running states, so playback
    // continues without a jump to zero.
    EXPECT_EQ(f.getChain(0).z[2], before.z[2]);
    EXPECT_EQ(f.getChain(0).shelf.band, before.shelf.band);
}

TEST(AnalogFilter, ConstantInputDecaysToZero) {
    for (float resonance : {0.0f, 0.5f, 1.0f}) {
        EffectContext ctx;
        auto f = ladder(0.5f, resonance)(ctx.info);
        StereoBuffer dc(3 * 44100);
        // Opposite constant signs on the two channels; after three seconds the last 4410 frames
        // (0.1 s) must be nearly zero, so the low-cuts remove DC at every resonance.
        std::fill(dc.left.begin(), dc.left.end(), 0.5f);
        std::fill(dc.right.begin(), dc.right.end(), -0.5f);
        const StereoBuffer out = play(static_cast<ZMAnalogFilter&>(*f), dc);
        EXPECT_LT(testsupport::peak(testsupport::tail(out.left, 4410)), 1e-6) << resonance;
        EXPECT_LT(testsupport::peak(testsupport::tail(out.right, 4410)), 1e-6) << resonance;
    }
}

// The ladder as heard at three Frequency values. Resonance 0 is a flat
// four-pole low-pass: within 3 dB of its nominal gain (0.25 x 4 x G) from
// 100 Hz (the two 30 Hz low-cuts in the signal path alone take 10 dB at
// 30 Hz) up to half the cutoff, with no bass peak (nowhere from 30 to 400 Hz
// more than 1 dB above nominal). Resonance raises a peak near the cutoff
// over the pass band; at 0.9 it stands well above what Resonance 0 gives
// there.
TEST(AnalogFilter, ResonanceZeroIsFlatAndResonanceRaisesAPeakAtTheCutoff) {
    struct Row {
        float frequency;
        double cutoff;             // Hz, where Resonance 0.9 peaks
        double peakLow, peakHigh;  // where the peak of Resonance 0.9 may lie
        double rise;               // least gain of the 0.9 peak over Resonance 0 there
    };
    const Row rows[] = {
        {0.3f, 600.0, 450.0, 750.0, 10.0}, {0.5f, 1600.0, 1450.0, 1750.0, 10.0}, {0.8f, 3400.0, 2550.0, 4000.0, 8.0}};
    // The nominal pass-band gain uses the Resonance-0 compensation: 0.25 x 4 x 1.3182 = 1.3182,
    // about +2.4 dB.
    const double nominal = testsupport::toDb(0.25 * 4.0 * 1.3182);
    auto gains = [](float frequency, float resonance, const std::vector<double>& freqs) {
        return testsupport::sineGainsDb(ladder(frequency, resonance), freqs, EffectCallForm::Block);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frequency);
        std::vector<double> band;
        // Sixth-octave steps from 30 Hz up to half the cutoff; for Frequency 0.3 that stops at 300
        // Hz.
        for (double hz = 30.0; hz <= 0.5 * row.cutoff; hz *= std::pow(2.0, 1.0 / 6.0))
            band.push_back(hz);
        const std::vector<double> flat = gains(row.frequency, 0.0f, band);
        for (std::size_t i = 0; i < band.size(); ++i) {
            // Up to 400 Hz no point may rise more than 1 dB above nominal; from 100 Hz on, every
            // point stays within 3 dB of it.
            if (band[i] <= 400.0) {
                EXPECT_LE(flat[i], nominal + 1.0) << band[i] << " Hz";
            }
            if (band[i] >= 100.0) {
                EXPECT_NEAR(flat[i], nominal, 3.0) << band[i] << " Hz";
            }
        }

        std::vector<double> near;
        // Twenty-fourth-octave steps from 0.7 to 1.3 times the cutoff, to find where the peak
        // lies.
        for (double hz = 0.7 * row.cutoff; hz <= 1.3 * row.cutoff; hz *= std::pow(2.0, 1.0 / 24.0))
            near.push_back(hz);
        for (float resonance : {0.5f, 0.9f}) {
            SCOPED_TRACE(resonance);
            const std::vector<double> peaked = gains(row.frequency, resonance, near);
            const std::size_t best =
                static_cast<std::size_t>(std::max_element(peaked.begin(), peaked.end()) - peaked.begin());
            // Resonance 0.9 must peak inside the row's window, at least 12 dB above its gain at a
            // quarter of the cutoff; 0.5 must peak between 0.7 and 1.1 times the cutoff and stand
            // at least 5 dB above it.
            const bool high = resonance > 0.6f;
            EXPECT_GE(near[best], high ? row.peakLow : 0.7 * row.cutoff);
            EXPECT_LE(near[best], high ? row.peakHigh : 1.1 * row.cutoff);
            const double below = gains(row.frequency, resonance, {0.25 * row.cutoff})[0];
            EXPECT_GE(peaked[best] - below, high ? 12.0 : 5.0);
            if (high) {
                // Compared at the very frequency of the 0.9 peak, so the rise is measured against
                // Resonance 0 there, not against the nominal level.
                EXPECT_GE(peaked[best] - gains(row.frequency, 0.0f, {near[best]})[0], row.rise) << near[best] << " Hz";
            }
        }
    }
}

// An impulse at every setting dies away: below 1e-30 within a second, or
// two where the ladder's corner lies within an octave of the 30 Hz low-cut
// (Frequency 0.1 and below: there the loop's slowest pole is the low-cut's).
TEST(AnalogFilter, EverySettingDiesAwayAfterAnImpulse) {
    for (float frequency : {0.0f, 0.1f, 0.125f, 0.15f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}) {
        for (float resonance : {0.0f, 0.5f, 0.9f, 1.0f}) {
            SCOPED_TRACE(std::to_string(frequency) + " " + std::to_string(resonance));
            // Adding 0.1 s to the deadline lets the 4410-frame tail lie wholly after it; 2 s
            // applies at Frequency 0.1 and below.
            const double seconds = frequency <= 0.1f ? 2.0 : 1.0;
            EffectContext ctx;
            auto f = ladder(frequency, resonance)(ctx.info);
            const auto frames = static_cast<std::size_t>((seconds + 0.1) * 44100.0);
            // A single impulse of height 4 at the first frame; the peak must stay under 10 and the
            // tail must fall below 1e-30.
            const StereoBuffer out = play(static_cast<ZMAnalogFilter&>(*f), testsupport::makeImpulse(frames, 0, 4.0f));
            EXPECT_TRUE(testsupport::allFinite(out));
            EXPECT_LT(testsupport::peak(out.left), 10.0);
            EXPECT_LT(testsupport::peak(testsupport::tail(out.left, 4410)), 1e-30);
        }
    }
}

TEST(AnalogFilter, FullResonanceStaysFiniteAtEveryFrequency) {
    for (int i = 0; i <= 10; ++i) {
        // An integer counter gives eleven Frequency values, 0 to 1 in steps of 0.1, each fed one
        // second of full-scale noise at full Resonance.
        const float frequency = 0.1f * static_cast<float>(i);
        EffectContext ctx;
        auto f = ladder(frequency, 1.0f)(ctx.info);
        const StereoBuffer out = play(static_cast<ZMAnalogFilter&>(*f), testsupport::makeNoise(44100, 9, 1.0f));
        EXPECT_TRUE(testsupport::allFinite(out)) << frequency;
        EXPECT_LT(testsupport::peak(out.left), 10.0) << frequency;
    }
}
