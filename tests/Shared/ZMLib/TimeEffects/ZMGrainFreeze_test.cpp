#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

std::unique_ptr<ZMGrainFreeze> make(EffectContext& ctx, std::int32_t seed = 77) {
    ctx.info.creationTime = seed;
    return std::unique_ptr<ZMGrainFreeze>(new ZMGrainFreeze(1, ctx.info, nullptr));
}

std::uint32_t power16807(int n) {
    std::uint32_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 16807u;
    return p;
}

// Plays buf in control periods, with a clock after each.
void play(ZMGrainFreeze& g, StereoBuffer& buf) {
    for (std::size_t pos = 0; pos < buf.size(); pos += 32) {
        const int n = static_cast<int>(std::min<std::size_t>(32, buf.size() - pos));
        g.blockprocess(buf.left.data() + pos, buf.right.data() + pos, n);
        g.clock();
    }
}

// Quiet noise with one loud positive sample at `at`.
StereoBuffer quietWithHit(std::size_t frames, std::size_t at, std::uint32_t seed) {
    StereoBuffer b = testsupport::makeNoise(frames, seed, 0.1f);
    b.left[at] = b.right[at] = 0.9f;
    return b;
}
}  // namespace

TEST(ZMGrainFreeze, ConstructionDrawsSixtyFourTimes) {
    EffectContext ctx;
    auto g = make(ctx, 12345);
    EXPECT_EQ(static_cast<std::int32_t>(12345u * power16807(64)), ctx.info.creationTime);
    EXPECT_STREQ("GFreez", g->effectName);
}

TEST(ZMGrainFreeze, JitterZeroKeepsTheSetsAnotherValueRedraws) {
    EffectContext ctx;
    auto g = make(ctx);
    float a[16], b[16];
    std::memcpy(a, g->setA, sizeof a);
    std::memcpy(b, g->setB, sizeof b);
    const std::int32_t word = ctx.info.creationTime;
    g->setParameter(1, 0.0f);
    EXPECT_EQ(0, std::memcmp(a, g->setA, sizeof a));
    EXPECT_EQ(0, std::memcmp(b, g->setB, sizeof b));
    EXPECT_EQ(word, ctx.info.creationTime);
    g->setParameter(1, 0.5f);
    EXPECT_NE(0, std::memcmp(a, g->setA, sizeof a));
    EXPECT_NE(0, std::memcmp(b, g->setB, sizeof b));
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(word) * power16807(32)), ctx.info.creationTime);
    for (float v : g->setA)
        EXPECT_LE(std::fabs(v), 1.0f);
    // The same value again draws nothing.
    const std::int32_t after = ctx.info.creationTime;
    g->setParameter(1, 0.5f);
    EXPECT_EQ(after, ctx.info.creationTime);
}

TEST(ZMGrainFreeze, WithoutJitterSpeedsAndLengthsAreTheBaseOnes) {
    EffectContext ctx;
    auto g = make(ctx);
    g->setParameter(1, 0.0f);
    g->setParameter(0, 0.0f);
    g->setParameter(2, 0.0f);
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(0.001f, g->increment[k]) << k;
        EXPECT_EQ(k == 0 ? 1.0f : 64.0f * static_cast<float>(k), g->limit[k]) << k;
    }
    char text[kZMValueTextSize];
    g->getParameterValueString(2, 0.5f, text);
    EXPECT_STREQ("todo", text);
}

// A signal that only swings negative never triggers: the output stays
// (1 - mix) x input.
TEST(ZMGrainFreeze, NegativeSwingsNeverTrigger) {
    EffectContext ctx;
    auto g = make(ctx);
    g->setdrywet(0.6f);
    StereoBuffer in = testsupport::makeNoise(8000, 3, 0.2f);
    for (std::size_t i = 0; i < in.size(); i += 500)
        in.left[i] = in.right[i] = -1.0f;
    StereoBuffer out = in;
    play(*g, out);
    EXPECT_EQ(0.0f, g->level);
    EXPECT_EQ(0.0f, g->freezeAmount);
    for (std::size_t i = 64; i < in.size(); ++i)
        ASSERT_NEAR(0.4f * in.left[i], out.left[i], 1e-6f) << i;
}

// During the hold a new transient neither restarts the lanes nor records:
// the lanes and buffers run on exactly as without it.
TEST(ZMGrainFreeze, TransientsDuringTheHoldChangeNothing) {
    EffectContext ca, cb;
    auto a = make(ca);
    auto b = make(cb);
    for (ZMGrainFreeze* g : {a.get(), b.get()}) {
        StereoBuffer first = quietWithHit(6000, 100, 4);
        play(*g, first);
        EXPECT_EQ(1.0f, g->level);
    }
    StereoBuffer hit = quietWithHit(4000, 10, 5);
    StereoBuffer calm = hit;
    calm.left[10] = calm.right[10] = 0.0f;
    play(*a, hit);
    play(*b, calm);
    EXPECT_EQ(0, std::memcmp(a->phase, b->phase, sizeof a->phase));
    EXPECT_EQ(0, std::memcmp(a->bufferLeft, b->bufferLeft, sizeof a->bufferLeft));
    EXPECT_EQ(a->recordCounter, b->recordCounter);
    EXPECT_GT(a->recordCounter, 6000.0f);
    EXPECT_EQ(1.0f, a->level);
}

// A full freeze at mix 1 plays the grains alone: what comes in after the
// recording is not heard.
TEST(ZMGrainFreeze, FullFreezeAtFullMixIsOnlyGrains) {
    StereoBuffer out[2];
    for (int run = 0; run < 2; ++run) {
        EffectContext ctx;
        auto g = make(ctx);
        g->setdrywet(1.0f);
        StereoBuffer start = quietWithHit(11025, 50, 6);
        play(*g, start);
        EXPECT_GT(g->freezeAmount, 0.9999f);
        out[run] = testsupport::makeNoise(4096, 20 + static_cast<std::uint32_t>(run), 0.1f);
        play(*g, out[run]);
    }
    for (std::size_t i = 0; i < out[0].size(); ++i) {
        ASSERT_NEAR(out[0].left[i], out[1].left[i], 1e-6f) << i;
        ASSERT_NEAR(out[0].right[i], out[1].right[i], 1e-6f) << i;
    }
    EXPECT_GT(testsupport::rms(out[0].left), 1e-3);
}

TEST(ZMGrainFreeze, FourLaneSineMatchesTheLibrary) {
    double worst = 0.0;
    for (int i = 0; i <= 400000; i += 4) {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k)
            x[k] = 3.1415930f * static_cast<float>(i + k) / 400000.0f;
        ZMGrainFreeze::sineOfHalfTurn(x, y);
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::fabs(static_cast<double>(y[k]) - std::sin(x[k])));
    }
    EXPECT_LT(worst, 2e-7);
}
