// The library's distortion family driven as its owner drives it (blockprocess,
// clock every control period), its parameters moving at every tick:
// LIB_METALAMP (drive held at 1, the tone moving), LIB_MODELAMP, LIB_LOFI,
// LIB_LOFIZER, LIB_BITCRUSH and LIB_BITCRUSH2.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Distortion/ZMBitCrushOrlo.h"
#include "Shared/ZMLib/Distortion/ZMLofi.h"
#include "Shared/ZMLib/Distortion/ZMLofizer.h"
#include "Shared/ZMLib/Distortion/ZMMetalAmp.h"
#include "Shared/ZMLib/Distortion/ZMModelAmpA.h"

namespace library_distortion_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// The metal amp with its drive at 1 and the tone controls moving.
class ToneMoving : public MovingParams<ZMMetalAmp> {
public:
    using MovingParams<ZMMetalAmp>::MovingParams;
    void setParameter(unsigned index, float value) override {
        if (index == 0)
            ZMMetalAmp::setParameter(0, 1.0f);
        else
            MovingParams<ZMMetalAmp>::setParameter(index, value);
    }
};

template <class Module, class... Args>
auto moving(float mix, std::vector<float> centres, Args... args) {
    return [=](ZMSystemInfo& info) {
        auto m = std::make_unique<Module>(1, info, args...);
        m->setdrywet(mix);
        for (unsigned i = 0; i < centres.size(); ++i)
            m->setParameter(i, centres[i]);
        m->startMoving();
        return m;
    };
}

ZMPowerSyncList* const kNoList = nullptr;

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_METALAMP, (moving<ToneMoving>(1.0f, {1.0f, 0.5f, 0.5f, 0.5f}, kNoList)), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_MODELAMP, (moving<MovingParams<ZMModelAmpA>>(1.0f, {0.56f}, kNoList)), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_LOFI, (moving<MovingParams<ZMLofi>>(0.7f, {0.5f, 0.3f, 0.3f, 0.5f})), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_LOFIZER, (moving<MovingParams<ZMLofizer>>(0.8f, {0.3f, 0.4f, 0.5f, 0.6f}, kNoList)), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_BITCRUSH, (moving<MovingParams<ZMBitCrushOrlo>>(0.8f, {0.4f, 0.3f})), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_BITCRUSH2, (moving<MovingParams<ZMBitCrushOrlo2>>(0.9f, {0.4f, 0.3f, 0.6f})), kOwner);

}  // namespace library_distortion_bench
