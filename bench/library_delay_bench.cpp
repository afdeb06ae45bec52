// The library's delays driven as their owner drives them (blockprocess, clock
// every control period): LIB_DELAY in free mode with its parameters (the
// length among them) moving at every tick, so the read glides; and
// LIB_TONALDELAY ringing on a note with its parameters moving.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"

namespace library_delay_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

auto makeDelay() {
    return [](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ZMDelay>> m(new MovingParams<ZMDelay>(0, info));
        m->setdrywet(0.5f);
        for (unsigned i = 0; i < 4; ++i)
            m->setParameter(i, 0.5f);
        m->startMoving();
        return m;
    };
}

auto makeTonalDelay() {
    return [](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ZMTonalDelay>> m(new MovingParams<ZMTonalDelay>(0, info));
        m->setdrywet(0.5f);
        for (unsigned i = 0; i < 5; ++i)
            m->setParameter(i, 0.5f);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_DELAY, makeDelay(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_TONALDELAY, makeTonalDelay(), kOwner);

}  // namespace library_delay_bench
