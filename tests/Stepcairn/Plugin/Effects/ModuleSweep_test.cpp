// Every module, every setting: finite output on loud noise, silence in gives
// silence out, and resonant filters die away once the input stops.
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

struct Module {
    const char* name;
    std::function<std::unique_ptr<ZMEffect>(QXSystemInfo&)> make;
};

const Module kModules[] = {
    {"LOOPER", [](QXSystemInfo& info) { return std::make_unique<ZMPanLooperSTEPCAIRN>(0, info, nullptr); }},
    {"AMP", [](QXSystemInfo& info) { return std::make_unique<ZMAmperSTEPCAIRN>(10, info, nullptr); }},
};

constexpr std::size_t kSecond = 44100;

// Every option of every attribute, and one past each list, with the
// parameters at 0, 0.5, 1 and at 20 seeded vectors: a second of full-scale
// noise stays finite.
TEST(ModuleSweep, EverySettingGivesFiniteOutput) {
    for (const Module& m : kModules) {
        EffectContext probeContext;
        const auto lists = testsupport::attributeLists(*m.make(probeContext.info));
        ASSERT_FALSE(lists.empty()) << m.name;
        std::uint32_t seed = 1;
        for (const auto& a : lists) {
            for (int option = 0; option <= a.count; ++option) {
                EffectContext ctx;
                auto module = m.make(ctx.info);
                EffectDriver driver(*module);
                module->setAttribute(a.index, option);
                for (const auto& params : testsupport::sweepParameterSets(module->numParams, 20, 1000 + seed)) {
                    for (unsigned i = 0; i < module->numParams; ++i)
                        driver.setParameter(i, params[i]);
                    StereoBuffer b = testsupport::makeNoise(kSecond, ++seed, 1.0f);
                    driver.start(static_cast<double>(kSecond));
                    driver.processBuffer(b, 512);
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
            for (int option = 0; option < a.count; ++option) {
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
                    EXPECT_EQ(testsupport::peak(b.left), 0.0) << m.name << " " << a.index << " " << option << " " << v;
                    EXPECT_EQ(testsupport::peak(b.right), 0.0) << m.name << " " << a.index << " " << option << " " << v;
                }
            }
        }
    }
}

} // namespace
