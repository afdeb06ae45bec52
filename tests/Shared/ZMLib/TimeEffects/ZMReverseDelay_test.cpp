#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelay.h"
#include "Shared/ZMLib/TimeEffects/ZMReverseDelayBrisqua.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace zmreversedelay_test {
namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

template <class M>
void play(M& m, StereoBuffer& buf, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; i += 32) {
        const int n = static_cast<int>(to - i < 32 ? to - i : 32);
        m.blockprocess(buf.left.data() + i, buf.right.data() + i, n);
        m.clock();
    }
}

std::string lastNotice;
void keepNotice(const char* text) {
    lastNotice = text;
}

std::unique_ptr<ZMReverseDelayBrisqua> makeBrisqua(EffectContext& ctx) {
    return std::unique_ptr<ZMReverseDelayBrisqua>(new ZMReverseDelayBrisqua(1, ctx.info, nullptr));
}

}  // namespace

// Fade lengths: trunc((length / 2 - 128) x Fade) + 64.
TEST(ZMReverseDelayBrisqua, FadeLengths) {
    struct Case {
        float fade;
        int expected;  // for the 11,025-sample segment of "1/8" at 120 BPM
    };
    const Case cases[] = {{0.0f, 64}, {1.0f, 11025 / 2 - 64}, {0.5f, (11025 / 2 - 128) / 2 + 64}};
    for (const Case& c : cases) {
        EffectContext ctx;
        auto m = makeBrisqua(ctx);
        m->setParameter(0, 1.0f - 2.0f / 6.0f);  // a = 1/3: entry 2 of 1/2 .. 1/128
        m->setParameter(3, c.fade);
        ASSERT_EQ(11025, m->time[0]);
        m->prepare();
        StereoBuffer buf = testsupport::makeNoise(11100, 2);
        play(*m, buf, 0, buf.size());
        EXPECT_EQ(c.expected, m->fade[0]) << c.fade;
    }
}

// The first segment after prepare (and after construction) is silent and
// T + 1 samples long; the next plays the samples before its start in
// reverse order.
TEST(ZMReverseDelayBrisqua, FirstSegmentSilentThenReversed) {
    for (bool prepared : {false, true}) {
        EffectContext ctx;
        auto m = makeBrisqua(ctx);
        m->setParameter(0, 0.0f);  // "1/128": 689 samples
        m->setParameter(1, 0.0f);
        m->setParameter(2, 0.0f);
        m->setParameter(3, 0.0f);
        if (prepared)
            m->prepare();
        m->clock();
        const int T = m->time[0];
        ASSERT_EQ(689, T);
        // A ramp within the line's range, exact in float.
        StereoBuffer in(4000);
        for (std::size_t i = 0; i < in.size(); ++i) {
            in.left[i] = static_cast<float>(i + 1) / 8192.0f;
            in.right[i] = -in.left[i];
        }
        StereoBuffer out = in;
        play(*m, out, 0, out.size());
        for (int t = 0; t <= T; ++t)
            ASSERT_EQ(0.0f, out.left[t]) << t;
        const int s = T + 1;
        EXPECT_EQ(0.0f, out.left[s]);  // fade-in starts at gain 0
        for (int d = 64; d < T - 64; ++d) {
            ASSERT_EQ(in.left[s - d], out.left[s + d]) << d;
            ASSERT_EQ(in.right[s - d], out.right[s + d]) << d;
        }
    }
}

TEST(ZMReverseDelayBrisqua, FullFeedbackKeepsTheLinesInRange) {
    EffectContext ctx;
    auto m = makeBrisqua(ctx);
    m->setParameter(2, 1.0f);
    m->prepare();
    StereoBuffer buf(60000);
    for (std::size_t i = 0; i < buf.size(); ++i)
        buf.left[i] = buf.right[i] = 0.9f;
    play(*m, buf, 0, buf.size());
    for (unsigned k = 0; k < m->n; ++k) {
        ASSERT_LE(std::fabs(m->lineLeft.data()[k]), 1.0f);
        ASSERT_LE(std::fabs(m->lineRight.data()[k]), 1.0f);
    }
    for (float v : buf.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(ZMReverseDelayBrisqua, TextsAndSyncModes) {
    EffectContext ctx;
    auto m = makeBrisqua(ctx);
    EXPECT_STREQ("Reverse Delay", m->effectName);
    std::vector<std::string> options;
    m->getAttributeOptions(0, options);
    EXPECT_EQ((std::vector<std::string>{"Sync", "SyncTP", "Free"}), options);
    m->setParameter(0, 0.5f);
    const int synced = m->time[0];
    EXPECT_EQ(5512, synced);  // "1/16" at 120 BPM
    m->setAttribute(0, 2);    // the stored value again, now a free time
    EXPECT_EQ(2, m->getAttribute(0));
    EXPECT_EQ(static_cast<int>((22050.0f - 88.0f) * 0.5f + 88.0f), m->time[0]);
    m->setAttribute(0, 1);
    const ZMSyncList* tp = getSyncListHalfTo128StraightWithTP();
    EXPECT_EQ(static_cast<int>(22050.0 * tp->entryAt(10).length), m->time[0]);  // the middle of 21 entries
    struct Text {
        int mode;
        unsigned index;
        float x;
        const char* text;
    };
    const Text texts[] = {{2, 0, 0.0f, "Off"},   {2, 0, 0.5f, "50.00"}, {0, 0, 1.0f, "1/2"},
                          {0, 0, 0.0f, "1/128"}, {1, 0, 1.0f, "1/2P"},  {0, 2, 0.25f, "25.00"}};
    for (const Text& t : texts) {
        m->setAttribute(0, t.mode);
        char text[kZMValueTextSize] = "";
        m->getParameterValueString(t.index, t.x, text);
        EXPECT_STREQ(t.text, text) << t.mode << " " << t.x;
    }
    // Two instances' free texts do not share a buffer.
    auto other = makeBrisqua(ctx);
    other->setAttribute(0, 2);
    m->setAttribute(0, 2);
    char a[kZMValueTextSize] = "";
    char b[kZMValueTextSize] = "";
    m->getParameterValueString(0, 0.25f, a);
    other->getParameterValueString(0, 0.75f, b);
    EXPECT_STREQ("75.00", a);
    EXPECT_STREQ("25.00", b);
}

TEST(ZMReverseDelay, ZeroLengthFlipsEverySample) {
    EffectContext ctx;
    ZMReverseDelay m(1, ctx.info);
    m.setdrywet(1.0f);
    m.setParameter(0, 0.0f);
    EXPECT_EQ(0.0f, m.segLen);
    StereoBuffer buf = testsupport::makeNoise(8, 1);
    float last = m.h;
    for (int i = 0; i < 8; ++i) {
        m.blockprocess(buf.left.data() + i, buf.right.data() + i, 1);
        EXPECT_EQ(0.0f, m.pos);
        EXPECT_NE(last, m.h);
        last = m.h;
    }
}

// At 120 BPM and parameter 1 a segment is 88,200 samples; with wet 1 and
// dry 0 each segment plays the previous one reversed and ends in a
// 32-sample dip to 0.5.
TEST(ZMReverseDelay, SegmentsComeBackReversedWithADip) {
    EffectContext ctx;
    ZMReverseDelay m(1, ctx.info);
    EXPECT_STREQ("ZMEffect unspecified", m.effectName);
    EXPECT_EQ(1.0f, m.values[0]);
    EXPECT_EQ(88200.0f, m.segLen);
    EXPECT_NEAR(0.996586f, m.a, 1e-6f);
    EXPECT_NEAR(0.0017068f, m.b, 1e-7f);
    m.setdrywet(1.0f);
    const std::size_t frames = 3 * 88200;
    const StereoBuffer in = testsupport::makeIndexRamp(frames);
    StereoBuffer out = in;
    play(m, out, 0, frames);
    for (std::size_t flip : {88199u, 2u * 88200u - 1u}) {
        for (std::size_t i = 30000; i < 88200 - 32; ++i)
            // The selector settles within 1e-5 of the reversed signal (the
            // input leaks in at about -100 dB).
            ASSERT_NEAR(in.left[flip - i], out.left[flip + i], 1e-5f * in.left[flip + i]) << flip << " " << i;
        if (flip < 88200u)
            continue;  // the first segment's tail holds the smallest ramp values, where the leak shows
        float deepest = 1.0f;
        for (std::size_t i = 88200 - 32; i < 88200; ++i) {
            const float ratio = out.left[flip + i] / in.left[flip - i];
            deepest = std::fmin(deepest, ratio);
            EXPECT_GE(ratio, 0.5f - 1e-4f);
        }
        EXPECT_NEAR(0.5f, deepest, 1e-4f);
    }
}

TEST(ZMReverseDelay, WetZeroLeavesTheBlockAndStopsRecording) {
    EffectContext ctx;
    ZMReverseDelay m(1, ctx.info);
    m.setdrywet(0.0f);
    const StereoBuffer in = testsupport::makeNoise(512, 3);
    StereoBuffer out = in;
    play(m, out, 0, out.size());
    EXPECT_EQ(in.left, out.left);
    EXPECT_EQ(0.0f, m.pos);
    for (std::uint64_t k = 0; k < m.tableB.size; ++k)
        ASSERT_EQ(0.0f, m.tableB.buffer[k]);
}

// At 50 BPM four beats (211,680 samples) exceed the tables: the segment is
// held to them and a long run stays inside (the sanitizer sees the rest).
TEST(ZMReverseDelay, LongSegmentsAreHeldToTheTables) {
    EffectContext ctx(44100.0f, 50.0);
    ZMReverseDelay m(1, ctx.info);
    EXPECT_EQ(static_cast<float>(m.tableA.size - 1), m.segLen);
    EXPECT_LT(m.segLen, 211680.0f);
    m.setdrywet(1.0f);
    StereoBuffer buf = testsupport::makeNoise(420000, 6);
    play(m, buf, 0, buf.size());
    for (float v : buf.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(ZMReverseDelay, UnknownIndexPostsTheNotice) {
    EffectContext ctx;
    ZMReverseDelay m(1, ctx.info);
    ZMNoticeQueue::shared().drain(keepNotice);
    m.setParameter(3, 0.2f);
    EXPECT_EQ(0, ZMNoticeQueue::shared().drain(keepNotice));
    m.setParameter(5, 0.2f);
    EXPECT_EQ(1, ZMNoticeQueue::shared().drain(keepNotice));
    EXPECT_EQ("unknown parameter called in ZMEffect unspecified", lastNotice);
}

}  // namespace zmreversedelay_test
