// The library's cascade and two-LFO choruses, the mid/side flanger, the
// endless phaser and the pitch shifter driven as their owner drives them
// (blockprocess, clock every control period), each with its parameters
// moving at every tick: LIB_CHORUS_CASCADE, LIB_CHORUS_X,
// LIB_CHORUS_XSTEREO, LIB_CHORUS_YSTEREO, LIB_MSFLANGER, LIB_ENDLESSPHASER
// and LIB_PITCHER.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Modulation/ZMChorusOrlo2.h"
#include "Shared/ZMLib/Modulation/ZMChorusX.h"
#include "Shared/ZMLib/Modulation/ZMPitcher.h"
#include "Shared/ZMLib/Modulation/ZMShepherdPhaser.h"
#include "Shared/ZMLib/Modulation/ZMStereoFlanger.h"

namespace library_chorus_bench {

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

STEPCAIRN_MODULE_BENCH(LIB_CHORUS_CASCADE, makeMoving<ZMChorusOrlo2>(4), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_CHORUS_X, makeMoving<ZMChorusX>(3), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_CHORUS_XSTEREO, makeMoving<ZMChorusXStereo>(2), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_CHORUS_YSTEREO, makeMoving<ZMChorusYStereo>(3), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_MSFLANGER, makeMoving<ZMStereoFlanger>(4), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_ENDLESSPHASER, makeMoving<ZMShepherdPhaser>(2), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_PITCHER, makeMoving<ZMPitcher>(1), kOwner);

}  // namespace library_chorus_bench
