#pragma once
// Settings sweeps for effect modules: the attribute lists a module offers
// and parameter vectors to play it with. Header-only.
//
//   for (const auto& a : testsupport::attributeLists(module))      // index, count
//       for (int option = 0; option <= a.count; ++option)          // count: one outside
//           for (const auto& p : testsupport::sweepParameterSets(5, 20, 99))
//               ...
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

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
// blocks of 64. Allocates nothing itself, so allocation tests can wrap it.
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

} // namespace testsupport
