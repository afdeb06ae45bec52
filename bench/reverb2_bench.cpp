// REVERB 2 at its default values (level 1): fed by the noise, and draining
// (its feed ended, the tail of a second of noise ringing on).
#include "bench/draining_tail.h"
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

namespace {

template <class Module>
void setUp(Module& m) {
    const float values[5] = {0.5f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (unsigned i = 0; i < 5; ++i)
        m.setParameter(i, values[i]);
}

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

} // namespace

STEPCAIRN_EFFECT_BENCH(Reverb2Feeding, feeding);
STEPCAIRN_EFFECT_BENCH(Reverb2Draining, draining);
