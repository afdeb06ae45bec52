// FILTER unlinked in "Lowpass" (a four-pole state-variable direct filter per
// channel), with all five parameters moving at every tick (cutoff glides and
// coefficient recomputations); and in "24dB BP" (two biquad sections per
// channel with ramped coefficients).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"

namespace filter_bench {

namespace {

auto makeFilter(int mode) {
    return [mode](ZMSystemInfo& info) {
        auto m = std::make_unique<MovingParams<ZMMultiModeFilter>>(ZMMultiModeFilter::kFxId, info, nullptr);
        m->setAttribute(0, mode);
        m->setAttribute(2, 0);  // "Unlink"
        m->setParameter(0, 0.5f);
        m->setParameter(1, 0.6f);
        m->setParameter(2, 0.4f);
        m->setParameter(3, 0.5f);
        m->setParameter(4, 0.7f);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(FILTER, makeFilter(2));
STEPCAIRN_EFFECT_BENCH(Filter24dBBP, makeFilter(11));

}  // namespace filter_bench
