#include "Shared/ZMLib/Analysis/ZMYinAnalyse.h"

#include "tests/support/PitchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kUnwritten = 0xDEADBEEF;

// The analysis of x, with one element more than frames holding kUnwritten
// (it belongs to the caller) and every other element prefilled with it.
std::vector<std::uint32_t> analyse(const std::vector<float>& x, int mode, float rate,
                                   ZMSumLanes lanes = ZMSumLanes::Best) {
    std::vector<std::uint32_t> out(x.size() + 1, kUnwritten);
    doYinAnalyse(x.data(), out.data(), x.size(), mode, rate, lanes);
    EXPECT_EQ(kUnwritten, out.back());
    out.pop_back();
    return out;
}

struct Stretch {
    std::uint32_t value;
    std::size_t begin;
    std::size_t length;
};

std::vector<Stretch> runs(const std::vector<std::uint32_t>& out) {
    std::vector<Stretch> r;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (r.empty() || out[i] != r.back().value)
            r.push_back({out[i], i, 0});
        ++r.back().length;
    }
    return r;
}

// Every element is written, and each run of equal elements holds an index at
// or before its first element: the table cuts the sample into pieces.
void expectStaircase(const std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_NE(kUnwritten, out[i]) << i;
        ASSERT_LE(out[i], i) << i;
        if (i > 0) {
            ASSERT_GE(out[i], out[i - 1]) << i;
        }
    }
}

}  // namespace

TEST(ZMYinAnalyse, ConstantsFollowTheRateAndRatesWithoutAWindowAreRefused) {
    const ZMYinAnalyseConstants c = ZMYinAnalyseConstantsFor(44100.0f);
    EXPECT_EQ(608, c.window);
    EXPECT_EQ(30, c.minLag);
    EXPECT_FLOAT_EQ(13.0f, c.quietLevel);
    for (float rate : {0.0f, -44100.0f, 50.0f, 72.0f, 2.0e7f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()})
        EXPECT_EQ(0, ZMYinAnalyseConstantsFor(rate).window) << rate;
    EXPECT_EQ(1, ZMYinAnalyseConstantsFor(73.0f).window);
}

TEST(ZMYinAnalyse, RatesWithoutAWindowWriteZerosAndReturn) {
    // W = 0 would advance by nothing for ever.
    const std::vector<float> x = testsupport::makeMonoSine(10000, 200.0, 44100.0);
    for (float rate : {0.0f, 50.0f, 72.0f, 2.0e7f, std::numeric_limits<float>::quiet_NaN()})
        for (int mode : {0, 1, 2, 3})
            for (std::uint32_t v : analyse(x, mode, rate))
                ASSERT_EQ(0u, v) << rate << " mode " << mode;
    // Just above: a window of one frame, nothing detected.
    for (std::uint32_t v : analyse(x, 0, 73.0f))
        ASSERT_EQ(0u, v);
}

TEST(ZMYinAnalyse, ASampleOfAtMostOneBlockIsAllZero) {
    for (std::size_t frames : {1u, 600u, 1216u}) {
        const std::vector<float> x = testsupport::makeMonoSine(frames, 200.0, 44100.0);
        for (std::uint32_t v : analyse(x, 0, 44100.0f))
            ASSERT_EQ(0u, v) << frames;
    }
    std::vector<std::uint32_t> untouched(4, kUnwritten);
    doYinAnalyse(nullptr, untouched.data(), 0, 0, 44100.0f);
    EXPECT_EQ(kUnwritten, untouched[0]);
}

TEST(ZMYinAnalyse, A200HzSineIsCutIntoRunsOfTwoPeriods) {
    const std::vector<float> x = testsupport::makeMonoSine(44100, 200.0, 44100.0);
    const std::vector<std::uint32_t> out = analyse(x, 0, 44100.0f);
    expectStaircase(out);
    const std::vector<Stretch> r = runs(out);
    ASSERT_GT(r.size(), 90u);
    // Every run but the tail after the last whole block.
    for (std::size_t k = 0; k + 1 < r.size(); ++k) {
        EXPECT_EQ(441u, r[k].length) << k;
        EXPECT_EQ(r[k].begin, r[k].value) << k;
    }
    EXPECT_EQ(r.back().begin, r.back().value);
    EXPECT_LE(r.back().length, 1216u + 441u);
}

TEST(ZMYinAnalyse, SteadyTonesGiveRunsOfWholeMultiplesOfTheirPeriod) {
    const struct {
        float rate;
        bool saw;
        double freq;
    } cases[] = {{44100.0f, false, 100.0}, {44100.0f, true, 330.0}, {48000.0f, false, 440.0},
                 {48000.0f, true, 123.0},  {96000.0f, true, 200.0}, {22050.0f, false, 150.0}};
    for (const auto& c : cases) {
        const std::size_t frames = static_cast<std::size_t>(c.rate);
        const std::vector<float> x = c.saw ? testsupport::makeSawtooth(frames, c.freq, c.rate)
                                           : testsupport::makeMonoSine(frames, c.freq, c.rate);
        const std::vector<std::uint32_t> out = analyse(x, 0, c.rate);
        expectStaircase(out);
        const std::vector<Stretch> r = runs(out);
        const double period = c.rate / c.freq;
        ASSERT_GT(r.size(), 10u) << c.rate << " " << c.freq;
        for (std::size_t k = 0; k + 1 < r.size(); ++k) {
            const double multiple = std::round(static_cast<double>(r[k].length) / period);
            ASSERT_GE(multiple, 1.0);
            ASSERT_NEAR(multiple * period, static_cast<double>(r[k].length), 1.0)
                << c.rate << " Hz, " << c.freq << " Hz, run " << k;
        }
    }
}

TEST(ZMYinAnalyse, SpreadingPutsTheRecordedStartsInEvenStretches) {
    const std::vector<float> x = testsupport::makeMonoSine(20000, 200.0, 44100.0);
    // Every block of this sine is a period: the run starts are the recorded
    // starts (the tail after the last block is not one).
    const std::vector<Stretch> r = runs(analyse(x, 0, 44100.0f));
    std::vector<std::uint32_t> starts;
    for (std::size_t k = 0; k + 1 < r.size(); ++k)
        starts.push_back(r[k].value);
    const std::size_t n = starts.size();
    const std::size_t q = x.size() / n;
    for (int mode : {2, 3}) {
        const std::vector<std::uint32_t> spread = analyse(x, mode, 44100.0f);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const std::uint32_t expected = i < q ? 0u : starts[1 + (i - q) / (q + 1)];
            ASSERT_EQ(expected, spread[i]) << "mode " << mode << ", frame " << i;
        }
    }
}

TEST(ZMYinAnalyse, QuietBlocksAreWrittenAsUndetectedBlocks) {
    // A sine with gaps of silence and of very quiet noise, each several
    // blocks long.
    std::vector<float> x = testsupport::makeMonoSine(60000, 200.0, 44100.0);
    const std::vector<float> hiss = testsupport::makeMonoNoise(60000, 11, 0.001f);
    for (std::size_t i = 10000; i < 16000; ++i)
        x[i] = 0.0f;
    for (std::size_t i = 30000; i < 37000; ++i)
        x[i] = hiss[i];
    const std::vector<std::uint32_t> skipped = analyse(x, 1, 44100.0f);
    expectStaircase(skipped);
    // Silence has no period in any mode: skipping it changes nothing there.
    const std::vector<std::uint32_t> searched = analyse(x, 0, 44100.0f);
    for (std::size_t i = 0; i < 30000; ++i)
        ASSERT_EQ(searched[i], skipped[i]) << i;
    // The skipped stretch of hiss holds the first frame of its run of
    // undetected frames.
    const std::uint32_t pending = skipped[31216];
    EXPECT_GE(pending, 28000u);
    EXPECT_LE(pending, 30000u);
    for (std::size_t i = pending; i < 37000 - 1216; ++i)
        ASSERT_EQ(pending, skipped[i]) << i;

    // Mode 3 on silence: every block is skipped, no start is recorded.
    for (std::uint32_t v : analyse(std::vector<float>(50000, 0.0f), 3, 44100.0f))
        ASSERT_EQ(0u, v);
}

TEST(ZMYinAnalyse, LaneSumsFindTheSameLagsAsTheRunningSum) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        testsupport::SeededNoise pick(seed);
        const double freq = 80.0 + 600.0 * (0.5 + 0.5 * pick.next());
        const std::size_t frames = 8000 + static_cast<std::size_t>(4000.0f * (0.5f + 0.5f * pick.next()));
        std::vector<float> x = seed % 2 ? testsupport::makeSawtooth(frames, freq, 44100.0)
                                        : testsupport::makeVibratoTone(frames, freq, 44100.0);
        const std::vector<float> noise = testsupport::makeMonoNoise(frames, seed, 0.05f);
        for (std::size_t i = 0; i < frames; ++i)
            x[i] += noise[i];
        const int mode = static_cast<int>(seed % 4);
        const std::vector<std::uint32_t> one = analyse(x, mode, 44100.0f, ZMSumLanes::One);
        for (ZMSumLanes lanes : {ZMSumLanes::Four, ZMSumLanes::Eight, ZMSumLanes::Best})
            ASSERT_EQ(one, analyse(x, mode, 44100.0f, lanes)) << "seed " << seed;
    }
}

TEST(ZMYinAnalyse, NonFiniteSamplesFindNoPeriodThere) {
    std::vector<float> x = testsupport::makeMonoSine(20000, 200.0, 44100.0);
    for (std::size_t i = 5000; i < 9000; ++i)
        x[i] = std::numeric_limits<float>::quiet_NaN();
    x[12000] = std::numeric_limits<float>::infinity();
    for (int mode : {0, 1})
        expectStaircase(analyse(x, mode, 44100.0f));
    // Spread starts may come before their frames; they are written and rise.
    for (int mode : {2, 3}) {
        const std::vector<std::uint32_t> out = analyse(x, mode, 44100.0f);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_LT(out[i], x.size()) << i;
            if (i > 0) {
                ASSERT_GE(out[i], out[i - 1]) << i;
            }
        }
    }
}
