#pragma once
// Settings sweep for effect modules: a table of cases that covers every
// option of every attribute (and one value on each side outside its list)
// with all parameters at 0, 0.5 and 1, plus seeded random settings; and a
// runner that plays one case on a fresh module through the EffectDriver.
// Header-only.
//
//   auto make = [](ZMSystemInfo& info) { return std::make_unique<MyModule>(3, info); };
//   for (const auto& c : testsupport::makeSweepCases(make, 20)) {
//       auto out = testsupport::runSweepCase(make, c, testsupport::makeNoise(44100, 9));
//       EXPECT_TRUE(testsupport::allFinite(out)) << c.label;
//   }
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using EffectFactory = std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)>;

struct SweepCase {
    std::string label;
    std::vector<float> params;                      // one value per parameter
    std::vector<std::pair<int, int>> attributes;    // (index, option), applied in order
};

// Number of options of each attribute 0 ... 4 (0 where there is none).
inline std::vector<int> attributeOptionCounts(ZMEffect& module) {
    std::vector<int> counts;
    for (int a = 0; a <= 4; ++a) {
        std::vector<std::string> options;
        module.getAttributeOptions(a, options);
        counts.push_back(static_cast<int>(options.size()));
    }
    return counts;
}

// Every option of every attribute, plus -1 and the option count (both
// outside the list), each with all parameters at 0, 0.5 and 1; then
// `seeds` random settings (parameters in 0 ... 1, every attribute an option
// from -1 to its count).
inline std::vector<SweepCase> makeSweepCases(const EffectFactory& make, int seeds) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> probe = make(ctx.info);
    const unsigned numParams = probe->numParams;
    const std::vector<int> counts = attributeOptionCounts(*probe);

    std::vector<SweepCase> cases;
    for (int a = 0; a < static_cast<int>(counts.size()); ++a) {
        if (counts[static_cast<size_t>(a)] == 0)
            continue;
        for (int option = -1; option <= counts[static_cast<size_t>(a)]; ++option) {
            for (float v : {0.0f, 0.5f, 1.0f}) {
                SweepCase c;
                c.label = "attribute " + std::to_string(a) + " option " + std::to_string(option) +
                          " parameters " + std::to_string(v);
                c.params.assign(numParams, v);
                c.attributes.emplace_back(a, option);
                cases.push_back(std::move(c));
            }
        }
    }
    for (int s = 1; s <= seeds; ++s) {
        SeededNoise random(static_cast<std::uint32_t>(1000 + s));
        auto unit = [&random] { return 0.5f * (random.next() + 1.0f); };
        SweepCase c;
        c.label = "seeded vector " + std::to_string(s);
        for (unsigned p = 0; p < numParams; ++p)
            c.params.push_back(unit());
        for (int a = 0; a < static_cast<int>(counts.size()); ++a) {
            const int n = counts[static_cast<size_t>(a)];
            if (n == 0)
                continue;
            int option = static_cast<int>(unit() * static_cast<float>(n + 2)) - 1;
            if (option > n)
                option = n;
            c.attributes.emplace_back(a, option);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// Builds a fresh module at 44.1 kHz and 120 BPM, applies the case (the
// parameters, then the attributes), starts a run and processes input in
// host blocks of 64; returns the output.
inline StereoBuffer runSweepCase(const EffectFactory& make, const SweepCase& c, StereoBuffer input) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = make(ctx.info);
    EffectDriver driver(*module);
    for (unsigned p = 0; p < c.params.size(); ++p)
        driver.setParameter(p, c.params[p]);
    for (const auto& [index, option] : c.attributes)
        module->setAttribute(index, option);
    driver.start(static_cast<double>(input.size()));
    driver.processBuffer(input, 64);
    return input;
}

} // namespace testsupport
