// The ring modulator: sine carrier, "HI Width" (a second carrier for the
// right channel) and the LFO on the carrier frequency.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

namespace {

auto makeRing = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMWarpiRing>(ZMWarpiRing::kFxId, info, nullptr);
    m->setAttribute(1, ZMWarpiRing::WidthHi);
    m->setAttribute(2, ZMWarpiRing::ShapeSine);
    m->setAttribute(3, ZMWarpiRing::LfoHiSine);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.8f);
    m->setParameter(2, 0.5f);
    m->setParameter(3, 0.2f);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(RingSineHiWidthLfo, makeRing);
