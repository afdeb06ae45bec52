// Every module of the FX banks plays the same whether a host hands it whole
// 32-sample control periods or cuts them into shorter calls (the engine
// passes at most one host block per call, so a host block of 1 sample gives
// 1-sample calls): one input, moving parameters and, for the tail modules,
// a feed that ends off the grid and a tail that rings on through whole host
// blocks until it stops itself, played through host blocks of 32 and of 1,
// 1/7/24, 5 and 47.
#include "Stepcairn/Plugin/Effects/ZMBeatStretcherQVSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMQuorvexPhaser.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMTonalizerSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMToneAdaptor.h"
#include "Stepcairn/Plugin/Effects/ZMVinylEffect.h"
#include "Stepcairn/Plugin/Effects/ZMWarpiRing.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/VinylModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

struct Case {
    std::string name;
    std::function<std::unique_ptr<ZMEffect>(QXSystemInfo&)> make;
    std::vector<std::pair<int, int>> attributes;
    std::vector<float> params;
    bool moving;             // parameters 0 to 3 move at every control tick
    std::size_t frames;      // samples played; the run is 13 samples shorter
    std::size_t feedEndsAt;  // tail modules: the feed ends here (0: never)
    bool decays = false;     // tail modules: silent by the end of the render
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

template <class M>
std::function<std::unique_ptr<ZMEffect>(QXSystemInfo&)> plain(long id) {
    return [id](QXSystemInfo& info) { return std::make_unique<M>(id, info, nullptr); };
}

const Case kCases[] = {
    {"VINYLSTOP 3 stages",
     testsupport::makeWithVinylBuffers<ZMVinylStop>,
     {{0, 2}},
     {0.3f, 0.7f, 0.1f, 0.9f},
     true,
     30000,
     0},
    {"VINYLSTOP stop",
     testsupport::makeWithVinylBuffers<ZMVinylStop>,
     {{0, 0}},
     {0.0f, 0.0f, 0.0f, 0.0f},
     false,
     9000,
     0},
    {"VINYLSCRATCH",
     testsupport::makeWithVinylBuffers<ZMVinylScratch>,
     {{0, 3}},
     {0.5f, 0.5f, 0.5f, 0.5f},
     true,
     30000,
     0},
    {"VINYL",
     testsupport::makeWithVinylBuffers<ZMVinylStopUser>,
     {{0, 2}, {1, 3}},
     {0.2f, 0.6f, 0.5f, 0.3f},
     true,
     30000,
     0},
    {"GRAIN forwards fast", plain<ZMBeatStretcherQVSTEPCAIRN>(7), {{2, 0}}, {0.3f, 0.4f, 0.2f, 0.8f}, true, 40000, 0},
    {"GRAIN backwards slow",
     plain<ZMBeatStretcherQVSTEPCAIRN>(7),
     {{2, 1}, {1, 0}},
     {0.6f, 0.3f, 0.1f, 0.3f},
     true,
     40000,
     0},
    {"GRAIN ping-pong scrub",
     plain<ZMBeatStretcherQVSTEPCAIRN>(7),
     {{2, 2}, {0, 1}},
     {0.5f, 0.2f, 0.3f, 0.5f},
     true,
     40000,
     0},
    {"PHASER LFO",
     [](QXSystemInfo& info) { return std::make_unique<ZMQuorvexPhaser>(9, info); },
     {{0, 5}, {2, 2}},
     {0.4f, 0.8f, 0.9f, 0.5f},
     true,
     30000,
     0},
    {"PHASER direct",
     [](QXSystemInfo& info) { return std::make_unique<ZMQuorvexPhaser>(9, info); },
     {{0, 2}},
     {0.4f, 0.8f, 0.9f, 0.5f},
     true,
     30000,
     0},
    {"DELAY free, pitched",
     plain<ZMPitchDelayQSTEPCAIRN>(3),
     {{0, 2}, {1, 2}, {3, 0}},
     {0.9f, 0.8f, 0.2f, 0.8f, 0.7f},
     true,
     80000,
     10013},
    {"DELAY synced",
     plain<ZMPitchDelayQSTEPCAIRN>(3),
     {{3, 14}},
     {0.75f, 0.5f, 0.3f, 0.5f, 0.7f},
     false,
     80000,
     7013,
     true},
    {"REVERB", plain<ZMReverbHQSTEPCAIRN>(6), {{3, 2}}, {0.3f, 0.2f, 0.5f, 0.8f, 0.6f}, true, 90000, 9013},
    {"REVERB decaying",
     plain<ZMReverbHQSTEPCAIRN>(6),
     {{3, 6}},
     {0.2f, 0.0f, 0.3f, 0.6f, 0.6f},
     false,
     90000,
     9013,
     true},
    {"REVERB 2",
     [](QXSystemInfo& info) { return std::make_unique<ZMReverb3SL>(15, info); },
     {},
     {0.3f, 0.2f, 0.5f, 0.8f, 0.6f},
     true,
     90000,
     9013,
     true},
    {"DISTORTION", plain<ZMMetalAmpQSTEPCAIRN>(4), {}, {0.6f, 0.4f, 0.5f, 0.7f}, true, 20000, 0},
    {"DISTORTION2", plain<ZMModelAmpASLM>(5), {}, {0.6f, 0.4f, 0.5f, 0.7f}, true, 20000, 0},
    {"TONALIZER", plain<ZMTonalizerSTEPCAIRN>(8), {}, {0.6f, 0.4f, 0.5f, 0.7f}, true, 20000, 0},
    {"CHAOSSYNTH",
     [](QXSystemInfo& info) { return std::make_unique<ZMToneAdaptor>(14, info); },
     {},
     {0.6f, 0.4f, 0.5f, 0.7f},
     true,
     20000,
     0},
    {"RINGMODULATOR", plain<ZMWarpiRing>(16), {}, {0.6f, 0.4f, 0.5f, 0.7f}, true, 20000, 0},
};

struct Render {
    StereoBuffer out;
    bool ringing = false;
};

// Plays the case once, the host blocks cycling through `blocks`.
Render render(const Case& c, const std::vector<int>& blocks) {
    EffectContext ctx;
    std::unique_ptr<ZMEffect> module = c.make(ctx.info);
    for (auto [index, option] : c.attributes)
        module->setAttribute(index, option);
    EffectDriver driver(*module);
    for (unsigned i = 0; i < module->numParams && i < c.params.size(); ++i)
        driver.setParameter(i, c.params[i]);
    if (c.moving)
        driver.setTickHook([](long tick, std::vector<float>& params) {
            for (std::size_t i = 0; i < params.size() && i < 4; ++i)
                params[i] = 0.5f + 0.45f * static_cast<float>(std::sin(0.013 * static_cast<double>(tick) + i));
        });
    auto* tail = dynamic_cast<ZMTailEffect*>(module.get());
    if (tail != nullptr)
        tail->startFeed();
    driver.start(static_cast<double>(c.frames - 13));

    Render r;
    r.out = testsupport::makeNoise(c.frames, 23);
    std::size_t at = 0;
    auto play = [&](std::size_t until) {
        for (std::size_t k = 0; at < until; ++k) {
            const auto n = std::min(static_cast<std::size_t>(blocks[k % blocks.size()]), until - at);
            driver.process(r.out.left.data() + at, r.out.right.data() + at, static_cast<int>(n));
            at += n;
        }
    };
    if (tail != nullptr && c.feedEndsAt > 0) {
        play(c.feedEndsAt);
        // As in an FX bank once another run has taken over: the tail gets
        // each host block whole, no control ticks, and no call at all once
        // it has stopped ringing.
        tail->endFeed();
        for (std::size_t k = 0; at < c.frames; ++k) {
            const auto n = std::min(static_cast<std::size_t>(blocks[k % blocks.size()]), c.frames - at);
            if (tail->isRinging())
                tail->blockprocessWet(r.out.left.data() + at, r.out.right.data() + at, static_cast<int>(n));
            at += n;
        }
    }
    play(c.frames);
    r.ringing = tail != nullptr && tail->isRinging();
    return r;
}

class ControlPeriodCuts : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ControlPeriodCuts, CutCallsGiveTheSameOutputAsWholePeriods) {
    const Case& c = GetParam();
    const Render whole = render(c, {32});
    for (const std::vector<int>& blocks :
         {std::vector<int>{1}, std::vector<int>{1, 7, 24}, std::vector<int>{5}, std::vector<int>{47}}) {
        const Render cut = render(c, blocks);
        double worst = 0.0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < c.frames; ++i) {
            const double d = std::max(std::fabs(static_cast<double>(cut.out.left[i]) - whole.out.left[i]),
                                      std::fabs(static_cast<double>(cut.out.right[i]) - whole.out.right[i]));
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        EXPECT_EQ(worst, 0.0) << c.name << ", calls of " << blocks.front() << (blocks.size() > 1 ? "..." : "")
                              << ": largest difference at sample " << at;
        EXPECT_EQ(cut.ringing, whole.ringing) << c.name;
    }
    // These tails decay to silence within the render, so the silence test
    // and the end of the tail are covered.
    if (c.decays) {
        EXPECT_FALSE(whole.ringing) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ControlPeriodCuts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });
