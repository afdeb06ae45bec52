// The tonalizer: both resonators with a gliding named scale, the input
// filter in "LP+".
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"

namespace {

auto makeTonalizer = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMTonalizerSTEPCAIRN>(ZMTonalizerSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(0, 7);  // "Major"
    m->setAttribute(1, 0);
    m->setAttribute(3, 6);  // "LP+"
    m->setParameter(0, 0.4f);
    m->setParameter(1, 0.6f);
    m->setParameter(2, 0.7f);
    m->setParameter(3, 0.6f);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(TonalizerMajorLP, makeTonalizer);
