// The library's pitch-shifting and level-driven delays driven as their owner
// drives them (blockprocess, clock every control period), ringing with
// feedback: LIB_PITCHDELAY (ZMPitchDelayBrisqua, "+LP Q", Pitch moving at
// every tick), LIB_GROOVEDELAY, LIB_DYNPITCHDELAY, LIB_ICEBERGDELAY and
// LIB_ROTPITCHDELAY (ZMPitchDelay).
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Delays/ZMDynPitchDelay.h"
#include "Shared/ZMLib/Delays/ZMGrooveDelay.h"
#include "Shared/ZMLib/Delays/ZMIcebergDelay.h"
#include "Shared/ZMLib/Delays/ZMPitchDelay.h"
#include "Shared/ZMLib/Delays/ZMPitchDelayBrisqua.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace library_pitchdelays_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// The pitch delay with its Pitch sweeping 0.6 ... 1 in a triangle of 40
// control ticks.
class PitchMoving : public ZMPitchDelayBrisqua {
public:
    explicit PitchMoving(ZMSystemInfo& info) : ZMPitchDelayBrisqua(0, info, nullptr) {}
    void startMoving() { moving_ = true; }
    void setParameter(unsigned index, float value) override {
        // Once moving, any value passed for kPitch is replaced by a triangle over 40 ticks: tick 0
        // gives 0.6, tick 10 gives 0.8, tick 20 gives 1.0 and tick 30 gives 0.8 again.
        if (moving_ && index == kPitch) {
            const float phase = static_cast<float>(tick_ % 40) / 40.0f;
            value = 0.6f + 0.4f * (1.0f - 2.0f * std::fabs(phase - 0.5f));
        }
        ZMPitchDelayBrisqua::setParameter(index, value);
    }
    void clock() override {
        // The tick advances before the base clock, so a setParameter call after this clock sees
        // the new tick.
        ++tick_;
        ZMPitchDelayBrisqua::clock();
    }

private:
    bool moving_ = false;
    long tick_ = 0;
};

std::unique_ptr<ZMEffect> makePitchDelay(ZMSystemInfo& info) {
    auto m = std::make_unique<PitchMoving>(info);
    m->setAttribute(0, 0);
    m->setAttribute(1, 1);
    m->setAttribute(3, 2);  // "+LP Q"
    m->setParameter(0, 0.5f);
    m->setParameter(1, 0.4f);
    m->setParameter(2, 0.6f);
    m->setdrywet(0.5f);
    // prepare runs after the attributes and the three parameters are set and before startMoving,
    // so the triangle replaces none of these setup values.
    m->prepare();
    m->startMoving();
    return m;
}

template <class Module>
auto makeRinging(std::vector<float> params, std::vector<std::pair<int, int>> attributes, float mix) {
    // The lists are copied into the lambda so the factory can be called any number of times; the
    // explicit return type turns each module's pointer into a ZMEffect pointer.
    return [params, attributes, mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<Module>(0, info, nullptr);
        // Attributes go in before parameters; an empty list, as for the dynamic pitch and rotating
        // delays, sets none.
        for (const auto& [a, v] : attributes)
            m->setAttribute(a, v);
        // Each value goes to the parameter of its position, so {0.8, 0.4, 0.4, 0.7} sets
        // parameters 0 to 3.
        for (unsigned i = 0; i < params.size(); ++i)
            m->setParameter(i, params[i]);
        m->setdrywet(mix);
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_PITCHDELAY, makePitchDelay, kOwner);
STEPCAIRN_MODULE_BENCH(LIB_GROOVEDELAY, makeRinging<ZMGrooveDelay>({0.8f, 0.4f, 0.4f, 0.7f}, {{0, 6}, {1, 7}}, 0.5f),
                       kOwner);
STEPCAIRN_MODULE_BENCH(LIB_DYNPITCHDELAY, makeRinging<ZMDynPitchDelay>({0.05f, 0.6f, 0.7f, 0.4f}, {}, 0.5f), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_ICEBERGDELAY, makeRinging<ZMIcebergDelay>({0.07f, 0.9f, 0.5f, 0.1f}, {{2, 3}}, 0.5f),
                       kOwner);
STEPCAIRN_MODULE_BENCH(LIB_ROTPITCHDELAY, makeRinging<ZMPitchDelay>({0.9f, 0.6f, 0.7f}, {}, 0.5f), kOwner);

}  // namespace library_pitchdelays_bench
