// Rows every library module passes, for the two-band equaliser, the stereo
// filter, the follower and the shatter filter, and what they share: values
// outside 0 ... 1 sound as clamped, exact silence from silence in every
// sweep group, recovery from a burst of bad samples, and (all but the
// equaliser) the equal-power mix.
#include "tests/Shared/ZMLib/Filters/EqAndEnvelopeFilters.h"
#include "tests/support/EffectSweepGroups.h"
#include "tests/support/LibraryModuleCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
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

// The stereo, follower and shatter filters blend their filtered signal T
// with the dry input x by the sine law: once the mix has settled at M the
// output is sin(M pi/2) T + sin((1 - M) pi/2) x (at M = 0.5 both gains are
// 0.7071). T is what the same module plays at mix 1; the two gains are
// fitted to the output by least squares.
TEST(EqualPowerMix, DryAndWetGainsFollowTheSineLaw) {
    struct Row {
        const char* name;
        testsupport::EffectFactory (*make)(float mix);
    };
    const Row rows[] = {{"StereoFilter", mixedModule<ZMStereoFilter>},
                        {"FollowFilter", mixedModule<ZMFollowFilter>},
                        {"Shatter", mixedModule<ZMShatter>}};
    const StereoBuffer input = testsupport::makeNoise(8192, 31);
    // 0.2 s of silence lets the mix glides settle, then the noise.
    auto play = [&](const testsupport::EffectFactory& make) {
        EffectContext ctx;
        std::unique_ptr<ZMEffect> module = make(ctx.info);
        EffectDriver driver(*module, EffectCallForm::Block);
        driver.start(8820.0 + static_cast<double>(input.size()));
        StereoBuffer quiet(8820);
        driver.processBuffer(quiet, 32);
        StereoBuffer b = input;
        driver.processBuffer(b, 32);
        return b;
    };
    const double quarterTurn = 1.5707963267948966;
    for (const Row& row : rows) {
        const StereoBuffer wet = play(row.make(1.0f));
        for (float mix : {0.25f, 0.5f}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(mix));
            const StereoBuffer out = play(row.make(mix));
            // Normal equations of out = a T + b x over both channels.
            double tt = 0, tx = 0, xx = 0, ot = 0, ox = 0;
            for (std::size_t i = 0; i < out.size(); ++i) {
                for (int c = 0; c < 2; ++c) {
                    const double t = c == 0 ? wet.left[i] : wet.right[i];
                    const double x = c == 0 ? input.left[i] : input.right[i];
                    const double o = c == 0 ? out.left[i] : out.right[i];
                    tt += t * t;
                    tx += t * x;
                    xx += x * x;
                    ot += o * t;
                    ox += o * x;
                }
            }
            const double det = tt * xx - tx * tx;
            ASSERT_GT(det, 1e-6 * tt * xx);  // the filtered signal is not the input
            const double a = (ot * xx - ox * tx) / det;
            const double b = (ox * tt - ot * tx) / det;
            EXPECT_NEAR(a, std::sin(mix * quarterTurn), 1e-4);
            EXPECT_NEAR(b, std::sin((1.0 - mix) * quarterTurn), 1e-4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Family, EqAndEnvelopeFilters, ::testing::ValuesIn(eqAndEnvelopeFilters()),
                         [](const auto& info) { return info.param.name; });
