#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/TimeEffects/ZMReverser.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zmreverser_test {
namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Slice length of Size 0 ("1/128T") at 120 BPM, 44.1 kHz.
constexpr unsigned kShortSlice = 459;

// Plays frames [from, to) of buf in place in control periods of 32, with a
// clock after each period.
void play(ZMReverserX& m, StereoBuffer& buf, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; i += 32) {
        const int n = static_cast<int>(to - i < 32 ? to - i : 32);
        m.blockprocess(buf.left.data() + i, buf.right.data() + i, n);
        m.clock();
    }
}

// A reverser with full wet, no fade and a held level; the wet amount
// settles during a first run, which is then stopped.
template <class R>
std::unique_ptr<R> settled(EffectContext& ctx, float size = 0.0f) {
    auto m = std::make_unique<R>(1, ctx.info, nullptr);
    m->setParameter(0, size);
    m->setParameter(1, 0.0f);
    m->setParameter(2, 1.0f);
    m->setdrywet(1.0f);
    m->setParameter(3, 0.5f);
    StereoBuffer warm(320);
    play(*m, warm, 0, warm.size());
    m->setParameter(3, 0.0f);
    return m;
}

std::string lastNotice;
void keepNotice(const char* text) {
    lastNotice = text;
}

}  // namespace

TEST(ZMReverser, TriggerStartsRetriggersAndStops) {
    EffectContext ctx;
    ZMReverserX m(1, ctx.info, nullptr);
    m.setParameter(2, 0.0f);  // decaying level
    EXPECT_FALSE(m.active);
    m.setParameter(3, 0.7f);
    EXPECT_TRUE(m.active);
    StereoBuffer noise = testsupport::makeNoise(4096, 3);
    play(m, noise, 0, 4096);
    EXPECT_EQ(0.0f, m.level);  // decayed over 45 ms
    m.setParameter(3, 0.7f);   // repeated: nothing
    EXPECT_FALSE(m.retriggerPending);
    m.setParameter(3, 0.3f);  // another value: the level restarts at the next boundary
    EXPECT_TRUE(m.retriggerPending);
    StereoBuffer more = testsupport::makeNoise(4096, 4);
    play(m, more, 0, 4096);
    EXPECT_FALSE(m.retriggerPending);
    m.setParameter(3, 0.0f);  // stop: the next block passes unchanged
    EXPECT_FALSE(m.active);
    const StereoBuffer in = testsupport::makeNoise(64, 5);
    StereoBuffer out = in;
    play(m, out, 0, 64);
    EXPECT_EQ(in.left, out.left);
    EXPECT_EQ(in.right, out.right);
}

// Every slice starting at output sample s plays input s - 2, s - 3, ...
// backwards (the last sample of the slice before the start is the read
// position the slice steps down from). The second reverser plays only
// from its second slice on.
TEST(ZMReverser, SlicesPlayTheAudioBeforeTheirStartBackwards) {
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "X2" : "X");
        EffectContext ctx;
        std::unique_ptr<ZMReverserX> m =
            second ? std::unique_ptr<ZMReverserX>(settled<ZMReverserX2>(ctx)) : settled<ZMReverserX>(ctx);
        ASSERT_EQ(kShortSlice, m->pendingLength);
        const std::size_t frames = 8000;
        const StereoBuffer in = testsupport::makeIndexRamp(frames);
        StereoBuffer out = in;
        play(*m, out, 0, 3200);
        m->setParameter(3, 1.0f);
        play(*m, out, 3200, frames);
        const std::size_t first = second ? 3200 + kShortSlice : 3200;
        for (std::size_t t = 3200; t < first; ++t)
            ASSERT_EQ(0.0f, out.left[t]) << t;  // dry gain 0, no wet while waiting
        int slices = 0;
        for (std::size_t s = first; s + kShortSlice <= frames; s += kShortSlice, ++slices)
            for (std::size_t k = 0; k < kShortSlice; ++k) {
                // makeIndexRamp holds i + 1 at sample i.
                ASSERT_EQ(static_cast<float>(s - 2 - k + 1), out.left[s + k]) << s << " " << k;
                ASSERT_EQ(-static_cast<float>(s - 2 - k + 1), out.right[s + k]);
            }
        EXPECT_GE(slices, 8);
    }
}

// The second reverser plays only what it recorded from the trigger on (its
// first slice reaches back one sample before it, here silent).
TEST(ZMReverser, SecondReverserIgnoresAudioBeforeTheTrigger) {
    for (bool second : {false, true}) {
        EffectContext ctx;
        std::unique_ptr<ZMReverserX> m =
            second ? std::unique_ptr<ZMReverserX>(settled<ZMReverserX2>(ctx)) : settled<ZMReverserX>(ctx);
        StereoBuffer buf = testsupport::makeNoise(3200, 9);
        buf.left[3199] = buf.right[3199] = 0.0f;
        play(*m, buf, 0, 3200);
        m->setParameter(3, 1.0f);
        StereoBuffer quiet(6400);
        play(*m, quiet, 0, quiet.size());
        float peak = 0.0f;
        for (float v : quiet.left)
            peak = std::fmax(peak, std::fabs(v));
        if (second)
            EXPECT_EQ(0.0f, peak);
        else
            EXPECT_GT(peak, 0.1f);
    }
}

// On a constant input the output is the slice envelope: flat without a
// fade, a triangle at XFade 1.
TEST(ZMReverser, CrossfadeShapesTheSlice) {
    for (float xfade : {0.0f, 1.0f}) {
        EffectContext ctx;
        auto m = settled<ZMReverserX>(ctx);
        m->setParameter(1, xfade);
        StereoBuffer buf(8000);
        for (std::size_t i = 0; i < buf.size(); ++i)
            buf.left[i] = buf.right[i] = 1.0f;
        play(*m, buf, 0, 3200);
        m->setParameter(3, 1.0f);
        play(*m, buf, 3200, buf.size());
        const std::size_t s = 3200 + 2 * kShortSlice;
        for (std::size_t k = 0; k < kShortSlice; ++k) {
            const float half = 0.5f * kShortSlice;
            const float expected = xfade == 0.0f ? 1.0f : (k < half ? k / half : 1.0f - (k - half) / half);
            ASSERT_NEAR(expected, buf.left[s + k], 3e-3f) << k;
        }
    }
}

TEST(ZMReverser, DecayTimeOfTheSliceLevel) {
    struct Case {
        float dec;
        float fallMs;  // 0: the level holds
    };
    const Case cases[] = {{0.0f, 45.0f}, {0.5f, 772.5f}, {0.98969f, 0.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        EffectContext ctx;
        ZMReverserX m(1, ctx.info, nullptr);
        m.setParameter(2, c.dec);
        m.setParameter(3, 1.0f);
        if (c.fallMs == 0.0f)
            EXPECT_EQ(0.0f, m.levelStep) << c.dec;
        else
            EXPECT_NEAR(c.fallMs * 44.1f, -1.0f / m.levelStep, 0.5f) << c.dec;
    }
    // The second reverser restarts its level at every slice, the first lets
    // it run out across slices.
    for (bool second : {false, true}) {
        EffectContext ctx;
        std::unique_ptr<ZMReverserX> m =
            second ? std::unique_ptr<ZMReverserX>(settled<ZMReverserX2>(ctx)) : settled<ZMReverserX>(ctx);
        m->setParameter(2, 0.0f);
        m->setParameter(3, 1.0f);
        StereoBuffer buf = testsupport::makeNoise(4800, 2);
        play(*m, buf, 0, buf.size());
        if (second)
            EXPECT_GT(m->level, 0.7f);
        else
            EXPECT_EQ(0.0f, m->level);
    }
}

TEST(ZMReverser, SizeChangeWaitsForTheNextBoundary) {
    EffectContext ctx;
    auto m = settled<ZMReverserX>(ctx);
    const StereoBuffer in = testsupport::makeIndexRamp(8000);
    StereoBuffer out = in;
    play(*m, out, 0, 3200);
    m->setParameter(3, 1.0f);
    play(*m, out, 3200, 3520);
    m->setParameter(0, 1.0f / 15.0f);  // "1/128": 689 samples
    EXPECT_EQ(kShortSlice, m->sliceLength);
    play(*m, out, 3520, 8000);
    EXPECT_EQ(689u, m->sliceLength);
    // The first slice ran whole; the next starts at the boundary with the new
    // length.
    const std::size_t s = 3200 + kShortSlice;
    for (std::size_t k = 0; k < 689; ++k)
        ASSERT_EQ(static_cast<float>(s - 2 - k + 1), out.left[s + k]) << k;
}

// Size turned away and back before the boundary: the last selection wins,
// so the slices play exactly as if the length had never been changed.
TEST(ZMReverser, SizeTurnedBackBeforeTheBoundaryKeepsTheSlices) {
    StereoBuffer out[2];
    for (int run = 0; run < 2; ++run) {
        EffectContext ctx;
        auto m = settled<ZMReverserX>(ctx);
        out[run] = testsupport::makeIndexRamp(8000);
        play(*m, out[run], 0, 3200);
        m->setParameter(3, 1.0f);
        play(*m, out[run], 3200, 3520);
        if (run == 1) {
            m->setParameter(0, 1.0f / 15.0f);  // "1/128" pending
            m->setParameter(0, 0.0f);          // back to the length in use
        }
        play(*m, out[run], 3520, 8000);
        EXPECT_EQ(kShortSlice, m->sliceLength) << run;
    }
    EXPECT_TRUE(testsupport::sameSamples(out[0].left, out[1].left));
}

TEST(ZMReverser, WriteIndexAtTheRingEndWrapsOnTheNextBlock) {
    EffectContext ctx;
    ZMReverserX m(1, ctx.info, nullptr);
    ASSERT_EQ(88200u, m.n);
    StereoBuffer buf = testsupport::makeIndexRamp(88200 + 200);
    for (std::size_t i = 0; i < 88200; i += 200)
        m.blockprocess(buf.left.data() + i, buf.right.data() + i, 200);
    EXPECT_EQ(88200u, m.w);
    m.blockprocess(buf.left.data() + 88200, buf.right.data() + 88200, 200);
    EXPECT_EQ(200u, m.w);
    EXPECT_EQ(88201.0f, m.ringLeft.data()[0]);
    EXPECT_EQ(88200.0f, m.ringLeft.data()[88199]);
}

TEST(ZMReverser, NamesTextsMenusAndNotices) {
    EffectContext ctx;
    ZMReverserX m(1, ctx.info, nullptr);
    EXPECT_STREQ("Reverser", m.effectName);
    EXPECT_STREQ("trig", m.getParameterName(3u));
    EXPECT_EQ(0.5f, m.getDefaultValue(3));
    EXPECT_EQ(0.0f, m.values[3]);
    EXPECT_FALSE(m.active);
    char text[kZMValueTextSize] = "x";
    m.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ("bar", text);
    m.getParameterValueString(1, 0.25f, text);
    EXPECT_STREQ("25.00 %", text);
    std::vector<std::string> menu;
    m.fillParamMenu(0, menu);
    ASSERT_EQ(16u, menu.size());
    EXPECT_EQ("bar", menu.back());
    EXPECT_EQ(16.0f, m.getNumSteps(0));
    ZMNoticeQueue::shared().drain(keepNotice);
    lastNotice.clear();
    for (bool second : {false, true}) {
        std::unique_ptr<ZMReverserX> r = second ? std::unique_ptr<ZMReverserX>(new ZMReverserX2(1, ctx.info, nullptr))
                                                : std::make_unique<ZMReverserX>(1, ctx.info, nullptr);
        r->setParameter(4, 1.0f);
        EXPECT_EQ(1, ZMNoticeQueue::shared().drain(keepNotice));
        EXPECT_EQ("unknown parameter called in ZMReverserX", lastNotice);
    }
}

}  // namespace zmreverser_test
