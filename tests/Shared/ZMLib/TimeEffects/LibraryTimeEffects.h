#pragma once
// The time-effect family's rows for the library fixture: the vinyl wobble
// running free and frozen at its peak, and the grain freeze.
#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"
#include "Shared/ZMLib/TimeEffects/ZMVinyl.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryTimeEffects() {
    auto vinyl = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMVinyl>(1, info);
        m->setdrywet(0.8f);
        return m;
    };
    auto grainFreeze = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMGrainFreeze>(new ZMGrainFreeze(1, info, nullptr));
        m->setdrywet(0.8f);
        return m;
    };
    return {
        {"Vinyl", vinyl, {0.7f, 0.6f, 0.5f, 1.0f}, {}},
        {"VinylHeld", vinyl, {0.8f, 0.4f, 0.9f, 0.5f}, {}},
        {"GrainFreeze", grainFreeze, {0.6f, 0.9f, 0.5f, 0.4f}, {}},
    };
}
