// The three tail modules (DELAY, REVERB, REVERB 2) together: every setting
// stays finite, each falls silent after its feed ends, and the effect run
// keeps them ringing across runs and drops them once they are silent.
#include "Stepcairn/Plugin/Effects/ZMPitchDelayQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectRunProbes.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

namespace {

enum class Kind { Delay, Reverb, Reverb2 };

const char* nameOf(Kind k) {
    switch (k) {
    case Kind::Delay:
        return "DELAY";
    case Kind::Reverb:
        return "REVERB";
    default:
        return "REVERB2";
    }
}

// A fresh module of a kind; REVERB 2 (which does not feed after
// construction) is fed, as the module tests set the flag directly.
std::unique_ptr<ZMEffect> makeModule(Kind k, ZMSystemInfo& info) {
    switch (k) {
    case Kind::Delay:
        return std::make_unique<ZMPitchDelayQSTEPCAIRN>(ZMPitchDelayQSTEPCAIRN::kFxId, info, nullptr);
    case Kind::Reverb:
        return std::unique_ptr<ZMEffect>(new ZMReverbHQSTEPCAIRN(ZMReverbHQSTEPCAIRN::kFxId, info, nullptr));
    default: {
        auto m = std::make_unique<ZMReverb3SL>(ZMReverb3SL::kFxId, info);
        m->feed = true;
        return m;
    }
    }
}

// ---- Every option x parameters {0, 0.5, 1} and 20 seeded vectors, on 2 s
// of full-scale noise: the output stays finite (and bounded).

struct SweepGroup {
    Kind kind;
    int attribute;  // the attribute whose options are swept; -1: the seeded vectors
};

class TailModuleSweep : public ::testing::TestWithParam<SweepGroup> {};

TEST_P(TailModuleSweep, EverySettingGivesFiniteOutput) {
    const SweepGroup g = GetParam();
    const testsupport::EffectFactory make = [&g](ZMSystemInfo& info) { return makeModule(g.kind, info); };
    const std::string prefix = g.attribute < 0 ? "seeded" : "attribute " + std::to_string(g.attribute) + " ";
    int played = 0;
    std::uint32_t seed = 1;
    for (const testsupport::SweepCase& c : testsupport::makeSweepCases(make, 20)) {
        if (c.label.rfind(prefix, 0) != 0)
            continue;
        ++played;
        const StereoBuffer out = testsupport::runSweepCase(make, c, testsupport::makeNoise(88200, ++seed, 1.0f));
        ASSERT_TRUE(testsupport::allFinite(out)) << c.label;
        ASSERT_LT(testsupport::peak(out.left), 1000.0) << c.label;
        ASSERT_LT(testsupport::peak(out.right), 1000.0) << c.label;
    }
    EXPECT_GT(played, 0);
}

INSTANTIATE_TEST_SUITE_P(Tails, TailModuleSweep,
                         ::testing::Values(SweepGroup{Kind::Delay, 0}, SweepGroup{Kind::Delay, 1},
                                           SweepGroup{Kind::Delay, 3}, SweepGroup{Kind::Delay, 4},
                                           SweepGroup{Kind::Delay, -1}, SweepGroup{Kind::Reverb, 3},
                                           SweepGroup{Kind::Reverb, 4}, SweepGroup{Kind::Reverb, -1},
                                           SweepGroup{Kind::Reverb2, 4}, SweepGroup{Kind::Reverb2, -1}),
                         [](const ::testing::TestParamInfo<SweepGroup>& info) {
                             const SweepGroup& g = info.param;
                             return std::string(nameOf(g.kind)) + "_"
                                    + (g.attribute < 0 ? std::string("seeded")
                                                       : "attribute" + std::to_string(g.attribute));
                         });

// ---- After the feed ends, at the default values (REVERB 2 with its level
// at 1), each module sets its silent flag and its output falls below
// -100 dBFS.

class TailModuleDecay : public ::testing::TestWithParam<Kind> {};

TEST_P(TailModuleDecay, FallsSilentAfterTheFeedEnds) {
    EffectContext ctx;
    auto module = makeModule(GetParam(), ctx.info);
    auto* tail = dynamic_cast<ZMTailEffect*>(module.get());
    ASSERT_NE(nullptr, tail);
    EffectDriver driver(*module);
    for (unsigned i = 0; i < module->numParams; ++i)
        driver.setParameter(i, module->getDefaultValue(static_cast<int>(i)));
    if (GetParam() == Kind::Reverb2)
        driver.setParameter(4, 1.0f);
    driver.start(1e9);
    StereoBuffer noise = testsupport::makeNoise(44100, 11);
    driver.processBuffer(noise, 512);
    ASSERT_GT(testsupport::rms(noise.left), 0.1);

    tail->endFeed();
    // Played on past the silent flag (the run would drop it there), the
    // output keeps falling: no stuck offset, no ringing that never ends.
    StereoBuffer block(512);
    long silentAt = -1, quietAt = -1;
    double peak = 1.0;
    for (long samples = 0; samples < 60L * 44100L && (silentAt < 0 || quietAt < 0); samples += 512) {
        std::fill(block.left.begin(), block.left.end(), 0.0f);
        std::fill(block.right.begin(), block.right.end(), 0.0f);
        driver.processBuffer(block, 512);
        peak = std::max(testsupport::peak(block.left), testsupport::peak(block.right));
        if (silentAt < 0 && tail->silent)
            silentAt = samples;
        if (quietAt < 0 && peak < 1e-5)
            quietAt = samples;
    }
    EXPECT_GE(silentAt, 0) << "the silent flag was never set";
    EXPECT_GE(quietAt, 0) << "the output stayed above -100 dBFS";
    EXPECT_LT(peak, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Tails, TailModuleDecay, ::testing::Values(Kind::Delay, Kind::Reverb, Kind::Reverb2),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(nameOf(info.param)); });

// A tail is never prepared again once it plays as a tail, so a bad input
// sample (NaN, infinity) must not stay in its lines: the blocks after it
// come out finite, and the module still sounds.
TEST_P(TailModuleDecay, ABadInputSampleDoesNotStayInTheTail) {
    EffectContext ctx;
    auto module = makeModule(GetParam(), ctx.info);
    EffectDriver driver(*module);
    for (unsigned i = 0; i < module->numParams; ++i)
        driver.setParameter(i, module->getDefaultValue(static_cast<int>(i)));
    driver.setParameter(4, 1.0f);
    if (GetParam() == Kind::Reverb)
        module->setAttribute(3, 2);  // "LP", to hear it
    driver.start(1e9);
    StereoBuffer bad = testsupport::makeNoise(4096, 12);
    bad.left[100] = std::numeric_limits<float>::quiet_NaN();
    bad.right[300] = std::numeric_limits<float>::infinity();
    bad.left[700] = -std::numeric_limits<float>::infinity();
    driver.processBuffer(bad, 64);
    StereoBuffer after = testsupport::makeNoise(44100, 13);
    const StereoBuffer input = after;
    driver.processBuffer(after, 64);
    EXPECT_TRUE(testsupport::allFinite(after));
    double difference = 0.0;
    for (size_t i = 0; i < after.size(); ++i)
        difference = std::max(difference, static_cast<double>(std::fabs(after.left[i] - input.left[i])));
    EXPECT_GT(difference, 1e-3);  // still adding its echoes or reverb
}

// ---- The tail protocol, through an effect run whose tails are the three
// modules.

// A module that counts the blocks it is handed.
template <class M>
struct Counted : M {
    using M::M;
    void blockprocessWet(float* left, float* right, int count) override {
        ++calls;
        M::blockprocessWet(left, right, count);
    }
    int calls = 0;
};

// A probe that keeps the left input it receives.
struct CapturingProbe : testsupport::ProbeEffect {
    explicit CapturingProbe(ZMSystemInfo& info) : ProbeEffect(info, kFXLooper, 5, ProbeEffect::Output::Pass, false) {}
    void blockprocessWet(float* left, float* right, int count) override {
        seen.insert(seen.end(), left, left + count);
        ProbeEffect::blockprocessWet(left, right, count);
    }
    std::vector<float> seen;
};

struct TailBank {
    TailBank() : run(ctx.info) {
        reverb2.feed = false;
        run.setTailEffects(&delay, &reverb, &reverb2);
    }
    ZMTailEffect& module(Kind k) {
        switch (k) {
        case Kind::Delay:
            return delay;
        case Kind::Reverb:
            return reverb;
        default:
            return reverb2;
        }
    }
    // A slot that plays the module audibly: DELAY "1/64" with feedback,
    // REVERB through "LP", REVERB 2 unfiltered; all in "Wet" at level 1.
    ZM_SLM_SPECIAL slot(Kind k) const {
        ZM_SLM_SPECIAL s;
        const float delayValues[5] = {1.0f, 1.0f, 0.7f, 0.5f, 1.0f};
        const float reverbValues[5] = {0.61f, 0.5f, 0.5489f, 1.0f, 1.0f};
        const float reverb2Values[5] = {0.5f, 0.5f, 0.5f, 0.0f, 1.0f};
        const float* v = k == Kind::Delay ? delayValues : (k == Kind::Reverb ? reverbValues : reverb2Values);
        for (int i = 0; i < 5; ++i)
            s.motions[i].startValue = v[i];
        s.setAttribute(4, 0);
        if (k != Kind::Reverb2)
            s.setAttribute(3, k == Kind::Reverb ? 2 : 0);
        return s;
    }

    EffectContext ctx;
    Counted<ZMPitchDelayQSTEPCAIRN> delay{ZMPitchDelayQSTEPCAIRN::kFxId, ctx.info, nullptr};
    Counted<ZMReverbHQSTEPCAIRN> reverb{ZMReverbHQSTEPCAIRN::kFxId, ctx.info, nullptr};
    Counted<ZMReverb3SL> reverb2{ZMReverb3SL::kFxId, ctx.info};
    ZM_EffectRun run;
};

class TailProtocol : public ::testing::TestWithParam<Kind> {};

// A new run of a tail module feeds it again and clears its silence values
// without preparing it: the tail of the earlier run carries on unchanged.
TEST_P(TailProtocol, ARunFeedsTheModuleAndItsTailCarriesOn) {
    const Kind k = GetParam();
    const size_t half = 8192;
    const StereoBuffer in = testsupport::makeImpulse(2 * half, 100, 1.0f);

    TailBank reference;
    ZM_SLM_SPECIAL slot = reference.slot(k);
    StereoBuffer expected = in;
    reference.run.prepare(1e6, &reference.module(k), &slot, false);
    reference.run.process(expected.left.data(), expected.right.data(), static_cast<int>(2 * half));

    TailBank bank;
    ZMTailEffect& tail = bank.module(k);
    StereoBuffer out = in;
    bank.run.prepare(1e6, &tail, &slot, false);
    EXPECT_TRUE(tail.feed);
    bank.run.process(out.left.data(), out.right.data(), static_cast<int>(half));
    tail.silent = true;
    tail.silenceCounter = 999;
    bank.run.prepare(1e6, &tail, &slot, false);
    EXPECT_TRUE(tail.feed);
    EXPECT_FALSE(tail.silent);
    EXPECT_EQ(0, tail.silenceCounter);
    bank.run.process(out.left.data() + half, out.right.data() + half, static_cast<int>(half));

    const auto second = std::span<const float>(out.left).subspan(half, 2048);
    EXPECT_GT(testsupport::peak(second), 1e-4);  // still sounding after the new run's start
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(expected.left[i], out.left[i]) << i;
        ASSERT_EQ(expected.right[i], out.right[i]) << i;
    }
}

// After forceStop the module rings on; once a probe run follows, the tail
// path plays it before the probe until its silent flag is set, and then
// stops calling it.
TEST_P(TailProtocol, AfterForceStopItRingsUntilSilentAndIsThenDropped) {
    const Kind k = GetParam();
    TailBank bank;
    ZMTailEffect& tail = bank.module(k);
    ZM_SLM_SPECIAL slot = bank.slot(k);
    StereoBuffer buf = testsupport::makeImpulse(4096, 100, 1.0f);
    bank.run.prepare(1e6, &tail, &slot, false);
    bank.run.process(buf.left.data(), buf.right.data(), 4096);
    bank.run.forceStop();
    EXPECT_FALSE(tail.feed);
    EXPECT_EQ(&tail, static_cast<ZMTailEffect*>(bank.run.effect));  // a tail module is left to decay

    CapturingProbe probe(bank.ctx.info);
    ZM_SLM_SPECIAL probeSlot;
    bank.run.prepare(1e6, &probe, &probeSlot, false);
    auto callsOf = [&] {
        return k == Kind::Delay ? bank.delay.calls : (k == Kind::Reverb ? bank.reverb.calls : bank.reverb2.calls);
    };
    StereoBuffer block(512);
    bool ringing = false;
    long samples = 0;
    while (!tail.silent && samples < 60L * 44100L) {
        std::fill(block.left.begin(), block.left.end(), 0.0f);
        std::fill(block.right.begin(), block.right.end(), 0.0f);
        bank.run.process(block.left.data(), block.right.data(), 512);
        ringing = ringing || testsupport::peak(block.left) > 1e-3;
        samples += 512;
    }
    ASSERT_TRUE(tail.silent);
    EXPECT_TRUE(ringing);
    const int calls = callsOf();
    for (int b = 0; b < 8; ++b) {
        std::fill(block.left.begin(), block.left.end(), 0.25f);
        std::fill(block.right.begin(), block.right.end(), 0.25f);
        bank.run.process(block.left.data(), block.right.data(), 512);
        EXPECT_EQ(0.25f, block.left[511]);
    }
    EXPECT_EQ(calls, callsOf());
}

INSTANTIATE_TEST_SUITE_P(Tails, TailProtocol, ::testing::Values(Kind::Delay, Kind::Reverb, Kind::Reverb2),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(nameOf(info.param)); });

// A probe run after a DELAY run is handed blocks that already carry the
// delay's echoes.
TEST(TailProtocolDelay, AProbeRunAfterADelayRunHearsTheEchoes) {
    TailBank bank;
    ZM_SLM_SPECIAL slot = bank.slot(Kind::Delay);
    StereoBuffer buf = testsupport::makeImpulse(512, 100, 1.0f);
    bank.run.prepare(1e6, &bank.delay, &slot, false);
    bank.run.process(buf.left.data(), buf.right.data(), 512);

    CapturingProbe probe(bank.ctx.info);
    probe.seen.reserve(8192);
    ZM_SLM_SPECIAL probeSlot;
    bank.run.prepare(1e6, &probe, &probeSlot, false);
    StereoBuffer quiet(4096);
    bank.run.process(quiet.left.data(), quiet.right.data(), 4096);
    ASSERT_EQ(4096u, probe.seen.size());
    // The echo of the impulse at 100 comes 1378 samples later ("1/64").
    const size_t echo = 100 + 1378 - 512;
    size_t loudest = 0;
    for (size_t i = 0; i < probe.seen.size(); ++i)
        if (std::fabs(probe.seen[i]) > std::fabs(probe.seen[loudest]))
            loudest = i;
    EXPECT_GE(loudest, echo);
    EXPECT_LT(loudest, echo + 8);
    EXPECT_GT(std::fabs(probe.seen[loudest]), 0.3f);
    EXPECT_LT(testsupport::peak(std::span<const float>(probe.seen).subspan(0, echo - 8)), 1e-6);
}

}  // namespace
