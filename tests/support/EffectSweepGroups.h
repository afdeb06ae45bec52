#pragma once
// A module's settings sweep split into groups, so that each group can be
// one instance of a parameterised test: the cases of one attribute (every
// option and one value on each side outside its list, each with all
// parameters at 0, 0.5 and 1), or the seeded vectors (for a module without
// attributes also the three constant settings). checkSweepGroup plays every
// case of a group on a fresh module: one second of full-scale noise must
// stay finite, and silence from the run start must give exact silence.
// The calling form (EffectCallForm) is the driver's: Wet for the FX bank's
// modules, Block for library modules that mix themselves. Header-only.
//
//   class MySweep : public ::testing::TestWithParam<int> {};
//   TEST_P(MySweep, FiniteAndSilent) { testsupport::checkSweepGroup(make, GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(Groups, MySweep, ::testing::Values(0, 1, 4, testsupport::kSeededGroup));
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace testsupport {

// The group of the seeded vectors.
constexpr int kSeededGroup = -1;

inline std::vector<SweepCase> sweepGroup(const EffectFactory& make, int group, int seeds = 20) {
    std::vector<SweepCase> cases;
    bool hasAttributes = false;
    for (SweepCase& c : makeSweepCases(make, seeds)) {
        const bool attributeCase = c.label.rfind("attribute ", 0) == 0;
        hasAttributes = hasAttributes || attributeCase;
        if (group == kSeededGroup ? !attributeCase : (attributeCase && c.attributes.front().first == group))
            cases.push_back(std::move(c));
    }
    if (group == kSeededGroup && !hasAttributes) {
        EffectContext ctx;
        const unsigned numParams = make(ctx.info)->numParams;
        for (float v : {0.0f, 0.5f, 1.0f}) {
            SweepCase c;
            c.label = "parameters " + std::to_string(v);
            c.params.assign(numParams, v);
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

inline void checkSweepGroup(const EffectFactory& make, int group, int seeds = 20,
                            EffectCallForm form = EffectCallForm::Wet) {
    const std::vector<SweepCase> cases = sweepGroup(make, group, seeds);
    ASSERT_FALSE(cases.empty()) << "group " << group;
    std::uint32_t seed = 100 + static_cast<std::uint32_t>(group + 1);
    for (const SweepCase& c : cases) {
        const StereoBuffer loud = runSweepCase(make, c, makeNoise(44100, ++seed, 1.0f), form);
        EXPECT_TRUE(allFinite(loud)) << c.label;
        const StereoBuffer quiet = runSweepCase(make, c, StereoBuffer(11025), form);
        EXPECT_EQ(peak(quiet.left), 0.0) << c.label;
        EXPECT_EQ(peak(quiet.right), 0.0) << c.label;
    }
}

}  // namespace testsupport
