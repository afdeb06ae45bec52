// Every effect through an FX bank, as the sequencer plays it: a user slot
// of the effect with its defaults, sixteen steps at 120 BPM (one prepare per
// step) over noise and a sine. The output is finite and audibly changed,
// and nothing is allocated after the first step.
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One step at 120 BPM and 44.1 kHz lasts half a second, so 22050 frames; the sine below uses the
// same 44100 rate.
constexpr int kStep = 22050;
constexpr int kSteps = 16;

class BankEveryEffect : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(BankEveryEffect, SixteenStepsFiniteChangedAndWithoutAllocation) {
    const int fx = GetParam();
    testsupport::EffectContext ctx;
    // A vector of default records stands in as the preset table, so the bank has a table while
    // only the first user slot is set up.
    auto bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
    std::vector<ZM_SLM_SPECIAL> presets(ZM_SpecialEffects::kNumPresets);
    bank->presetTable = presets.data();
    ZM_SLM_SPECIAL& slot = bank->userSlots[0];
    slot.type = fx;
    slot.createAttributes(bank->idx2FX(fx), false);
    // The defaults are written after createAttributes has given the slot the attributes of the
    // effect's module.
    makeDefault(slot, static_cast<unsigned>(fx));

    const size_t frames = static_cast<size_t>(kStep) * kSteps;
    testsupport::StereoBuffer input = testsupport::makeNoise(frames, 77, 0.25f);
    const testsupport::StereoBuffer sine = testsupport::makeSine(frames, 220.0, 44100.0, 0.25f);
    for (size_t i = 0; i < frames; ++i) {
        input.left[i] += sine.left[i];
        input.right[i] += sine.right[i];
    }
    // The effect runs in place on this copy, and input stays untouched for the difference at the
    // end.
    testsupport::StereoBuffer out = input;

    long allocations = 0;
    for (int step = 0; step < kSteps; ++step) {
        // The guard is created fresh in each step, so it counts only that step's prepare and
        // process.
        testsupport::AllocationGuard guard;
        // Index 20 selects the first user slot, the one configured above.
        bank->prepare(kStep, 20);
        for (size_t pos = static_cast<size_t>(step) * kStep; pos < static_cast<size_t>(step + 1) * kStep; pos += 256) {
            // 22050 is 86 blocks of 256 plus 34 frames, so the last block of each step is 34
            // frames long.
            const unsigned n =
                static_cast<unsigned>(std::min<size_t>(256, static_cast<size_t>(step + 1) * kStep - pos));
            bank->process(out.left.data() + pos, out.right.data() + pos, n);
        }
        // The first step is left out, so allocations on first use are allowed.
        if (step > 0)
            allocations += guard.count();
    }
    EXPECT_EQ(allocations, 0) << getFXName(static_cast<unsigned>(fx));
    EXPECT_EQ(bank->run.effect, bank->idx2FX(fx));

    // This is an ASSERT so the RMS comparison never runs on non-finite samples.
    ASSERT_TRUE(testsupport::allFinite(out)) << getFXName(static_cast<unsigned>(fx));
    std::vector<float> diff(frames * 2);
    std::vector<float> in(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        diff[2 * i] = out.left[i] - input.left[i];
        diff[2 * i + 1] = out.right[i] - input.right[i];
        in[2 * i] = input.left[i];
        in[2 * i + 1] = input.right[i];
    }
    // The change must reach at least 1% of the input's RMS, that is -40 dB.
    EXPECT_GE(testsupport::rms(diff), 0.01 * testsupport::rms(in)) << getFXName(static_cast<unsigned>(fx));
}

INSTANTIATE_TEST_SUITE_P(Bank, BankEveryEffect, ::testing::Range(0, static_cast<int>(kNumFXTypes)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = getFXName(static_cast<unsigned>(info.param));
                             // gtest parameter names take no spaces, so "REVERB 2" becomes
                             // "REVERB_2".
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });
