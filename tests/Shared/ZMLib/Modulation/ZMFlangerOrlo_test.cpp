#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Modulation/ZMFlangerOrlo.h"
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zmflangerorlo_test {
namespace {
using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Plays input through a module set up by setup, with setdrywet(mix) when mix
// is not negative.
StereoBuffer play(const StereoBuffer& in, float mix, void (*setup)(ZMFlangerOrlo&) = nullptr) {
    EffectContext ctx;
    ZMFlangerOrlo f(1, ctx.info);
    if (setup)
        setup(f);
    if (mix >= 0.0f)
        f.setdrywet(mix);
    EffectDriver driver(f, EffectCallForm::Block);
    driver.start(1e6);
    StereoBuffer out = in;
    driver.processBuffer(out, 100);
    return out;
}
}  // namespace

// The crossfade runs from the input (0) to the line output (1), linearly;
// before any setdrywet the input passes.
TEST(ZMFlangerOrlo, MixCrossfadesInputAndLine) {
    const StereoBuffer in = testsupport::makeNoise(8192, 5);
    const StereoBuffer line = play(in, 1.0f);
    double differs = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i)
        differs += std::fabs(line.left[i] - in.left[i]);
    EXPECT_GT(differs, 100.0);
    for (float mix : {-1.0f, 0.0f, 0.25f}) {
        const StereoBuffer out = play(in, mix);
        const float w = mix > 0.0f ? mix : 0.0f;
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_NEAR((1.0f - w) * in.left[i] + w * line.left[i], out.left[i], 1e-6f) << mix << " at " << i;
            ASSERT_NEAR((1.0f - w) * in.right[i] + w * line.right[i], out.right[i], 1e-6f) << mix << " at " << i;
        }
    }
}

// "feed" (parameter 1) at 0 holds the delays at the offset, the right one
// longer by its extra; "dpth" (parameter 0) at 0 removes the feedback, so an
// impulse comes back once.
TEST(ZMFlangerOrlo, FeedSetsTheSweepAndDpthTheFeedback) {
    EffectContext ctx;
    ZMFlangerOrlo f(1, ctx.info);
    f.setParameter(1, 0.0f);
    f.setParameter(0, 0.0f);
    f.setParameter(3, 0.4f);  // 0.5 x 4 ms = 88.2 samples
    f.setParameter(4, 1.0f);  // 0.5 ms = 22.05 samples
    f.setdrywet(1.0f);
    EffectDriver driver(f, EffectCallForm::Block);
    driver.start(1e6);
    StereoBuffer warm(256);
    driver.processBuffer(warm, 32);
    EXPECT_FLOAT_EQ(88.2f, f.delayLeft.current);
    EXPECT_FLOAT_EQ(88.2f + 22.05f, f.delayRight.current);
    EXPECT_EQ(0.0f, f.feedback.current);
    StereoBuffer b = testsupport::makeImpulse(1000, 0);
    driver.processBuffer(b, 32);
    double late = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (i < 88 || i > 90)
            late += std::fabs(b.left[i]);
    EXPECT_NEAR(1.0f, b.left[88] + b.left[89], 1e-6f);
    EXPECT_EQ(0.0, late);
}

// Rate entry 1 (periods per four beats) sweeps at 0.5 Hz at 120 BPM and at
// 0.25 Hz at 60 BPM; the phase never exceeds 1.
TEST(ZMFlangerOrlo, RateFollowsTheTempo) {
    EffectContext ctx;
    ZMFlangerOrlo f(1, ctx.info);
    f.setParameter(2, 3.0f / 15.0f);
    EXPECT_FLOAT_EQ(0.5f, f.frequency);
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_FLOAT_EQ(0.25f, f.frequency);
    f.setParameter(2, 8.0f / 15.0f);  // entry 8
    EXPECT_FLOAT_EQ(2.0f, f.frequency);
    // 4.5 seconds of control ticks at 0.25 Hz: one wrap of the phase.
    f.setParameter(2, 3.0f / 15.0f);
    f.phase = 0.0f;
    const long ticks = static_cast<long>(4.5f / ctx.info.cPeriod);
    int wraps = 0;
    float last = 0.0f;
    for (long t = 0; t < ticks; ++t) {
        f.clock();
        ASSERT_LE(f.phase, 1.0f);
        wraps += f.phase < last;
        last = f.phase;
    }
    EXPECT_EQ(1, wraps);
    f.setParameter(2, 1.0f);
    for (long t = 0; t < 20000; ++t) {
        f.clock();
        ASSERT_LE(f.phase, 1.0f);
    }
    // A phase of exactly 1 reads point 0 of the table.
    EXPECT_EQ(audiotable[eTriTable][0], ZMWaveTableRead(eTriTable, 1.0f));
}

TEST(ZMFlangerOrlo, NamesAndUntouchedText) {
    EffectContext ctx;
    ZMFlangerOrlo f(1, ctx.info);
    EXPECT_STREQ("flanger", f.effectName);
    EXPECT_STREQ("dpth", f.paramNames[0]);
    EXPECT_STREQ("feed", f.paramNames[1]);
    EXPECT_FLOAT_EQ(0.97f * 0.7798f, f.feedbackTarget);
    EXPECT_FLOAT_EQ(0.5198f, f.depth);
    EXPECT_EQ(44100, f.length);
    char text[kZMValueTextSize] = "as it was";
    for (unsigned i = 0; i < 6; ++i)
        f.getParameterValueString(i, 0.5f, text);
    EXPECT_STREQ("as it was", text);
    // One second of line at any rate.
    ctx.info.setSampleRate(96000.0f);
    f.onSRATEChange();
    EXPECT_EQ(96000, f.length);
    EXPECT_GE(f.lineLeft.size(), 96000u);
    EXPECT_FLOAT_EQ(0.5f * 0.4899f * 96.0f, f.extraRight);
}

}  // namespace zmflangerorlo_test
