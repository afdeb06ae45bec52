// The REVERB through "LP+" (the four-pole output filter) with a panned
// output and all five parameters moving every control tick, so that the
// size glide recomputes the line lengths and the decay values at every
// tick; and the earlier variants at its defaults: fed, and draining (its
// feed ended, the tail of a second of noise ringing on).
#include "bench/draining_tail.h"
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"

namespace reverb_bench {

namespace {

constexpr int kLp = 2;      // "LP"
constexpr int kLpPlus = 6;  // "LP+"

auto moving = [](ZMSystemInfo& info) {
    std::unique_ptr<MovingParams<ZMReverbHQSTEPCAIRN>> m(
        new MovingParams<ZMReverbHQSTEPCAIRN>(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    m->setAttribute(3, kLpPlus);
    m->setAttribute(4, ZMTailEffect::kOutputWet100Panned);
    m->setParameter(4, 0.6f);
    m->startMoving();
    return m;
};

auto feeding = [](ZMSystemInfo& info) {
    std::unique_ptr<ZMReverbHQSTEPCAIRN> m(new ZMReverbHQSTEPCAIRN(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    m->setAttribute(3, kLp);
    return m;
};

auto draining = [](ZMSystemInfo& info) {
    std::unique_ptr<DrainingTail<ZMReverbHQSTEPCAIRN>> m(
        new DrainingTail<ZMReverbHQSTEPCAIRN>(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    m->setAttribute(3, kLp);
    m->ringFor(44100);
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(REVERB, moving);
STEPCAIRN_EFFECT_BENCH(ReverbFeeding, feeding);
STEPCAIRN_EFFECT_BENCH(ReverbDraining, draining);

}  // namespace reverb_bench
