// Rows every library module passes, for the two-band equaliser, the stereo
// filter, the follower and the shatter filter, and what they share: values
// outside 0 ... 1 sound as clamped, exact silence from silence in every
// sweep group, recovery from a burst of bad samples.
#include "tests/Shared/ZMLib/Filters/EqAndEnvelopeFilters.h"
#include "tests/support/EffectSweepGroups.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::LibraryModule;
using testsupport::StereoBuffer;

class EqAndEnvelopeFilters : public ::testing::TestWithParam<LibraryModule> {};

}  // namespace

TEST_P(EqAndEnvelopeFilters, SweepStaysFiniteAndSilenceStaysSilent) {
    testsupport::checkLibrarySweep(GetParam());
}

TEST_P(EqAndEnvelopeFilters, EverySweepGroupGivesExactSilenceFromSilence) {
    const testsupport::EffectFactory make = testsupport::seededFactory(GetParam());
    EffectContext ctx;
    std::vector<int> groups{testsupport::kSeededGroup};
    for (const testsupport::AttributeList& list : testsupport::attributeLists(*make(ctx.info)))
        groups.push_back(list.index);
    for (int group : groups)
        testsupport::checkSweepGroup(make, group, 6, EffectCallForm::Block);
}

TEST_P(EqAndEnvelopeFilters, CallsOfAnySizeSoundTheSame) {
    testsupport::checkCutCalls(GetParam());
}

TEST_P(EqAndEnvelopeFilters, RecoversFromBadInput) {
    testsupport::checkBadInput(GetParam());
}

TEST_P(EqAndEnvelopeFilters, MixedBadBurstThenNoiseIsFiniteWithinHalfASecond) {
    EffectContext ctx;
    auto module = testsupport::makeLibraryModule(GetParam(), ctx.info);
    EffectDriver driver(*module, EffectCallForm::Block);
    driver.start(88200);
    StereoBuffer burst = testsupport::makeBadBurst(11025, 41);
    driver.processBuffer(burst, 512);
    StereoBuffer noise = testsupport::makeNoise(44100, 42, 0.5f);
    driver.processBuffer(noise, 512);
    const auto afterHalf = testsupport::tail(noise.left, 22050);
    EXPECT_TRUE(testsupport::allFinite(afterHalf));
    EXPECT_TRUE(testsupport::allFinite(testsupport::tail(noise.right, 22050)));
    EXPECT_GT(testsupport::rms(afterHalf), 1e-3);
}

// Each parameter (and the mix) at -1, 2, NaN and +-inf plays exactly as its
// clamped value.
TEST_P(EqAndEnvelopeFilters, OutOfRangeValuesSoundAsClamped) {
    const LibraryModule& m = GetParam();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf};
    const unsigned count = static_cast<unsigned>(m.params.size());
    auto play = [&](unsigned index, float value) {
        EffectContext ctx;
        auto module = testsupport::makeLibraryModule(m, ctx.info);
        EffectDriver driver(*module, EffectCallForm::Block);
        driver.start(8820);
        // Sent now and again at every tick.
        if (index < count)
            driver.setParameter(index, value);
        else
            module->setdrywet(value);
        StereoBuffer b = testsupport::makeNoise(8820, 21);
        driver.processBuffer(b, 128);
        return b;
    };
    for (unsigned index = 0; index <= count; ++index) {
        for (float v : bad) {
            SCOPED_TRACE(std::to_string(index) + " " + std::to_string(v));
            const StereoBuffer got = play(index, v);
            const StereoBuffer want = play(index, ZMClampUnit(v));
            EXPECT_TRUE(testsupport::allFinite(got));
            EXPECT_TRUE(testsupport::sameSamples(got.left, want.left));
            EXPECT_TRUE(testsupport::sameSamples(got.right, want.right));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Family, EqAndEnvelopeFilters, ::testing::ValuesIn(eqAndEnvelopeFilters()),
                         [](const auto& info) { return info.param.name; });
