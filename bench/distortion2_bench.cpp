// DISTORTION2 (one parameter, no attributes) with its drive moving around
// the default at every tick.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"

namespace distortion2_bench {

namespace {

auto makeAmp = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMModelAmpASLM>>(ZMModelAmpASLM::kFxId, info, nullptr);
    m->setParameter(0, 0.56f);
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(DISTORTION2, makeAmp);

}  // namespace distortion2_bench
