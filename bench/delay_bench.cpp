// The DELAY: both channels shifting up through the comb feed filter ("+Comb
// Q" at Pitch 0.8) with feedback, "1/8" left and "1/8T" right, panned
// output, all five parameters moving every control tick (delay-time
// crossfades, filter glides); and the earlier variants: fed with the
// parameters fixed, and draining (its feed ended, the echoes of a second of
// noise ringing on).
#include "bench/draining_tail.h"
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"

namespace delay_bench {

namespace {

template <class Module>
void setUp(Module& m, int filterOption, int outputMode) {
    m.setAttribute(0, 0);
    m.setAttribute(1, 1);
    m.setAttribute(3, filterOption);
    m.setAttribute(4, outputMode);
    m.setParameter(0, 4.0f / 7.0f);   // "1/8"
    m.setParameter(1, 8.0f / 17.0f);  // "1/8T"
    m.setParameter(2, 0.6f);
    m.setParameter(3, 0.8f);
    m.setParameter(4, 0.7f);
}

constexpr int kLpQ = 2;    // "+LP Q"
constexpr int kCombQ = 4;  // "+Comb Q"

auto moving = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMPitchDelayQSTEPCAIRN>>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    setUp(*m, kCombQ, ZMTailEffect::kOutputWet100Panned);
    m->startMoving();
    return m;
};

auto feeding = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMPitchDelayQSTEPCAIRN>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    setUp(*m, kLpQ, ZMTailEffect::kOutputWet);
    return m;
};

auto draining = [](ZMSystemInfo& info) {
    auto m = std::make_unique<DrainingTail<ZMPitchDelayQSTEPCAIRN>>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    setUp(*m, kLpQ, ZMTailEffect::kOutputWet);
    m->ringFor(44100);
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(DELAY, moving);
STEPCAIRN_EFFECT_BENCH(DelayFeeding, feeding);
STEPCAIRN_EFFECT_BENCH(DelayDraining, draining);

}  // namespace delay_bench
