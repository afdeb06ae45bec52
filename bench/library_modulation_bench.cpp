// The library's modulation and time effects driven as their owner drives
// them (blockprocess, clock every control period), each with its parameters
// moving at every tick: LIB_VINYL (the slope among them), LIB_FLANGER,
// LIB_CHORUS (the LFO shape among them), LIB_FLANGER_WT and LIB_CHORUS_2TAP.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Modulation/ZMChorus.h"
#include "Shared/ZMLib/Modulation/ZMChorusOrlo.h"
#include "Shared/ZMLib/Modulation/ZMFlanger.h"
#include "Shared/ZMLib/Modulation/ZMFlangerOrlo.h"
#include "Shared/ZMLib/TimeEffects/ZMVinyl.h"

namespace library_modulation_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

template <class Module>
auto makeMoving(unsigned params) {
    return [params](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<Module>> m(new MovingParams<Module>(0, info));
        m->setdrywet(0.5f);
        for (unsigned i = 0; i < params; ++i)
            m->setParameter(i, 0.5f);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_VINYL, makeMoving<ZMVinyl>(4), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_FLANGER, makeMoving<ZMFlanger>(5), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_CHORUS, makeMoving<ZMChorus>(4), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_FLANGER_WT, makeMoving<ZMFlangerOrlo>(5), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_CHORUS_2TAP, makeMoving<ZMChorusOrlo>(4), kOwner);

}  // namespace library_modulation_bench
