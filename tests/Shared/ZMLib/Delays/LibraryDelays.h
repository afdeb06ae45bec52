#pragma once
// The delay family's rows for the library fixture: each module in each of its
// length modes, on a setting that rings.
#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryDelays() {
    auto delay = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto d = std::make_unique<ZMDelay>(1, info);
        d->setdrywet(0.7f);
        return d;
    };
    auto tonal = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto d = std::make_unique<ZMTonalDelay>(1, info);
        d->setdrywet(0.7f);
        return d;
    };
    return {
        {"DelayFree", delay, {0.3f, 0.9f, 0.4f, 0.3f}, {{0, 0}}},
        {"DelaySync", delay, {0.5f, 0.9f, 0.4f, 0.3f}, {{0, 1}}},
        {"DelayNote", delay, {0.4f, 0.9f, 0.4f, 0.3f}, {{0, 2}}},
        {"DelayJump", delay, {0.3f, 0.9f, 0.4f, 0.3f}, {{0, 0}, {-1, 0}}},
        {"TonalDelay", tonal, {0.3f, 0.9f, 0.4f, 0.3f, 0.8f}, {}},
    };
}
