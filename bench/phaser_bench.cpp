// The phaser at eight stages with its tempo-synchronised LFO running and
// all four of its parameters moving at every tick (it has no fifth).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"

namespace phaser_bench {

namespace {

auto makePhaser = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMQuorvexPhaser>>(ZMQuorvexPhaser::kFxId, info);
    m->setAttribute(0, 5);  // 8 stages
    m->setAttribute(2, ZMQuorvexPhaser::PhaseLfoSync);
    m->setParameter(0, 0.4f);
    m->setParameter(1, 0.7f);
    m->setParameter(2, 0.7f);
    m->setParameter(3, 0.7f);
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(PHASER, makePhaser);

}  // namespace phaser_bench
