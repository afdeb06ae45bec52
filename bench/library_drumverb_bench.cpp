// The library's drum reverb and its five variants driven as their owner
// drives them (blockprocess, clock every control period), on the bench
// noise:
//   LIB_DRUMVERB     "SZ" stepping by 0.3 every other second, so that the
//                    21 delay glides run;
//   LIB_PUMPVERB, LIB_GATEDVERB, LIB_SCRATCHVERB, LIB_FILTERVERB,
//   LIB_FLANGEVERB   at their defaults, with a hit (0.9 on both channels)
//                    every 250 ms in the input, so that their stages
//                    trigger.
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Reverbs/ZMDrumverb.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <memory>

namespace library_drumverb_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// The core with SZ stepping by 0.3 every other second of control ticks.
class DrumverbSizeMoving : public ZMDrumverb {
public:
    explicit DrumverbSizeMoving(ZMSystemInfo& info) : ZMDrumverb(0, info, nullptr) {}
    void clock() override {
        ++tick_;
        if (tick_ % 1378 == 0)
            setParameter(0, (tick_ / 1378) % 2 == 1 ? 0.8f : 0.5f);
        ZMDrumverb::clock();
    }

private:
    long tick_ = 0;
};

// A variant with one loud sample every 250 ms of input.
template <class Module>
class Hit : public Module {
public:
    explicit Hit(ZMSystemInfo& info) : Module(0, info, nullptr), every_(static_cast<int>(info.sampleRate / 4.0f)) {}
    void blockprocess(float* left, float* right, int count) override {
        if (count > 0) {
            while (untilHit_ < count) {
                left[untilHit_] = 0.9f;
                right[untilHit_] = 0.9f;
                untilHit_ += every_;
            }
            untilHit_ -= count;
        }
        Module::blockprocess(left, right, count);
    }

private:
    int every_;
    int untilHit_ = 0;
};

auto makeDrumverb = [](ZMSystemInfo& info) {
    std::unique_ptr<DrumverbSizeMoving> m(new DrumverbSizeMoving(info));
    m->setParameter(0, 0.5f);
    m->setdrywet(0.8f);
    return m;
};

template <class Module>
auto makeHit() {
    return [](ZMSystemInfo& info) {
        std::unique_ptr<Hit<Module>> m(new Hit<Module>(info));
        m->setdrywet(0.8f);
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_DRUMVERB, makeDrumverb, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_PUMPVERB, makeHit<ZMPumpVerb>(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_GATEDVERB, makeHit<ZMGatedVerb>(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_SCRATCHVERB, makeHit<ZMScratchVerb>(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_FILTERVERB, makeHit<ZMFilterVerb>(), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_FLANGEVERB, makeHit<ZMFlangeVerb>(), kOwner);

}  // namespace library_drumverb_bench
