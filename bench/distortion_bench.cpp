// DISTORTION at a middle setting, in "Stereo" without a limiter and with
// "EvilLimit".
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"

namespace {

std::unique_ptr<ZMEffect> makeAmp(ZMSystemInfo& info, int limiter) {
    auto m = std::make_unique<ZMMetalAmpQSTEPCAIRN>(ZMMetalAmpQSTEPCAIRN::kFxId, info, nullptr);
    m->setAttribute(0, ZMMetalAmpQSTEPCAIRN::kStereo);
    m->setAttribute(1, limiter);
    m->setParameter(0, 0.6f);
    m->setParameter(1, 0.5f);
    m->setParameter(2, 0.6f);
    m->setParameter(3, 0.4f);
    return m;
}

auto makeStereo = [](ZMSystemInfo& info) { return makeAmp(info, ZMMetalAmpQSTEPCAIRN::kLimitNormal); };
auto makeEvil = [](ZMSystemInfo& info) { return makeAmp(info, ZMMetalAmpQSTEPCAIRN::kLimitEvil); };

} // namespace

STEPCAIRN_EFFECT_BENCH(DistortionStereo, makeStereo);
STEPCAIRN_EFFECT_BENCH(DistortionStereoEvilLimit, makeEvil);
