// DELAY, REVERB and REVERB 2 run with AVX where the processor has it (REVERB
// gathers its line reads with AVX2 where that is there too, and is tried
// with and without the gathers); the x86-64 baseline form must give the
// very same samples. Two modules of a kind, one
// kept on the baseline, play the same randomised blocks (lengths 0 to 700,
// cutting the control periods anywhere), parameter and option changes
// (values outside 0 ... 1 and NaN among them), tempo changes, feed ends and
// restarts, prepares, and input with silence, denormals, NaN, infinities
// and huge values, at three rates.
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTailEffect.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tailmodulepaths_test {
using testsupport::EffectContext;

namespace {

// One kind of module: how to build it, and its attributes with the values
// to try (from -1 to options - 1, and one past the end).
struct TailKind {
    // Used both as the printed parameter and as the generated test name suffix, so it may hold
    // only letters, digits and underscores, as gtest requires.
    const char* name;
    // Each module is built against its own context, so the tempo changes below reach the two
    // modules through separate info objects that are kept equal.
    std::unique_ptr<ZMTailEffect> (*make)(EffectContext&);
    // The test draws values from -1 up to options, one below and one past the valid range; for 6
    // options, rng() % 8 - 1 gives -1 ... 6.
    std::vector<std::pair<int, int>> attributes;  // index, options
    // Forwarded through a static_cast to the concrete class, so this must be the instantiation for
    // the type that make builds.
    void (*setAvx)(ZMTailEffect&, bool);
    bool (*usesAvx)(const ZMTailEffect&);
};

// Lets gtest print a parameter by its name rather than as raw bytes in failure messages.
void PrintTo(const TailKind& kind, std::ostream* os) {
    *os << kind.name;
}

// Valid only when the dynamic type of m is Module; kKinds pairs each factory with the matching
// instantiation.
template <class Module>
void setModuleAvx(ZMTailEffect& m, bool on) {
    static_cast<Module&>(m).useAvx(on);
}

template <class Module>
bool moduleUsesAvx(const ZMTailEffect& m) {
    return static_cast<const Module&>(m).usesAvx();
}

// Both REVERB entries build the same class; the second turns gathers off at construction, so the
// AVX path without gathers is also compared with the baseline.
const TailKind kKinds[] = {
    {"DELAY",
     [](EffectContext& ctx) -> std::unique_ptr<ZMTailEffect> {
         return std::make_unique<ZMPitchDelayQSTEPCAIRN>(ZMPitchDelayQSTEPCAIRN::kFxId, ctx.info, nullptr);
     },
     {{0, ZMPitchDelayQSTEPCAIRN::kNumSyncModes},
      {1, ZMPitchDelayQSTEPCAIRN::kNumSyncModes},
      {3, ZMPitchDelayQSTEPCAIRN::kNumFilterOptions},
      {ZMTailEffect::kOutputModeAttribute, 6}},
     setModuleAvx<ZMPitchDelayQSTEPCAIRN>,
     moduleUsesAvx<ZMPitchDelayQSTEPCAIRN>},
    {"REVERB",
     [](EffectContext& ctx) -> std::unique_ptr<ZMTailEffect> {
         return std::make_unique<ZMReverbHQSTEPCAIRN>(ZMReverbHQSTEPCAIRN::kFxId, ctx.info, nullptr);
     },
     {{ZMReverbHQSTEPCAIRN::kFilterAttribute, ZMReverbHQSTEPCAIRN::kNumFilterOptions},
      {ZMTailEffect::kOutputModeAttribute, 6}},
     setModuleAvx<ZMReverbHQSTEPCAIRN>,
     moduleUsesAvx<ZMReverbHQSTEPCAIRN>},
    {"REVERB_AvxReadsUngathered",
     [](EffectContext& ctx) -> std::unique_ptr<ZMTailEffect> {
         auto m = std::make_unique<ZMReverbHQSTEPCAIRN>(ZMReverbHQSTEPCAIRN::kFxId, ctx.info, nullptr);
         // Set before prepare and on both modules of the pair, since both come from this factory.
         m->useGather(false);
         return m;
     },
     {{ZMReverbHQSTEPCAIRN::kFilterAttribute, ZMReverbHQSTEPCAIRN::kNumFilterOptions},
      {ZMTailEffect::kOutputModeAttribute, 6}},
     setModuleAvx<ZMReverbHQSTEPCAIRN>,
     moduleUsesAvx<ZMReverbHQSTEPCAIRN>},
    {"REVERB_2",
     [](EffectContext& ctx) -> std::unique_ptr<ZMTailEffect> {
         return std::make_unique<ZMReverb3SL>(ZMReverb3SL::kFxId, ctx.info);
     },
     {{ZMTailEffect::kOutputModeAttribute, 6}},
     setModuleAvx<ZMReverb3SL>,
     moduleUsesAvx<ZMReverb3SL>},
};

class TailModulePaths : public ::testing::TestWithParam<TailKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, TailModulePaths, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TailKind>& info) { return std::string(info.param.name); });

// Identical event and input streams drive both modules, and every block's output must match, so
// any drift in state between the two paths shows up at the first block that differs.
TEST_P(TailModulePaths, BaselineAndAvxGiveTheSameSamples) {
    const TailKind& kind = GetParam();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Fresh contexts and modules for each rate, so no state carries from one rate to the next.
    for (float rate : {44100.0f, 12000.0f, 96000.0f}) {
        EffectContext ctxA(rate);
        EffectContext ctxB(rate);
        auto a = kind.make(ctxA);
        auto b = kind.make(ctxB);
        // GTEST_SKIP returns from the whole test body, so the remaining rates are skipped too.
        if (!kind.usesAvx(*a))
            GTEST_SKIP() << "no AVX on this processor: only the baseline form runs";
        kind.setAvx(*b, false);
        // Checks that the switch took effect; otherwise both modules would run AVX and the
        // comparison would prove nothing.
        ASSERT_FALSE(kind.usesAvx(*b));
        for (ZMTailEffect* m : {a.get(), b.get()}) {
            m->prepare();
            m->startFeed();
        }
        // Deterministic per rate, for example 44100 + 7 = 44107, so a failing block can be
        // replayed.
        std::mt19937 rng(static_cast<unsigned>(rate) + 7u);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> la(700), ra(700), lb(700), rb(700);
        for (int block = 0; block < 600; ++block) {
            // Event shares: 20% parameter, 5% attribute, 2% end feed, 2% start feed, 0.5% prepare,
            // 1% tempo, and about 69.5% none.
            const float event = unit(rng);
            if (event < 0.2f) {
                const unsigned p = rng() % 5;
                // One draw in 40 is NaN; otherwise the value lies in [-0.2, 1.2), slightly outside
                // 0 ... 1 on both sides.
                const float v = rng() % 40 == 0 ? kNaN : 1.4f * unit(rng) - 0.2f;
                a->setParameter(p, v);
                b->setParameter(p, v);
            } else if (event < 0.25f) {
                const auto [index, options] = kind.attributes[rng() % kind.attributes.size()];
                // For example, options 4: rng() % 6 gives 0 ... 5, minus 1 gives -1 ... 4.
                const int v = static_cast<int>(rng() % static_cast<unsigned>(options + 2)) - 1;
                a->setAttribute(index, v);
                b->setAttribute(index, v);
            } else if (event < 0.27f) {
                a->endFeed();
                b->endFeed();
            } else if (event < 0.29f) {
                a->startFeed();
                b->startFeed();
            } else if (event < 0.295f) {
                a->prepare();
                b->prepare();
            } else if (event < 0.305f) {
                const double tempo = 40.0 + 200.0 * unit(rng);
                ctxA.info.setTempo(tempo);
                ctxB.info.setTempo(tempo);
                // Both contexts are updated in the same order before onBPMChange, so the two
                // modules react to identical info.
                ctxA.info.updateSamplesPerStep();
                ctxB.info.updateSamplesPerStep();
                a->onBPMChange();
                b->onBPMChange();
            }
            // Zero frames in 1 draw of 20; otherwise 1 ... 700 a quarter of the time, else 1 ...
            // 64. The number of rng() calls varies, but both modules get the same values.
            const int n = rng() % 20 == 0
                              ? 0
                              : (rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 700) : 1 + static_cast<int>(rng() % 64));
            // Cases 0 to 3 give silence, subnormals, occasional NaN or -inf, and occasional 1e35;
            // cases 4 to 7 leave plain noise in [-0.5, 0.5).
            const unsigned input = rng() % 8;
            for (int i = 0; i < n; ++i) {
                float x = unit(rng) - 0.5f;
                float y = unit(rng) - 0.5f;
                if (input == 0) {
                    x = y = 0.0f;
                } else if (input == 1) {
                    // Scaled by at most 0.5, these fall below FLT_MIN (about 1.18e-38), so both
                    // channels carry subnormal floats.
                    x *= 1e-39f;
                    y *= 1e-40f;
                } else if (input == 2 && rng() % 60 == 0) {
                    (rng() % 2 ? x : y) = rng() % 2 ? kNaN : -kInf;
                } else if (input == 3 && rng() % 60 == 0) {
                    x = 1e35f;
                }
                // Processing is in place, so each module needs its own copy of the same input.
                la[i] = lb[i] = x;
                ra[i] = rb[i] = y;
            }
            a->blockprocessWet(la.data(), ra.data(), n);
            b->blockprocessWet(lb.data(), rb.data(), n);
            // Only the first n frames are written this block; the rest of each buffer holds
            // earlier data and is not compared.
            const auto frames = static_cast<std::size_t>(n);
            ASSERT_TRUE(testsupport::sameSamples(std::span(la).first(frames), std::span(lb).first(frames)))
                << rate << " block " << block;
            ASSERT_TRUE(testsupport::sameSamples(std::span(ra).first(frames), std::span(rb).first(frames)))
                << rate << " block " << block;
        }
    }
}

}  // namespace

}  // namespace tailmodulepaths_test
