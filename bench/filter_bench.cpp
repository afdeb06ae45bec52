// FILTER in a direct-filter mode ("Lowpass", the four-pole state-variable
// filter) and in "24dB BP" (two biquad sections per channel), with the
// parameters moving at every tick.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"

namespace {

auto makeFilter(int mode) {
    return [mode](ZMSystemInfo& info) {
        auto m = std::make_unique<MovingParams<ZMMultiModeFilter>>(1, info, nullptr);
        m->setAttribute(0, mode);
        m->setParameter(0, 0.5f);
        m->setParameter(1, 0.6f);
        m->setParameter(2, 0.4f);
        m->setParameter(3, 0.5f);
        m->startMoving();
        return m;
    };
}

} // namespace

STEPCAIRN_EFFECT_BENCH(FilterLowpass, makeFilter(2));
STEPCAIRN_EFFECT_BENCH(Filter24dBBP, makeFilter(11));
