#pragma once
// The time-effect family's rows for the library fixture: the vinyl wobble
// running free and frozen at its peak, the grain freeze, both reversers
// the beat stretcher and the tape
// finger, triggered from the start, and both reverse delays.
#include "Shared/ZMLib/TimeEffects/ZMBeatStretcher.h"
#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelay.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelayBrisqua.h"
#include "Shared/ZMLib/TimeEffects/ZMReverser.h"
#include "Shared/ZMLib/TimeEffects/ZMTapeFinger.h"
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
    auto reverser = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMReverserX>(1, info, nullptr);
        m->setdrywet(0.7f);
        return m;
    };
    auto reverser2 = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMReverserX2>(1, info, nullptr);
        m->setdrywet(0.7f);
        return m;
    };
    auto stretcher = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMBeatStretcher>(1, info, nullptr);
        m->setdrywet(0.8f);
        return m;
    };
    auto tapeFinger = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMTapeFingerX>(1, info, nullptr);
        m->setdrywet(0.8f);
        return m;
    };
    auto reverseDelay = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMReverseDelayBrisqua>(new ZMReverseDelayBrisqua(1, info, nullptr));
        m->setdrywet(0.6f);
        return m;
    };
    auto tableReverseDelay = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMReverseDelay>(1, info);
        m->setdrywet(0.7f);
        return m;
    };
    return {
        {"Vinyl", vinyl, {0.7f, 0.6f, 0.5f, 1.0f}, {}},
        {"VinylHeld", vinyl, {0.8f, 0.4f, 0.9f, 0.5f}, {}},
        {"GrainFreeze", grainFreeze, {0.6f, 0.9f, 0.5f, 0.4f}, {}},
        {"Reverser", reverser, {0.6f, 0.4f, 0.3f, 1.0f}, {}},
        {"Reverser2", reverser2, {0.8f, 0.7f, 0.9f, 1.0f}, {}},
        {"Stretcher", stretcher, {0.6f, 0.3f, 0.5f, 1.0f}, {}},
        {"TapeFinger", tapeFinger, {0.9f, 0.4f, 1.0f}, {{0, 1}}},
        {"ReverseDelay", reverseDelay, {0.3f, 0.6f, 0.8f, 0.5f}, {{1, 1}}},
        {"ReverseDelayFree", reverseDelay, {0.9f, 0.2f, 1.0f, 0.0f}, {{0, 2}, {1, 2}}},
        {"TableReverseDelay", tableReverseDelay, {0.05f}, {}},
    };
}
