// VOWELFILTER in "Bandpass" (two sections per formant), with all five
// parameters moving at every tick (vowel changes and mix glides recompute
// the coefficients); and in "Highpass" (one section per formant).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"

namespace vowelfilter_bench {

namespace {

auto makeVowel(int mode) {
    return [mode](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ZMVowelFilter>> m(new MovingParams<ZMVowelFilter>(2, info, nullptr));
        m->setAttribute(0, mode);
        m->setParameter(0, 0.2f);
        m->setParameter(1, 0.8f);
        m->setParameter(2, 0.5f);
        m->setParameter(3, 0.7f);
        m->setParameter(4, 0.7f);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(VOWELFILTER, makeVowel(2));
STEPCAIRN_EFFECT_BENCH(VowelHighpass, makeVowel(0));

}  // namespace vowelfilter_bench
