// Every module, every setting: finite output on loud noise, silence in gives
// silence out, and resonant filters die away once the input stops.
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <memory>
#include <string>

namespace modulesweep_test {
namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// A module with its display name; FiltersDecayAfterTheInputStops looks modules up by this name, so
// each name there must match one here exactly.
struct Module {
    const char* name;
    std::function<std::unique_ptr<ZMEffect>(QXSystemInfo&)> make;
};

const Module kModules[] = {
    {"LOOPER", [](QXSystemInfo& info) { return std::make_unique<ZMPanLooperSTEPCAIRN>(0, info, nullptr); }},
    {"AMP", [](QXSystemInfo& info) { return std::make_unique<ZMAmperSTEPCAIRN>(10, info, nullptr); }},
    {"FILTER", [](QXSystemInfo& info) { return std::make_unique<ZMMultiModeFilter>(1, info, nullptr); }},
    {"VOWELFILTER",
     [](QXSystemInfo& info) { return std::unique_ptr<ZMVowelFilter>(new ZMVowelFilter(2, info, nullptr)); }},
};

// One second of samples at 44.1 kHz; every buffer length and every run length below is a multiple
// or a fraction of it.
constexpr std::size_t kSecond = 44100;

// Every option of every attribute, and one past each list, with the
// parameters at 0, 0.5, 1 and at 20 seeded vectors: a second of full-scale
// noise stays finite.
TEST(ModuleSweep, EverySettingGivesFiniteOutput) {
    for (const Module& m : kModules) {
        // The probe module serves only to read the attribute lists; every run then builds its own
        // module in a fresh context.
        EffectContext probeContext;
        const auto lists = testsupport::attributeLists(*m.make(probeContext.info));
        // Fails a module that reports no attributes, instead of letting the loops below pass
        // without running anything.
        ASSERT_FALSE(lists.empty()) << m.name;
        // Advanced for every noise buffer, so no two buffers repeat; 1000 + seed also gives each
        // option its own parameter sets.
        std::uint32_t seed = 1;
        for (const auto& a : lists) {
            // Runs to count inclusive, so one option past the list is tried as well: a count of 4
            // plays options 0 to 4.
            for (int option = 0; option <= a.count; ++option) {
                EffectContext ctx;
                auto module = m.make(ctx.info);
                EffectDriver driver(*module);
                module->setAttribute(a.index, option);
                // The same module plays all 20 sets in turn; each set restarts the run with start
                // but does not rebuild the module.
                for (const auto& params : testsupport::sweepParameterSets(module->numParams, 20, 1000 + seed)) {
                    for (unsigned i = 0; i < module->numParams; ++i)
                        driver.setParameter(i, params[i]);
                    // Noise at full scale, a peak of 1.0, with a fresh seed for each set.
                    StereoBuffer b = testsupport::makeNoise(kSecond, ++seed, 1.0f);
                    driver.start(static_cast<double>(kSecond));
                    driver.processBuffer(b, 512);
                    // Stops the whole test at the first non-finite buffer and prints the first
                    // four parameters of that set.
                    ASSERT_TRUE(testsupport::allFinite(b))
                        << m.name << " attribute " << a.index << " option " << option << " params " << params[0] << " "
                        << params[1] << " " << params[2] << " " << params[3];
                }
            }
        }
    }
}

// From the run start, silence in gives silence out, exactly.
TEST(ModuleSweep, SilenceGivesSilence) {
    for (const Module& m : kModules) {
        EffectContext probeContext;
        const auto lists = testsupport::attributeLists(*m.make(probeContext.info));
        for (const auto& a : lists) {
            // Only the listed options here, not the one past the end that the finite test also
            // plays.
            for (int option = 0; option < a.count; ++option) {
                // Every parameter takes the same value in a run, so each option is tried at the
                // bottom, the middle and the top of the range.
                for (float v : {0.0f, 0.5f, 1.0f}) {
                    EffectContext ctx;
                    auto module = m.make(ctx.info);
                    EffectDriver driver(*module);
                    module->setAttribute(a.index, option);
                    for (unsigned i = 0; i < module->numParams; ++i)
                        driver.setParameter(i, v);
                    StereoBuffer b(kSecond / 4);
                    driver.start(static_cast<double>(kSecond));
                    driver.processBuffer(b, 512);
                    // An exact comparison: any nonzero sample fails, however small.
                    EXPECT_EQ(testsupport::peak(b.left), 0.0) << m.name << " " << a.index << " " << option << " " << v;
                    EXPECT_EQ(testsupport::peak(b.right), 0.0) << m.name << " " << a.index << " " << option << " " << v;
                }
            }
        }
    }
}

// Once the input stops, the filters die away below -120 dBFS within a
// second, at resonances 0 and 0.5, in every mode.
TEST(ModuleSweep, FiltersDecayAfterTheInputStops) {
    struct Case {
        const char* name;
        int modes;
        // Resonance is left out of each set and put into its slot below for both values of reso.
        std::vector<std::vector<float>> params;  // without the resonances
    } cases[] = {
        {"FILTER", ZMMultiModeFilter::kNumModes, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.2f, 0.7f}}},
        {"VOWELFILTER", ZMVowelFilter::kNumModes, {{0.0f, 1.0f, 0.5f}, {0.4f, 0.9f, 0.2f}, {1.0f, 1.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        const Module& m = *std::find_if(std::begin(kModules), std::end(kModules),
                                        [&](const Module& x) { return std::string(x.name) == c.name; });
        for (int mode = 0; mode < c.modes; ++mode) {
            for (float reso : {0.0f, 0.5f}) {
                for (const auto& p : c.params) {
                    EffectContext ctx;
                    auto module = m.make(ctx.info);
                    EffectDriver driver(*module);
                    module->setAttribute(0, mode);
                    // FILTER puts the two listed values in slots 0 and 2 and the resonance in
                    // slots 1 and 3, so {0.2, 0.7} at reso 0.5 becomes {0.2, 0.5, 0.7, 0.5};
                    // VOWELFILTER puts its resonance in slot 3 only.
                    if (std::string(c.name) == "FILTER") {
                        const float values[] = {p[0], reso, p[1], reso};
                        for (unsigned i = 0; i < 4; ++i)
                            driver.setParameter(i, values[i]);
                    } else {
                        const float values[] = {p[0], p[1], p[2], reso};
                        for (unsigned i = 0; i < 4; ++i)
                            driver.setParameter(i, values[i]);
                    }
                    // The run covers two seconds: a second of noise, then a second of zeros added
                    // by the two resizes below.
                    driver.start(2.0 * kSecond);
                    StereoBuffer b = testsupport::makeNoise(kSecond, 7, 1.0f);
                    b.left.resize(2 * kSecond, 0.0f);
                    b.right.resize(2 * kSecond, 0.0f);
                    driver.processBuffer(b, 512);
                    // Only the last 1024 samples are checked, and 1e-6 is -120 dBFS.
                    const auto end = std::span<const float>(b.left).subspan(2 * kSecond - 1024);
                    const auto endRight = std::span<const float>(b.right).subspan(2 * kSecond - 1024);
                    EXPECT_LT(testsupport::peak(end), 1e-6)
                        << c.name << " mode " << mode << " reso " << reso << " p0 " << p[0];
                    EXPECT_LT(testsupport::peak(endRight), 1e-6) << c.name << " mode " << mode << " reso " << reso;
                }
            }
        }
    }
}

}  // namespace

}  // namespace modulesweep_test
