// The ring modulator: sine carrier, "HI Width" (a second carrier for the
// right channel), the sine LFO on the carrier frequency ("HI Amt Sine"),
// with all five parameters moving at every tick.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

namespace ringmodulator_bench {

namespace {

auto makeRing = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMWarpiRing>>(ZMWarpiRing::kFxId, info, nullptr);
    m->setAttribute(1, ZMWarpiRing::WidthHi);
    m->setAttribute(2, ZMWarpiRing::ShapeSine);
    m->setAttribute(3, ZMWarpiRing::LfoHiSine);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.8f);
    m->setParameter(2, 0.5f);
    m->setParameter(3, 0.2f);
    m->setParameter(4, 0.7f);
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(RINGMODULATOR, makeRing);

}  // namespace ringmodulator_bench
