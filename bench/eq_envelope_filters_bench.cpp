// The two-band equaliser, the stereo filter, the envelope-follower filter
// and the shatter filter driven as their owner drives them (blockprocess,
// clock every control period), with the mix set once and settled and the
// cutoff (both band frequencies of the equaliser, the shatter's LFO rate)
// moving at every tick.
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Filters/ZMEZQ2.h"
#include "Shared/ZMLib/Filters/ZMFollowFilter.h"
#include "Shared/ZMLib/Filters/ZMShatter.h"
#include "Shared/ZMLib/Filters/ZMStereoFilter.h"

#include <cmath>
#include <memory>

namespace eq_envelope_filters_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// A module whose cutoff parameters follow a triangle of 24 ticks, +-0.25
// around the value sent; the other parameters keep theirs.
template <class Module>
class MovingCutoff : public Module {
public:
    MovingCutoff(ZMSystemInfo& info, unsigned first, unsigned second)
        : Module(0, info, nullptr),
          first_(first),
          second_(second) {}

    void setParameter(unsigned index, float value) override {
        if (index == first_ || index == second_) {
            const float phase = static_cast<float>(tick_ % 24) / 24.0f;
            value += 0.25f * (4.0f * std::fabs(phase - 0.5f) - 1.0f);
        }
        Module::setParameter(index, value);
    }
    void clock() override {
        ++tick_;
        Module::clock();
    }

private:
    unsigned first_;
    unsigned second_;
    long tick_ = 0;
};

template <class Module>
auto makeMoving(unsigned first, unsigned second, float a, float b) {
    return [=](ZMSystemInfo& info) {
        std::unique_ptr<MovingCutoff<Module>> m(new MovingCutoff<Module>(info, first, second));
        m->setParameter(first, a);
        if (second != first)
            m->setParameter(second, b);
        m->setdrywet(1.0f);
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(EZQ2, makeMoving<ZMEZQ2>(0, 2, 0.4f, 0.7f), kOwner);
STEPCAIRN_MODULE_BENCH(STEREO_FILTER, makeMoving<ZMStereoFilter>(0, 0, 0.5f, 0.5f), kOwner);
STEPCAIRN_MODULE_BENCH(FOLLOW_FILTER, makeMoving<ZMFollowFilter>(0, 0, 0.3f, 0.3f), kOwner);
STEPCAIRN_MODULE_BENCH(SHATTER, makeMoving<ZMShatter>(0, 0, 0.6f, 0.6f), kOwner);

}  // namespace eq_envelope_filters_bench
