// The classic library filters driven as their owner drives them
// (blockprocess, clock every control period), every parameter moving at
// every tick: ZAP_CLASSIC mid-morph, SVF_FILTER with the note-table cutoff
// at a mix of 0.7, EQ_3BAND away from neutral, ANALOG_FILTER resonating and
// TONE_FILTER.
#include "bench/effect_bench.h"
#include "bench/moving_params.h"

#include "Shared/ZMLib/Filters/ZM3StateFilter.h"
#include "Shared/ZMLib/Filters/ZMAnalogFilter.h"
#include "Shared/ZMLib/Filters/ZMEQ.h"
#include "Shared/ZMLib/Filters/ZMTone.h"
#include "Shared/ZMLib/Filters/ZMZAPClassic.h"

#include <initializer_list>

namespace classic_filters_bench {

namespace {

constexpr EffectBenchOptions kOwner{0, testsupport::EffectCallForm::Block};

template <class Module, class... Args>
auto makeMoving(std::initializer_list<float> params, float mix, int cutoffMode, Args... args) {
    return [=](ZMSystemInfo& info) {
        std::unique_ptr<MovingParams<Module>> m(new MovingParams<Module>(0, info, args...));
        m->setAttribute(0, cutoffMode);
        m->setdrywet(mix);
        unsigned i = 0;
        for (float v : params)
            m->setParameter(i++, v);
        m->startMoving();
        return m;
    };
}

}  // namespace

STEPCAIRN_MODULE_BENCH(ZAP_CLASSIC, makeMoving<ZMZAPClassic>({0.5f, 0.5f, 0.5f}, 0.7f, 0, nullptr), kOwner);
STEPCAIRN_MODULE_BENCH(SVF_FILTER, makeMoving<ZM3StateFilter>({0.5f, 0.5f, 0.5f}, 0.7f, ZM3StateFilter::kNoteCutoff),
                       kOwner);
STEPCAIRN_MODULE_BENCH(EQ_3BAND, makeMoving<ZMEQ>({0.3f, 0.6f, 0.7f}, 0.7f, 0), kOwner);
STEPCAIRN_MODULE_BENCH(ANALOG_FILTER, makeMoving<ZMAnalogFilter>({0.5f, 0.7f}, 1.0f, 0), kOwner);
STEPCAIRN_MODULE_BENCH(TONE_FILTER, makeMoving<ZMTone>({0.5f}, 1.0f, 0, nullptr), kOwner);

}  // namespace classic_filters_bench
