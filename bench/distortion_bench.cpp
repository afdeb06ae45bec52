// DISTORTION in "Stereo" with "EvilLimit" (the four envelope followers and
// the boost), all five parameters moving at every tick (each tick
// recomputes the tone stack); and the earlier fixed settings, in "Stereo"
// without a limiter and with "EvilLimit".
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"

namespace distortion_bench {

namespace {

template <class Module>
std::unique_ptr<Module> makeAmp(ZMSystemInfo& info, int limiter) {
    auto m = std::make_unique<Module>(ZMMetalAmpQSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(0, ZMMetalAmpQSTEPCAIRN::kStereo);
    m->setAttribute(1, limiter);
    m->setParameter(0, 0.6f);
    m->setParameter(1, 0.5f);
    m->setParameter(2, 0.6f);
    m->setParameter(3, 0.4f);
    m->setParameter(4, 0.7f);
    return m;
}

auto makeMoving = [](ZMSystemInfo& info) {
    auto m = makeAmp<MovingParams<ZMMetalAmpQSTEPCAIRN>>(info, ZMMetalAmpQSTEPCAIRN::kLimitEvil);
    m->startMoving();
    return m;
};
auto makeStereo = [](ZMSystemInfo& info) {
    return makeAmp<ZMMetalAmpQSTEPCAIRN>(info, ZMMetalAmpQSTEPCAIRN::kLimitNormal);
};
auto makeEvil = [](ZMSystemInfo& info) {
    return makeAmp<ZMMetalAmpQSTEPCAIRN>(info, ZMMetalAmpQSTEPCAIRN::kLimitEvil);
};

}  // namespace

STEPCAIRN_MODULE_BENCH(DISTORTION, makeMoving);
STEPCAIRN_EFFECT_BENCH(DistortionStereo, makeStereo);
STEPCAIRN_EFFECT_BENCH(DistortionStereoEvilLimit, makeEvil);

}  // namespace distortion_bench
