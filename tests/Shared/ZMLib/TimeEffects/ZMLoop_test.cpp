#include "Shared/ZMLib/TimeEffects/ZMLoop.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zmloop_test {
namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Records and plays n samples of in(i) (i counted from start) in blocks of
// 32, as the owner does; returns the left output.
template <class In>
std::vector<float> play(ZMLoop& m, int start, int n, In in) {
    std::vector<float> out;
    for (int i = 0; i < n; i += 32) {
        float l[32], r[32];
        for (int j = 0; j < 32; ++j)
            l[j] = r[j] = in(start + i + j);
        m.blockcontinuescall(l, r, 32);
        m.blockprocess(l, r, 32);
        out.insert(out.end(), l, l + 32);
    }
    return out;
}

float ramp(int i) {
    return static_cast<float>(i) * 1e-5f;
}

// Size that picks MIDI note n in note-pitch mode.
float noteSize(int n) {
    return (static_cast<float>(n) - 0.5f) / 127.0f;
}

}  // namespace

TEST(ZMLoop, SizeModesAndTheir33SampleRule) {
    EffectContext ctx;
    ZMLoop m(1, ctx.info);
    m.setParameter(0, 0.0f);
    EXPECT_EQ(128, m.loopSize);
    m.setParameter(0, 1.0f);
    EXPECT_EQ(88199, m.loopSize);
    EXPECT_EQ(0.0f, m.declick);  // free changes are not declicked
    // Free: 20 samples more is ignored.
    m.setParameter(0, 0.0f);
    m.setParameter(0, std::sqrt(147.0f / 88198.0f));
    EXPECT_EQ(128, m.loopSize);
    // Note values: "1/128" (689) against 700 in use is ignored; "1/64"
    // (1378) is taken and declicked.
    m.setParameter(0, std::sqrt(699.5f / 88198.0f));
    ASSERT_EQ(700, m.loopSize);
    m.setAttribute(0, 1);
    m.setParameter(0, 0.0f);
    EXPECT_EQ(700, m.loopSize);
    EXPECT_EQ(0.0f, m.declick);
    m.setParameter(0, 2.0f / 14.0f);
    EXPECT_EQ(1378, m.loopSize);
    EXPECT_EQ(1.0f, m.declick);
    // Note pitch applies every change: notes 60 and 61 are 9 samples apart.
    m.setAttribute(0, 2);
    m.setParameter(0, noteSize(60));
    EXPECT_EQ(static_cast<int>(44100.0f / ctx.info.noteFreqs[96][0]), m.loopSize);
    const int c = m.loopSize;
    m.setParameter(0, noteSize(61));
    EXPECT_LT(c - m.loopSize, 33);
    EXPECT_EQ(static_cast<int>(44100.0f / ctx.info.noteFreqs[97][0]), m.loopSize);
    m.reset();
    EXPECT_EQ(0, m.sizeMode);
}

TEST(ZMLoop, NotePitchReadsEntries1And128OfItsTable) {
    EffectContext ctx;
    std::vector<float> table(129);
    for (int k = 0; k <= 128; ++k)
        table[static_cast<std::size_t>(k)] = 44100.0f / static_cast<float>(1000 + k);
    table[1] = 0.1f;  // a period far past the bar
    ZMLoop m(1, table.data(), ctx.info);
    m.setAttribute(0, 2);
    m.setParameter(0, 1.0f);
    EXPECT_EQ(1128, m.loopSize);
    m.setParameter(0, 0.0f);
    EXPECT_EQ(88199, m.loopSize);  // held to the bar
}

TEST(ZMLoop, DirectionPicksForwardsReversedOrHeld) {
    struct Case {
        float direction;
        int from;  // the output at loop sample k is the input at from + sign x k
        int sign;
    };
    // 2 bars are recorded (samples 0 .. 176399) before the trigger.
    for (const Case& c : {Case{1.0f, 176416, 1}, Case{0.0f, 176416, -1}, Case{0.5f, 16, 0}}) {
        EffectContext ctx;
        ZMLoop m(1, ctx.info);
        m.setdrywet(1.0f);
        m.setParameter(0, 0.1f);  // free: 882 samples
        m.setParameter(1, c.direction);
        play(m, 0, 176416, ramp);
        m.prepare();
        const std::vector<float> out = play(m, 176416, 4 * 883, ramp);
        const int L = m.loopSize;
        ASSERT_GE(L, 128);
        for (int pass = 0; pass < 3; ++pass) {
            for (int k = 0; k < L; ++k) {
                float expected;
                if (c.sign < 0)  // reversed: loop buffer[0] (the oldest), then the newest backwards
                    expected = k == 0 ? ramp(16) : ramp(c.from - k);
                else
                    expected = ramp(c.from + c.sign * k);
                ASSERT_EQ(expected, out[static_cast<std::size_t>(pass * L + k)])
                    << c.direction << " " << pass << " " << k;
            }
        }
    }
}

TEST(ZMLoop, NoteValueChangesDeclickOver101Samples) {
    EffectContext ctx;
    ZMLoop m(1, ctx.info);
    m.setdrywet(1.0f);
    m.setAttribute(0, 1);
    m.setParameter(0, 10.0f / 14.0f);  // "1/4"
    m.setParameter(1, 1.0f);
    play(m, 0, 88200, ramp);
    m.prepare();
    std::vector<float> out = play(m, 88200, 4096, ramp);
    const float last = m.lastWetL;
    m.setParameter(0, 8.0f / 14.0f);  // "1/8"
    int samples = 0;
    float l = 0.0f, r = 0.0f, first = 0.0f;
    for (int i = 0; i < 200; ++i) {
        l = r = ramp(100000 + i);
        m.blockcontinuescall(&l, &r, 1);
        m.blockprocess(&l, &r, 1);
        if (i == 0)
            first = l;
        samples += m.declick > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(100, samples);  // the 101st sample clears it
    // The loop still captures: position 4096 holds the sample just recorded.
    EXPECT_NEAR(0.99f * last + 0.01f * ramp(100000), first, 1e-6f);
}

TEST(ZMLoop, LoopsStayInsideTheArraysThroughTempoChanges) {
    std::vector<float> table(129, 0.05f);
    for (int mode = 0; mode < 3; ++mode) {
        EffectContext ctx(44100.0f, 45.0);
        ZMLoop m(1, table.data(), ctx.info);
        m.setdrywet(0.7f);
        m.setAttribute(0, mode);
        for (double bpm : {45.0, testsupport::kFastestTempo, 45.0, testsupport::kFastestTempo}) {
            m.setParameter(0, 1.0f);
            m.setParameter(1, mode == 1 ? 0.0f : 1.0f);
            m.setParameter(2, 1.0f);
            m.prepare();
            StereoBuffer b = testsupport::makeNoise(30000, 2, 0.5f);
            for (int i = 0; i < 30000; i += 500) {
                m.blockcontinuescall(b.left.data() + i, b.right.data() + i, 500);
                m.blockprocess(b.left.data() + i, b.right.data() + i, 500);
            }
            const int bar = m.bar;
            ctx.info.setTempo(bpm);
            ASSERT_EQ(bpm, ctx.info.tempo);
            m.onBPMChange();
            EXPECT_LE(m.loopSize, m.bar - 1);
            if (m.bar != bar) {  // a new bar discards what was recorded
                EXPECT_TRUE(
                    std::all_of(m.forwardL.begin(), m.forwardL.begin() + m.bar, [](float x) { return x == 0.0f; }));
                EXPECT_TRUE(
                    std::all_of(m.loopL.begin(), m.loopL.begin() + 2 * m.bar, [](float x) { return x == 0.0f; }));
            }
            EXPECT_TRUE(testsupport::allFinite(b));
        }
    }
}

}  // namespace zmloop_test
