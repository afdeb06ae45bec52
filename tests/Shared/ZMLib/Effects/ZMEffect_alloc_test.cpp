// The effect base, the smoother, the sync lists and the value texts
// allocate nothing on the audio path.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"

#include <gtest/gtest.h>

namespace {

// A module with a smoothed gain, driven like every module.
class SmoothedGain : public ZMEffect {
public:
    // The base is built with id 0, two parameters and no sync list; the smoother is handed the
    // system info.
    explicit SmoothedGain(ZMSystemInfo& info) : ZMEffect(0, 2, info, nullptr), gain(&info) {}
    void setParameter(unsigned index, float value) override {
        ZMEffect::setParameter(index, value);
        if (index == 0)
            gain.setTarget(value);
    }
    // The smoother gets one clock per control period, and prepare snaps it before a run.
    void clock() override { gain.clock(); }
    bool prepare() override {
        gain.snap();
        return true;
    }
    void blockprocessWet(float* left, float* right, int count) override {
        for (int i = 0; i < count; ++i) {
            // advance is called once per sample, so the ramp moves within each block.
            const float g = static_cast<float>(gain.advance());
            left[i] *= g;
            right[i] *= g;
        }
    }
    ZMParamSmoother gain;
};

}  // namespace

TEST(ZMEffectAlloc, SteadyProcessingAllocatesNothing) {
    testsupport::EffectContext ctx;
    SmoothedGain effect(ctx.info);
    testsupport::EffectDriver driver(effect);
    // Parameter 0 cycles through 0, 1/7 ... 6/7 on each tick, so the smoother keeps getting new
    // targets while processing.
    driver.setTickHook([](long tick, std::vector<float>& params) { params[0] = (tick % 7) / 7.0f; });
    auto buffer = testsupport::makeNoise(4096, 3);
    char text[kZMValueTextSize];
    ctx.info.ppqPosF = 3.3f;

    // Everything before the guard (buffers, vectors, the text array) may allocate. Every call
    // after it, up to the count check, must not allocate.
    testsupport::AllocationGuard guard;
    driver.start(4096);
    driver.processBuffer(buffer, 100);
    effect.setdrywet(0.3f);
    effect.setSyncMode(ZMSyncFilterStraight);
    effect.resetParameter();
    effect.getParameterValueString(0, text);
    ZMFormatValueText(text, "%3.2f%%", 12.5);
    // Writing the results into a volatile keeps the sync-list and sync-length calls from being
    // dropped as unused.
    volatile long sink = 0;
    sink = sink + s_SyncList64.getIndex(0.3f) + getPhaserSyncList()->getIndex(0.9f);
    sink = sink + getSamplesForSyncModeQuorvex(1, ctx.info, 0.4f) + getSyncToNext(ZMSync1_8, ctx.info);
    sink = sink + syncToNext(ZMSync1_1, ctx.info) + getSamplesToNext16(ctx.info, 3.3);
    getTextForSyncModeQuorvex(2, 0.25f);
    EXPECT_EQ(guard.count(), 0);
}
