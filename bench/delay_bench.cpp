// The DELAY: both channels shifting up ("+LP Q" at Pitch 0.8) with
// feedback, "1/8" left and "1/8T" right; fed by the noise, and draining (its
// feed ended, the echoes of a second of noise ringing on). Both with the
// parameters fixed and with all five moving every control tick (delay-time
// crossfades, filter glides).
#include "bench/draining_tail.h"
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"

namespace {

template <class Module>
void setUp(Module& m) {
    m.setAttribute(0, 0);
    m.setAttribute(1, 1);
    m.setAttribute(3, 2);  // "+LP Q"
    m.setAttribute(4, 0);
    m.setParameter(0, 4.0f / 7.0f);    // "1/8"
    m.setParameter(1, 8.0f / 17.0f);   // "1/8T"
    m.setParameter(2, 0.6f);
    m.setParameter(3, 0.8f);
    m.setParameter(4, 0.7f);
}

auto feeding = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMPitchDelayQSTEPCAIRN>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    setUp(*m);
    return m;
};

auto feedingMoving = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMPitchDelayQSTEPCAIRN>>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    setUp(*m);
    m->startMoving();
    return m;
};

auto draining = [](ZMSystemInfo& info) {
    auto m = std::make_unique<DrainingTail<ZMPitchDelayQSTEPCAIRN>>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    setUp(*m);
    m->ringFor(44100);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(DelayFeeding, feeding);
STEPCAIRN_EFFECT_BENCH(DelayFeedingMoving, feedingMoving);
STEPCAIRN_EFFECT_BENCH(DelayDraining, draining);
