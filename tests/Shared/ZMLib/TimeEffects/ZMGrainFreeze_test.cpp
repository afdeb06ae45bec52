#include "Shared/ZMLib/TimeEffects/ZMGrainFreeze.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace zmgrainfreeze_test {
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

namespace {
// The frozen level (output RMS over input RMS from 0.25 s on) of a second of
// input at full mix, the lanes at the buffer's length (siz 1) and the given
// speed and jitter, the freeze caught at the first sample.
double frozenLevel(const StereoBuffer& in, float speed, float jitter) {
    EffectContext ctx;
    auto g = make(ctx);
    g->setdrywet(1.0f);
    g->setParameter(0, speed);
    g->setParameter(2, 1.0f);
    g->setParameter(1, jitter);
    StereoBuffer out = in;
    play(*g, out);
    return testsupport::rms(testsupport::tail(out.left, 33000)) / testsupport::rms(testsupport::tail(in.left, 33000));
}
}  // namespace

// With little jitter and the loops at the buffer's length the lanes play in
// step and add up in amplitude (16 lanes in unison gave 5.3 times the
// input); how far they add up at a small jitter depends on the input (noise
// parts at a drift of a sample, a low tone only at a drift of many). The
// frozen level stays within 3 dB of the default jitter's at every jitter,
// for two tones and noise at two speeds.
TEST(ZMGrainFreeze, FrozenLevelStaysNearTheDefaultJittersAtEveryJitter) {
    StereoBuffer noise = testsupport::makeNoise(44096, 9, 0.9f);
    noise.left[0] = noise.right[0] = 0.9f;
    const StereoBuffer inputs[] = {testsupport::makeSine(44096, 440.0, 44100.0, 0.9f),
                                   testsupport::makeSine(44096, 110.0, 44100.0, 0.9f), noise};
    for (const StereoBuffer& in : inputs) {
        for (float speed : {1.0f, 0.5f}) {
            const double reference = frozenLevel(in, speed, 0.9899f);
            ASSERT_GT(reference, 0.5);
            for (float jitter : {0.0f, 0.01f, 0.02f, 0.03f, 0.05f, 0.075f, 0.1f, 0.2f, 0.5f, 1.0f})
                EXPECT_NEAR(0.0, testsupport::toDb(frozenLevel(in, speed, jitter) / reference), 3.0)
                    << &in - inputs << " at speed " << speed << ", jitter " << jitter;
        }
    }
}

// Jitter turned to 0 while a freeze sounds: the lanes take one speed and one
// length but keep their places in the loop, so they stay out of step and
// the frozen level stays where it was.
TEST(ZMGrainFreeze, JitterTurnedToZeroDuringAFreezeKeepsTheLevel) {
    EffectContext ctx;
    auto g = make(ctx);
    g->setdrywet(1.0f);
    g->setParameter(2, 1.0f);
    StereoBuffer in = testsupport::makeNoise(88192, 9, 0.9f);
    in.left[0] = in.right[0] = 0.9f;
    StereoBuffer out = in;
    std::span<float> first(out.left.data(), 44096);
    for (std::size_t pos = 0; pos < out.size(); pos += 32) {
        if (pos == 44096)
            g->setParameter(1, 0.0f);
        g->blockprocess(out.left.data() + pos, out.right.data() + pos, 32);
        g->clock();
    }
    const double before = testsupport::rms(testsupport::tail(first, 33000));
    const double after = testsupport::rms(testsupport::tail(out.left, 33000));
    EXPECT_NEAR(0.0, testsupport::toDb(after / before), 1.5);
}

// A trigger restarts every lane at the start of the caught audio: at half
// speed without jitter the frozen output replays the capture at half speed
// under the lanes' windows, whatever the lanes did before.
TEST(ZMGrainFreeze, TriggerReplaysTheCaughtAudio) {
    EffectContext ctx;
    auto g = make(ctx);
    g->setdrywet(1.0f);
    g->setParameter(1, 0.0f);
    g->setParameter(0, 0.2495f);  // increment 0.5
    StereoBuffer quiet = testsupport::makeNoise(3000, 11, 0.1f);
    play(*g, quiet);  // the lanes run on, far from their start
    ASSERT_EQ(0.0f, g->level);
    StereoBuffer in = testsupport::makeNoise(4992, 12, 0.5f);
    in.left[0] = in.right[0] = 0.9f;
    StereoBuffer out = in;
    play(*g, out);
    // The lanes read position n / 2 at n samples after the trigger.
    std::vector<float> got, replay;
    for (std::size_t n = 400; n < 4000; ++n) {
        got.push_back(out.left[n]);
        replay.push_back(0.5f * (in.left[n / 2] + in.left[(n + 1) / 2]));
    }
    double gr = 0.0, gg = 0.0, rr = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        gr += static_cast<double>(got[i]) * replay[i];
        gg += static_cast<double>(got[i]) * got[i];
        rr += static_cast<double>(replay[i]) * replay[i];
    }
    EXPECT_GT(gr / std::sqrt(gg * rr), 0.9);
}

}  // namespace zmgrainfreeze_test
