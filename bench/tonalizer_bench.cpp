// The tonalizer: both resonators in gliding named scales, the input filter
// in "BP+", with all five parameters moving at every tick (note glides and
// filter glides).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"

namespace tonalizer_bench {

namespace {

auto makeTonalizer = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMTonalizerSTEPCAIRN>>(ZMTonalizerSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(0, 8);  // "Harmonic Minor"
    m->setAttribute(1, 9);  // "Melodic Minor"
    m->setAttribute(3, 5);  // "BP+"
    m->setParameter(0, 0.4f);
    m->setParameter(1, 0.6f);
    m->setParameter(2, 0.7f);
    m->setParameter(3, 0.6f);
    m->setParameter(4, 0.7f);
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(TONALIZER, makeTonalizer);

}  // namespace tonalizer_bench
