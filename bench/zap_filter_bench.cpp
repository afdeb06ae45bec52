// ZAP filter, the library's multimode filter, driven as its owner drives it
// (blockprocess, clock every control period): the module figure in formant
// type 7 (the notch pair, four sections per channel, the most work) with
// all parameters moving at every tick; and a table of all twenty type and
// mode combinations at block 512 with the parameters held.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Filters/ZMZAPFilter.h"

#include <string>

namespace zap_filter_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

auto makeZap(int type, int mode, bool moving) {
    return [type, mode, moving](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<ZMZAPFilter>> m(new MovingParams<ZMZAPFilter>(0, info, nullptr));
        m->setParameter(0, 0.5f);
        m->setParameter(1, 0.7f);
        m->setParameter(2, (static_cast<float>(type) + 0.5f) / 10.0f);
        m->setParameter(3, static_cast<float>(mode));
        if (moving)
            m->startMoving();
        return m;
    };
}

// "ZapFilterTable/mode:M/type:T/block:512/silence:0/rate:44100".
const bool kTableRegistered = [] {
    for (int mode = 0; mode < 2; ++mode)
        for (int type = 0; type < 10; ++type) {
            const std::string name = "ZapFilterTable/mode:" + std::to_string(mode) + "/type:" + std::to_string(type);
            effectBenchIterations(benchmark::RegisterBenchmark(name.c_str(),
                                                               [type, mode](benchmark::State& s) {
                                                                   runEffectBench(s, makeZap(type, mode, false),
                                                                                  kOwner);
                                                               })
                                      ->ArgNames({"block", "silence", "rate"})
                                      ->Args({512, 0, 44100}));
        }
    return true;
}();

}  // namespace

STEPCAIRN_MODULE_BENCH(ZAP_FILTER, makeZap(7, 1, true), kOwner);

}  // namespace zap_filter_bench
