/*
 * Builds the distortion family's rows for the shared library fixture. Each row holds a name, a
 * factory that builds the module from a ZMSystemInfo, the parameter values to send, and an empty
 * last field. Modules with a mix go through a wrapper that sets their dry/wet after construction.
 */
#pragma once
// The distortion family's rows for the library fixture: each module on a
// setting that drives it hard, with its mix up where it has one.
#include "Shared/ZMLib/Distortion/ZMBitCrushOrlo.h"
#include "Shared/ZMLib/Distortion/ZMLofi.h"
#include "Shared/ZMLib/Distortion/ZMLofizer.h"
#include "Shared/ZMLib/Distortion/ZMMetalAmp.h"
#include "Shared/ZMLib/Distortion/ZMModelAmpA.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryDistortion() {
    // Wraps a factory so the module's mix is set right after it is built.
    auto mixed = [](auto make, float mix) {
        return [make, mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
            std::unique_ptr<ZMEffect> m = make(info);
            m->setdrywet(mix);
            return m;
        };
    };
    auto metal = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMMetalAmp>(1, info, nullptr);
    };
    auto modelA = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMModelAmpA>(1, info, nullptr);
    };
    auto lofi = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMLofi>(1, info); };
    auto lofizer = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMLofizer>(1, info, nullptr);
    };
    auto crush = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMBitCrushOrlo>(1, info);
    };
    auto crush2 = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMBitCrushOrlo2>(1, info);
    };
    // The mix values are 0.7 to 0.9. The amps take no mix.
    return {
        {"MetalAmp", metal, {0.8f, 0.3f, 0.6f, 0.5f}, {}},
        {"ModelAmpA", modelA, {0.6f}, {}},
        {"Lofi", mixed(lofi, 0.7f), {0.4f, 0.1f, 0.2f, 0.6f}, {}},
        {"Lofizer", mixed(lofizer, 0.8f), {0.3f, 0.4f, 0.5f, 0.6f}, {}},
        {"BitCrush", mixed(crush, 0.8f), {0.3f, 0.2f}, {}},
        {"BitCrush2", mixed(crush2, 0.9f), {0.3f, 0.2f, 0.6f}, {}},
    };
}
