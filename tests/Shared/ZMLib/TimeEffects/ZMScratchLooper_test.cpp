/*
 * Tests ZMScratchLooper through its public calls and internal fields: where playback reads after
 * parameter 5 starts it, silence at each turn, spin changes held until a re-arm and its crossfade,
 * pass-through once parameter 5 is 0, the notice for an unknown index, and ring bounds across
 * tempo changes. The local play helper feeds a generated signal to both channels in 32-sample
 * blocks and returns only the left output. allWet is called before output is judged, so the
 * samples show the wet path without a mix ramp.
 */
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/TimeEffects/ZMScratchLooper.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zmscratchlooper_test {
namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

constexpr float kPi = 3.14159265f;

// Besides setdrywet, pins the mix value at 1 with a zero step, so the first processed block is
// already at full wet.
void allWet(ZMScratchLooper& m) {
    m.setdrywet(1.0f);
    m.mix.m = 1.0f;
    m.mix.mStep = 0.0f;
}

// Plays n samples of input in(i) in blocks of 32; returns the left output.
template <class In>
std::vector<float> play(ZMScratchLooper& m, int n, In in) {
    // The count rounds up to whole blocks of 32; 44128 gives 1379 blocks and 44128 outputs.
    std::vector<float> out;
    for (int i = 0; i < n; i += 32) {
        float l[32], r[32];
        for (int j = 0; j < 32; ++j)
            l[j] = r[j] = in(i + j);
        m.blockprocess(l, r, 32);
        out.insert(out.end(), l, l + 32);
    }
    return out;
}

// Gathers every drained notice; tests clear it first so the size counts only their own.
std::vector<std::string> g_shown;
void remember(const char* text) {
    g_shown.emplace_back(text);
}

}  // namespace

TEST(ZMScratchLooper, DefaultsScratchTheLastTwoBeatsBackwardsFirstAtNormalSpeed) {
    EffectContext ctx;
    ZMScratchLooper m(1, ctx.info);
    ASSERT_EQ(44100, m.N);
    // A ramp of 44128 samples into a ring of 44100 leaves the write index 44128 - 44100 = 28 past
    // the wrap.
    play(m, 44128, [](int i) { return static_cast<float>(i) / 44100.0f; });
    ASSERT_EQ(28, m.w);  // play[j] will hold input sample 28 + j
    allWet(m);
    m.setParameter(5, 1.0f);
    EXPECT_EQ(44100u, m.T);
    const std::vector<float> out = play(m, 2 * 44100, [](int) { return 0.0f; });
    // Backwards from the newest sample over the
    // first T samples, forwards over the next T.
    for (int i = 2000; i < 42000; i += 97) {
        // Backwards, output i reads input 28 + 44100 - i; at i = 2000 that is 42128 / 44100, about
        // 0.955, and forwards output 44100 + i reads 28 + i.
        ASSERT_NEAR((28.0f + 44100.0f - static_cast<float>(i)) / 44100.0f, out[i], 3e-3f) << i;
        ASSERT_NEAR((28.0f + static_cast<float>(i)) / 44100.0f, out[44100 + i], 3e-3f) << i;
    }
}

TEST(ZMScratchLooper, BothEndsOfTheStretchAreSilent) {
    EffectContext ctx;
    ZMScratchLooper m(1, ctx.info);
    play(m, 44100, [](int) { return 1.0f; });
    allWet(m);
    m.setParameter(5, 1.0f);
    const std::vector<float> out = play(m, 2 * 44100 + 1024, [](int) { return 0.0f; });
    // The quietest sample near each turn (the phase lands within a few
    // samples of it) is silent; half-way the stretch plays at full level.
    auto quietest = [&](int centre) {
        float q = 1.0f;
        for (int i = std::max(centre - 300, 0); i < centre + 300; ++i)
            q = std::min(q, std::fabs(out[static_cast<std::size_t>(i)]));
        return q;
    };
    EXPECT_EQ(0.0f, out[0]);                // the newest end
    EXPECT_LT(quietest(44100), 1e-3f);      // the oldest end
    EXPECT_LT(quietest(2 * 44100), 1e-3f);  // the newest end again
    EXPECT_NEAR(1.0f, out[22050], 1e-3f);
}

TEST(ZMScratchLooper, SpinChangesWaitForTheReArmAndItsCrossfade) {
    EffectContext ctx;
    ZMScratchLooper m(1, ctx.info);
    allWet(m);
    // fwdInc is compared as a multiple of h, pi/2 spread over 22050 samples.
    const float h = (kPi / 2.0f) / static_cast<float>(44100 / 2);
    // The same value in place at a start (k = 3.75).
    m.setParameter(1, 0.51f);
    m.setParameter(5, 1.0f);
    EXPECT_NEAR(2.4125f, m.fwdInc / h, 1e-4f);
    // At a re-arm (k = 3).
    m.setParameter(1, 0.5f);
    // The last call differs from the value just requested, so a change is left pending.
    m.setParameter(1, 0.51f);
    m.setParameter(1, 0.5f);
    EXPECT_TRUE(m.changePending);
    play(m, 32, [](int) { return 0.1f; });
    EXPECT_NEAR(1.0f, m.fwdInc / h, 1e-4f);
    // One 32-sample block re-armed with the pending 0.5 and used 32 of the 1024 crossfade samples.
    EXPECT_EQ(1024 - 32, m.xfadeCounter);
    m.setParameter(1, 0.51f);
    // Running out the crossfade is not enough; the 0.51 request is applied only in the block after
    // it ends.
    play(m, 1024 - 32, [](int) { return 0.1f; });
    EXPECT_EQ(0, m.xfadeCounter);
    EXPECT_NEAR(1.0f, m.fwdInc / h, 1e-4f);  // still waiting
    play(m, 32, [](int) { return 0.1f; });
    EXPECT_NEAR(2.03f, m.fwdInc / h, 1e-4f);
    // The same pending value again requests nothing.
    play(m, 2048, [](int) { return 0.1f; });
    m.setParameter(1, 0.51f);
    // Setting parameter 0 to its stored value must not raise a request either.
    m.setParameter(0, m.values[0]);
    EXPECT_FALSE(m.changePending);
}

TEST(ZMScratchLooper, GateZeroStopsAtOnceAndAnUnknownIndexPostsTheNotice) {
    EffectContext ctx;
    ZMScratchLooper m(1, ctx.info);
    allWet(m);
    m.setParameter(5, 1.0f);
    play(m, 4096, [](int i) { return std::sin(static_cast<float>(i) * 0.01f); });
    m.setParameter(5, 0.0f);
    const std::vector<float> out = play(m, 256, [](int i) { return std::sin(static_cast<float>(i) * 0.01f); });
    // With parameter 5 at 0 the very next block equals the input sample for sample.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(std::sin(static_cast<float>(i) * 0.01f), out[i]);

    // Empties the shared queue of notices left by earlier tests.
    ZMNoticeQueue::shared().drain(remember);
    g_shown.clear();
    m.setParameter(6, 0.3f);
    EXPECT_EQ(1, ZMNoticeQueue::shared().drain(remember));
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ("unknown parameter called in ZMScratchLooper::setParameter", g_shown[0]);
}

TEST(ZMScratchLooper, ABarLongFirstEntryStaysInsideTheRingThroughTempoChanges) {
    EffectContext ctx(44100.0f, 45.0);
    ZMScratchLooper m(1, ctx.info, getDefaultPowerSyncListOneBeatNoP());
    m.setParameter(0, 1.0f);  // "bar": twice the ring
    allWet(m);
    m.setParameter(5, 1.0f);
    // The bar-long entry is held to the ring length N.
    EXPECT_EQ(static_cast<unsigned>(m.N), m.T);
    for (double bpm : {testsupport::kFastestTempo, 45.0, testsupport::kFastestTempo, 120.0}) {
        ctx.info.setTempo(bpm);
        ASSERT_EQ(bpm, ctx.info.tempo);
        ctx.tempoClients.informClientsBPM();
        StereoBuffer b = testsupport::makeNoise(40000, 3, 0.5f);
        for (int i = 0; i + 32 <= 40000; i += 32) {
            m.blockprocess(b.left.data() + i, b.right.data() + i, 32);
            // Re-sends parameter 5 every 8000 samples while the tempo varies, restarting the
            // stretch.
            if (i % 8000 == 0)
                m.setParameter(5, static_cast<float>(i % 5 + 1) * 0.2f);
            EXPECT_LE(m.T, static_cast<unsigned>(m.N));
        }
        EXPECT_TRUE(testsupport::allFinite(b));
    }
}

}  // namespace zmscratchlooper_test
