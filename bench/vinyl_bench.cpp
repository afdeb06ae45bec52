// The three vinyl modules, each on its own pair of recording buffers, with
// all five parameters moving at every tick and a new run every 16 steps of
// a sixteenth at 120 BPM (88200 samples), as the sequencer plays them:
// VINYLSTOP slowing down in one stage, VINYLSCRATCH on a sine scratch
// motion (a sine per sample), VINYL with both channels in "Reverse Playx2"
// and the LFO wobbling (a sine per sample).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "tests/support/VinylModules.h"

namespace vinyl_bench {

namespace {

constexpr EffectBenchOptions kSixteenSteps{88200};

template <class Module>
using Moving = MovingParams<testsupport::WithVinylBuffers<Module>>;

template <class Module>
std::unique_ptr<Moving<Module>> make(ZMSystemInfo& info, const float (&values)[5]) {
    auto m = std::make_unique<Moving<Module>>(static_cast<QXSystemInfo&>(info));
    for (unsigned i = 0; i < 5; ++i)
        m->setParameter(i, values[i]);
    return m;
}

auto makeStop = [](ZMSystemInfo& info) {
    auto m = make<ZMVinylStop>(info, {0.6f, 0.3f, 0.55f, 0.4f, 0.7f});
    m->setAttribute(0, 0);  // "1 Stage"
    m->startMoving();
    return m;
};

auto makeScratch = [](ZMSystemInfo& info) {
    auto m = make<ZMVinylScratch>(info, {0.5f, 0.5f, 0.5f, 0.5f, 0.7f});
    m->setAttribute(0, 1);  // "2 ": sine motion
    m->startMoving();
    return m;
};

auto makeVinyl = [](ZMSystemInfo& info) {
    auto m = make<ZMVinylStopUser>(info, {0.45f, 0.6f, 0.5f, 0.3f, 0.7f});
    m->setAttribute(0, 3);  // "Reverse Playx2"
    m->setAttribute(1, 3);  // "Reverse Playx2"
    m->startMoving();
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(VINYLSTOP, makeStop, kSixteenSteps);
STEPCAIRN_MODULE_BENCH(VINYLSCRATCH, makeScratch, kSixteenSteps);
STEPCAIRN_MODULE_BENCH(VINYL, makeVinyl, kSixteenSteps);

}  // namespace vinyl_bench
