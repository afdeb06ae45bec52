// REVERB 2 fed by the input with a panned output and all five parameters
// moving at every tick (the high-pass filter active); and the earlier
// variants at its default values (level 1): fed, and draining (its feed
// ended, the tail of a second of noise ringing on).
#include "bench/draining_tail.h"
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

namespace reverb2_bench {

namespace {

template <class Module>
void setUp(Module& m) {
    const float values[5] = {0.5f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (unsigned i = 0; i < 5; ++i)
        m.setParameter(i, values[i]);
}

auto moving = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMReverb3SL>>(ZMReverb3SL::kFxId, info);
    m->setAttribute(4, ZMTailEffect::kOutputWet100Panned);
    const float values[5] = {0.6f, 0.5f, 0.5f, 0.8f, 0.6f};
    for (unsigned i = 0; i < 5; ++i)
        m->setParameter(i, values[i]);
    m->feed = true;
    m->startMoving();
    return m;
};

auto feeding = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMReverb3SL>(ZMReverb3SL::kFxId, info);
    setUp(*m);
    m->feed = true;
    return m;
};

auto draining = [](ZMSystemInfo& info) {
    auto m = std::make_unique<DrainingTail<ZMReverb3SL>>(ZMReverb3SL::kFxId, info);
    setUp(*m);
    m->ringFor(44100);
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(REVERB_2, moving);
STEPCAIRN_EFFECT_BENCH(Reverb2Feeding, feeding);
STEPCAIRN_EFFECT_BENCH(Reverb2Draining, draining);

}  // namespace reverb2_bench
