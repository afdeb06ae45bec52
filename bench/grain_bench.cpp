// GRAIN with all ten grains busy: grains of about 100 ms at half speed
// start every 10 to 30 ms, so every slot stays taken; Hann window, "Ping
// Pong", with all five parameters moving at every tick and a new run (a
// fresh recording) every 16 steps of a sixteenth at 120 BPM.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"

namespace grain_bench {

namespace {

using Grain = ZMBeatStretcherQVSTEPCAIRN;

auto makeGrain = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<Grain>>(Grain::kFxId, info, nullptr);
    m->setAttribute(1, Grain::kWindowHannOption);
    m->setAttribute(2, Grain::kPingPong);
    m->setParameter(Grain::kAmount, 0.5f);
    m->setParameter(Grain::kGrainsize, 1.0f);
    m->setParameter(Grain::kDistance, 0.0f);
    m->setParameter(Grain::kPitch, 0.0f);
    m->setParameter(Grain::kMix, 0.7f);
    m->startMoving();
    return m;
};

// The earlier fixed setting: Hann window, forwards.
auto makeFixed = [](ZMSystemInfo& info) {
    auto m = std::make_unique<Grain>(Grain::kFxId, info, nullptr);
    m->setAttribute(1, Grain::kWindowHannOption);
    m->setAttribute(2, Grain::kForward);
    m->setParameter(Grain::kAmount, 0.5f);
    m->setParameter(Grain::kGrainsize, 1.0f);
    m->setParameter(Grain::kDistance, 0.0f);
    m->setParameter(Grain::kPitch, 0.0f);
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(GRAIN, makeGrain, EffectBenchOptions{88200});
STEPCAIRN_EFFECT_BENCH(GrainTenBusy, makeFixed);

}  // namespace grain_bench
