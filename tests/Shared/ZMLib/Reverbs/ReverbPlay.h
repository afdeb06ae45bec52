#pragma once
// Small helpers of the reverb tests: play a buffer through a module as its
// owner does (clock every control period), take its impulse response, and
// check a sine-law mix as
// heard, from three modules that differ only in their mix.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace reverbtest {

using testsupport::StereoBuffer;

// Plays b in place in host blocks of 64 samples.
inline void play(ZMEffect& e, StereoBuffer& b) {
    testsupport::EffectDriver driver(e, testsupport::EffectCallForm::Block);
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, 64);
}

// The impulse response (length samples) of a module played as its owner
// plays it, after settle samples of silence in which its glides land.
inline StereoBuffer impulseResponse(ZMEffect& e, std::size_t length, std::size_t settle = 4096) {
    testsupport::EffectDriver driver(e, testsupport::EffectCallForm::Block);
    driver.start(1e7);
    StereoBuffer quiet(settle);
    driver.processBuffer(quiet, 256);
    StereoBuffer ir = testsupport::makeImpulse(length);
    driver.processBuffer(ir, 256);
    return ir;
}

// The output at mix x is dry x in + wet x (the output at full wet), from
// the third control period on (the first period is dry, the second ramps;
// the modules that glide their mix are compared from `from` on).
template <class Module>
void expectMixLaw(float x, float dry, float wet, std::size_t from = 64) {
    const StereoBuffer input = testsupport::makeNoise(8192, 17, 0.5f);
    StereoBuffer outputs[2] = {input, input};
    const float mixes[2] = {x, 1.0f};
    for (int k = 0; k < 2; ++k) {
        testsupport::EffectContext ctx;
        std::unique_ptr<Module> m(new Module(1, ctx.info, nullptr));
        m->setdrywet(mixes[k]);
        play(*m, outputs[k]);
    }
    double worst = 0.0;
    for (std::size_t i = from; i < input.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(outputs[0].left[i])
                                          - (dry * input.left[i] + wet * outputs[1].left[i])));
    EXPECT_LT(worst, 1e-4) << "mix " << x;
}

}  // namespace reverbtest
