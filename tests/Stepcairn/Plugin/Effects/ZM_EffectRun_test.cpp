/*
 * Exercises the effect runner against probe modules and tail stubs. prepare() takes a run length,
 * a module and a slot of five motions and sends the start values at once. process() then renders
 * host blocks and sends motion values to the module on a 32-sample tick grid. The tests trace that
 * grid, the curve, tie, stepped-random and follower motions, and the 32-sample fades at run start,
 * run end and forced stop. They also check when the run's own mixer is used and how the delay and
 * reverb tails are ordered and fed. Helpers build constant buffers, split rendering into host
 * blocks and recompute a curve value from the motion tables.
 */
#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectRunProbes.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zm_effectrun_test {
using testsupport::ProbeEffect;
using testsupport::StereoBuffer;
using testsupport::TailStub;
using Output = ProbeEffect::Output;

namespace {

// A slot whose motions are all static at start 0, except the mix at 1.
ZM_SLM_SPECIAL quietSlot() {
    // The default record already holds these values, as the record's defaults test checks.
    return ZM_SLM_SPECIAL{};
}

// A constant input makes each output sample read directly as the gain applied to it.
StereoBuffer constant(std::size_t frames, float value) {
    StereoBuffer b(frames);
    std::fill(b.left.begin(), b.left.end(), value);
    std::fill(b.right.begin(), b.right.end(), value);
    return b;
}

// Processes the buffer from offset from to its end in host blocks.
void render(ZM_EffectRun& run, StereoBuffer& b, int hostBlock, std::size_t from = 0, std::size_t to = 0) {
    // A `to` of 0 means the buffer's end, so a range can never be cut to end at sample 0.
    const std::size_t end = to == 0 ? b.size() : to;
    for (std::size_t pos = from; pos < end; pos += static_cast<std::size_t>(hostBlock)) {
        // The last block is shortened to what remains, e.g. 2688 frames in blocks of 100 end with
        // a block of 88.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(hostBlock), end - pos));
        run.process(b.left.data() + pos, b.right.data() + pos, n);
    }
}

// The motion value a curve mode gives at run position p (the run's reading:
// points int(507 p) and the next, linear in between).
float curveExpected(int mode, float s, float e, double p) {
    // Modes 1 to 20 read table rows 0 to 19.
    const int c = mode - 1;
    // At p = 1, x is 507, so the reading touches point 508 with weight 0 and each row must hold at
    // least 509 points.
    const float x = static_cast<float>(p) * 507.0f;
    const int i0 = static_cast<int>(x);
    const float f = x - static_cast<float>(i0);
    const float w = motiondata[c][i0] + (motiondata[c][i0 + 1] - motiondata[c][i0]) * f;
    // Bipolar rows add (2e - 1) times the curve to the start, so e = 0.5 gives no depth; other
    // rows interpolate from s to e.
    const float v = motiondatabipo[c] ? s + (2.0f * e - 1.0f) * w : s + (e - s) * w;
    // The run clamps sent values the same way, e.g. a bipolar start of 0.9 with end 3 would pass
    // 1.
    return std::clamp(v, 0.0f, 1.0f);
}

// Each test gets a fresh default context; tests that need another rate or tempo build their own.
class EffectRunTest : public ::testing::Test {
protected:
    testsupport::EffectContext ctx;
};

}  // namespace

// 2048 samples at 32 per tick give 64 ticks inside the run, the 64th landing exactly on the end.
// The 640 extra samples add 20 clocks (640 / 32) that send nothing.
TEST_F(EffectRunTest, ARunOf2048SamplesTicks64TimesAndThenSendsNothing) {
    ProbeEffect probe(ctx.info, 0, 5, Output::Pass);
    ZM_EffectRun run(ctx.info);
    ZM_SLM_SPECIAL slot = quietSlot();
    slot.motions[0] = {0.0f, 1.0f, 0.25f, 0.25f, 1};  // linear 0 to 1
    slot.motions[2] = {0.7f, 0.2f, 0.25f, 0.25f, 0};  // static
    run.prepare(2048, &probe, &slot, false);
    EXPECT_EQ(1, probe.prepares);
    EXPECT_EQ(2048.0, probe.lastRunSamples);

    StereoBuffer b = testsupport::makeNoise(2048 + 640, 3);
    // Blocks of 100 do not line up with the 32-sample grid, so ticks fall inside host blocks.
    render(run, b, 100);
    EXPECT_EQ((64 + 20), probe.clocks);
    // Once past the end, the position stays at 1.
    EXPECT_EQ(1.0, run.position);
    for (long k = 1; k <= 64; ++k) {
        SCOPED_TRACE(k);
        const auto p0 = probe.sentAt(32 * k, 0);
        ASSERT_EQ(1u, p0.size());
        // The linear curve holds i / 512, so the value is 507 k / 64 / 512.
        EXPECT_NEAR(507.0 * k / 64.0 / 512.0, p0[0], 1e-6);
        EXPECT_EQ(std::vector<float>{0.7f}, probe.sentAt(32 * k, 2));
        // The mix, motion 4, is also sent once per tick even though it is static.
        EXPECT_EQ(1u, probe.sentAt(32 * k, 4).size());
    }
    // At the end x is 507 with f = 0, so the value is table point 507 itself.
    EXPECT_EQ(motiondata[0][507], probe.sentAt(2048, 0)[0]);
    // The start value is sent at sample 0, during prepare.
    EXPECT_EQ(0.0f, probe.sentAt(0, 0)[0]);
    for (const auto& p : probe.params)
        EXPECT_LE(p.sample, 2048) << "sent after the run's end";
}

// With a silent module the output is the dry gain. It rises by 1/32 per sample from 968, e.g.
// sample 984 gives 0.5, and stays at 1 after the run's end at 1000. Block sizes 1, 31 and 512 show
// the fade does not depend on how the host splits the buffer.
TEST_F(EffectRunTest, FadeOutCrossfadesToDryOverTheLast32Samples) {
    for (int hostBlock : {1, 31, 512}) {
        SCOPED_TRACE(hostBlock);
        ProbeEffect probe(ctx.info, 0, 5, Output::Silence);  // wet 0, dry 1: the output is the dry gain
        ZM_EffectRun run(ctx.info);
        run.fadeIn = false;
        run.fadeOut = true;
        ZM_SLM_SPECIAL slot = quietSlot();
        run.prepare(1000, &probe, &slot, false);
        EXPECT_EQ(1000, run.runLength);
        StereoBuffer b = constant(1200, 1.0f);
        render(run, b, hostBlock);
        for (int i = 0; i < 1200; ++i) {
            const float expected = i < 968 ? 0.0f : i < 1000 ? (i - 968) / 32.0f : 1.0f;
            ASSERT_NEAR(expected, b.left[i], 1e-6) << i;
            ASSERT_NEAR(expected, b.right[i], 1e-6) << i;
        }
    }
}

// Without fade-out the silent module keeps the output at 0 past the end, and elapsed counts every
// processed sample, up to 1500.
TEST_F(EffectRunTest, WithoutFadeOutTheModuleStaysAudiblePastTheEnd) {
    ProbeEffect probe(ctx.info, 0, 5, Output::Silence);
    ZM_EffectRun run(ctx.info);
    run.fadeIn = false;
    run.fadeOut = false;
    ZM_SLM_SPECIAL slot = quietSlot();
    run.prepare(1000, &probe, &slot, false);
    StereoBuffer b = constant(1500, 1.0f);
    render(run, b, 64);
    EXPECT_EQ(0.0, testsupport::peak(b.left));
    EXPECT_EQ(1500, run.elapsed);
}

// forceStop moves elapsed to 33 samples before the end (9967 of 10000) and turns fadeOut on, so
// the end fade finishes the run. Stops at 511 and 512 straddle the tick at 512, which shows the
// timing does not depend on the grid.
TEST_F(EffectRunTest, ForceStopGivesDry33SamplesLater) {
    for (int stopAt : {500, 511, 512, 900}) {
        SCOPED_TRACE(stopAt);
        ProbeEffect probe(ctx.info, 0, 5, Output::Silence);
        ZM_EffectRun run(ctx.info);
        run.fadeIn = false;
        run.fadeOut = false;
        ZM_SLM_SPECIAL slot = quietSlot();
        run.prepare(10000, &probe, &slot, false);
        StereoBuffer b = constant(1200, 1.0f);
        // Blocks of 7 seldom end on the tick grid, so the stop usually lands mid-cell.
        render(run, b, 7, 0, static_cast<std::size_t>(stopAt));
        run.forceStop();
        EXPECT_TRUE(run.fadeOut);
        EXPECT_EQ(10000 - 33, run.elapsed);
        render(run, b, 7, static_cast<std::size_t>(stopAt));
        for (int i = 0; i < 1200; ++i) {
            const int d = i - stopAt;  // samples after the stop
            // The two samples up to d = 1 stay wet; the dry gain then rises by 1/32 per sample,
            // e.g. d = 17 gives 0.5, and is full from d = 33.
            const float expected = d <= 1 ? 0.0f : d < 33 ? (d - 1) / 32.0f : 1.0f;
            ASSERT_NEAR(expected, b.left[i], 1e-6) << i;
        }
    }
}

// A steps parameter of 0.5 gives 8 steps: 96000 / 8 = 12000 samples, or 375 ticks of 32. Glide
// 0.75 makes the value glide, while 0.25 makes it jump.
TEST_F(EffectRunTest, SteppedRandomStepsEvery12000SamplesOfA96000SampleRun) {
    for (bool glide : {false, true}) {
        SCOPED_TRACE(glide);
        ProbeEffect probe(ctx.info, 0, 5, Output::Pass);
        ZM_EffectRun run(ctx.info);
        ZM_SLM_SPECIAL slot = quietSlot();
        const float s = 0.2f, e = 0.8f;
        slot.motions[1] = {s, e, 0.5f, glide ? 0.75f : 0.25f, kMotionSteppedRandom};
        const std::uint32_t pos = 77;
        // Fixing the shared random index makes the draws predictable: drawn(k) scales table entry
        // pos + k, wrapped at 512, into s to e.
        s_RandIndex.store(pos);
        run.prepare(96000, &probe, &slot, false);
        EXPECT_EQ(12000, run.randomStepLength[1]);
        auto drawn = [&](std::uint32_t k) { return s + (e - s) * s_RandVals[(pos + k) & 511u]; };
        EXPECT_NEAR(drawn(0), probe.sentAt(0, 1).at(0), 1e-6);

        StereoBuffer b(96000);
        render(run, b, 512);
        std::vector<float> v(3001);
        v[0] = probe.sentAt(0, 1).at(0);
        // v[k] is the value sent at tick k, and v[0] is the start value sent by prepare.
        for (long k = 1; k <= 3000; ++k)
            v[static_cast<std::size_t>(k)] = probe.sentAt(32 * k, 1).at(0);
        if (!glide) {
            int changes = 0;
            for (long k = 1; k <= 3000; ++k) {
                if (v[static_cast<std::size_t>(k)] == v[static_cast<std::size_t>(k - 1)])
                    continue;
                ++changes;
                // A change may occur only on a step boundary: tick 375, 750 and so on.
                ASSERT_EQ(0, k % 375) << "changed at tick " << k;
                // r1 and r2 were drawn at the start; step m draws the m + 1st value after them.
                EXPECT_NEAR(drawn(static_cast<std::uint32_t>(1 + k / 375)), v[static_cast<std::size_t>(k)], 1e-6);
            }
            // The boundaries at 375, 750 … 3000 give eight changes.
            EXPECT_EQ(8, changes);
        } else {
            // Linear within each step; each step ends at the value drawn for it.
            for (long m = 0; m < 8; ++m) {
                // Step m covers ticks 375 m to 375 m + 375.
                const std::size_t a = static_cast<std::size_t>(375 * m), z = a + 375;
                EXPECT_NEAR(drawn(static_cast<std::uint32_t>(m + 1)), v[z], 1e-4) << "step " << m;
                const float slope = (v[z] - v[a]) / 375.0f;
                for (std::size_t k = a + 1; k <= z; ++k)
                    ASSERT_NEAR(slope, v[k] - v[k - 1], 2e-6) << "tick " << k;
            }
        }
        // In both modes every sent value stays between start and end.
        for (float x : v) {
            ASSERT_GE(x, s - 1e-5f);
            ASSERT_LE(x, e + 1e-5f);
        }
    }
}

TEST_F(EffectRunTest, TieValueSwitchesAtTheFirstTickAtOrAfterOneStep) {
    struct Case {
        double tempo;
        long firstEndTick;
    };
    // 120 BPM: a step of 22050 samples, tick 690 is at 22080; 100 BPM:
    // 26460 samples, tick 827 at 26464.
    for (const Case& c : {Case{120.0, 690}, Case{100.0, 827}}) {
        SCOPED_TRACE(c.tempo);
        // 100 BPM: tick 826 at 26432 is still before the step's end.
        testsupport::EffectContext local(44100.0f, c.tempo);
        ProbeEffect probe(local.info, 0, 5, Output::Pass);
        ZM_EffectRun run(local.info);
        ZM_SLM_SPECIAL slot = quietSlot();
        slot.motions[0] = {0.3f, 0.9f, 0.25f, 0.25f, 13};
        // The run is two steps long, so the switch falls in the middle of the run.
        run.prepare(2 * local.info.samplesPerStep, &probe, &slot, false);
        EXPECT_EQ(0.3f, probe.sentAt(0, 0).at(0));
        StereoBuffer b(static_cast<std::size_t>(2 * local.info.samplesPerStep));
        render(run, b, 256);
        EXPECT_EQ(0.3f, probe.sentAt(32 * (c.firstEndTick - 1), 0).at(0));
        EXPECT_EQ(0.9f, probe.sentAt(32 * c.firstEndTick, 0).at(0));
        EXPECT_EQ(0.9f, probe.sentAt(32 * (c.firstEndTick + 100), 0).at(0));
    }
}

// Below five parameters the slot's mix of 0.3 and its mode choice 2 never reach a mixer, so every
// sample is the inverted input at full level.
TEST_F(EffectRunTest, ModulesWithFewerThanFiveParametersPlayWetAtMixOne) {
    for (auto [id, params] : {std::pair{5, 1}, std::pair{9, 4}}) {
        SCOPED_TRACE(id);
        ProbeEffect probe(ctx.info, id, params, Output::Invert);
        // The module starts with 3, so a final 2 shows that the slot's choice was written over it.
        probe.attributes[4] = 3;
        ZM_EffectRun run(ctx.info);
        run.fadeIn = false;
        run.fadeOut = false;
        ZM_SLM_SPECIAL slot = quietSlot();
        slot.setAttribute(4, 2);
        slot.motions[4].startValue = 0.3f;
        run.prepare(4000, &probe, &slot, false);
        EXPECT_FALSE(run.useMixer);
        EXPECT_EQ(0, run.mixer.getMode());
        EXPECT_EQ(1.0f, run.mixer.getMix());
        StereoBuffer b = constant(4000, 0.5f);
        render(run, b, 333);
        for (float x : b.left)
            ASSERT_EQ(-0.5f, x);
        EXPECT_EQ(2, probe.attributes[4]);  // the slot's choice still reaches the module
    }
}

// Only ids 0 to 2, 4, 5, 7 to 14 and 16 use the mixer. The tail ids 3, 6 and 15 never do, and
// neither do ids outside 0 to 16. Modules below five parameters and a prepare with noMixer set do
// not use it either. Six parameters count like five.
TEST_F(EffectRunTest, TheRunsMixerIsUsedByFiveParameterModulesOtherThanTheTails) {
    for (int id = -1; id <= 18; ++id) {
        const bool expected = (id >= 0 && id <= 2) || id == 4 || id == 5 || (id >= 7 && id <= 14) || id == 16;
        for (int params : {1, 4, 5, 6}) {
            for (bool noMixer : {false, true}) {
                ProbeEffect probe(ctx.info, id, params, Output::Pass, false);
                ZM_EffectRun run(ctx.info);
                ZM_SLM_SPECIAL slot;
                run.prepare(1000, &probe, &slot, noMixer);
                EXPECT_EQ(expected && params >= 5 && !noMixer, run.useMixer)
                    << "id " << id << " params " << params << " noMixer " << noMixer;
            }
        }
    }
}

TEST_F(EffectRunTest, TheMixerTakesModeAndMixFromTheModule) {
    // Id 10 is one of the ids that use the run's mixer.
    ProbeEffect probe(ctx.info, 10, 5, Output::Silence);
    ZM_EffectRun run(ctx.info);
    run.fadeIn = false;
    run.fadeOut = false;
    ZM_SLM_SPECIAL slot = quietSlot();
    // The slot's choice for key 4 sets the mixer mode.
    slot.setAttribute(4, 2);                          // "Dry + Wet"
    slot.motions[4] = {1.0f, 0.0f, 0.25f, 0.25f, 1};  // mix falls linearly from 1 to 0
    run.prepare(3200, &probe, &slot, false);
    EXPECT_EQ(2, run.mixer.getMode());
    StereoBuffer b = constant(3200, 1.0f);
    render(run, b, 64);
    // The wet part is silent, the dry part at gain 1 in this mode: what
    // moves is the mix, which the mixer follows tick by tick.
    EXPECT_NEAR(0.0f, run.mixer.getMix(), 0.02f);
    // With the slot's choices cleared, the mixer mode comes from the module's own attribute 4.
    slot.clearAttributes();
    probe.attributes[4] = 0;  // "Linear": output = 1 - mix
    run.prepare(3200, &probe, &slot, false);
    b = constant(3200, 1.0f);
    render(run, b, 64);
    // The mix falls from 1 to 0 over the run, so 1 - mix goes from about 0 through about 0.5 at
    // mid-run to about 0.98 by the last sample.
    EXPECT_NEAR(0.0f, b.left[40], 0.02f);
    EXPECT_NEAR(0.5f, b.left[1600 + 40], 0.02f);
    EXPECT_NEAR(0.98f, b.left[3199], 0.01f);
}

// Start values outside 0 to 1 are clamped and NaN fields are replaced, so every value sent, at
// start and during the run, lies in 0 to 1.
TEST_F(EffectRunTest, StartValuesAndChoicesReachTheModuleInRangeAndInKeyOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ProbeEffect probe(ctx.info, 0, 5, Output::Pass);
    ZM_EffectRun run(ctx.info);
    ZM_SLM_SPECIAL slot;
    slot.motions[0] = {1.5f, 0.5f, 0.25f, 0.25f, 0};
    // A start of -2 clamps to 0 for mode 3.
    slot.motions[1] = {-2.0f, 0.5f, 0.25f, 0.25f, 3};
    slot.motions[2] = {0.9f, 3.0f, 0.25f, 0.25f, 7};  // bipolar: the depth would push past 1
    slot.motions[3] = {nan, nan, nan, nan, 22};
    slot.motions[4] = {nan, 0.5f, 0.25f, 0.25f, 40};  // unknown mode: static
    slot.setAttribute(4, 1);
    slot.setAttribute(0, 2);
    slot.setAttribute(3, 5);
    run.prepare(5000, &probe, &slot, false);
    // Motion 3 became a stepped random from 0 to 0.5 (the defaults).
    const float low[] = {1.0f, 0.0f, 0.9f, 0.0f, 1.0f};
    const float high[] = {1.0f, 0.0f, 0.9f, 0.5f, 1.0f};
    for (unsigned i = 0; i < 5; ++i) {
        const auto sent = probe.sentAt(0, i);
        ASSERT_EQ(1u, sent.size());
        EXPECT_GE(sent[0], low[i]) << i;
        EXPECT_LE(sent[0], high[i]) << i;
    }
    // Choices reach the module in ascending key order 0, 3, 4, although they were set as 4, 0, 3.
    EXPECT_EQ((std::vector<int>{0, 3, 4}), probe.attributeCalls);
    // Key 4's choice 1 sets the mixer mode.
    EXPECT_EQ(1, run.mixer.getMode());

    StereoBuffer b = testsupport::makeNoise(5000, 9);
    render(run, b, 128);
    for (const auto& p : probe.params) {
        ASSERT_GE(p.value, 0.0f);
        ASSERT_LE(p.value, 1.0f);
    }
    EXPECT_TRUE(testsupport::allFinite(b));
}

// With fade-in the mixer ramps for 32 samples from gains 1 and 0 at indices 0 and 2. With a silent
// module the output therefore falls as 1 - i / 32. continuesPrevious is handed to the module's
// prepare.
TEST_F(EffectRunTest, FadeInStartsDryAndHandsTheFlagToTheModule) {
    for (bool continues : {false, true}) {
        ProbeEffect probe(ctx.info, 0, 5, Output::Silence);
        ZM_EffectRun run(ctx.info);
        run.fadeIn = true;
        run.continuesPrevious = continues;
        ZM_SLM_SPECIAL slot = quietSlot();
        run.prepare(4000, &probe, &slot, false);
        EXPECT_EQ(continues, probe.lastContinues);
        EXPECT_FALSE(run.mixer.isBypassed());
        EXPECT_EQ(32, run.mixer.getRampCount());
        EXPECT_EQ(1.0f, run.mixer.getCurrentGains()[0]);
        EXPECT_EQ(0.0f, run.mixer.getCurrentGains()[2]);
        StereoBuffer b = constant(100, 1.0f);
        render(run, b, 5);
        for (int i = 0; i < 100; ++i)
            ASSERT_NEAR(i < 32 ? 1.0f - i / 32.0f : 0.0f, b.left[i], 1e-6) << i;
    }
}

// All 20 curve modes, over a rising, a full and a falling range, must be heard as curveExpected at
// each tick. For example, at tick 32 mode 1 reads point 253.5 (0.5 × 507) of its row.
TEST_F(EffectRunTest, EveryCurveIsHeardAsItsMotionValueAtEveryTick) {
    struct Range {
        float s, e;
    };
    for (int mode = 1; mode <= 20; ++mode) {
        for (Range r : {Range{0.3f, 0.8f}, Range{0.0f, 1.0f}, Range{0.6f, 0.1f}}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " start " << r.s << " end " << r.e);
            ProbeEffect probe(ctx.info, 0, 5, Output::GainByParam0, false);
            ZM_EffectRun run(ctx.info);
            run.fadeIn = false;
            run.fadeOut = false;
            ZM_SLM_SPECIAL slot = quietSlot();
            slot.motions[0] = {r.s, r.e, 0.25f, 0.25f, mode};
            run.prepare(2048, &probe, &slot, false);
            // The 32 extra samples hold the value sent at tick 64.
            StereoBuffer b = constant(2048 + 32, 1.0f);
            render(run, b, 100);
            for (int k = 0; k <= 64; ++k) {
                // Samples after tick k carry the value sent at tick k (the
                // start value before tick 1). Mode 13 holds its start within
                // the first step.
                const float expected = mode == 13 ? r.s : curveExpected(mode, r.s, r.e, k / 64.0);
                for (int j : {0, 31})
                    ASSERT_NEAR(expected, b.left[static_cast<std::size_t>(32 * k + j)], 1e-5) << "tick " << k;
            }
        }
    }
}

TEST(EffectRunFollower, AttackReaches99PercentIn1MsAndReleaseFalls40DbInItsTime) {
    testsupport::EffectContext ctx(48000.0f, 120.0);
    ProbeEffect probe(ctx.info, 0, 5, Output::GainByParam0, false);
    ZM_EffectRun run(ctx.info);
    run.fadeIn = false;
    ZM_SLM_SPECIAL slot = quietSlot();
    slot.motions[0] = {0.0f, 1.0f, 0.0f, 0.25f, kMotionEnvelopeFollower};  // attack 1 ms, release 1002 ms
    run.prepare(1e6, &probe, &slot, false);

    StereoBuffer step = constant(96, 1.0f);
    render(run, step, 48, 0, 48);
    // After 48 samples of input 1 the level is exactly 0.99, i.e. 0.01 of the distance is left
    // after one attack time.
    EXPECT_NEAR(0.99, run.followers[0].level, 1e-9);
    render(run, step, 48, 48);
    // Heard after tick 2 (sample 64): 1 - (1 - L)^2 of the level at sample 64.
    const double level64 = 1.0 - std::pow(0.01, 64.0 / 48.0);
    EXPECT_NEAR(1.0 - (1.0 - level64) * (1.0 - level64), step.left[70], 1e-5);

    const double before = run.followers[0].level;
    StereoBuffer quiet(48096);  // 1002 ms
    render(run, quiet, 512);
    // 48096 silent samples scale the level by 0.01, a fall of 40 dB.
    EXPECT_NEAR(0.01, run.followers[0].level / before, 1e-6);

    // The level carries over into the next run.
    const double carried = run.followers[0].level;
    run.prepare(1e6, &probe, &slot, false);
    EXPECT_EQ(carried, run.followers[0].level);
}

TEST(EffectRunFollower, FollowersRestOnceTheRunHasPassedItsEndWithinACall) {
    testsupport::EffectContext ctx(48000.0f, 120.0);
    ProbeEffect probe(ctx.info, 0, 5, Output::Pass, false);
    ZM_SLM_SPECIAL slot = quietSlot();
    slot.motions[0] = {0.0f, 1.0f, 0.5f, 0.25f, kMotionEnvelopeFollower};
    // A run of 64 samples: the tick at 96 passes the end, so samples 96 to
    // 127 of the same call leave the level alone.
    ZM_EffectRun run(ctx.info), reference(ctx.info);
    run.prepare(64, &probe, &slot, false);
    reference.prepare(64, &probe, &slot, false);
    StereoBuffer b = constant(128, 1.0f);
    // One call of 128 samples is set against a reference given only 96; equal levels show that
    // samples 96 to 127 were skipped.
    run.process(b.left.data(), b.right.data(), 128);
    StereoBuffer r = constant(96, 1.0f);
    reference.process(r.left.data(), r.right.data(), 96);
    EXPECT_EQ(reference.followers[0].level, run.followers[0].level);
    // The level is above 0, so the follower did run before the end.
    EXPECT_GT(run.followers[0].level, 0.0);
}

// Tails play in the order delay, reverb, reverb 2, each only while fed or not silent, and always
// before the run's module. The module, id 0, shows twice per 64-sample block, once per 32-sample
// tick.
TEST_F(EffectRunTest, TailsPlayInOrderWhileFedOrRinging) {
    struct Case {
        const char* name;
        bool delayFeed, delaySilent, reverbFeed, reverbSilent, reverb2Feed, reverb2Silent;
        std::vector<int> expected;  // module ids in processing order for a 64-sample block
    };
    const Case cases[] = {
        {"all fed", true, true, true, true, true, true, {3, 6, 15, 0, 0}},
        {"draining delay, silent reverb, fed reverb 2", false, false, false, true, true, true, {3, 15, 0, 0}},
        {"all silent and unfed", false, true, false, true, false, true, {0, 0}},
        {"ringing reverb only", false, true, false, false, false, true, {6, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> sequence;
        TailStub delay(ctx.info, 3), reverb(ctx.info, 6), reverb2(ctx.info, 15);
        ProbeEffect probe(ctx.info, 0, 5, Output::Pass, false);
        for (auto* t : std::initializer_list<TailStub*>{&delay, &reverb, &reverb2})
            t->sequence = &sequence;
        probe.sequence = &sequence;
        ZM_EffectRun run(ctx.info);
        run.setTailEffects(&delay, &reverb, &reverb2);
        ZM_SLM_SPECIAL slot = quietSlot();
        run.prepare(4000, &probe, &slot, false);
        EXPECT_FALSE(delay.feed || reverb.feed || reverb2.feed) << "a run of another module stops every feed";
        delay.feed = c.delayFeed;
        delay.silent = c.delaySilent;
        reverb.feed = c.reverbFeed;
        reverb.silent = c.reverbSilent;
        reverb2.feed = c.reverb2Feed;
        reverb2.silent = c.reverb2Silent;
        StereoBuffer b(64);
        run.process(b.left.data(), b.right.data(), 64);
        EXPECT_EQ(c.expected, sequence);
    }
}

// Preparing a tail as the run's module feeds it, clears its silent flag and counter, and skips its
// prepare, fade-out and mixer. Other tails lose their feed but keep their counters.
TEST_F(EffectRunTest, ARunOfATailModuleFeedsItWithoutPreparingOrFading) {
    std::vector<int> sequence;
    TailStub delay(ctx.info, 3), reverb(ctx.info, 6), reverb2(ctx.info, 15);
    for (auto* t : std::initializer_list<TailStub*>{&delay, &reverb, &reverb2})
        t->sequence = &sequence;
    ProbeEffect probe(ctx.info, 0, 5, Output::Pass, false);
    probe.sequence = &sequence;
    ZM_EffectRun run(ctx.info);
    run.setTailEffects(&delay, &reverb, &reverb2);
    ZM_SLM_SPECIAL slot = quietSlot();

    reverb.feed = true;
    reverb.silent = false;
    reverb.silenceCounter = 77;
    delay.feed = false;
    delay.silent = true;
    delay.silenceCounter = 123;
    run.fadeIn = true;
    run.fadeOut = true;
    run.prepare(1000, &delay, &slot, false);
    EXPECT_TRUE(delay.feed);
    EXPECT_FALSE(delay.silent);
    EXPECT_EQ(0, delay.silenceCounter);
    EXPECT_FALSE(reverb.feed);
    EXPECT_EQ(77, reverb.silenceCounter);
    EXPECT_EQ(0, delay.prepares);
    EXPECT_FALSE(run.fadeOut);
    EXPECT_FALSE(run.useMixer);
    EXPECT_EQ(0, run.mixer.getRampCount());
    // Current gains already equal the targets, so no ramp is pending.
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(run.mixer.getTargetGains()[g], run.mixer.getCurrentGains()[g]);

    // The delay is the run's module: it plays in the module path only.
    StereoBuffer b = constant(64, 0.5f);
    run.process(b.left.data(), b.right.data(), 64);
    // The delay appears twice, once per tick of the block.
    EXPECT_EQ((std::vector<int>{6, 3, 3}), sequence);  // the reverb still rings (not silent)
    EXPECT_GT(b.left[63], 0.5f);                       // dry plus echo, at full level from the start

    // A filter run next: the delay, no longer fed, sounds first as a tail.
    sequence.clear();
    reverb.silent = true;
    run.prepare(1000, &probe, &slot, false);
    EXPECT_FALSE(delay.feed);
    EXPECT_EQ(1, probe.prepares);
    b = StereoBuffer(64);
    run.process(b.left.data(), b.right.data(), 64);
    // The delay, unfed but not silent, plays as a tail before the filter's two ticks.
    EXPECT_EQ((std::vector<int>{3, 0, 0}), sequence);
    EXPECT_GT(std::fabs(b.left[10]), 0.0f) << "the echo rings on through the next run";
}

// Stopping a run whose module is a tail ends every feed and clears every tail's silent flag. It
// adds no fade and leaves elapsed and the run's module unchanged.
TEST_F(EffectRunTest, ForceStopOnATailOnlyEndsTheFeed) {
    TailStub delay(ctx.info, 3, true, 0.99f), reverb(ctx.info, 6), reverb2(ctx.info, 15);
    ZM_EffectRun run(ctx.info);
    run.setTailEffects(&delay, &reverb, &reverb2);
    ZM_SLM_SPECIAL slot = quietSlot();
    run.prepare(10000, &delay, &slot, false);
    StereoBuffer b = constant(600, 0.5f);
    render(run, b, 64, 0, 300);
    reverb.feed = true;
    reverb.silent = true;
    run.forceStop();
    EXPECT_FALSE(delay.feed);
    EXPECT_FALSE(reverb.feed);
    EXPECT_FALSE(reverb.silent);  // every tail drains from now on
    EXPECT_FALSE(run.fadeOut);
    EXPECT_EQ(300, run.elapsed);
    EXPECT_EQ(&delay, static_cast<TailStub*>(run.effect));
    // With the rest of the input zeroed, whatever sounds later is the echo alone.
    std::fill(b.left.begin() + 300, b.left.end(), 0.0f);
    std::fill(b.right.begin() + 300, b.right.end(), 0.0f);
    render(run, b, 64, 300);
    EXPECT_GT(b.left[599], 0.01f) << "the delay keeps ringing in the lane";
}

// 32-sample host blocks give the reference output, and blocks of 1, 31, 33, 100 and 512 must match
// it. The module must only see blocks inside one 32-sample cell, e.g. the first 100-sample block
// is cut as 32, 32, 32 and 4.
TEST_F(EffectRunTest, AnyHostBlockPartitionGivesTheSameOutputOnTheControlGrid) {
    const auto input = testsupport::makeNoise(3600, 21);
    auto play = [&](int hostBlock, ProbeEffect& probe) {
        ZM_EffectRun run(ctx.info);
        ZM_SLM_SPECIAL slot;
        slot.motions[0] = {0.2f, 0.9f, 0.25f, 0.25f, 14};
        slot.motions[1] = {0.1f, 0.7f, 0.4f, 0.8f, kMotionSteppedRandom};
        slot.motions[2] = {0.0f, 1.0f, 0.1f, 0.1f, kMotionEnvelopeFollower};
        slot.motions[4] = {1.0f, 0.2f, 0.25f, 0.25f, 9};  // the mix moves too
        run.fadeIn = true;
        run.fadeOut = true;
        // Resetting the random index makes every play draw the same stepped values.
        s_RandIndex.store(5);
        run.prepare(3000, &probe, &slot, false);
        StereoBuffer b = input;
        render(run, b, hostBlock);
        return b;
    };
    ProbeEffect refProbe(ctx.info, 0, 5, Output::GainByParam0);
    const StereoBuffer reference = play(32, refProbe);
    for (int hostBlock : {1, 31, 33, 100, 512}) {
        SCOPED_TRACE(hostBlock);
        ProbeEffect probe(ctx.info, 0, 5, Output::GainByParam0);
        const StereoBuffer out = play(hostBlock, probe);
        // The module's output is exact; a mixer ramp cut by a host block
        // may differ in the last bit of a gain.
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(reference.left[i], out.left[i], 1e-6) << i;
            ASSERT_NEAR(reference.right[i], out.right[i], 1e-6) << i;
        }
        for (const auto& blk : probe.blocks) {
            ASSERT_GE(blk.count, 1);
            ASSERT_LE(blk.count, 32);
            ASSERT_LE(blk.start % 32 + blk.count, 32) << "block at " << blk.start << " crosses the grid";
        }
        // Every input sample reaches the module exactly once, including the 600 past the run's
        // end.
        EXPECT_EQ(3600, probe.samples);
    }
}

TEST_F(EffectRunTest, FadesAtRunBoundariesAreClickless) {
    const float amplitude = 0.5f;
    const auto sine = testsupport::makeSine(4000, 1000.0, 44100.0, amplitude);
    float sineStep = 0.0f;
    for (std::size_t i = 1; i < sine.size(); ++i)
        sineStep = std::max(sineStep, std::fabs(sine.left[i] - sine.left[i - 1]));
    // A crossfade between the sine and its inverse moves by at most 2A/32 per sample, so that term
    // is added to the sine's own largest step.
    const float bound = sineStep + 2.0f * amplitude / 32.0f + 1e-6f;

    for (bool secondFadesIn : {true, false}) {
        for (bool stopEarly : {false, true}) {
            SCOPED_TRACE(testing::Message() << "fade in " << secondFadesIn << " force stop " << stopEarly);
            ProbeEffect probe(ctx.info, 0, 5, Output::Invert, false);
            ZM_EffectRun run(ctx.info);
            ZM_SLM_SPECIAL slot = quietSlot();
            StereoBuffer b = sine;
            run.fadeIn = true;
            run.fadeOut = true;
            run.prepare(1000, &probe, &slot, false);
            render(run, b, 64, 0, stopEarly ? 700 : 1000);
            if (stopEarly) {
                run.forceStop();
                render(run, b, 64, 700, 1000);
            }
            // The second run may start right after the first without fade-in; the third always
            // fades in.
            run.fadeIn = secondFadesIn;
            run.prepare(1500, &probe, &slot, false);
            render(run, b, 64, 1000, 2500);
            run.fadeIn = true;
            run.prepare(1500, &probe, &slot, false);
            render(run, b, 64, 2500);
            float worst = std::fabs(b.left[0]);  // from silence before the first run
            for (std::size_t i = 1; i < b.size(); ++i)
                worst = std::max(worst, std::fabs(b.left[i] - b.left[i - 1]));
            EXPECT_LE(worst, bound);
            // It did play: wet (inverted) in the middle of a run.
            EXPECT_NEAR(-sine.left[1700], b.left[1700], 1e-6);
        }
    }
}

// Empty, negative, NaN and huge run lengths, and steps of a single sample, must still give a step
// length and run length of at least 1 and a finite glide. Every sent value of motion 0 must stay
// within 0.1 to 0.9.
TEST_F(EffectRunTest, ShortRandomStepsAndDegenerateRunLengthsStayFinite) {
    struct Case {
        double runSamples;
        float stepsParam;
        float glide;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {160.0, 0.5f, 0.25f},                       // 8 steps of 20 samples
        {160.0, 0.5f, 0.75f}, {20.0, 1.0f, 0.75f},  // 16 steps of 1 sample
        {1.0, 1.0f, 0.75f},   {0.0, 0.5f, 0.75f},  {-50.0, 0.5f, 0.75f}, {nan, 0.5f, 0.75f}, {1e12, 0.5f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runSamples);
        ProbeEffect probe(ctx.info, 0, 5, Output::GainByParam0);
        ZM_EffectRun run(ctx.info);
        ZM_SLM_SPECIAL slot = quietSlot();
        slot.motions[0] = {0.1f, 0.9f, c.stepsParam, c.glide, kMotionSteppedRandom};
        run.prepare(c.runSamples, &probe, &slot, false);
        EXPECT_GE(run.randomStepLength[0], 1);
        EXPECT_GE(run.runLength, 1);
        EXPECT_TRUE(std::isfinite(run.randomGlide[0]));
        StereoBuffer b = testsupport::makeNoise(400, 4);
        render(run, b, 37);
        EXPECT_TRUE(testsupport::allFinite(b));
        for (const auto& p : probe.params) {
            if (p.index != 0)
                continue;
            ASSERT_TRUE(std::isfinite(p.value));
            ASSERT_GE(p.value, 0.1f - 1e-5f);
            ASSERT_LE(p.value, 0.9f + 1e-5f);
        }
    }
}

// With no prepared module, process only calls the tails, and the reverb slots may be null.
TEST_F(EffectRunTest, AnIdleRunOnlySoundsTheTails) {
    TailStub delay(ctx.info, 3, false);
    delay.silent = false;
    ZM_EffectRun run(ctx.info);
    run.setTailEffects(&delay, nullptr, nullptr);
    StereoBuffer b = constant(64, 0.25f);
    run.process(b.left.data(), b.right.data(), 64);
    EXPECT_EQ(1, delay.blockCalls);
    EXPECT_EQ(0.25f, b.left[63]);  // the stub adds no echo while not fed
    run.process(b.left.data(), b.right.data(), 0);
    run.process(b.left.data(), b.right.data(), -5);
    EXPECT_EQ(2, delay.blockCalls);  // a call of 0 samples still reaches the tail; a negative count does not
    run.forceStop();
    // forceStop with no run leaves the module null.
    EXPECT_EQ(nullptr, run.effect);
}

// A NaN sample must not poison the follower level, and the level still climbs above 0.9 on the
// next block of 1.
TEST_F(EffectRunTest, FollowersSurviveBadInput) {
    ProbeEffect probe(ctx.info, 0, 5, Output::GainByParam0, false);
    ZM_EffectRun run(ctx.info);
    ZM_SLM_SPECIAL slot = quietSlot();
    slot.motions[0] = {0.0f, 1.0f, 0.0f, 0.0f, kMotionEnvelopeFollower};
    run.prepare(1e6, &probe, &slot, false);
    StereoBuffer b = constant(64, 0.5f);
    b.left[3] = std::numeric_limits<float>::quiet_NaN();
    render(run, b, 64);
    EXPECT_TRUE(std::isfinite(run.followers[0].level));
    StereoBuffer after = constant(64, 1.0f);
    render(run, after, 64);
    EXPECT_GT(run.followers[0].level, 0.9);
    EXPECT_TRUE(std::isfinite(after.left[40]));
}

}  // namespace zm_effectrun_test
