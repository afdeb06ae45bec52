// The library's phasers and wahs driven as their owner drives them
// (blockprocess, clock every control period), each with its parameters
// moving at every tick: LIB_PHASER (the LFO synced to the tempo),
// LIB_PHASER2, LIB_STEREOPHASER, LIB_PHASEWAH, LIB_AUTOWAH and LIB_WAH.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Modulation/ZMCryBaby.h"
#include "Shared/ZMLib/Modulation/ZMEnvelopeWah.h"
#include "Shared/ZMLib/Modulation/ZMPhaser.h"
#include "Shared/ZMLib/Modulation/ZMPhaser2.h"

namespace library_phaser_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

template <class Module>
auto makeMoving(unsigned params, int syncFlag = -1) {
    return [params, syncFlag](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<Module>> m(new MovingParams<Module>(0, info));
        if (syncFlag >= 0)
            m->setAttribute(0, syncFlag);
        m->setdrywet(0.5f);
        for (unsigned i = 0; i < params; ++i)
            m->setParameter(i, 0.5f);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_PHASER, makeMoving<ZMPhaser>(5, 1), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_PHASER2, makeMoving<ZMPhaser2>(3), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_STEREOPHASER, makeMoving<ZMStereoPhaser>(3), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_PHASEWAH, makeMoving<ZMPhaseWah>(3), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_AUTOWAH, makeMoving<ZMAutoWah>(3), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_WAH, makeMoving<ZMCryBaby>(1), kOwner);

}  // namespace library_phaser_bench
