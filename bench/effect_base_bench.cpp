// The harness on a trivial module: a smoothed gain, the cost floor of a
// module driven like every effect (driver, parameter re-sends, clock).
#include "bench/effect_bench.h"

#include "Shared/ZMLib/Effects/ZMParamSmoother.h"

namespace effect_base_bench {

namespace {

class SmoothedGain : public ZMEffect {
public:
    explicit SmoothedGain(ZMSystemInfo& info) : ZMEffect(0, 1, info, nullptr), gain(&info) {
        SmoothedGain::setParameter(0, 0.8f);
    }
    void setParameter(unsigned index, float value) override {
        ZMEffect::setParameter(index, value);
        if (index == 0)
            gain.setTarget(value);
    }
    void clock() override { gain.clock(); }
    bool prepare() override {
        gain.snap();
        return true;
    }
    void blockprocessWet(float* left, float* right, int count) override {
        for (int i = 0; i < count; ++i) {
            const float g = static_cast<float>(gain.advance());
            left[i] *= g;
            right[i] *= g;
        }
    }

private:
    ZMParamSmoother gain;
};

auto makeGain = [](ZMSystemInfo& info) { return std::make_unique<SmoothedGain>(info); };

}  // namespace

STEPCAIRN_EFFECT_BENCH(SmoothedGain, makeGain);
STEPCAIRN_EFFECT_BENCH(SmoothedGainStepRuns, makeGain, EffectBenchOptions{22050});

}  // namespace effect_base_bench
