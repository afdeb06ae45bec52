#include "Shared/ZMLib/Modulation/ZMStereoFlanger.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zmstereoflanger_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

void play(ZMEffect& m, StereoBuffer& b) {
    for (std::size_t pos = 0; pos < b.size(); pos += 32) {
        const int n = static_cast<int>(std::min<std::size_t>(32, b.size() - pos));
        m.clock();
        m.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}
}  // namespace

// Pitch tunes the base delay to one period of MIDI note 48 .. 108.
TEST(ZMStereoFlanger, PitchTunesTheBaseDelay) {
    struct Case {
        float pitch;
        double hz;
    };
    for (const Case c : {Case{0.0f, 130.81}, Case{1.0f, 4186.01}}) {
        EffectContext ctx;
        ZMStereoFlanger f(1, ctx.info);
        f.setParameter(2, c.pitch);
        StereoBuffer silence(40 * 32);
        play(f, silence);
        EXPECT_NEAR(c.hz, f.frequency, c.hz * 1e-3) << c.pitch;
        EXPECT_NEAR(44100.0 / c.hz, f.ramps[ZMStereoFlanger::kBase].current, 44100.0 / c.hz * 1e-3) << c.pitch;
    }
}

TEST(ZMStereoFlanger, QSetsTheFeedback) {
    EffectContext ctx;
    ZMStereoFlanger f(1, ctx.info);
    f.setParameter(3, 0.0f);
    EXPECT_NEAR(-0.813, f.feedbackTarget, 1e-3);
    f.setParameter(3, 1.0f);
    EXPECT_NEAR(-0.902, f.feedbackTarget, 1e-3);
}

// Equal inputs leave the side line silent; both outputs are -0.5 x mid.
TEST(ZMStereoFlanger, EqualInputsUseOnlyTheMidLine) {
    EffectContext ctx;
    ZMStereoFlanger f(1, ctx.info);
    f.setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(8192, 4);
    b.right = b.left;
    play(f, b);
    for (float s : f.sideLine)
        ASSERT_EQ(0.0f, s);
    float l = 0.3f;
    float r = 0.3f;
    f.blockprocess(&l, &r, 1);
    EXPECT_NEAR(-0.5f * f.midOut, l, 1e-6);
    EXPECT_EQ(l, r);
}

// A parameter reaches its value after 8 ms of ticks; the mix reaches its
// square after 8 ms and the ramped mix 22 ms later.
TEST(ZMStereoFlanger, GlideTimes) {
    EffectContext ctx;
    ZMStereoFlanger f(1, ctx.info);
    const int ticks8 = static_cast<int>(std::ceil(8.0 * ctx.info.cTicksPerMs));
    const int ticks22 = static_cast<int>(std::ceil(22.0 * ctx.info.cTicksPerMs));
    f.setParameter(0, 0.9f);
    f.setdrywet(1.0f);
    for (int k = 1; k <= ticks8 + ticks22 + 1; ++k) {
        f.clock();
        EXPECT_EQ(k >= ticks8, f.rate.current == 0.9f) << k;
        EXPECT_EQ(k >= ticks8, f.mix2 == 1.0f) << k;
        EXPECT_EQ(k >= ticks8 + ticks22 - 1, f.mixSquare.current == 1.0f) << k;
    }
}

// Before setdrywet the mix stays near 0 and the input passes.
TEST(ZMStereoFlanger, InputPassesUntilTheMixIsSet) {
    EffectContext ctx;
    ZMStereoFlanger f(1, ctx.info);
    const StereoBuffer in = testsupport::makeNoise(8192, 6);
    StereoBuffer b = in;
    play(f, b);
    for (std::size_t i = 4096; i < b.size(); ++i) {
        ASSERT_NEAR(in.left[i], b.left[i], 1e-6) << i;
        ASSERT_NEAR(in.right[i], b.right[i], 1e-6) << i;
    }
}

// Amt 1 swings the mid delay from 0 to two periods; a read of 0 stays in the line.
TEST(ZMStereoFlanger, FullSweepStaysFinite) {
    EffectContext ctx(22050.0f);
    ZMStereoFlanger f(1, ctx.info);
    f.setParameter(0, 1.0f);
    f.setParameter(1, 1.0f);
    f.setParameter(2, 0.0f);
    f.setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(22050, 9);
    play(f, b);
    EXPECT_TRUE(testsupport::allFinite(b));
    EXPECT_NEAR(f.period, f.ramps[ZMStereoFlanger::kSweep].current, 1e-2);
}

}  // namespace zmstereoflanger_test
