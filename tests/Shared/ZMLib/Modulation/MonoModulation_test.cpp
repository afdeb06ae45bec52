#include "Shared/ZMLib/Modulation/ZMCryBaby.h"
#include "Shared/ZMLib/Modulation/ZMEnvelopeWah.h"
#include "Shared/ZMLib/Modulation/ZMPhaser2.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

struct MonoModule {
    std::string name;
    std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)> make;
    bool hasDryPath;  // false: the mix does nothing
};

template <class Module>
std::unique_ptr<ZMEffect> build(ZMSystemInfo& info) {
    return std::make_unique<Module>(1, info);
}

const MonoModule kMono[] = {
    {"Phaser2", build<ZMPhaser2>, true},
    {"PhaseWah", build<ZMPhaseWah>, true},
    {"AutoWah", build<ZMAutoWah>, true},
    {"CryBaby", build<ZMCryBaby>, false},
};

// Plays one second of a signal (left noise, right as given) with an
// optional mix.
StereoBuffer play(const MonoModule& m, const StereoBuffer& in, float mix) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> e = m.make(ctx.info);
    if (mix >= 0.0f)
        e->setdrywet(mix);
    EffectDriver driver(*e, EffectCallForm::Block);
    driver.start(1e6);
    StereoBuffer out = in;
    driver.processBuffer(out, 100);
    return out;
}
}  // namespace

// The mono modules read the left input only and write it to both outputs;
// those with a dry path are silent until setdrywet, the wah pedal sounds the
// same at any mix.
TEST(MonoModulation, LeftInputDrivesBothOutputs) {
    StereoBuffer a = testsupport::makeNoise(22050, 40, 0.4f);
    StereoBuffer b = a;
    const StereoBuffer other = testsupport::makeNoise(22050, 41, 0.9f);
    b.right = other.right;
    for (const MonoModule& m : kMono) {
        const StereoBuffer outA = play(m, a, 0.6f);
        const StereoBuffer outB = play(m, b, 0.6f);
        EXPECT_TRUE(testsupport::sameSamples(outA.left, outA.right)) << m.name;
        EXPECT_TRUE(testsupport::sameSamples(outA.left, outB.left)) << m.name;
        EXPECT_TRUE(testsupport::sameSamples(outA.left, outB.right)) << m.name;
        EXPECT_GT(testsupport::rms(outA.left), 0.01) << m.name;

        const StereoBuffer unset = play(m, a, -1.0f);
        if (m.hasDryPath) {
            EXPECT_EQ(0.0, testsupport::peak(unset.left)) << m.name;
            EXPECT_EQ(0.0, testsupport::peak(unset.right)) << m.name;
        } else {
            EXPECT_TRUE(testsupport::sameSamples(outA.left, unset.left)) << m.name;
            EXPECT_TRUE(testsupport::sameSamples(play(m, a, 0.0f).left, unset.left)) << m.name;
        }
    }
}
