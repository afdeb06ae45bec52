// The three vinyl modules, each on its own pair of recording buffers, with
// a new run every 16 steps of a sixteenth at 120 BPM (88200 samples), as
// the sequencer plays them: VINYLSTOP slowing down over three stages,
// VINYLSCRATCH on a sine scratch motion, VINYL with different speeds per
// channel and the LFO wobbling, its parameters moving at every tick.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "tests/support/VinylModules.h"

namespace {

constexpr EffectBenchOptions kSixteenSteps{88200};

auto makeStop = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<testsupport::WithVinylBuffers<ZMVinylStop>>>(
        static_cast<QXSystemInfo&>(info));
    m->setAttribute(0, 2);  // "3 Stages"
    m->setParameter(0, 0.6f);
    m->setParameter(1, 0.3f);
    m->setParameter(2, 0.55f);
    m->setParameter(3, 0.4f);
    m->startMoving();
    return m;
};

auto makeScratch = [](ZMSystemInfo& info) {
    auto m = testsupport::makeWithVinylBuffers<ZMVinylScratch>(info);
    m->setAttribute(0, 1);  // "2 ": sine motion
    return m;
};

auto makeVinyl = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<testsupport::WithVinylBuffers<ZMVinylStopUser>>>(
        static_cast<QXSystemInfo&>(info));
    m->setAttribute(0, 1);  // "Stop Playx2"
    m->setAttribute(1, 3);  // "Reverse Playx2"
    m->setParameter(0, 0.45f);
    m->setParameter(1, 0.6f);
    m->setParameter(2, 0.5f);
    m->setParameter(3, 0.3f);
    m->startMoving();
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(VinylStopThreeStages, makeStop, kSixteenSteps);
STEPCAIRN_EFFECT_BENCH(VinylScratchSine, makeScratch, kSixteenSteps);
STEPCAIRN_EFFECT_BENCH(VinylSpeedsAndWobble, makeVinyl, kSixteenSteps);
