// The rows every library module passes, and what every classic filter owes
// a listener whatever it is given: parameters outside 0 ... 1 sound as their
// clamped values, silence stays (next to) silent, and bad input is
// forgotten within half a second.
#include "tests/Shared/ZMLib/Filters/ClassicFilters.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>
#include <string>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Parameterised over the rows of classicFilters(). Each instance takes its name from the row's
// module name.
class ClassicFilters : public ::testing::TestWithParam<ClassicFilter> {};

// A second of noise through the module built for the row, one parameter held
// at a value (sent again at every tick).
StereoBuffer playHolding(const testsupport::LibraryModule& m, unsigned index, float value) {
    // Each call builds a fresh module in a fresh context, so two runs can be compared sample by
    // sample. The seeded noise (seed 21) is fed in 128-sample calls.
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = testsupport::makeLibraryModule(m, ctx.info);
    EffectDriver driver(*module, EffectCallForm::Block);
    driver.start(44100);
    driver.setParameter(index, value);
    StereoBuffer b = testsupport::makeNoise(44100, 21);
    driver.processBuffer(b, 128);
    return b;
}

}  // namespace

TEST_P(ClassicFilters, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam().module);
}

TEST_P(ClassicFilters, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam().module);
}

TEST_P(ClassicFilters, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam().module);
}

TEST_P(ClassicFilters, OutOfRangeParametersSoundAsClamped) {
    const testsupport::LibraryModule& m = GetParam().module;
    const float inf = std::numeric_limits<float>::infinity();
    for (unsigned index = 0; index < m.params.size(); ++index) {
        for (float bad : {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
            SCOPED_TRACE(std::to_string(index) + " " + std::to_string(bad));
            const StereoBuffer got = playHolding(m, index, bad);
            // The reference run holds ZMClampUnit of the same value. A NaN, an infinity or a value
            // outside 0..1 must give exactly the reference's samples, all finite.
            const StereoBuffer want = playHolding(m, index, ZMClampUnit(bad));
            EXPECT_TRUE(testsupport::allFinite(got));
            EXPECT_TRUE(testsupport::sameSamples(got.left, want.left));
            EXPECT_TRUE(testsupport::sameSamples(got.right, want.right));
        }
    }
}

TEST_P(ClassicFilters, SilenceStaysBelowTheFloor) {
    const ClassicFilter& row = GetParam();
    // Besides the row's own settings, every parameter is also set to 0 and then to 1, so the
    // silence limit must hold at both ends of the range.
    std::vector<std::vector<float>> settings{row.module.params};
    for (float v : {0.0f, 1.0f})
        settings.emplace_back(row.module.params.size(), v);
    for (const std::vector<float>& params : settings) {
        testsupport::LibraryModule m = row.module;
        m.params = params;
        EffectContext ctx;
        std::unique_ptr<ZMEffect> module = testsupport::makeLibraryModule(m, ctx.info);
        EffectDriver driver(*module, EffectCallForm::Block);
        driver.start(88200);
        // The buffer is silent input. After processing, its peak must stay within silenceLimit,
        // which is exactly 0 for rows without an offset.
        StereoBuffer b(88200);
        driver.processBuffer(b, 512);
        EXPECT_LE(std::max(testsupport::peak(b.left), testsupport::peak(b.right)), row.silenceLimit)
            << m.name << " at " << params.front();
    }
}

TEST_P(ClassicFilters, BadBurstIsForgottenWithinHalfASecond) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = testsupport::makeLibraryModule(GetParam().module, ctx.info);
    EffectDriver driver(*module, EffectCallForm::Block);
    driver.start(88200);
    // 11025 bad samples are followed by 44100 samples of full-level noise. The last 22050 noise
    // samples must be finite and carry signal above an RMS of 1e-3.
    StereoBuffer burst = testsupport::makeBadBurst(11025, 31);
    driver.processBuffer(burst, 256);
    StereoBuffer noise = testsupport::makeNoise(44100, 32, 1.0f);
    driver.processBuffer(noise, 256);
    const auto left = testsupport::tail(noise.left, 22050);
    EXPECT_TRUE(testsupport::allFinite(left));
    EXPECT_TRUE(testsupport::allFinite(testsupport::tail(noise.right, 22050)));
    EXPECT_GT(testsupport::rms(left), 1e-3);
}

// The lambda names each instance after its row, so row names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(Family, ClassicFilters, ::testing::ValuesIn(classicFilters()),
                         [](const auto& info) { return info.param.module.name; });
