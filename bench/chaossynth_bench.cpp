// The chord synthesiser: eight voices in "Chord 6" with "FM2" modulation.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"

namespace {

auto makeSynth = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMToneAdaptor>(ZMToneAdaptor::kFxId, info);
    m->setAttribute(0, ZMToneAdaptor::Chord6);
    m->setAttribute(1, 7);  // "Major"
    m->setAttribute(2, ZMToneAdaptor::ModFM2);
    m->setAttribute(3, ZMToneAdaptor::WaveSaw);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.48f);
    m->setParameter(2, 0.3f);
    m->setParameter(3, 0.4f);
    return m;
};

} // namespace

STEPCAIRN_EFFECT_BENCH(ChaosSynthChord6FM2, makeSynth);
