/*
 * Tests the sample helpers: fades, normalising, DC removal, zero-crossing and pitched capture of
 * wave cycles, buffer comparison, three repeat searches, sums and peaks. A table of named edge
 * cases runs each check under its own trace. Further tests feed periodic noise with and without
 * hiss, non-finite data, a sine with silent gaps and whole sines. Captured cycles are heap records
 * released by Captured, and the SSE search and aligned sum get 16-byte aligned copies of their
 * input.
 */
#include "Shared/ZMLib/Analysis/ZMSampleAnalysis.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/PitchSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Owns the records of one capture.
struct Captured {
    // Every record is released with delete, so each one must have been made with new.
    ~Captured() {
        for (ZMWaveCycle* c : cycles)
            delete c;
    }
    ZMWaveCycles cycles;
};

// 16-byte aligned storage for the searches that ask for it.
struct AlignedBuffer {
    // Aligned array new; the destructor frees it with the same 16-byte alignment.
    explicit AlignedBuffer(const std::vector<float>& x) : data(new (std::align_val_t(16)) float[x.size()]) {
        std::copy(x.begin(), x.end(), data);
    }
    ~AlignedBuffer() { ::operator delete[](data, std::align_val_t(16)); }
    float* data;
};

}  // namespace

TEST(ZMSampleAnalysis, EdgeCases) {
    struct Case {
        std::string name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"sinefade in over 2 samples: sin 0 and sin pi/4",
         [] {
             // Over 2 samples the fade steps by pi/4: sin 0 = 0 and sin(pi/4) = 0.7071.
             float x[2] = {1.0f, 1.0f};
             sinefade(x, 2, true);
             EXPECT_EQ(0.0f, x[0]);
             EXPECT_FLOAT_EQ(0.70710678f, x[1]);
         }},
        {"sinefade out starts at 1 and ends one step short of 0",
         [] {
             std::vector<float> x(100, 1.0f);
             sinefade(x.data(), x.size(), false);
             EXPECT_EQ(1.0f, x[0]);
             EXPECT_FLOAT_EQ(static_cast<float>(std::sin(std::numbers::pi / 2.0 * 1.99)), x[99]);
             // A length of 0 writes nothing, so x[0] stays 1.
             sinefade(x.data(), 0, true);
             EXPECT_EQ(1.0f, x[0]);
         }},
        {"normalize doubles a peak of 0.5 to target 1, leaves a tiny peak",
         [] {
             float x[3] = {0.25f, -0.5f, 0.1f};
             // Peak 0.5 and target 1: every sample is doubled, and 0.1 becomes 0.2.
             normalize(x, 3, 1.0f);
             EXPECT_EQ(0.5f, x[0]);
             EXPECT_EQ(-1.0f, x[1]);
             EXPECT_FLOAT_EQ(0.2f, x[2]);
             // A peak of 5e-7 is left unscaled.
             float tiny[2] = {0.0000005f, -0.0000002f};
             normalize(tiny, 2, 1.0f);
             EXPECT_EQ(0.0000005f, tiny[0]);
         }},
        {"removeDC of 1, 2, 3",
         [] {
             float x[3] = {1.0f, 2.0f, 3.0f};
             // The mean, 2, is taken from each sample.
             removeDC(x, 3);
             EXPECT_EQ(-1.0f, x[0]);
             EXPECT_EQ(0.0f, x[1]);
             EXPECT_EQ(1.0f, x[2]);
         }},
        {"doWaveTableCatch takes the five -1 between the signs only",
         [] {
             // The capture runs from the change 0.5 to -1 up to the change back to 1: five samples
             // with level 1, the mean magnitude. The polarity is 1, taken from the positive sample
             // that ends it.
             const float x[9] = {0.5f, 0.5f, -1, -1, -1, -1, -1, 1, 1};
             Captured c;
             EXPECT_TRUE(doWaveTableCatch(x, 9, &c.cycles));
             ASSERT_EQ(1u, c.cycles.size());
             const ZMWaveCycle& w = *c.cycles[0];
             EXPECT_EQ(5, w.length);
             EXPECT_EQ(1.0f, w.level);
             EXPECT_EQ(1.0f, w.polarity);
             // Index 5, one past the length, repeats the last sample.
             for (int i = 0; i <= 5; ++i)
                 EXPECT_EQ(-1.0f, w.samples[i]);
         }},
        {"doWaveTableCatch skips a half-wave of 4; zeros neither start nor end one",
         [] {
             // The half-wave of four -1 is skipped. The 0 at index 6 neither ends nor starts a
             // half-wave, so the positive one runs 6 samples summing to 5 and is ended by -2,
             // giving polarity -1.
             const float x[12] = {1, -1, -1, -1, -1, 1, 0, 1, 1, 1, 1, -2};
             Captured c;
             EXPECT_TRUE(doWaveTableCatch(x, 12, &c.cycles));
             ASSERT_EQ(1u, c.cycles.size());
             EXPECT_EQ(6, c.cycles[0]->length);
             EXPECT_FLOAT_EQ(5.0f / 6.0f, c.cycles[0]->level);
             EXPECT_EQ(-1.0f, c.cycles[0]->polarity);
         }},
        {"doWaveTableCatchPitched on 12000 samples captures nothing",
         [] {
             ZMSystemInfo info(64, nullptr, nullptr, nullptr);
             // 12000 samples give no capture, while 12799 samples of the same tone in the silence
             // test give one.
             const std::vector<float> x = testsupport::makeMonoSine(12000, 220.0, 44100.0, 1.0f);
             Captured c;
             EXPECT_TRUE(doWaveTableCatchPitched(x.data(), x.size(), info, &c.cycles));
             EXPECT_TRUE(c.cycles.empty());
         }},
        {"compareBuffer of 1, 2, 1, 2 over 2 is 0, over 0 not a number",
         [] {
             // compareBuffer over n reads 2n samples and gives the mean magnitude of the
             // difference: 0 for a repeat, and (1 + 2) / 2 = 1.5 for 1, 2 against 2, 4. Over 0 it
             // is 0 / 0.
             const float x[4] = {1, 2, 1, 2};
             EXPECT_EQ(0.0f, compareBuffer(x, 2));
             EXPECT_TRUE(std::isnan(compareBuffer(x, 0)));
             const float y[4] = {1, 2, 2, 4};
             EXPECT_EQ(1.5f, compareBuffer(y, 2));
         }},
        {"getRepeatposition with every candidate far from the first sample: -1, work 0",
         [] {
             // 15 = 2 * 8 - 1 samples; every candidate is 1 and the first sample is 0, so none is
             // near enough, the result is -1 and work is zeroed.
             std::vector<float> x(15, 1.0f);
             x[0] = 0.0f;
             std::vector<float> work(8, 5.0f);
             EXPECT_EQ(-1, getRepeatposition(x.data(), work.data(), 1, 8));
             for (float w : work)
                 EXPECT_EQ(0.0f, w);
         }},
        {"getRepeatPositionSSE with every candidate more than 0.05 below: 0",
         [] {
             std::vector<float> x(15, -1.0f);
             x[0] = 0.0f;
             AlignedBuffer a(x);
             EXPECT_EQ(0u, getRepeatPositionSSE(a.data, 1, 8));
             // Above the first sample is never skipped.
             std::fill(a.data + 1, a.data + 15, 1.0f);
             EXPECT_EQ(1u, getRepeatPositionSSE(a.data, 1, 8));
         }},
        {"getRepeatpositionFast with first = n: -1",
         [] {
             // With first = n no candidate lag is left.
             std::vector<float> x(15, 0.5f), work(8);
             EXPECT_EQ(-1, getRepeatpositionFast(x.data(), work.data(), 8, 8));
         }},
        {"every repeat search with first = 0 finds 0",
         [] {
             // 63 = 2 * 32 - 1 samples, the length these searches read for n = 32.
             const std::vector<float> x = testsupport::makeMonoNoise(63, 4);
             AlignedBuffer a(x);
             std::vector<float> work(32);
             EXPECT_EQ(0u, getRepeatPositionSSE(a.data, 0, 32));
             EXPECT_EQ(0, getRepeatposition(x.data(), work.data(), 0, 32));
             EXPECT_EQ(0, getRepeatpositionFast(x.data(), work.data(), 0, 32));
         }},
        {"sums and peaks",
         [] {
             const std::vector<float> x = {1, -2, 3, -4, 5, -6, 7, -8};
             AlignedBuffer a(x);
             // Sums of magnitudes: 36 over all eight samples, 10 over the first four. The peak 8
             // is the largest magnitude.
             EXPECT_EQ(36.0f, getIntegralAlignedBuffer(a.data, 8));
             EXPECT_EQ(10.0f, getIntegralAlignedBuffer(a.data, 4));
             EXPECT_EQ(8.0f, getMaxPeak(x.data(), 8));
             EXPECT_EQ(0.0f, getMaxPeak(x.data(), 0));
             float out[4] = {9, 9, 9, 9};
             // Blocks of 3 over 8 samples: 1 + 2 + 3 = 6 and 4 + 5 + 6 = 15. The last two samples
             // form no block, so out[2] keeps its 9.
             getBlockedIntegral(x.data(), 8, out, 3);
             EXPECT_EQ(6.0f, out[0]);
             EXPECT_EQ(15.0f, out[1]);
             EXPECT_EQ(9.0f, out[2]);  // no partial third block, nothing past it
             // Blocks of 2: out[0] = 1 + 2 = 3 and out[3] = 7 + 8 = 15.
             getBlockedIntegral(x.data(), 8, out, 2);
             EXPECT_EQ(3.0f, out[0]);
             EXPECT_EQ(15.0f, out[3]);
             // A block size of 0 is called only to see that it returns.
             getBlockedIntegral(x.data(), 8, out, 0);
         }},
    };
    for (const Case& c : cases) {
        // Names the case in any failure raised inside its check.
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(ZMSampleAnalysis, RepeatSearchesFindThePeriodOfAPeriodicNoise) {
    const int n = 1024;
    // 2n - 1 samples of noise that repeats every 300.
    const std::vector<float> x = testsupport::makePeriodicNoise(2 * n - 1, 300, 21);
    AlignedBuffer a(x);
    std::vector<float> work(n);
    EXPECT_EQ(300u, getRepeatPositionSSE(a.data, 10, n));
    EXPECT_EQ(300, getRepeatposition(x.data(), work.data(), 10, n));
    // The difference at the true period is exactly 0.
    EXPECT_EQ(0.0f, work[300]);
    EXPECT_EQ(300, getRepeatpositionFast(x.data(), work.data(), 10, n));
    EXPECT_EQ(0.0f, work[300]);
    // With hiss on top the repeat still stands out (n below two periods).
    std::vector<float> noisy = testsupport::makePeriodicNoise(1023, 300, 22);
    const std::vector<float> hiss = testsupport::makeMonoNoise(1023, 23, 0.02f);
    for (std::size_t i = 0; i < noisy.size(); ++i)
        noisy[i] += hiss[i];
    AlignedBuffer b(noisy);
    EXPECT_EQ(300u, getRepeatPositionSSE(b.data, 10, 512));
    EXPECT_EQ(300, getRepeatposition(noisy.data(), work.data(), 10, 512));
    EXPECT_EQ(300, getRepeatpositionFast(noisy.data(), work.data(), 10, 512));
}

TEST(ZMSampleAnalysis, RepeatSearchesOnNonFiniteDataStayInBounds) {
    // Exactly 2n - 1 samples in their own blocks, so that ASan sees any read
    // past them.
    const int n = 256;
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::unique_ptr<float[]> x(new float[2 * n - 1]);
        std::fill(x.get(), x.get() + 2 * n - 1, bad);
        std::unique_ptr<float[]> work(new float[n]);
        // Both index searches give -1 and the SSE search gives 0.
        EXPECT_EQ(-1, getRepeatpositionFast(x.get(), work.get(), 3, n));
        EXPECT_EQ(-1, getRepeatposition(x.get(), work.get(), 3, n));
        EXPECT_EQ(0u, getRepeatPositionSSE(x.get(), 3, n));
    }
}

TEST(ZMSampleAnalysis, PitchedCaptureTakesCyclesOfTheDetectedNote) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    const std::vector<float> x = testsupport::makeMonoSine(30000, 220.0, 44100.0, 1.0f);
    Captured c;
    EXPECT_TRUE(doWaveTableCatchPitched(x.data(), x.size(), info, &c.cycles));
    // 30000 samples give ten captures, 1875 samples apart.
    ASSERT_EQ(10u, c.cycles.size());
    for (std::size_t k = 0; k < c.cycles.size(); ++k) {
        const ZMWaveCycle& w = *c.cycles[k];
        // At 220 Hz and 44100 the period is 200.45 samples; each record takes 200.
        EXPECT_EQ(200, w.length);
        EXPECT_EQ(1.0f, w.level);
        EXPECT_EQ(1.0f, w.polarity);
        // The cycle starts where the capture position is: 1875 samples apart.
        EXPECT_EQ(x[k * 1875], w.samples[0]);
        EXPECT_EQ(x[k * 1875 + 198], w.samples[198]);
        // Index 199 repeats index 198, as with every record.
        EXPECT_EQ(w.samples[198], w.samples[199]);
    }
}

TEST(ZMSampleAnalysis, PitchedCaptureCollapsesLongSilences) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    const std::vector<float> tone = testsupport::makeMonoSine(12600, 220.0, 44100.0, 1.0f);
    // A gap of 199 silent samples is kept (12,799 samples: one capture);
    // of 200 or 50,000 it shrinks to one sample (12,601: none).
    const struct {
        std::size_t gap;
        std::size_t cycles;
    } cases[] = {{199, 1}, {200, 0}, {50000, 0}};
    for (const auto& g : cases) {
        std::vector<float> x(tone.begin(), tone.begin() + 6300);
        // The gap is a level of 0.00005, not true zeros, and it still counts as silence.
        x.insert(x.end(), g.gap, 0.00005f);
        x.insert(x.end(), tone.begin() + 6300, tone.end());
        Captured c;
        doWaveTableCatchPitched(x.data(), x.size(), info, &c.cycles);
        EXPECT_EQ(g.cycles, c.cycles.size()) << g.gap;
    }
}

TEST(ZMSampleAnalysis, ZeroCrossingCaptureOfASineGivesItsHalfWaves) {
    // 100 Hz at 44100 is 441 samples a period, so a half-wave is 220.5 samples and 4410 samples
    // hold ten periods.
    const std::vector<float> x = testsupport::makeMonoSine(4410, 100.0, 44100.0, 0.8f);
    Captured c;
    doWaveTableCatch(x.data(), x.size(), &c.cycles);
    // Ten periods: 19 whole half-waves after the first sign change, the last
    // one cut by the end.
    ASSERT_EQ(18u, c.cycles.size());
    for (std::size_t k = 0; k < c.cycles.size(); ++k) {
        const ZMWaveCycle& w = *c.cycles[k];
        EXPECT_NEAR(220.5, w.length, 1.0);
        EXPECT_NEAR(0.8 * 2.0 / std::numbers::pi, w.level, 0.01);
        // A negative half-wave is ended by a positive sample.
        EXPECT_EQ(w.samples[0] < 0.0f ? 1.0f : -1.0f, w.polarity);
        // Each record repeats its last sample one index past its length.
        EXPECT_EQ(w.samples[w.length - 1], w.samples[w.length]);
    }
}
