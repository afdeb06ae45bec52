#pragma once
// Rows every library effect module passes, played in the module's calling
// form (normally Block: blockprocess on the module's control grid, as an
// owner plays it). A family
// lists its modules in a table of LibraryModule and instantiates the rows
// over it:
//   - sweep groups: finite output on full-scale noise, silence from silence
//     (below -100 dB);
//   - cut calls: host blocks of 32, of 1/7/24 in turn, of 5 and of 47 give
//     the same output within 1e-6;
//   - bad input: 0.25 s of NaN, of +-inf and of +-1e30, and the next call
//     is finite;
//   - out-of-range values (checkOutOfRangeValues): parameters at -3, 7 and
//     NaN read nothing outside and sound finite;
//   - allocation (in *_alloc_test.cpp files): countLibraryAllocations, the
//     driven module plus tempo changes 45 -> 499.99 -> 45 BPM;
//   - golden file: checkLibraryGolden, each module's output against the
//     family's reference (GoldenReference.h), so a rewrite for speed or a
//     shared kernel that changes a sample is seen.
// makeLibraryModule fixes the seed word (creationTime) and ZMLIB::randStart
// before building, so no row depends on the clock or the test order.
// Header-only.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/SystemInfo/ZMBPMChangeManager.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"
#include "tests/support/EffectSweepGroups.h"
#include "tests/support/GoldenReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct LibraryModule {
    std::string name;
    EffectFactory make;
    std::vector<float> params;  // a moving setting's start values, one per parameter
    std::vector<std::pair<int, int>> attributes;
    // How the rows call the module: blockprocess on its control grid, or
    // blockprocessWet for a module that only computes a wet signal.
    EffectCallForm form = EffectCallForm::Block;
};

inline void PrintTo(const LibraryModule& m, std::ostream* os) {
    *os << m.name;
}

constexpr std::int32_t kLibrarySeedWord = 1234567;
constexpr std::int32_t kLibraryRandStart = 645637;

// Builds the module with the seed words fixed, applies its attributes and
// parameters.
inline std::unique_ptr<ZMEffect> makeLibraryModule(const LibraryModule& m, ZMSystemInfo& info) {
    info.creationTime = kLibrarySeedWord;
    ZMLIB::randStart = kLibraryRandStart;
    std::unique_ptr<ZMEffect> module = m.make(info);
    for (const auto& [index, value] : m.attributes)
        module->setAttribute(index, value);
    for (unsigned i = 0; i < m.params.size() && i < module->numParams; ++i)
        module->setParameter(i, m.params[i]);
    return module;
}

// The factory the sweep fixtures take, with the seed words fixed.
inline EffectFactory seededFactory(const LibraryModule& m) {
    return [m](ZMSystemInfo& info) {
        info.creationTime = kLibrarySeedWord;
        ZMLIB::randStart = kLibraryRandStart;
        return m.make(info);
    };
}

// Every sweep group of the module (each attribute's options, then the seeded
// settings) in the module's form: one second of full-scale noise stays finite,
// and silence from the run start stays below -100 dB (the modules' small
// anti-denormal offsets may leave a trace, never a sound).
inline void checkLibrarySweep(const LibraryModule& m) {
    const EffectFactory make = seededFactory(m);
    std::vector<int> groups{kSeededGroup};
    {
        EffectContext ctx;
        std::unique_ptr<ZMEffect> module = make(ctx.info);
        for (const AttributeList& list : attributeLists(*module))
            groups.push_back(list.index);
    }
    std::uint32_t seed = 100;
    for (int group : groups) {
        for (const SweepCase& c : sweepGroup(make, group, 8)) {
            const StereoBuffer loud = runSweepCase(make, c, makeNoise(44100, ++seed, 1.0f), m.form);
            EXPECT_TRUE(allFinite(loud)) << m.name << ": " << c.label;
            const StereoBuffer quiet = runSweepCase(make, c, StereoBuffer(11025), m.form);
            EXPECT_LT(std::max(peak(quiet.left), peak(quiet.right)), 1e-5) << m.name << ": " << c.label;
        }
    }
}

// Plays input through a fresh module in calls of the given sizes in turn,
// the parameters moving every control tick; returns the output.
inline StereoBuffer playInCalls(const LibraryModule& m, StereoBuffer buffer, const std::vector<int>& sizes) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
    EffectDriver driver(*module, m.form);
    driver.setTickHook([](long tick, std::vector<float>& params) {
        if (!params.empty())
            params[tick % static_cast<long>(params.size())] = static_cast<float>((tick * 7) % 11) / 10.0f;
    });
    driver.start(static_cast<double>(buffer.size()));
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < buffer.size(); ++k) {
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(sizes[k % sizes.size()]), buffer.size() - pos);
        driver.process(buffer.left.data() + pos, buffer.right.data() + pos, static_cast<int>(n));
        pos += n;
    }
    return buffer;
}

// Calls of any size sound the same as whole control periods.
inline void checkCutCalls(const LibraryModule& m) {
    const StereoBuffer input = makeNoise(8192, 31, 0.5f);
    const StereoBuffer whole = playInCalls(m, input, {32});
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{1, 7, 24}, {5}, {47}}) {
        const StereoBuffer cut = playInCalls(m, input, sizes);
        double worst = 0.0;
        for (std::size_t i = 0; i < input.size(); ++i)
            worst = std::max({worst, std::fabs(static_cast<double>(cut.left[i]) - whole.left[i]),
                              std::fabs(static_cast<double>(cut.right[i]) - whole.right[i])});
        EXPECT_LE(worst, 1e-6) << m.name << " in calls of " << sizes.front();
    }
}

// A quarter second of each bad value, then the next call is finite.
inline void checkBadInput(const LibraryModule& m) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e30f, -1e30f}) {
        EffectContext ctx;
        std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
        EffectDriver driver(*module, m.form);
        driver.start(44100.0);
        StereoBuffer burst(11025);
        std::fill(burst.left.begin(), burst.left.end(), bad);
        std::fill(burst.right.begin(), burst.right.end(), bad);
        driver.processBuffer(burst, 64);
        StereoBuffer after = makeNoise(4096, 3, 0.5f);
        driver.processBuffer(after, 64);
        EXPECT_TRUE(allFinite(after)) << m.name << " after " << bad;
    }
}

// Parameter values outside 0..1 and NaN index no table or buffer outside
// it (the sanitizers watch the reads) and leave the output finite.
inline void checkOutOfRangeValues(const LibraryModule& m) {
    for (float x : {-3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EffectContext ctx;
        std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
        for (unsigned i = 0; i < module->numParams; ++i)
            module->setParameter(i, x);
        EffectDriver driver(*module, m.form);
        driver.start(8192.0);
        StereoBuffer b = makeNoise(8192, 21, 0.5f);
        driver.processBuffer(b, 100);
        EXPECT_TRUE(allFinite(b)) << m.name << " at " << x;
    }
}

// Allocations while the module plays with moving parameters and the tempo
// goes 45 -> 499.99 (the fastest tempo) -> 45 BPM (needs the counting
// allocator).
template <class Guard>
long countLibraryAllocations(const LibraryModule& m) {
    EffectContext ctx(44100.0f, 45.0);
    std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
    EffectDriver driver(*module, m.form);
    driver.setTickHook([](long tick, std::vector<float>& params) {
        for (std::size_t p = 0; p < params.size(); ++p)
            params[p] = static_cast<float>((tick * 7 + static_cast<long>(p) * 3) % 11) / 10.0f;
    });
    StereoBuffer noise = makeNoise(4096, 5);
    driver.start(1e6);
    StereoBuffer block = noise;
    driver.processBuffer(noise, 256);  // warm up
    Guard guard;
    for (double bpm : {45.0, kFastestTempo, 45.0}) {
        ctx.info.setTempo(bpm);
        EXPECT_EQ(bpm, ctx.info.tempo) << m.name;
        ctx.tempoClients.informClientsBPM();
        module->setdrywet(static_cast<float>(bpm / 500.0));
        for (int a = -1; a <= 4; ++a)
            module->setAttribute(a, module->getAttribute(a));
        std::copy(noise.left.begin(), noise.left.end(), block.left.begin());
        std::copy(noise.right.begin(), noise.right.end(), block.right.begin());
        driver.processBuffer(block, 256);
    }
    return guard.count();
}

// The family's golden file: every module played as GoldenReference.h says,
// in the module's form, against the reference at path (one file per family,
// under the family's test folder in data/).
inline void checkLibraryGolden(const std::vector<LibraryModule>& modules, const std::string& path) {
    std::vector<GoldenCasePlay> plays;
    for (const LibraryModule& m : modules) {
        plays.push_back({m.name, [&m] {
                             EffectContext ctx;
                             std::unique_ptr<ZMEffect> module = makeLibraryModule(m, ctx.info);
                             EffectDriver driver(*module, m.form);
                             return playGolden(driver);
                         }});
    }
    checkGolden(path, plays);
}

}  // namespace testsupport
