#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/TimeEffects/ZMBeatStretcher.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

void play(ZMBeatStretcher& m, StereoBuffer& buf, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; i += 32) {
        const int n = static_cast<int>(to - i < 32 ? to - i : 32);
        m.blockprocess(buf.left.data() + i, buf.right.data() + i, n);
        m.clock();
    }
}

// Full wet, settled during a first run that is then stopped.
void settle(ZMBeatStretcher& m) {
    m.setdrywet(1.0f);
    m.setParameter(3, 0.5f);
    StereoBuffer warm(320);
    play(m, warm, 0, warm.size());
    m.setParameter(3, 0.0f);
}

std::string lastNotice;
void keepNotice(const char* text) {
    lastNotice = text;
}

}  // namespace

// Grain size from min(1760, P) to P, and the crossfade length
// d = trunc((c - 4) xfade + 3), also at rates where P is below 1760.
TEST(ZMBeatStretcher, GrainAndCrossfadeLengths) {
    struct Case {
        float rate;
        float size;
        float xfade;
        unsigned grain;
        unsigned fade;
    };
    const Case cases[] = {
        {44100.0f, 0.0f, 0.0f, 1760, 178},   // (1756 x 0.1) + 3
        {44100.0f, 1.0f, 1.0f, 5512, 5511},  // 5508 + 3
        {44100.0f, 0.5f, 0.2f, 3636, 1019},  // trunc(3752 x 0.5) + 1760; 3632 x 0.28 + 3
        {12000.0f, 0.0f, 0.0f, 1499, 152},   // P = 1499 below the smallest grain
        {12000.0f, 1.0f, 0.0f, 1499, 152},  {11050.0f, 0.3f, 0.0f, 1381, 140},
    };
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        ZMBeatStretcher m(1, ctx.info, nullptr);
        m.setParameter(1, c.size);
        m.setParameter(2, c.xfade);
        m.setParameter(3, 1.0f);
        EXPECT_EQ(c.grain, m.reader.c) << c.rate << " " << c.size;
        EXPECT_EQ(c.fade, m.reader.d) << c.rate << " " << c.size;
    }
}

// Amount 1 replays the capture in recorded order: live while capturing,
// then from the start of the capture again, the loop restart without a
// blend.
TEST(ZMBeatStretcher, AmountOneReplaysTheCaptureInOrder) {
    EffectContext ctx(44100.0f, 240.0);
    ZMBeatStretcher m(1, ctx.info, nullptr);
    ASSERT_EQ(88200, m.C);
    m.setParameter(0, 1.0f);
    settle(m);
    const std::size_t s = 6400;
    const std::size_t frames = s + 2 * 88200 + 1000;
    const StereoBuffer in = testsupport::makeIndexRamp(frames);
    StereoBuffer out = in;
    play(m, out, 0, s);
    m.setParameter(3, 1.0f);
    play(m, out, s, frames);
    for (std::size_t t = s; t < frames; ++t) {
        const std::size_t from = s + (t - s) % 88200;
        ASSERT_NEAR(in.left[from], out.left[t], 0.05f) << t;
        ASSERT_NEAR(in.right[from], out.right[t], 0.05f) << t;
    }
    EXPECT_EQ(in.left[s], out.left[s + 88200]);
}

// Amount 0 repeats the first grain: the output is periodic in the grain
// length.
TEST(ZMBeatStretcher, AmountZeroRepeatsOneGrain) {
    EffectContext ctx;
    ZMBeatStretcher m(1, ctx.info, nullptr);
    m.setParameter(0, 0.0f);
    m.setParameter(1, 0.0f);
    settle(m);
    StereoBuffer buf = testsupport::makeNoise(20000, 8);
    play(m, buf, 0, 6400);
    m.setParameter(3, 1.0f);
    play(m, buf, 6400, buf.size());
    for (std::size_t t = 6400 + 1760; t + 1760 < buf.size(); ++t)
        ASSERT_EQ(buf.left[t], buf.left[t + 1760]) << t;
}

// A repeated Gate does nothing; another non-zero value restarts, fading
// from the last grain sample with s = 0.99 ... 0 over 100 samples.
TEST(ZMBeatStretcher, RestartFadesFromTheHeldSample) {
    EffectContext ctx(44100.0f, 240.0);
    ZMBeatStretcher m(1, ctx.info, nullptr);
    m.setParameter(0, 1.0f);
    settle(m);
    const StereoBuffer in = testsupport::makeIndexRamp(30000);
    StereoBuffer out = in;
    play(m, out, 0, 6400);
    m.setParameter(3, 1.0f);
    play(m, out, 6400, 9600);
    m.setParameter(3, 1.0f);
    EXPECT_EQ(0, m.declick);
    m.setParameter(3, 0.4f);
    EXPECT_EQ(100, m.declick);
    play(m, out, 9600, out.size());
    const float hold = out.left[9599];
    for (int j = 0; j < 100; ++j) {
        const float s = static_cast<float>(99 - j) * 0.01f;
        ASSERT_NEAR(in.left[9600 + j] * (1.0f - s) + hold * s, out.left[9600 + j], 0.05f) << j;
    }
    EXPECT_NEAR(in.left[9700], out.left[9700], 0.05f);
}

// With P below the smallest grain, long runs at any amount read only the
// capture (the sanitizer sees any read beyond it).
TEST(ZMBeatStretcher, LowRatesStayInsideTheCapture) {
    for (float amount : {0.0f, 0.6f, 1.0f}) {
        EffectContext ctx(12000.0f);
        ZMBeatStretcher m(1, ctx.info, nullptr);
        ASSERT_EQ(1499u, m.P);
        m.setParameter(0, amount);
        m.setParameter(1, 1.0f);
        m.setParameter(2, 1.0f);
        m.setdrywet(1.0f);
        m.setParameter(3, 1.0f);
        StereoBuffer buf = testsupport::makeNoise(120000, 5);
        play(m, buf, 0, buf.size());
        for (float v : buf.left)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(ZMBeatStretcher, NamesTextsAndNotices) {
    EffectContext ctx;
    ZMBeatStretcher m(1, ctx.info, nullptr);
    EXPECT_STREQ("Stretcher", m.effectName);
    EXPECT_STREQ("Grainsize", m.getParameterName(1u));
    EXPECT_EQ(0.0f, m.values[3]);
    EXPECT_FALSE(m.running);
    struct Text {
        unsigned index;
        float x;
        const char* text;
    };
    const Text texts[] = {{0, 1.0f, "100 %"},  {0, 0.25f, "25.0 %"}, {2, 0.05f, "5.00 %"},
                          {1, 0.0f, "-100 %"}, {1, 1.0f, "100 %"},   {1, 0.75f, "50.0 %"}};
    for (const Text& t : texts) {
        char text[kZMValueTextSize] = "";
        m.getParameterValueString(t.index, t.x, text);
        EXPECT_STREQ(t.text, text) << t.index << " " << t.x;
    }
    ZMNoticeQueue::shared().drain(keepNotice);
    m.setParameter(4, 1.0f);
    EXPECT_EQ(1, ZMNoticeQueue::shared().drain(keepNotice));
    EXPECT_EQ("unknown parameter called in ZMBeatStretcher", lastNotice);
}
