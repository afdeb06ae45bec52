#pragma once
// Allocation check of an effect module's audio path, for *_alloc_test.cpp
// files only (it needs the counting allocator). Drives a fresh module
// through every option of every attribute (and one value on each side
// outside its list): parameter changes, run starts (continuing and not),
// blocks with every parameter moving at every control tick, extra clock
// ticks and value texts; returns the number of allocations seen. In the
// Block calling form (library modules) the driver calls blockprocess on the
// module's control period, and the mix moves through setdrywet as well.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline long countAllocationsWhileDriven(const std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)>& make,
                                        EffectCallForm form = EffectCallForm::Wet) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = make(ctx.info);
    EffectDriver driver(*module, form);
    driver.setTickHook([](long tick, std::vector<float>& params) {
        for (size_t p = 0; p < params.size(); ++p)
            params[p] = static_cast<float>((tick * 7 + static_cast<long>(p) * 3) % 11) / 10.0f;
    });
    // The option counts, asked before counting (the lists allocate).
    std::vector<int> counts;
    for (int a = 0; a <= 4; ++a) {
        std::vector<std::string> options;
        module->getAttributeOptions(a, options);
        counts.push_back(static_cast<int>(options.size()));
    }
    auto noise = makeNoise(8192, 5);
    char text[kZMValueTextSize];

    AllocationGuard guard;
    for (int a = 0; a <= 4; ++a) {
        for (int option = -1; option <= counts[static_cast<size_t>(a)]; ++option) {
            module->setAttribute(a, option);
            for (unsigned p = 0; p < module->numParams; ++p)
                module->setParameter(p, 0.3f * static_cast<float>(option + 1));
            if (form == EffectCallForm::Block)
                module->setdrywet(0.5f * static_cast<float>(option + 1));
            driver.start(1024, option % 2 == 0);
            driver.processBuffer(noise, 100);
            module->clock();
            module->prepareWithTotalRunTime(2048, false);
            for (unsigned p = 0; p < module->numParams; ++p)
                module->getParameterValueString(p, text);
        }
    }
    return guard.count();
}

}  // namespace testsupport
