// The library's loopers driven as their owner drives them (blockprocess,
// clock every control period), each started again by a new run at the
// rhythm a user would trigger it at 120 BPM: LIB_LOOPER every bar at
// Direction 0.7, LIB_STEPLOOPER with S.Chng 0.3 and P.Chng 0.7,
// LIB_SCRATCHLOOPER every two bars, LIB_REPEATER (16 repeats of a 1/16)
// every bar, and LIB_LOOP (forwards, recorded and played as its owner does)
// every bar.
#include "bench/effect_bench.h"

#include "Shared/ZMLib/TimeEffects/ZMLoop.h"
#include "Shared/ZMLib/TimeEffects/ZMLooperX.h"
#include "Shared/ZMLib/TimeEffects/ZMLooperX2.h"
#include "Shared/ZMLib/TimeEffects/ZMRepeater.h"
#include "Shared/ZMLib/TimeEffects/ZMScratchLooper.h"

#include <initializer_list>
#include <memory>

namespace library_loopers_bench {

namespace {

constexpr long kBar = 88200;
constexpr EffectBenchOptions kEveryBar{kBar, testsupport::EffectCallForm::Block};
constexpr EffectBenchOptions kEveryTwoBars{2 * kBar, testsupport::EffectCallForm::Block};

// ZMLoop as its owner plays it: every block recorded, then mixed.
class LoopPlayer : public ZMLoop {
public:
    explicit LoopPlayer(ZMSystemInfo& info) : ZMLoop(0, info) {}
    void blockprocess(float* left, float* right, int count) override {
        blockcontinuescall(left, right, count);
        ZMLoop::blockprocess(left, right, count);
    }
};

template <class Module>
auto makeWith(std::initializer_list<float> values) {
    return [values](ZMSystemInfo& info) {
        auto m = std::make_unique<Module>(0, info);
        m->setdrywet(0.5f);
        unsigned i = 0;
        for (float v : values)
            m->setParameter(i++, v);
        return m;
    };
}

auto makeLoop = [](ZMSystemInfo& info) {
    auto m = std::make_unique<LoopPlayer>(info);
    m->setdrywet(0.5f);
    m->setParameter(0, 0.4f);
    m->setParameter(1, 0.9f);
    m->setParameter(2, 0.3f);
    return m;
};

}  // namespace

STEPCAIRN_MODULE_BENCH(LIB_LOOPER, makeWith<ZMLooperX>({0.7f, 0.7f, 0.2f, 0.6f}), kEveryBar);
STEPCAIRN_MODULE_BENCH(LIB_STEPLOOPER, makeWith<ZMLooperX2>({0.6f, 0.8f, 0.3f, 0.7f}), kEveryBar);
STEPCAIRN_MODULE_BENCH(LIB_SCRATCHLOOPER, makeWith<ZMScratchLooper>({1.0f, 0.6f, 0.3f, 0.4f, 0.7f}), kEveryTwoBars);
STEPCAIRN_MODULE_BENCH(LIB_REPEATER, makeWith<ZMRepeater>({0.5f, 1.0f, 0.8f, 0.7f}), kEveryBar);
STEPCAIRN_MODULE_BENCH(LIB_LOOP, makeLoop, kEveryBar);

}  // namespace library_loopers_bench
