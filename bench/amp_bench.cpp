// AMP: crush on the "Hi" curve (a square root per sample and channel) and
// dynamic holds, pan and volume, with all five parameters moving at every
// tick.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"

namespace amp_bench {

namespace {

auto makeAmp = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMAmperSTEPCAIRN>>(ZMAmperSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(2, ZMAmperSTEPCAIRN::kCurveHi);
    m->setAttribute(3, ZMAmperSTEPCAIRN::kHoldDynamic);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.5f);
    m->setParameter(2, 0.4f);
    m->setParameter(3, 0.3f);
    m->setParameter(4, 0.7f);
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(AMP, makeAmp);

}  // namespace amp_bench
