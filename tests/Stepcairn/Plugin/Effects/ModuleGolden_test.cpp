// Every module's output against a reference recorded from the modules
// before their inner loops were rewritten for speed (tests/support/
// GoldenReference.h says what is played and compared). The reference lives
// in data/ModuleGolden.ref beside this file; STEPCAIRN_GOLDEN_WRITE=1
// rewrites it from the current output: do that only for a change of the
// sound that is meant, and say why.
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"
#include "Stepcairn/Plugin/Effects/ZMMultiModeFilter.h"
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "Stepcairn/Plugin/Effects/ZMVowelFilter.h"
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/GoldenReference.h"
#include "tests/support/VinylModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace modulegolden_test {
namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

using Factory = std::function<std::unique_ptr<ZMEffect>(QXSystemInfo&)>;

// One setting of a module for the golden render: how to build it, the centre value of each
// parameter, and the attribute choices, which are applied before the driver is built.
struct GoldenCase {
    const char* label;
    Factory make;
    std::vector<float> params;                    // centre of each parameter's motion
    std::vector<std::pair<int, int>> attributes;  // (index, option), in order
};

// Adjacent string literals join at compile time, so STEPCAIRN_SOURCE_DIR must expand to a string
// literal; the path reaches into the source tree, not a copy.
std::string referencePath() {
    return STEPCAIRN_SOURCE_DIR "/tests/Stepcairn/Plugin/Effects/data/ModuleGolden.ref";
}

// Plays a case: attributes, centre values, the golden second.
StereoBuffer play(const GoldenCase& c) {
    // Built first and destroyed last in this function, so whatever the guard sets covers the
    // module's construction as well as the whole render.
    ZMDenormalGuard guard;
    EffectContext ctx;
    // Each play builds a fresh context and module, so no state carries from one case, or one call,
    // to the next.
    std::unique_ptr<ZMEffect> module = c.make(ctx.info);
    // Unlike ModuleSweep, attributes are set before the EffectDriver is attached to the module.
    for (const auto& [index, option] : c.attributes)
        module->setAttribute(index, option);
    EffectDriver driver(*module);
    // Stops at whichever list is shorter: DISTORTION2 lists only 0.56, so only parameter 0 is set
    // and the rest keep the driver's values.
    for (unsigned i = 0; i < c.params.size() && i < module->numParams; ++i)
        driver.setParameter(i, c.params[i]);
    // Tail modules get their feed flag set directly rather than through startFeed.
    if (auto* tail = dynamic_cast<ZMTailEffect*>(module.get()))
        tail->feed = true;
    // The driver was declared after the module, so it is destroyed first and never outlives the
    // module it drives.
    return testsupport::playGolden(driver);
}

// Factory for modules whose constructor takes (id, info, nullptr); the id is captured by value, so
// the factory can be called any number of times.
template <class M>
Factory plain(long id) {
    return [id](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<M>(id, info, nullptr); };
}

// Factory for the vinyl modules, which are wrapped in WithVinylBuffers and built from the context
// info alone, with no id.
template <class M>
Factory vinyl() {
    return [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        return std::make_unique<testsupport::WithVinylBuffers<M>>(info);
    };
}

// A function-local static is built once, on the first call, so the GoldenCase references captured
// in the test below stay valid for the whole run.
const std::vector<GoldenCase>& cases() {
    static const std::vector<GoldenCase> all = {
        {"LOOPER shuffle free pitch",
         plain<ZMPanLooperSTEPCAIRN>(0),
         {0.5f, 0.5f, 0.6f, 0.8f, 0.7f},
         {{0, 0}, {2, 0}, {3, 5}}},
        {"FILTER lowpass unlinked", plain<ZMMultiModeFilter>(1), {0.5f, 0.6f, 0.4f, 0.5f, 0.7f}, {{0, 2}, {2, 0}}},
        {"FILTER 24dB BP", plain<ZMMultiModeFilter>(1), {0.5f, 0.6f, 0.4f, 0.5f, 0.7f}, {{0, 11}}},
        {"FILTER comb linked", plain<ZMMultiModeFilter>(1), {0.5f, 0.9f, 0.4f, 0.5f, 0.7f}, {{0, 3}, {2, 1}}},
        {"VOWELFILTER bandpass",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             return std::unique_ptr<ZMEffect>(new ZMVowelFilter(2, info, nullptr));
         },
         {0.2f, 0.8f, 0.5f, 0.7f, 0.7f},
         {{0, 2}}},
        {"DELAY +Comb Q panned",
         plain<ZMPitchDelayQSTEPCAIRN>(3),
         {4.0f / 7.0f, 8.0f / 17.0f, 0.6f, 0.8f, 0.7f},
         {{0, 0}, {1, 1}, {3, 4}, {4, 1}}},
        {"DELAY +LP Q free",
         plain<ZMPitchDelayQSTEPCAIRN>(3),
         {0.3f, 0.7f, 0.8f, 0.3f, 0.7f},
         {{0, 2}, {1, 2}, {3, 2}, {4, 5}}},
        {"DISTORTION stereo evil", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.6f, 0.5f, 0.6f, 0.4f, 0.7f}, {{0, 1}, {1, 3}}},
        {"DISTORTION mono soft", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.8f, 0.3f, 0.7f, 0.9f, 0.7f}, {{0, 0}, {1, 1}}},
        {"DISTORTION stereo plain", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.3f, 0.7f, 0.2f, 0.6f, 0.7f}, {{0, 1}}},
        {"DISTORTION mono hard", plain<ZMMetalAmpQSTEPCAIRN>(4), {0.5f, 0.5f, 0.5f, 0.5f, 0.7f}, {{1, 2}}},
        {"DISTORTION2", plain<ZMModelAmpASLM>(5), {0.56f}, {}},
        {"REVERB LP+ panned",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             return std::unique_ptr<ZMEffect>(new ZMReverbHQSTEPCAIRN(6, info, nullptr));
         },
         {0.61f, 0.5f, 0.5489f, 1.0f, 0.6f},
         {{3, 6}, {4, 1}}},
        {"REVERB comb dry+feed",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> {
             return std::unique_ptr<ZMEffect>(new ZMReverbHQSTEPCAIRN(6, info, nullptr));
         },
         {0.3f, 0.8f, 0.3f, 0.7f, 0.4f},
         {{3, 3}, {4, 5}}},
        {"GRAIN ping pong", plain<ZMBeatStretcherQVSTEPCAIRN>(7), {0.5f, 1.0f, 0.0f, 0.0f, 0.7f}, {{1, 1}, {2, 2}}},
        {"TONALIZER BP+", plain<ZMTonalizerSTEPCAIRN>(8), {0.4f, 0.6f, 0.7f, 0.6f, 0.7f}, {{0, 8}, {1, 9}, {3, 5}}},
        {"PHASER 8 stages sync",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMQuorvexPhaser>(9, info); },
         {0.4f, 0.7f, 0.7f, 0.7f},
         {{0, 5}, {2, 1}}},
        {"AMP hi dynamic", plain<ZMAmperSTEPCAIRN>(10), {0.5f, 0.5f, 0.4f, 0.3f, 0.7f}, {{2, 1}, {3, 1}}},
        {"VINYLSTOP", vinyl<ZMVinylStop>(), {0.6f, 0.3f, 0.55f, 0.4f, 0.7f}, {{0, 0}}},
        {"VINYLSCRATCH", vinyl<ZMVinylScratch>(), {0.5f, 0.5f, 0.5f, 0.5f, 0.7f}, {{0, 1}}},
        {"VINYL", vinyl<ZMVinylStopUser>(), {0.45f, 0.6f, 0.5f, 0.3f, 0.7f}, {{0, 3}, {1, 3}}},
        {"CHAOSSYNTH",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMToneAdaptor>(14, info); },
         {0.5f, 0.48f, 0.3f, 0.4f, 0.7f},
         {{0, 6}, {1, 8}, {2, 2}, {3, 2}}},
        {"REVERB 2 panned",
         [](QXSystemInfo& info) -> std::unique_ptr<ZMEffect> { return std::make_unique<ZMReverb3SL>(15, info); },
         {0.6f, 0.5f, 0.5f, 0.8f, 0.6f},
         {{4, 1}}},
        {"RINGMODULATOR", plain<ZMWarpiRing>(16), {0.5f, 0.8f, 0.5f, 0.2f, 0.7f}, {{1, 3}, {2, 0}, {3, 2}}},
    };
    return all;
}

TEST(ModuleGolden, OutputsMatchTheReference) {
    // Each entry holds a lambda that captures its case by reference; nothing plays until
    // checkGolden calls it.
    std::vector<testsupport::GoldenCasePlay> plays;
    for (const GoldenCase& c : cases())
        plays.push_back({c.label, [&c] { return play(c); }});
    testsupport::checkGolden(referencePath(), plays);
}

// The comparison sees a change of a single sample well below audibility
// (-100 dBFS) as long as the sample is one of those compared, and sees it
// in the window level otherwise only when it is large enough to matter.
TEST(ModuleGolden, SummarySeesSmallChanges) {
    using namespace testsupport;
    // The unprocessed input serves as the reference, so any difference comes only from the edits
    // below.
    const StereoBuffer a = goldenInput();
    StereoBuffer b = a;
    // 1e-5 is -100 dBFS, since 20·log10(1e-5) = -100, and it lands on the 100th sampled frame.
    b.right[kGoldenFrameStride * 100] += 1e-5f;
    const std::vector<float> sa = goldenSummary(a), sb = goldenSummary(b);
    // Stops here if the sizes differ, so the indexing below never runs past either summary.
    ASSERT_EQ(sa.size(), sb.size());
    // Index 201 assumes the summary starts with the sampled frames, left then right: frame 100
    // puts its left sample at 200 and its right at 201.
    EXPECT_GT(std::fabs(sa[201] - sb[201]), kGoldenTolerance);
    StereoBuffer c = a;
    // 0.01 is -40 dBFS; the offset of one frame keeps it off the stride, so only the window level
    // can show it.
    c.left[kGoldenFrameStride * 100 + 1] += 0.01f;  // not a sampled frame
    const std::vector<float> sc = goldenSummary(c);
    float largest = 0.0f;
    // The whole summary is searched, because the change shows up in a window entry rather than at
    // a known index.
    for (std::size_t i = 0; i < sa.size(); ++i)
        largest = std::max(largest, std::fabs(sa[i] - sc[i]));
    EXPECT_GT(largest, kGoldenTolerance);
}

}  // namespace

}  // namespace modulegolden_test
