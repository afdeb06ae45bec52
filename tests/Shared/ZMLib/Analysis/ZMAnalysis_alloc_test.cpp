/*
 * Checks that the analysis code meant for the audio thread makes no heap allocation. A YIN
 * detector and a band detector take a sawtooth with a stretch of NaN, first one sample at a time
 * with parameter changes, then in 64-sample blocks through the scalar and four-lane sums. After
 * resets, the sums, repeat searches and in-place edits each run once under the same guard.
 */
#include "Shared/ZMLib/Analysis/ZMAbsDiffSums.h"
#include "Shared/ZMLib/Analysis/ZMPitchDetector.h"
#include "Shared/ZMLib/Analysis/ZMSampleAnalysis.h"
#include "Shared/ZMLib/Analysis/ZMYinPitchDetector.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/PitchSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// What may run on the audio thread allocates nothing, whatever it is fed:
// the two detectors (one sample per call and in blocks, with parameter
// changes), the sums and the searches.
TEST(AnalysisAlloc, DetectorsSumsAndSearchesAllocateNothing) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMYinPitchDetector yin;
    yin.init(&info);
    ZMPitchDetector band(info, 24);
    std::vector<float> x = testsupport::makeSawtooth(44100, 110.0, 44100.0);
    // The 100 NaN samples fall in the per-sample half, so non-finite input also reaches both
    // detectors while the guard counts.
    for (std::size_t i = 20000; i < 20100; ++i)
        x[i] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> work(1024);

    // The guard is made only after every buffer exists, so only the calls under test can add to
    // its count.
    testsupport::AllocationGuard guard;
    for (std::size_t i = 0; i < 22050; ++i) {
        yin.process(&x[i], 1);
        band.analyse(&x[i], 1);
        if (i % 1000 == 0)
            band.setParameter(static_cast<int>(i / 1000) % 4, 0.3f);
    }
    // 22050 samples remain, which is 344 whole blocks of 64 and 34 samples that are never fed.
    for (std::size_t i = 22050; i + 64 <= x.size(); i += 64) {
        yin.process(&x[i], 64);
        band.analyse(&x[i], 64);
        band.analyseWith(&x[i], 64, ZMSumLanes::One);
        band.analyseWith(&x[i], 64, ZMSumLanes::Four);
    }
    yin.reset();
    band.reset();
    // Compares x + 401 with x over 600 samples, so it reads up to sample 1000, well inside the
    // buffer.
    EXPECT_GT(ZMAbsDiffSum(x.data(), x.data() + 401, 600), 0.0f);
    EXPECT_GT(ZMAbsSum(x.data(), 600), 0.0f);
    getRepeatPositionSSE(x.data(), 30, 1024);
    getRepeatposition(x.data(), work.data(), 30, 1024);
    getRepeatpositionFast(x.data(), work.data(), 30, 1024);
    compareBuffer(x.data(), 512);
    getBlockedIntegral(x.data(), 1024, work.data(), 32);
    sinefade(x.data(), 512, true);
    normalize(x.data(), 512, 0.9f);
    removeDC(x.data(), 512);
    EXPECT_EQ(0, guard.count());
}
