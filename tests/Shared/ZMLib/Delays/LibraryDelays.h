/*
 * Supplies the delay rows for the shared library checks. Each row pairs a name with a factory that
 * builds one module on a given ZMSystemInfo, sets its mix and returns it as a ZMEffect. A row also
 * holds a list of floats and a list of integer pairs for testsupport. The pairs read as attribute
 * and option: PitchDelayFree's {0, 2} picks option 2 of attribute 0, which the pitch delay's own
 * tests list as "Free". Modules built with a third null argument share one generic factory.
 */
#pragma once
// The delay family's rows for the library fixture: each module in each of its
// length modes, on a setting that rings.
#include "Shared/ZMLib/Delays/ZMDelay.h"
#include "Shared/ZMLib/Delays/ZMDelay16.h"
#include "Shared/ZMLib/Delays/ZMDoubleDelay.h"
#include "Shared/ZMLib/Delays/ZMDynPitchDelay.h"
#include "Shared/ZMLib/Delays/ZMFilterDelayOrlo.h"
#include "Shared/ZMLib/Delays/ZMGrooveDelay.h"
#include "Shared/ZMLib/Delays/ZMIcebergDelay.h"
#include "Shared/ZMLib/Delays/ZMIvrelDelay.h"
#include "Shared/ZMLib/Delays/ZMLevelDelay.h"
#include "Shared/ZMLib/Delays/ZMPitchDelay.h"
#include "Shared/ZMLib/Delays/ZMPitchDelayBrisqua.h"
#include "Shared/ZMLib/Delays/ZMTonalDelay.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <type_traits>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryDelays() {
    // ZMDelay and ZMTonalDelay take no third constructor argument, so each needs its own factory.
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
    // The synced delays, each with its wet level up.
    auto synced = [](auto tag, float mix) {
        return [mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
            auto d = std::make_unique<typename decltype(tag)::type>(1, info, nullptr);
            d->setdrywet(mix);
            return d;
        };
    };
    auto filterList = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        // Built on getDefaultPowerSyncList where the FilterDelay row passes null, so the same
        // class is covered both ways.
        auto d = std::make_unique<ZMFilterDelayOrlo>(1, info, getDefaultPowerSyncList());
        d->setdrywet(0.8f);
        return d;
    };
    return {
        {"DelayFree", delay, {0.3f, 0.9f, 0.4f, 0.3f}, {{0, 0}}},
        {"DelaySync", delay, {0.5f, 0.9f, 0.4f, 0.3f}, {{0, 1}}},
        {"DelayNote", delay, {0.4f, 0.9f, 0.4f, 0.3f}, {{0, 2}}},
        {"DelayJump", delay, {0.3f, 0.9f, 0.4f, 0.3f}, {{0, 0}, {-1, 0}}},
        {"TonalDelay", tonal, {0.3f, 0.9f, 0.4f, 0.3f, 0.8f}, {}},
        {"DoubleDelay", synced(std::type_identity<ZMDoubleDelay>{}, 0.7f), {0.6f, 0.5f, 1.0f, 0.9f, 0.5f}, {}},
        {"LevelDelay", synced(std::type_identity<ZMLevelDelay>{}, 0.7f), {0.7f, 0.6f, 0.9f, 0.5f, 0.4f}, {}},
        {"Delay16", synced(std::type_identity<ZMDelay16>{}, 0.7f), {0.0f, 0.1f, 0.9f}, {}},
        {"IvrelDelay", synced(std::type_identity<ZMIvrelDelay>{}, 0.9f), {0.2f, 0.9f, 0.8f}, {}},
        {"FilterDelay", synced(std::type_identity<ZMFilterDelayOrlo>{}, 0.8f), {0.9f, 0.9f, 0.6f, 0.5f}, {}},
        {"FilterDelayList", filterList, {0.9f, 0.9f, 0.2f, 1.0f}, {}},
        // The pitch and level-driven delays.
        {"PitchDelaySync",
         synced(std::type_identity<ZMPitchDelayBrisqua>{}, 0.7f),
         {0.4f, 0.6f, 0.7f, 0.9f},
         {{0, 0}, {1, 1}, {3, 2}}},
        {"PitchDelayFree",
         synced(std::type_identity<ZMPitchDelayBrisqua>{}, 0.7f),
         {0.3f, 0.5f, 0.8f, 0.2f},
         {{0, 2}, {1, 2}, {3, 9}}},
        {"PitchDelayFiltered",
         synced(std::type_identity<ZMPitchDelayBrisqua>{}, 0.7f),
         {0.6f, 0.2f, 0.8f, 0.6f},
         {{0, 1}, {1, 0}, {3, 17}}},
        {"GrooveDelay",
         synced(std::type_identity<ZMGrooveDelay>{}, 0.8f),
         {0.6f, 0.3f, 0.3f, 0.6f},
         {{0, 3}, {1, 5}, {2, 9}, {3, 2}}},
        {"DynPitchDelay", synced(std::type_identity<ZMDynPitchDelay>{}, 0.8f), {0.01f, 0.7f, 0.7f, 0.5f}, {}},
        {"IcebergDelay",
         synced(std::type_identity<ZMIcebergDelay>{}, 0.8f),
         {0.02f, 0.9f, 0.6f, 0.3f},
         {{2, 3}, {3, 1}}},
        {"RotPitchDelay", synced(std::type_identity<ZMPitchDelay>{}, 0.8f), {0.9f, 0.6f, 0.8f}, {}},
    };
}
