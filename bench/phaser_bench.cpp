// The phaser at eight stages with its tempo-synchronised LFO running.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"

namespace {

auto makePhaser = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMQuorvexPhaser>(ZMQuorvexPhaser::kFxId, info);
    m->setAttribute(0, 5);  // 8 stages
    m->setAttribute(2, ZMQuorvexPhaser::PhaseLfoSync);
    m->setParameter(0, 0.4f);
    m->setParameter(1, 0.7f);
    m->setParameter(2, 0.7f);
    m->setParameter(3, 0.7f);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(Phaser8StagesLfo, makePhaser);
