// The REVERB at its defaults through "LP": fed by the noise, and draining
// (its feed ended, the tail of a second of noise ringing on). Also fed with
// all five parameters moving every control tick, so that the size glide
// recomputes the line lengths and the decay values at every tick.
#include "bench/draining_tail.h"
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"

namespace {

auto feeding = [](ZMSystemInfo& info) {
    std::unique_ptr<ZMReverbHQSTEPCAIRN> m(new ZMReverbHQSTEPCAIRN(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    m->setAttribute(3, 2);
    return m;
};

auto feedingMoving = [](ZMSystemInfo& info) {
    std::unique_ptr<MovingParams<ZMReverbHQSTEPCAIRN>> m(
        new MovingParams<ZMReverbHQSTEPCAIRN>(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    m->setAttribute(3, 2);
    m->startMoving();
    return m;
};

auto draining = [](ZMSystemInfo& info) {
    std::unique_ptr<DrainingTail<ZMReverbHQSTEPCAIRN>> m(
        new DrainingTail<ZMReverbHQSTEPCAIRN>(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    m->setAttribute(3, 2);
    m->ringFor(44100);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(ReverbFeeding, feeding);
STEPCAIRN_EFFECT_BENCH(ReverbFeedingMoving, feedingMoving);
STEPCAIRN_EFFECT_BENCH(ReverbDraining, draining);
