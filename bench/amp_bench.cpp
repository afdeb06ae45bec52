// AMP: crush, hold, pan and volume, with the parameters moving at every tick.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"

namespace {

auto makeAmp = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMAmperSTEPCAIRN>>(10, info, nullptr);
    m->setAttribute(2, ZMAmperSTEPCAIRN::kCurveNormal);
    m->setAttribute(3, ZMAmperSTEPCAIRN::kHoldDynamic);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.5f);
    m->setParameter(2, 0.4f);
    m->setParameter(3, 0.3f);
    m->startMoving();
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(Amp, makeAmp);
