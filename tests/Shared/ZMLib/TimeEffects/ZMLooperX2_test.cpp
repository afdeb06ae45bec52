/*
 * Drives ZMLooperX2 through blockprocess, usually one sample at a time, and watches its public
 * state (L, rate, fadingIn, running, captureIndex, S, bar) between samples. allWet skips the mix
 * ramp so output is wet from the first sample, and playSamples feeds a constant input while a
 * callback inspects the module after each sample. The tests cover the first note and the dry case,
 * steps that repeat unchanged, steps that shrink or grow, a rising rate, a size change waiting for
 * a step end, the fade-in length and tempo changes.
 */
#include "Shared/ZMLib/TimeEffects/ZMLooperX2.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Index 0 gives 1.0 and index 15 gives 0; for example, i = 4 gives 1 - 4/15 ≈ 0.733, which the
// tests pair with "1/4".
float sizeFor(int i) {
    return 1.0f - static_cast<float>(i) / 15.0f;
}

// Setting m and a zero mStep directly, not only the target, means no samples are spent ramping
// from dry to wet.
void allWet(ZMLooperX2& m) {
    m.setdrywet(1.0f);
    m.mix.m = 1.0f;
    m.mix.mStep = 0.0f;
}

// Plays n samples of value v one sample at a time, calling each after
// every sample.
void playSamples(ZMLooperX2& m, long n, float v, const std::function<void(float)>& each) {
    for (long i = 0; i < n; ++i) {
        float l = v, r = v;
        m.blockprocess(&l, &r, 1);
        each(l);
    }
}

// The step lengths in the order the steps start, over n samples.
std::vector<unsigned> stepLengths(ZMLooperX2& m, long n) {
    // The length in use before playing is the first entry; a new entry is added only when L
    // differs from the last one, so one entry stands for each run of equal steps.
    std::vector<unsigned> lengths{m.L};
    playSamples(m, n, 0.5f, [&](float) {
        if (m.L != lengths.back())
            lengths.push_back(m.L);
    });
    return lengths;
}

}  // namespace

// With the default dry/wet the block comes back unchanged and captureIndex stays 0; the second
// module is fed in blocks of 32 and must output its input exactly.
TEST(ZMLooperX2, FirstNoteSoundsAtOnceAndNothingIsCapturedWhileDry) {
    EffectContext ctx;
    ZMLooperX2 dry(1, ctx.info);
    StereoBuffer in = testsupport::makeNoise(256, 2, 0.5f);
    StereoBuffer out = in;
    dry.blockprocess(out.left.data(), out.right.data(), 256);
    EXPECT_EQ(in.left, out.left);
    EXPECT_EQ(0u, dry.captureIndex);

    ZMLooperX2 m(1, ctx.info);
    allWet(m);
    out = in;
    for (int i = 0; i < 256; i += 32)
        m.blockprocess(out.left.data() + i, out.right.data() + i, 32);
    // Wet only: the note reads the samples being captured, at full level.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(in.left[i], out.left[i]) << i;
}

TEST(ZMLooperX2, NeutralChangesRepeatTheSameStepForEver) {
    for (float pChange : {0.5f, 0.505f, 0.495f}) {
        EffectContext ctx;
        ZMLooperX2 m(1, ctx.info);
        m.setParameter(3, pChange);
        allWet(m);
        const unsigned L = m.L;  // "1/8": 11025
        EXPECT_EQ(11025u, L);
        StereoBuffer noise = testsupport::makeNoise(88200, 5, 0.5f);
        for (std::size_t i = 0; i < 88200; ++i) {
            float l = noise.left[i], r = noise.right[i];
            m.blockprocess(&l, &r, 1);
        }
        // After the capture every step sounds the same: the captured audio
        // from its start.
        std::vector<float> out;
        std::vector<std::size_t> starts;
        // Seeding was with the current flag keeps a fade-in already running when playback starts
        // from being counted as a step start.
        bool was = m.fadingIn;
        playSamples(m, 5 * L, 0.0f, [&](float y) {
            if (m.fadingIn && !was)
                starts.push_back(out.size());
            was = m.fadingIn;
            out.push_back(y);
        });
        EXPECT_EQ(1.0f, m.rate) << pChange;
        EXPECT_EQ(L, m.L);
        ASSERT_GE(starts.size(), 4u);
        // A step is measured between two fade-in starts and only has to be within 50 samples of L,
        // while steps 0→1 and 2→3 must be exactly equal.
        const std::size_t step = starts[1] - starts[0];
        EXPECT_EQ(step, starts[3] - starts[2]);
        EXPECT_NEAR(static_cast<double>(L), static_cast<double>(step), 50.0);
        // Two steps are compared over twice the step length, so the tail into the next step must
        // match as well.
        for (std::size_t i = 0; i < 2 * step; ++i)
            ASSERT_EQ(out[starts[0] + i], out[starts[1] + i]) << pChange << " at " << i;
        // Each step replays the start of the capture (past its fade-in).
        for (std::size_t k = 0; k < starts.size() && starts[k] + 2000 <= out.size(); ++k)
            for (std::size_t i = 41; i < 2000; ++i)
                ASSERT_FLOAT_EQ(noise.left[i], out[starts[k] + i]) << pChange << " step " << k << " at " << i;
    }
}

TEST(ZMLooperX2, StepChangeShrinksOrGrowsWithinItsLimits) {
    struct Case {
        float sChange;
        std::vector<unsigned> lengths;
    };
    // Shrinking goes 22050, 11025, 5512 and so on down to a last length of 322; growing takes 1.5
    // times the last length with the fraction dropped (33075 × 1.5 = 49612.5 gives 49612) until it
    // is held at 88200.
    const std::vector<Case> cases{
        {0.0f, {22050, 11025, 5512, 2756, 1378, 1033, 774, 580, 435, 326, 322}},
        {1.0f, {22050, 33075, 49612, 74418, 88200}},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        ZMLooperX2 m(1, ctx.info);
        m.setParameter(0, sizeFor(4));  // "1/4"
        m.setParameter(2, c.sChange);
        m.unprepare();
        m.setParameter(4, 1.0f);  // a start from rest with the new size
        allWet(m);
        EXPECT_EQ(c.lengths, stepLengths(m, 400000)) << c.sChange;
    }
}

// With pitch change 1 each new step raises the rate by 1.15 times until it stops at 4.
TEST(ZMLooperX2, PitchChangeRaisesTheRateBy15PercentUpTo4) {
    EffectContext ctx;
    ZMLooperX2 m(1, ctx.info);
    m.setParameter(0, sizeFor(8));  // "1/16"
    m.setParameter(3, 1.0f);
    m.unprepare();
    m.setParameter(4, 1.0f);
    allWet(m);
    std::vector<float> rates{m.rate};
    playSamples(m, 200000, 0.5f, [&](float) {
        if (m.rate != rates.back())
            rates.push_back(m.rate);
    });
    ASSERT_GE(rates.size(), 3u);
    for (std::size_t i = 1; i + 1 < rates.size(); ++i)
        EXPECT_FLOAT_EQ(rates[i - 1] * 1.15f, rates[i]);
    EXPECT_EQ(4.0f, rates.back());
    // Because 4.6 / 1.15 = 4, this means the rate before the last one was below 4, so the final
    // step was clamped down to 4.
    EXPECT_LT(rates[rates.size() - 2] * 1.15f, 4.6f);
}

TEST(ZMLooperX2, SizeChangeWaitsForAStepEndAndGateZeroLeavesStepsRunning) {
    EffectContext ctx;
    ZMLooperX2 m(1, ctx.info);
    allWet(m);
    m.setParameter(4, 0.7f);  // a re-trigger: the note restarts 40 samples on
    playSamples(m, 100, 0.5f, [](float) {});
    m.setParameter(0, sizeFor(4));
    m.setParameter(4, 0.0f);  // Gate 0: steps go on
    // Gate 0 stops running at once, but L keeps the old 11025; the "1/4" size of 22050 arrives
    // only after that step ends.
    EXPECT_FALSE(m.running);
    EXPECT_EQ(11025u, m.L);
    std::vector<float> out;
    playSamples(m, 11025 + 4000, 0.5f, [&](float y) { out.push_back(y); });
    EXPECT_EQ(22050u, m.L);
    // The second step sounds after the gate went to 0.
    double energy = 0.0;
    // The sum starts at sample 11025, the first step's end, so only a step started after the gate
    // went to 0 can supply this energy.
    for (std::size_t i = 11025; i < out.size(); ++i)
        energy += out[i] * out[i];
    EXPECT_GT(energy, 100.0);
}

TEST(ZMLooperX2, FadeInLasts41Samples) {
    EffectContext ctx;
    ZMLooperX2 m(1, ctx.info);
    allWet(m);
    int fadeIn = 0;
    bool seen = false;
    // 11025 + 100 samples is enough to pass the first step's end and the fade-in of the next step.
    playSamples(m, 11025 + 100, 1.0f, [&](float) {
        if (m.fadingIn) {
            ++fadeIn;
            seen = true;
        }
    });
    EXPECT_TRUE(seen);
    // The flag is cleared by the 41st sample, which it also plays.
    EXPECT_EQ(40, fadeIn);
    EXPECT_FALSE(m.fadingIn);
}

TEST(ZMLooperX2, ReadsStayInsideTheBuffersThroughTempoChanges) {
    EffectContext ctx(44100.0f, 45.0);
    ZMLooperX2 m(1, ctx.info);
    m.setParameter(0, 1.0f);  // "bar"
    m.setParameter(3, 1.0f);
    m.setParameter(2, 1.0f);
    allWet(m);
    // i steps by 32, so i % 9000 == 0 holds only at i = 0 and 36000 within 60000; that gives gate
    // 0.1 and then 0.7, because 36000 % 7 = 6.
    for (double bpm : {testsupport::kFastestTempo, 45.0, testsupport::kFastestTempo, 45.0}) {
        ctx.info.setTempo(bpm);
        ASSERT_EQ(bpm, ctx.info.tempo);
        ctx.tempoClients.informClientsBPM();
        // S, compared here with the bar, must not exceed the bar that was just recomputed, even
        // after the tempo jumps from 45 BPM to the fastest.
        EXPECT_LE(m.S, static_cast<unsigned>(m.bar));
        StereoBuffer b = testsupport::makeNoise(60000, 7, 0.5f);
        for (int i = 0; i < 60000; i += 32) {
            m.blockprocess(b.left.data() + i, b.right.data() + i, 32);
            if (i % 9000 == 0)
                m.setParameter(4, static_cast<float>(i % 7 + 1) * 0.1f);
        }
        EXPECT_TRUE(testsupport::allFinite(b));
    }
}
