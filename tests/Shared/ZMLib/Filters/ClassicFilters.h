#pragma once
// The classic filters' rows for the library fixture: each module on a
// setting that filters audibly (the state-variable filter in both cutoff
// mappings), with how close to silence it stays on silence: exactly for
// the modules without an anti-denormal offset, below -150 dBFS for the two
// that add 1e-10 to their states.
#include "Shared/ZMLib/Filters/ZM3StateFilter.h"
#include "Shared/ZMLib/Filters/ZMAnalogFilter.h"
#include "Shared/ZMLib/Filters/ZMEQ.h"
#include "Shared/ZMLib/Filters/ZMTone.h"
#include "Shared/ZMLib/Filters/ZMZAPClassic.h"
#include "tests/support/LibraryModuleCases.h"

#include <memory>
#include <ostream>
#include <vector>

struct ClassicFilter {
    testsupport::LibraryModule module;
    double silenceLimit;  // largest output magnitude on silence
};

inline void PrintTo(const ClassicFilter& f, std::ostream* os) {
    *os << f.module.name;
}

inline std::vector<ClassicFilter> classicFilters() {
    constexpr double kOffsetFloor = 3.1622777e-8;  // -150 dBFS
    auto zap = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMZAPClassic>(1, info); };
    auto svf = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto f = std::make_unique<ZM3StateFilter>(1, info);
        f->setdrywet(0.8f);
        return f;
    };
    auto eq = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto f = std::make_unique<ZMEQ>(1, info);
        f->setdrywet(1.0f);
        return f;
    };
    auto ladder = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<ZMAnalogFilter>(1, info);
    };
    auto tone = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMTone>(1, info); };
    return {
        {{"ZapClassic", zap, {0.5f, 0.3f, 0.8f}, {}}, 0.0},
        {{"StateVariable", svf, {0.5f, 0.9f, 0.3f}, {}}, kOffsetFloor},
        {{"StateVariableNotes", svf, {0.5f, 0.9f, 0.7f}, {{0, ZM3StateFilter::kNoteCutoff}}}, kOffsetFloor},
        {{"Equaliser", eq, {0.1f, 0.9f, 0.7f}, {}}, kOffsetFloor},
        {{"Ladder", ladder, {0.5f, 0.9f}, {}}, 0.0},
        {{"Tone", tone, {0.4f}, {}}, 0.0},
    };
}
