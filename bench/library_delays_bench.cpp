// The library's tempo-synced delays driven as their owner drives them
// (blockprocess, clock every control period), ringing with feedback, their
// times moving to a new value every second so that the glides run:
// LIB_DOUBLEDELAY, LIB_LEVELDELAY, LIB_DELAY16, LIB_ECHODELAY (ZMIvrelDelay)
// and LIB_FILTERDELAY (ZMFilterDelayOrlo).
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Delays/ZMDelay16.h"
#include "Shared/ZMLib/Delays/ZMDoubleDelay.h"
#include "Shared/ZMLib/Delays/ZMFilterDelayOrlo.h"
#include "Shared/ZMLib/Delays/ZMIvrelDelay.h"
#include "Shared/ZMLib/Delays/ZMLevelDelay.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <initializer_list>
#include <vector>

namespace library_delays_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// A module whose time parameters step between two values once a second of
// control ticks; the other parameters stay where they were set.
template <class Module>
class TimesMoving : public Module {
public:
    TimesMoving(ZMSystemInfo& info, std::initializer_list<unsigned> times) : Module(0, info, nullptr), times_(times) {}

    void startMoving() { moving_ = true; }

    void setParameter(unsigned index, float value) override {
        bool isTime = false;
        for (unsigned t : times_)
            isTime = isTime || t == index;
        if (moving_ && isTime && (tick_ * this->systemInfo->cRateInt / 44100) % 2 == 1)
            value = value > 0.5f ? value - 0.3f : value + 0.3f;
        Module::setParameter(index, value);
    }

    void clock() override {
        ++tick_;
        Module::clock();
    }

private:
    std::vector<unsigned> times_;
    bool moving_ = false;
    long tick_ = 0;
};

template <class Module>
auto makeMoving(std::initializer_list<unsigned> times, std::vector<float> params, float mix) {
    return [times, params, mix](ZMSystemInfo& info) {
        std::unique_ptr<TimesMoving<Module>> m(new TimesMoving<Module>(info, times));
        m->setdrywet(mix);
        for (unsigned i = 0; i < params.size(); ++i)
            m->setParameter(i, params[i]);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_DOUBLEDELAY, makeMoving<ZMDoubleDelay>({0, 1}, {0.5f, 0.6f, 1.0f, 0.7f, 0.5f}, 0.5f),
                       kOwner);
STEPCAIRN_MODULE_BENCH(LIB_LEVELDELAY, makeMoving<ZMLevelDelay>({0}, {0.5f, 0.4f, 0.7f, 0.5f, 0.5f}, 0.5f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_DELAY16, makeMoving<ZMDelay16>({0, 1}, {0.3f, 0.4f, 0.7f}, 0.5f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_ECHODELAY, makeMoving<ZMIvrelDelay>({0}, {0.5f, 0.7f, 0.8f}, 0.5f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_FILTERDELAY, makeMoving<ZMFilterDelayOrlo>({0}, {0.5f, 0.7f, 0.5f, 0.5f}, 0.5f), kOwner);

}  // namespace library_delays_bench
