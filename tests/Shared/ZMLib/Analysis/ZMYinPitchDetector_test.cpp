#include "Shared/ZMLib/Analysis/ZMYinPitchDetector.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/PitchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using testsupport::makeMonoSine;

struct Detector {
    explicit Detector(float sampleRate = 44100.0f) : info(64, nullptr, nullptr, nullptr) {
        info.setSampleRate(sampleRate);
        detector.init(&info);
    }
    // Feeds x one sample at a time; returns the period after each sample.
    std::vector<float> feed(const std::vector<float>& x) {
        std::vector<float> periods(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            periods[i] = detector.process(&x[i], 1);
        return periods;
    }
    ZMSystemInfo info;
    ZMYinPitchDetector detector;
};

std::size_t firstEstimate(const std::vector<float>& periods) {
    for (std::size_t i = 0; i < periods.size(); ++i)
        if (periods[i] != 0.0f)
            return i;
    return periods.size();
}

double cents(double a, double b) {
    return 1200.0 * std::log2(a / b);
}

}  // namespace

TEST(ZMYinPitchDetector, InitSizesTheRingAndAllocFollowsTheRate) {
    Detector d;
    EXPECT_EQ(4410, d.detector.ringLength);
    ASSERT_NE(nullptr, d.detector.ring);
    EXPECT_EQ(0.0f, d.detector.period);
    for (int j = 0; j < ZMYinPitchDetector::kSlots; ++j)
        EXPECT_EQ(-1, d.detector.crossingPos[j]);

    d.info.setSampleRate(96000.0f);
    EXPECT_EQ(&d.info, d.detector.alloc());
    d.detector.reset();
    EXPECT_EQ(9600, d.detector.ringLength);
    // The new ring is used at its full length (ASan sees any overrun).
    d.feed(makeMonoSine(96000, 100.0, 96000.0));
    EXPECT_NEAR(960.0f, d.detector.period, 1.0f);

    ZMYinPitchDetector none;
    EXPECT_EQ(nullptr, none.alloc());
}

TEST(ZMYinPitchDetector, WithoutSystemInformationProcessOnlyReturnsThePeriod) {
    ZMYinPitchDetector d;
    d.init(nullptr);
    d.period = 321.0f;
    const std::vector<float> x = makeMonoSine(10000, 100.0, 44100.0);
    EXPECT_EQ(321.0f, d.process(x.data(), static_cast<unsigned>(x.size())));
    EXPECT_EQ(0u, d.writePos);
    EXPECT_EQ(0u, d.windowSamples);
}

TEST(ZMYinPitchDetector, SineAt100HzSettlesOn441AndKeepsIt) {
    Detector d;
    const std::vector<float> periods = d.feed(makeMonoSine(44100 * 3, 100.0, 44100.0, 0.5f));
    const std::size_t first = firstEstimate(periods);
    ASSERT_LT(first, periods.size());
    // Two seconds after the first estimate and beyond, the period holds.
    for (std::size_t i = first; i < periods.size(); ++i)
        ASSERT_NEAR(441.0f, periods[i], 1.0f) << i;
    EXPECT_EQ(d.detector.period, d.info.yinPeriod);
    EXPECT_LT(d.info.yinScore, 0.05f);

    // The same sine at 0.03 leaves every segment above the quiet level.
    Detector quiet;
    const std::vector<float> none = quiet.feed(makeMonoSine(44100 * 3, 100.0, 44100.0, 0.03f));
    EXPECT_EQ(none.size(), firstEstimate(none));
    EXPECT_EQ(0.0f, quiet.info.yinPeriod);
}

TEST(ZMYinPitchDetector, TonesAreEstimatedAsTheSmallestMultipleOfTheirPeriodFrom200Samples) {
    enum Kind { Sine, Saw, Formant };
    struct Case {
        float rate;
        Kind kind;
        double freq;
    };
    const Case cases[] = {
        {44100.0f, Sine, 55.0},     {44100.0f, Sine, 150.0},    {44100.0f, Sine, 300.0},    {44100.0f, Saw, 100.0},
        {44100.0f, Saw, 440.0},     {44100.0f, Formant, 150.0}, {44100.0f, Formant, 300.0}, {48000.0f, Sine, 440.0},
        {48000.0f, Saw, 55.0},      {48000.0f, Formant, 150.0}, {96000.0f, Sine, 300.0},    {96000.0f, Saw, 440.0},
        {96000.0f, Formant, 440.0}, {22050.0f, Sine, 55.0},     {22050.0f, Saw, 300.0},
    };
    for (const Case& c : cases) {
        const std::size_t frames = static_cast<std::size_t>(c.rate) * 3;
        const std::vector<float> x = c.kind == Sine  ? testsupport::makeMonoSine(frames, c.freq, c.rate)
                                     : c.kind == Saw ? testsupport::makeSawtooth(frames, c.freq, c.rate)
                                                     : testsupport::makeFormantTone(frames, c.freq, c.rate);
        Detector d(c.rate);
        const std::vector<float> periods = d.feed(x);
        const double period = c.rate / c.freq;
        // The whole ring distance of a match is at least 201 samples: the
        // estimate (with the crossings' fractions) reaches down to 200.
        const double multiple = std::ceil(200.0 / period);
        const std::size_t first = firstEstimate(periods);
        ASSERT_LT(first, periods.size()) << c.rate << " Hz, kind " << c.kind << ", " << c.freq << " Hz";
        // Latency: a sine or saw needs its 16 crossings recorded first; none
        // takes longer than 20 periods of the estimate.
        EXPECT_LT(static_cast<double>(first), 20.0 * multiple * period) << c.kind << " " << c.freq;
        if (c.kind != Formant) {
            EXPECT_GE(static_cast<double>(first), 16.0 * period) << c.kind << " " << c.freq;
        }
        // The last second: one estimate, the right multiple within 5 cents.
        for (std::size_t i = frames - static_cast<std::size_t>(c.rate); i < frames; i += 97)
            ASSERT_NEAR(0.0, cents(periods[i], multiple * period), 5.0)
                << c.rate << " Hz, kind " << c.kind << ", " << c.freq << " Hz: " << periods[i];
    }
}

TEST(ZMYinPitchDetector, A400HzToneIsOnlyEstimatedAsMultiplesOfItsPeriod) {
    Detector d;
    const std::vector<float> periods = d.feed(makeMonoSine(44100 * 2, 400.0, 44100.0));
    ASSERT_LT(firstEstimate(periods), periods.size());
    for (float p : periods) {
        if (p == 0.0f)
            continue;
        ASSERT_GE(p, 201.0f);
        const float k = std::round(p / 110.25f);
        ASSERT_NEAR(k * 110.25f, p, 0.5f);
    }
}

TEST(ZMYinPitchDetector, SilenceNoiseAndOneSidedSignalsLeaveThePeriod) {
    // From reset: nothing to find in silence or white noise.
    for (const std::vector<float>& x : {std::vector<float>(44100, 0.0f), testsupport::makeMonoNoise(44100, 3)}) {
        Detector d;
        const std::vector<float> periods = d.feed(x);
        EXPECT_EQ(periods.size(), firstEstimate(periods));
    }
    // After an estimate: silence, then a wave that stays above zero for
    // longer than the ring (the window's positions wrap the ring more than
    // once), keep it.
    Detector d;
    d.feed(makeMonoSine(44100, 100.0, 44100.0));
    ASSERT_NEAR(441.0f, d.detector.period, 1.0f);
    const float held = d.detector.period;
    std::vector<float> above = makeMonoSine(44100 * 2, 150.0, 44100.0, 0.2f);
    for (float& v : above)
        v += 0.3f;
    for (const std::vector<float>& x : {std::vector<float>(44100, 0.0f), above})
        for (float p : d.feed(x))
            ASSERT_EQ(held, p);
    // A new tone is found again afterwards.
    d.feed(makeMonoSine(44100, 150.0, 44100.0));
    EXPECT_NEAR(294.0f, d.detector.period, 1.0f);
}

TEST(ZMYinPitchDetector, CrossingsTooSoonPenaliseTheirSlotAndTheOneBefore) {
    Detector d;
    // Crossings 40 samples apart open windows; then one comes 24 samples
    // after the window's start.
    std::vector<float> x;
    for (int c = 0; c < 4; ++c) {
        x.insert(x.end(), 20, -0.5f);
        x.insert(x.end(), 20, 0.5f);
    }
    d.feed(x);
    const unsigned start = d.detector.windowStartSlot;
    EXPECT_EQ(d.detector.currentSlot, start);
    d.feed(std::vector<float>(4, -0.5f));
    d.feed({0.5f});  // the early crossing
    const unsigned slot = d.detector.currentSlot;
    EXPECT_EQ((start + 1) % 16, slot);
    EXPECT_EQ(1000.0f, d.detector.mismatch[slot]);
    EXPECT_EQ(1000.0f, d.detector.mismatch[(slot + 15) % 16]);
    // No new window opened.
    EXPECT_EQ(start, d.detector.windowStartSlot);
    EXPECT_EQ(25u, d.detector.windowSamples);
}

TEST(ZMYinPitchDetector, AMatchNearThePeriodKeepsTheEstimate) {
    // 97 Hz: the crossings fall between samples, the matches lie 454 or 455
    // samples back. With the estimate moved to within 4 samples of both,
    // every later evaluation meets such a match and ends; farther away, the
    // evaluation replaces it.
    const float period = 44100.0f / 97.0f;
    const struct {
        float moved;
        bool kept;
    } cases[] = {{period + 3.0f, true}, {period - 3.0f, true}, {period + 6.0f, false}, {period - 7.0f, false}};
    for (const auto& c : cases) {
        Detector d;
        d.feed(makeMonoSine(44100, 97.0, 44100.0));
        ASSERT_NEAR(period, d.detector.period, 0.1f);
        d.detector.period = c.moved;
        std::vector<float> more = makeMonoSine(44100 + 22050, 97.0, 44100.0);
        more.erase(more.begin(), more.begin() + 44100);
        d.feed(more);
        if (c.kept)
            EXPECT_EQ(c.moved, d.detector.period);
        else
            EXPECT_NEAR(0.0f, std::remainder(d.detector.period, period), 0.1f) << c.moved << " " << d.detector.period;
        EXPECT_NE(c.kept, d.detector.period != c.moved) << c.moved;
    }
}

TEST(ZMYinPitchDetector, BlocksAndTheEmptyCallGiveWhatSingleSamplesGive) {
    const std::vector<float> x = testsupport::makeSawtooth(44100, 123.0, 44100.0);
    Detector one, blocks;
    one.feed(x);
    for (std::size_t i = 0; i < x.size(); i += 333)
        blocks.detector.process(&x[i], static_cast<unsigned>(std::min<std::size_t>(333, x.size() - i)));
    EXPECT_EQ(one.detector.period, blocks.detector.period);
    EXPECT_NE(0.0f, one.detector.period);
    EXPECT_EQ(one.detector.period, blocks.detector.process(x.data(), 0));
    EXPECT_EQ(one.detector.writePos, blocks.detector.writePos);
}

TEST(ZMYinPitchDetector, TheRingWrapsAndItsLastElementIsCopied) {
    Detector d;
    // 4410 is not a multiple of this period, so crossings land everywhere
    // in the ring, the last element included.
    const std::vector<float> x = makeMonoSine(44100 * 2, 97.0, 44100.0);
    d.feed(x);
    const int n = d.detector.ringLength;
    EXPECT_EQ(d.detector.ring[n - 1], d.detector.ring[n]);
    EXPECT_NEAR(44100.0f / 97.0f, d.detector.period, 1.0f);
}

TEST(ZMYinPitchDetector, NonFiniteAndDenormalInputDoNotDerailIt) {
    Detector d;
    d.feed(makeMonoSine(44100, 100.0, 44100.0));
    std::vector<float> bad(2000, std::numeric_limits<float>::quiet_NaN());
    bad[500] = std::numeric_limits<float>::infinity();
    bad[501] = -std::numeric_limits<float>::infinity();
    for (float p : d.feed(bad))
        ASSERT_TRUE(std::isfinite(p));
    std::vector<float> tiny = makeMonoSine(44100, 150.0, 44100.0, 1.0e-39f);
    for (float p : d.feed(tiny))
        ASSERT_TRUE(std::isfinite(p));
    d.feed(makeMonoSine(44100, 150.0, 44100.0));
    EXPECT_NEAR(294.0f, d.detector.period, 1.0f);
}
