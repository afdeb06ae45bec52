/*
 * Tests ZMRepeater in blocks of 32 and looks at the repeats alone by subtracting the dry part of
 * the input from the output. At Size 1 the loop is 459 samples and the first repeat starts at
 * sample 480. The tests cover when repeats start and how they fall by feedback, the 1 to 16 repeat
 * count, gate 0 and Size 0, and, across tempo changes, loop and capture lengths that stay
 * consistent.
 */
#include "Shared/ZMLib/TimeEffects/ZMRepeater.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Size 1: the last entry of the one-beat list, "1/128T": 459 samples at
// 120 BPM, captured within the 15th period of 32 samples.
constexpr int kLoop = 459;
// 15 periods of 32 make 480: the capture of 459 samples ends inside the 15th period (samples 448
// to 479), so repeats start at the next period.
constexpr int kFirstRepeat = 480;

// Plays in in blocks of 32; returns output - dry x input (the repeats).
std::vector<float> repeats(ZMRepeater& m, const StereoBuffer& in, float dry) {
    StereoBuffer out = in;
    for (std::size_t i = 0; i < in.size(); i += 32)
        m.blockprocess(out.left.data() + i, out.right.data() + i,
                       static_cast<int>(std::min<std::size_t>(32, in.size() - i)));
    // Subtracting dry × input leaves only the repeated audio, so the samples before the first
    // repeat must be exactly 0.
    std::vector<float> wet(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        wet[i] = out.left[i] - dry * in.left[i];
    return wet;
}

}  // namespace

TEST(ZMRepeater, RepeatsStartAfterTheCapturePeriodAndFallByFeedback) {
    EffectContext ctx;
    ZMRepeater m(1, ctx.info);
    m.setParameter(0, 1.0f);
    m.setParameter(2, 0.2f);
    m.setParameter(3, 0.5f);
    m.setParameter(4, 1.0f);
    ASSERT_EQ(static_cast<unsigned>(kLoop), m.loopLength);
    const StereoBuffer in = testsupport::makeNoise(4096, 8, 0.5f);
    const std::vector<float> wet = repeats(m, in, 0.5f);
    for (int i = 0; i < kFirstRepeat; ++i)
        ASSERT_EQ(0.0f, wet[i]) << i;  // only the input at half level
    for (int r = 0; r < 3; ++r) {
        // Feedback 0.2 scales each pass by 0.2 again: 1, then 0.2, then 0.2 × 0.2 = 0.04.
        const float gain = r == 0 ? 1.0f : (r == 1 ? 0.2f : 0.04f);
        for (int j = 0; j < kLoop; j += 17)
            ASSERT_NEAR(gain * in.left[j], wet[kFirstRepeat + r * kLoop + j], 1e-6f) << r << " " << j;
    }
    // A trigger while running restores the gain and nothing else.
    const int left = m.repeatsLeft;
    const int play = m.playIndex;
    m.setParameter(4, 0.5f);
    EXPECT_EQ(1.0f, m.repeatGain);
    EXPECT_EQ(left, m.repeatsLeft);
    EXPECT_EQ(play, m.playIndex);
    EXPECT_FALSE(m.capturing);
}

TEST(ZMRepeater, RepeatsParameterCountsOneToSixteen) {
    struct Case {
        float repeats;
        int count;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{1.0f, 16}, Case{0.5f, 9}}) {
        EffectContext ctx;
        ZMRepeater m(1, ctx.info);
        m.setParameter(0, 1.0f);
        m.setParameter(1, c.repeats);
        // Feedback 1 keeps every pass at full level, so a pass counts only if it is still playing,
        // not by how loud it is.
        m.setParameter(2, 1.0f);
        m.setParameter(4, 1.0f);
        const StereoBuffer in = testsupport::makeNoise(kFirstRepeat + 20 * kLoop, 8, 0.5f);
        const std::vector<float> wet = repeats(m, in, 0.5f);
        int passes = 0;
        // 19 windows of 459 samples from sample 480 leave room past 16 passes. A window counts
        // when its summed absolute value exceeds 1, which noise at 0.5 easily passes and a silent
        // window does not.
        for (int r = 0; r < 19; ++r) {
            double e = 0.0;
            for (int j = 0; j < kLoop; ++j)
                e += std::fabs(wet[kFirstRepeat + r * kLoop + j]);
            passes += e > 1.0 ? 1 : 0;
        }
        EXPECT_EQ(c.count, passes) << c.repeats;
    }
}

TEST(ZMRepeater, GateZeroStopsAtOnceAndSizeZeroTakesTheBar) {
    EffectContext ctx;
    ZMRepeater m(1, ctx.info);
    m.setParameter(0, 0.0f);
    m.setParameter(4, 1.0f);
    EXPECT_EQ(88200u, m.loopLength);
    const StereoBuffer in = testsupport::makeNoise(1024, 8, 0.5f);
    StereoBuffer out = in;
    m.blockprocess(out.left.data(), out.right.data(), 512);
    m.setParameter(4, 0.0f);
    m.blockprocess(out.left.data() + 512, out.right.data() + 512, 512);
    // The first half carries only the input at half level, since no repeat has started yet. After
    // gate 0 the second half is the input at full level, so the dry scaling stops too.
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(0.5f * in.left[i], out.left[i]);
        ASSERT_EQ(in.left[512 + i], out.left[512 + i]);
    }
}

TEST(ZMRepeater, LoopNeverExceedsTheCaptureAtAnyTempo) {
    EffectContext ctx(44100.0f, 45.0);
    ZMRepeater m(1, ctx.info);
    m.setParameter(0, 0.0f);
    m.setParameter(4, 1.0f);
    // The sweep runs from 45.00 to 500.00 BPM in steps of 0.01 (c / 100), and at each tempo checks
    // that the default and current loop lengths fit the capture and that the left capture buffer
    // has exactly captureLength samples.
    for (long c = 4500; c <= 50000; ++c) {
        ctx.info.setTempo(static_cast<double>(c) / 100.0);
        m.onBPMChange();
        ASSERT_LE(m.loopLengthFor(0.0f), m.captureLength) << c;
        ASSERT_LE(m.loopLength, m.captureLength) << c;
        ASSERT_EQ(static_cast<unsigned long>(m.captureLength), m.captureL.size());
    }
}

TEST(ZMRepeater, RepeatsStayInsideTheCaptureThroughTempoChanges) {
    EffectContext ctx(44100.0f, 45.0);
    ZMRepeater m(1, ctx.info);
    m.setParameter(0, 0.0f);
    m.setParameter(1, 1.0f);
    for (double bpm : {45.0, testsupport::kFastestTempo, 45.0, testsupport::kFastestTempo}) {
        // Gate 0 then 1 starts a new capture at the current tempo. The same buffer is then
        // processed again in place after the tempo changes.
        m.setParameter(4, 0.0f);
        m.setParameter(4, 1.0f);
        StereoBuffer b = testsupport::makeNoise(20000, 8, 0.5f);
        m.blockprocess(b.left.data(), b.right.data(), 20000);
        ctx.info.setTempo(bpm);
        ASSERT_EQ(bpm, ctx.info.tempo);
        ctx.tempoClients.informClientsBPM();
        m.blockprocess(b.left.data(), b.right.data(), 20000);
    }
}
