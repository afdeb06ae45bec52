// The library's reversers, beat stretcher, tape finger and reverse delays
// driven as their owner drives them (blockprocess, clock every control
// period), mixed with the dry signal, at 120 BPM: LIB_REVERSER (started
// once), LIB_REVERSER2 (retriggered every bar), LIB_STRETCHER (Gate every
// two bars), LIB_TAPEFINGER (a trigger every bar), LIB_REVERSEDELAY and
// LIB_TABLEREVDELAY.
#include "bench/effect_bench.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/TimeEffects/ZMBeatStretcher.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelay.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelayBrisqua.h"
#include "Shared/ZMLib/TimeEffects/ZMReverser.h"
#include "Shared/ZMLib/TimeEffects/ZMTapeFinger.h"

#include <memory>
#include <utility>
#include <vector>

namespace library_reverse_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

// A module whose trigger parameter takes a new non-zero value every `beats`
// beats of control ticks (0: never after the start).
template <class Module>
class Retriggered : public Module {
public:
    template <class... Args>
    Retriggered(int trigger, double beats, Args&&... args)
        : Module(std::forward<Args>(args)...),
          trigger_(trigger),
          beats_(beats) {}

    void setParameter(unsigned index, float value) override {
        if (static_cast<int>(index) == trigger_ && beats_ > 0.0) {
            const double ticksPerRun = beats_ * this->systemInfo->cTicksPerBeat;
            value = static_cast<long>(static_cast<double>(tick_) / ticksPerRun) % 2 == 0 ? 1.0f : 0.7f;
        }
        Module::setParameter(index, value);
    }

    void clock() override {
        ++tick_;
        Module::clock();
    }

private:
    int trigger_;
    double beats_;
    long tick_ = 0;
};

template <class Module, class... Args>
auto makeTriggered(int trigger, double beats, std::vector<float> params, float mix, Args... args) {
    return [=](ZMSystemInfo& info) {
        std::unique_ptr<Retriggered<Module>> m(new Retriggered<Module>(trigger, beats, 0, info, args...));
        m->setdrywet(mix);
        for (unsigned i = 0; i < params.size(); ++i)
            m->setParameter(i, params[i]);
        return m;
    };
}

auto makeTableReverseDelay() {
    return [](ZMSystemInfo& info) {
        auto m = std::make_unique<ZMReverseDelay>(0, info);
        m->setdrywet(0.7f);
        m->setParameter(0, 0.5f);
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_REVERSER, makeTriggered<ZMReverserX>(-1, 0.0, {0.3f, 0.5f, 0.5f, 1.0f}, 0.7f, nullptr),
                       kOwner);
STEPCAIRN_MODULE_BENCH(LIB_REVERSER2, makeTriggered<ZMReverserX2>(3, 4.0, {0.3f, 0.5f, 0.5f, 1.0f}, 0.7f, nullptr),
                       kOwner);
STEPCAIRN_MODULE_BENCH(LIB_STRETCHER, makeTriggered<ZMBeatStretcher>(3, 8.0, {0.6f, 0.5f, 0.3f, 1.0f}, 0.7f, nullptr),
                       kOwner);
STEPCAIRN_MODULE_BENCH(LIB_TAPEFINGER, makeTriggered<ZMTapeFingerX>(2, 4.0, {0.9f, 0.5f, 1.0f}, 0.7f, nullptr), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_REVERSEDELAY,
                       makeTriggered<ZMReverseDelayBrisqua>(-1, 0.0, {0.3f, 0.6f, 0.5f, 0.25f}, 0.6f, nullptr), kOwner);
STEPCAIRN_MODULE_BENCH(LIB_TABLEREVDELAY, makeTableReverseDelay(), kOwner);

}  // namespace library_reverse_bench
