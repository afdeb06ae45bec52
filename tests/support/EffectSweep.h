#pragma once
// Settings sweep for effect modules: a table of cases that covers every
// option of every attribute (and one value on each side outside its list)
// with all parameters at 0, 0.5 and 1, plus seeded random settings; and a
// runner that plays one case on a fresh module through the EffectDriver.
// Also the attribute lists and parameter vectors for sweeps that play one
// module through every option in place (allocation tests wrap those).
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

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using EffectFactory = std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)>;

struct SweepCase {
    std::string label;
    std::vector<float> params;                    // one value per parameter
    std::vector<std::pair<int, int>> attributes;  // (index, option), applied in order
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
                c.label = "attribute " + std::to_string(a) + " option " + std::to_string(option) + " parameters "
                          + std::to_string(v);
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
// host blocks of 64 in the given calling form; returns the output.
inline StereoBuffer runSweepCase(const EffectFactory& make, const SweepCase& c, StereoBuffer input,
                                 EffectCallForm form = EffectCallForm::Wet) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = make(ctx.info);
    EffectDriver driver(*module, form);
    for (unsigned p = 0; p < c.params.size(); ++p)
        driver.setParameter(p, c.params[p]);
    for (const auto& [index, option] : c.attributes)
        module->setAttribute(index, option);
    driver.start(static_cast<double>(input.size()));
    driver.processBuffer(input, 64);
    return input;
}

// ---- In-place sweeps over one module

struct AttributeList {
    int index;  // attribute index
    int count;  // number of options
};

// Every attribute index below the module's parameter count whose option
// list is not empty (the attributes an effect run can set).
inline std::vector<AttributeList> attributeLists(ZMEffect& effect) {
    std::vector<AttributeList> lists;
    for (unsigned i = 0; i < effect.numParams; ++i) {
        std::vector<std::string> options;
        effect.getAttributeOptions(static_cast<int>(i), options);
        if (!options.empty())
            lists.push_back({static_cast<int>(i), static_cast<int>(options.size())});
    }
    return lists;
}

// Parameter vectors of numParams values: all 0, all 0.5, all 1, then
// `seeded` vectors of values in [0, 1) drawn from the seed.
inline std::vector<std::vector<float>> sweepParameterSets(unsigned numParams, int seeded, std::uint32_t seed) {
    std::vector<std::vector<float>> sets;
    for (float v : {0.0f, 0.5f, 1.0f})
        sets.emplace_back(numParams, v);
    SeededNoise draw(seed);
    for (int k = 0; k < seeded; ++k) {
        std::vector<float> p(numParams);
        for (float& x : p)
            x = 0.5f * (draw.next() + 1.0f);
        sets.push_back(p);
    }
    return sets;
}

// Plays the module through every option of the given attributes (and one
// past each list), each with all parameters at 0, 0.5 and 1: a new run per
// setting over `input` (copied into `work`, which must be as long), in host
// blocks of 64, in the driver's calling form. Allocates nothing itself, so
// allocation tests can wrap it.
inline void playEveryOption(ZMEffect& effect, EffectDriver& driver, const std::vector<AttributeList>& lists,
                            const StereoBuffer& input, StereoBuffer& work) {
    for (const AttributeList& a : lists) {
        for (int option = 0; option <= a.count; ++option) {
            effect.setAttribute(a.index, option);
            for (float v : {0.0f, 0.5f, 1.0f}) {
                for (unsigned i = 0; i < effect.numParams; ++i)
                    driver.setParameter(i, v);
                std::copy(input.left.begin(), input.left.end(), work.left.begin());
                std::copy(input.right.begin(), input.right.end(), work.right.begin());
                driver.start(static_cast<double>(input.size()));
                driver.processBuffer(work, 64);
            }
        }
        effect.setAttribute(a.index, 0);
    }
}

}  // namespace testsupport
