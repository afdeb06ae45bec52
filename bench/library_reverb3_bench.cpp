// The library's octave, spring, tank and room reverbs driven as their owner
// drives them (blockprocess, clock every control period), mixed with the
// dry signal, one parameter stepping to a new value every second so that
// the glides run: LIB_OCTAVERB (FX 1, "Oct" moving), LIB_SPRINGREVERB
// ("Size" moving), LIB_TANKVERB ("SZ" moving) and LIB_ROOMVERB (at rest:
// its parameters have no glide).
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Reverbs/ZMIvrelVerb.h"
#include "Shared/ZMLib/Reverbs/ZMOctaverb.h"
#include "Shared/ZMLib/Reverbs/ZMRoomVerb.h"
#include "Shared/ZMLib/Reverbs/ZMSpringReverb.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <memory>
#include <vector>

namespace library_reverb3_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// A module whose parameter `moving` steps by 0.3 every other second of
// control ticks.
template <class Module>
class OneMoving : public Module {
public:
    OneMoving(ZMSystemInfo& info, int moving) : Module(0, info, nullptr), moving_(moving) {}

    void startMoving() { started_ = true; }

    void setParameter(unsigned index, float value) override {
        if (started_ && static_cast<int>(index) == moving_ && (tick_ * this->systemInfo->cRateInt / 44100) % 2 == 1)
            value = value > 0.5f ? value - 0.3f : value + 0.3f;
        Module::setParameter(index, value);
    }

    void clock() override {
        ++tick_;
        Module::clock();
    }

private:
    int moving_;
    bool started_ = false;
    long tick_ = 0;
};

template <class Module>
auto makeMoving(int moving, std::vector<float> params, float mix) {
    return [moving, params, mix](ZMSystemInfo& info) {
        std::unique_ptr<OneMoving<Module>> m(new OneMoving<Module>(info, moving));
        m->setdrywet(mix);
        for (unsigned i = 0; i < params.size(); ++i)
            m->setParameter(i, params[i]);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_OCTAVERB, makeMoving<ZMOctaverb>(2, {0.6f, 0.8f, 0.9f, 1.0f}, 0.7f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_SPRINGREVERB, makeMoving<ZMSpringReverb>(0, {0.6f, 0.7f, 0.8f, 0.7f}, 0.7f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_TANKVERB, makeMoving<ZMIvrelVerb>(0, {0.6f, 0.5f}, 0.8f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_ROOMVERB, makeMoving<ZMRoomVerb>(-1, {0.5f, 0.9f, 0.8f, 1.0f}, 0.7f), kOwner);

}  // namespace library_reverb3_bench
