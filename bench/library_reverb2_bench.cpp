// The library's spring-time reverb, piano reverb and body resonator, and the
// grain freeze, driven as their owner drives them (blockprocess, clock every
// control period):
//   LIB_SPRINGTIME  Len 0.5, mix 0.5;
//   LIB_PIANOVERB   Size moving at every tick (the delay glides run);
//   LIB_CORPUS      all four parameters moving at every tick, so that the
//                   tuning pass runs at every tick;
//   LIB_GRAINFREEZE a trigger every second, jttr 0.99.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Reverbs/ZMCorpus.h"
#include "Shared/ZMLib/Reverbs/ZMPianoverb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringTime.h"
#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <memory>

namespace library_reverb2_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// The piano reverb with Size on a triangle of 40 ticks around its value.
class PianoverbSizeMoving : public ZMPianoverb {
public:
    explicit PianoverbSizeMoving(ZMSystemInfo& info) : ZMPianoverb(0, info, nullptr) {}
    void startMoving() { moving_ = true; }
    void setParameter(unsigned index, float value) override {
        if (moving_ && index == 0) {
            const float phase = static_cast<float>(tick_ % 40) / 40.0f;
            value += 0.25f * (4.0f * std::fabs(phase - 0.5f) - 1.0f);
        }
        ZMPianoverb::setParameter(index, value);
    }
    void clock() override {
        ++tick_;
        ZMPianoverb::clock();
    }

private:
    bool moving_ = false;
    long tick_ = 0;
};

// The grain freeze with one loud sample at the start of every second.
class GrainFreezeTriggered : public ZMGrainFreeze {
public:
    explicit GrainFreezeTriggered(ZMSystemInfo& info) : ZMGrainFreeze(0, info, nullptr) {}
    void blockprocess(float* left, float* right, int count) override {
        if (count > 0) {
            while (untilHit_ < count) {
                left[untilHit_] = 0.9f;
                right[untilHit_] = 0.9f;
                untilHit_ += 44100;
            }
            untilHit_ -= count;
        }
        ZMGrainFreeze::blockprocess(left, right, count);
    }

private:
    int untilHit_ = 0;
};

auto makeSpringTime = [](ZMSystemInfo& info) {
    auto m = std::make_unique<ZMSpringTime>(0, info, nullptr);
    m->setParameter(1, 0.5f);
    m->setdrywet(0.5f);
    return m;
};

auto makePianoverb = [](ZMSystemInfo& info) {
    std::unique_ptr<PianoverbSizeMoving> m(new PianoverbSizeMoving(info));
    m->setParameter(0, 0.5f);
    m->setdrywet(0.7f);
    m->startMoving();
    return m;
};

auto makeCorpus = [](ZMSystemInfo& info) {
    std::unique_ptr<MovingParams<ZMCorpus>> m(new MovingParams<ZMCorpus>(0, info, nullptr));
    for (unsigned i = 0; i < 4; ++i)
        m->setParameter(i, 0.5f);
    m->setdrywet(0.7f);
    m->startMoving();
    return m;
};

auto makeGrainFreeze = [](ZMSystemInfo& info) {
    std::unique_ptr<GrainFreezeTriggered> m(new GrainFreezeTriggered(info));
    m->setParameter(1, 0.99f);
    m->setdrywet(0.8f);
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_SPRINGTIME, makeSpringTime, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_PIANOVERB, makePianoverb, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_CORPUS, makeCorpus, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_GRAINFREEZE, makeGrainFreeze, kOwner);

}  // namespace library_reverb2_bench
