// GRAIN with all ten grains busy: grains of 100 ms at half speed (200 ms
// each) start every 10 ms, so every slot stays taken after the first
// 100 ms; Hann window, forwards.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"

namespace {

auto makeGrain = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMBeatStretcherQVSTEPCAIRN>(ZMBeatStretcherQVSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(1, ZMBeatStretcherQVSTEPCAIRN::kWindowHannOption);
    m->setAttribute(2, ZMBeatStretcherQVSTEPCAIRN::kForward);
    m->setParameter(ZMBeatStretcherQVSTEPCAIRN::kAmount, 0.5f);
    m->setParameter(ZMBeatStretcherQVSTEPCAIRN::kGrainsize, 1.0f);
    m->setParameter(ZMBeatStretcherQVSTEPCAIRN::kDistance, 0.0f);
    m->setParameter(ZMBeatStretcherQVSTEPCAIRN::kPitch, 0.0f);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(GrainTenBusy, makeGrain);
