// The chord synthesiser: eight voices in "Chord 2" (seven scale degrees
// above the root), "FM3" modulation read from the sine table per sample, the
// "Square" table, with all five parameters moving at every tick (so the
// root and offset recompute the voice frequencies).
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"

namespace chaossynth_bench {

namespace {

auto makeSynth = [](ZMSystemInfo& info) {
    auto m = std::make_unique<MovingParams<ZMToneAdaptor>>(ZMToneAdaptor::kFxId, info);
    m->setAttribute(0, ZMToneAdaptor::Chord2);
    m->setAttribute(1, 8);  // "Harmonic Minor"
    m->setAttribute(2, ZMToneAdaptor::ModFM3);
    m->setAttribute(3, ZMToneAdaptor::WaveSquare);
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.48f);
    m->setParameter(2, 0.3f);
    m->setParameter(3, 0.4f);
    m->setParameter(4, 0.7f);
    m->startMoving();
    return m;
};

// The earlier fixed setting: "Chord 6" with "FM2" on the saw.
auto makeChord6 = [](ZMSystemInfo& info) {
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

}  // namespace

STEPCAIRN_MODULE_BENCH(CHAOSSYNTH, makeSynth);
STEPCAIRN_EFFECT_BENCH(ChaosSynthChord6FM2, makeChord6);

}  // namespace chaossynth_bench
