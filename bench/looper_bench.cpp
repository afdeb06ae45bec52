// LOOPER: recording, pass-through and pitched repeats in "Free" pitch (the
// rate interpolated between semitones per sample), "Shuffle" rhythm, with
// all five parameters moving at every tick and a new run every second (as
// steps would start).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"

namespace looper_bench {

namespace {

auto makeLooper = [](QXSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMPanLooperSTEPCAIRN>>(ZMPanLooperSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(0, ZMPanLooperSTEPCAIRN::kSyncRelative);
    m->setAttribute(2, 0);  // "Free"
    m->setAttribute(3, ZMPanLooperSTEPCAIRN::kRhythmShuffle);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.5f);
    m->setParameter(2, 0.6f);
    m->setParameter(3, 0.8f);
    m->setParameter(4, 0.7f);
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(LOOPER, makeLooper, EffectBenchOptions{44100});

}  // namespace looper_bench
