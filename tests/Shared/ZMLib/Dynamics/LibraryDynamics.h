/*
 * Builds the shared list of dynamics-module cases used by the family's allocation, parameterised
 * and golden tests. Each row holds a name, a factory that builds a new module on the ZMSystemInfo
 * it is handed, a list of values and a list of pairs. The two CompMax rows share one factory and
 * differ only in those lists.
 */
#pragma once
// The dynamics family's rows for the library fixture: each module on a
// setting that works on the signal.
#include "Shared/ZMLib/Dynamics/ZMAmp.h"
#include "Shared/ZMLib/Dynamics/ZMCompMax.h"
#include "Shared/ZMLib/Dynamics/ZMMaxim.h"
#include "Shared/ZMLib/Dynamics/ZMQCompMax.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <vector>

inline std::vector<testsupport::LibraryModule> libraryDynamics() {
    auto compMax = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMCompMax>(new ZMCompMax(1, info, nullptr));
        m->setdrywet(0.8f);
        return m;
    };
    auto qCompMax = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::unique_ptr<ZMQCompMax>(new ZMQCompMax(1, info, nullptr));
        // The QCompMax tests show this module's output stays silent until setdrywet is called, so
        // its factory always sets a mix.
        m->setdrywet(0.8f);
        return m;
    };
    auto maxim = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMMaxim>(1, info, nullptr);
    };
    auto amp = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMAmp>(1, info);
        m->setdrywet(0.7f);
        return m;
    };
    return {
        {"CompMaxParallel", compMax, {0.8f, 0.3f, 0.7f, 0.4f}, {{0, 1}, {2, 0}}},
        {"CompMaxSerialVeryLong", compMax, {0.6f, 0.6f, 0.9f, 0.2f}, {{0, 4}, {2, 1}}},
        {"QCompMax", qCompMax, {0.7f, 0.6f, 0.3f, 0.5f}, {}},
        {"Maxim", maxim, {0.4f, 0.9f}, {}},
        {"AmpGated", amp, {0.8f, 0.3f, 0.05f}, {}},
    };
}
