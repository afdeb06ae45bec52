// Every FX bank module, run on without being prepared again: after a burst
// of NaN, infinities and 1e30 in its input, normal input gives finite
// output again within a bounded time.
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

constexpr std::size_t kSecond = 44100;

// Burst, two seconds of noise, then half a second that must be finite.
bool recovers(ZMEffect& module, std::uint32_t seed) {
    EffectDriver driver(module);
    driver.start(static_cast<double>(3 * kSecond));
    StereoBuffer b = testsupport::makeBadBurst(kSecond / 4, seed);
    driver.processBuffer(b, 512);
    StereoBuffer noise = testsupport::makeNoise(2 * kSecond, seed + 1);
    driver.processBuffer(noise, 512);
    StereoBuffer check = testsupport::makeNoise(kSecond / 2, seed + 2);
    driver.processBuffer(check, 512);
    return testsupport::allFinite(check);
}

// Module fx as built, then with every option of each attribute.
void expectRecovery(int fx) {
    SCOPED_TRACE(s_FXNames[fx]);
    {
        EffectContext ctx;
        auto bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
        EXPECT_TRUE(recovers(*bank->idx2FX(fx), 11));
    }
    EffectContext probeContext;
    auto probe = std::make_unique<ZM_SpecialEffects>(probeContext.info);
    for (const auto& a : testsupport::attributeLists(*probe->idx2FX(fx))) {
        for (int option = 0; option < a.count; ++option) {
            EffectContext ctx;
            auto bank = std::make_unique<ZM_SpecialEffects>(ctx.info);
            ZMEffect& module = *bank->idx2FX(fx);
            module.setAttribute(a.index, option);
            EXPECT_TRUE(recovers(module, 20 + static_cast<std::uint32_t>(option)))
                << "attribute " << a.index << " option " << option;
        }
    }
}

class BadInputRecovery : public ::testing::TestWithParam<int> {};

TEST_P(BadInputRecovery, RecoversFromNonFiniteBurst) {
    expectRecovery(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modules, BadInputRecovery, ::testing::Range(0, static_cast<int>(kNumFXTypes)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name;
                             for (const char* c = s_FXNames[info.param]; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
