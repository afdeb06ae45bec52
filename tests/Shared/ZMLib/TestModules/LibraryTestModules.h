/*
 * Builds the rows the parameterised library fixture runs over. Each row pairs a name with a
 * factory that constructs a fresh module from the fixture's system info, followed by value lists
 * and, for the wet rows, the calling form. The two Scratch rows share one factory and differ only
 * in their values and their attribute pair.
 */
#pragma once
// The test modules' rows for the library fixture, each in its own calling
// form and setting.
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/TestModules/ZMTestModules.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryTestModules() {
    using testsupport::EffectCallForm;
    auto btest = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMBtest>(1, nullptr, info);
    };
    auto scratch = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        // ScratchTest takes its arguments in a different order and needs a QXSystemInfo, so the
        // fixture's info must really be one for this static_cast downcast to be valid.
        return std::make_unique<ScratchTest>(1, static_cast<QXSystemInfo&>(info), nullptr);
    };
    auto testFx = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMTestFX>(1, info); };
    return {
        {"Btest", btest, {0.2f, 0.5f, 0.9f}, {}},
        {"ScratchSaw", scratch, {0.6f, 0.7f, 0.5f, 0.1f}, {{0, 3}}, EffectCallForm::Wet},
        {"ScratchSine", scratch, {0.5f, 0.4f, 1.0f, 0.0f}, {{0, 0}}, EffectCallForm::Wet},
        {"TestFX", testFx, {0.2f, 0.7f, 0.7f, 0.7f}, {}, EffectCallForm::Wet},
    };
}
