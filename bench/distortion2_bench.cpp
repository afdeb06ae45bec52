// DISTORTION2 at its default drive.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"

namespace {

auto makeAmp = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMModelAmpASLM>(ZMModelAmpASLM::kFxId, info, nullptr);
    m->setParameter(0, 0.56f);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(Distortion2, makeAmp);
