// DISTORTION2: coefficients by sample rate, the fast exponential and the
// clipper curve, drive and level, silence, DC, the ignored right input,
// state carried across runs, texts and the settings sweep.
#include "Stepcairn/Plugin/Effects/ZMModelAmpASLM.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweepGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

namespace zmmodelampaslm_test {
namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
using Amp2 = ZMModelAmpASLM;

// The drive goes in before start so the first control period already uses it; start gets the run
// length in samples, and the buffer is processed in place in blocks of 128 and returned.
StereoBuffer play(Amp2& amp, StereoBuffer input, float drive) {
    EffectDriver driver(amp);
    driver.setParameter(0, drive);
    driver.start(static_cast<double>(input.size()));
    driver.processBuffer(input, 128);
    return input;
}

// Energy outside the fundamental relative to the fundamental's.
double distortion(std::span<const float> x, double hz, double rate) {
    // A sine of amplitude a has RMS a / sqrt(2), so the fundamental's power is subtracted from the
    // total power to leave everything else.
    const double a = testsupport::sineAmplitude(x, hz, rate);
    const double total = testsupport::rms(x);
    const double fundamental = a / std::sqrt(2.0);
    // The clamp at zero keeps rounding from giving a negative power for an almost pure sine: a
    // clean sine of amplitude 0.5 gives total and fundamental both near 0.3536 and a result near
    // 0.
    return std::sqrt(std::max(total * total - fundamental * fundamental, 0.0)) / fundamental;
}

}  // namespace

// The expected table position equals 100000 divided by the rate, held at 4.9 below that: 100000 /
// 48000 = 2.08333, while 100000 / 16000 = 6.25 exceeds 4.9, so the 16 kHz and 12 kHz rows share
// one set of values.
TEST(ZMModelAmpASLM, FilterCoefficientsBySampleRate) {
    struct Case {
        float rate;
        float q, B, D, F, H;
    };
    const Case cases[] = {
        {44100.0f, 2.26757f, 0.47011f, 0.47304f, 1.32723f, 0.67404f},
        {48000.0f, 2.08333f, 0.43298f, 0.47695f, 1.23516f, 0.76678f},
        {96000.0f, 1.04167f, 0.22359f, 0.49926f, 0.72267f, 1.28289f},
        // Below about 20.4 kHz the position is held at 4.9.
        {16000.0f, 4.9f, 0.92988f, 0.39965f, 1.50760f, 0.49324f},
        {12000.0f, 4.9f, 0.92988f, 0.39965f, 1.50760f, 0.49324f},
    };
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
        EXPECT_NEAR(amp.getTablePosition(), c.q, 1e-5) << c.rate;
        EXPECT_NEAR(amp.getCoefficientB(), c.B, 2e-5) << c.rate;
        EXPECT_NEAR(amp.getCoefficientD(), c.D, 2e-5) << c.rate;
        EXPECT_NEAR(amp.getCoefficientF(), c.F, 2e-5) << c.rate;
        EXPECT_NEAR(amp.getCoefficientH(), c.H, 2e-5) << c.rate;
    }
    // A rate change recomputes them.
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
    ctx.info.setSampleRate(96000.0f);
    // Only this notification makes the module pick up the new rate; setting the rate on info alone
    // is not checked.
    ctx.tempoClients.informClientsSRate();
    EXPECT_NEAR(amp.getCoefficientB(), 0.22359f, 2e-5);
}

TEST(ZMModelAmpASLM, FastExponentialByItsBitConstruction) {
    // At 0 the approximation gives 0.971008 rather than 1, yet it lands near e at 1, so both ends
    // are pinned with their own tolerances.
    EXPECT_NEAR(Amp2::fastExp(0.0f), 0.971008f, 1e-6);
    EXPECT_NEAR(Amp2::fastExp(1.0f), 2.71828f, 1e-5);
    // Rising, and finite and positive however far the argument lies; NaN
    // counts as 0.
    EXPECT_LT(Amp2::fastExp(-0.5f), Amp2::fastExp(-0.4f));
    // Huge arguments of either sign must stay finite and positive instead of overflowing or
    // reaching zero.
    EXPECT_TRUE(std::isfinite(Amp2::fastExp(1e6f)));
    EXPECT_GT(Amp2::fastExp(-1e6f), 0.0f);
    EXPECT_EQ(Amp2::fastExp(NAN), Amp2::fastExp(0.0f));
}

// The curve is asymmetric: the positive side saturates at 1, while the negative side reaches about
// -2.68 near -10 and falls back to -2.139 at -20. Zero maps exactly to zero.
TEST(ZMModelAmpASLM, ClipperCurve) {
    struct Case {
        float v, y, tolerance;
    };
    const Case cases[] = {
        {0.1f, 0.120f, 6e-4f},   {1.0f, 0.806f, 6e-4f},    {2.0f, 0.971f, 6e-4f},    {5.0f, 0.9999f, 6e-5f},
        {20.0f, 1.0f, 1e-4f},    {-0.1f, -0.148f, 6e-4f},  {-1.0f, -1.238f, 6e-4f},  {-2.0f, -1.933f, 6e-4f},
        {-5.0f, -2.625f, 6e-4f}, {-10.0f, -2.680f, 6e-4f}, {-20.0f, -2.139f, 6e-4f}, {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Amp2::clip(c.v), c.y, c.tolerance) << c.v;
}

// The sample loop clips four oversampled values as one vector: it must give
// the scalar clipper's values over the whole range the drive allows.
TEST(ZMModelAmpASLM, FourLaneClipperMatchesTheScalarClipper) {
    float worst = 0.0f;
    // Inputs run from -24 to 24 in steps of 0.001, four consecutive values per call, so every lane
    // sees the whole range.
    for (int i = -24000; i <= 24000; i += 4) {
        const float in[4] = {i * 0.001f, (i + 1) * 0.001f, (i + 2) * 0.001f, (i + 3) * 0.001f};
        float out[4];
        Amp2::clipFour(in, out);
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::fabs(out[k] - Amp2::clip(in[k])));
    }
    // The largest absolute difference over all lanes and inputs must stay within 1e-6.
    EXPECT_LE(worst, 1e-6f);
}

TEST(ZMModelAmpASLM, DriveAndOutputLevel) {
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
    struct Case {
        float x;
        double drive, level;
    };
    // Each row pairs a parameter value with the drive and level targets it must give; the level
    // falls as the drive rises, from 0.63464 at drive 3.0479 to 0.11285 at 765.6.
    const Case cases[] = {{0.0f, 3.0479, 0.63464}, {0.56f, 67.3, 0.2413}, {1.0f, 765.6, 0.11285}};
    for (const Case& c : cases) {
        amp.setParameter(0, c.x);
        // Tolerances are relative, one part in a thousand of each expected value.
        EXPECT_NEAR(amp.getDriveTarget(), c.drive, c.drive * 1e-3) << c.x;
        EXPECT_NEAR(amp.getLevelTarget(), c.level, c.level * 1e-3) << c.x;
    }
    // 0.56 is the default, which is why other tests use it as the middle setting.
    EXPECT_FLOAT_EQ(amp.getDefaultValue(0), 0.56f);
}

TEST(ZMModelAmpASLM, MoreDriveDistortsMore) {
    double d[2];
    for (int k = 0; k < 2; ++k) {
        EffectContext ctx;
        Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
        // Each setting gets a fresh module and one second of a 220 Hz sine at amplitude 0.5 and
        // 44.1 kHz.
        const StereoBuffer out = play(amp, testsupport::makeSine(44100, 220.0, 44100.0, 0.5f), k == 0 ? 0.0f : 1.0f);
        // Only the second half is measured, so the start of the run does not count.
        d[k] = distortion(testsupport::tail(out.left, 22050), 220.0, 44100.0);
        // Even at full drive the output peak stays below 2.
        EXPECT_LT(testsupport::peak(out.left), 2.0) << k;
    }
    // Full drive must give more than twice the distortion of zero drive.
    EXPECT_GT(d[1], 2.0 * d[0]);
}

TEST(ZMModelAmpASLM, SilenceGivesExactSilence) {
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
    // Full drive is used because it has the most gain, yet zero in must still give exactly zero
    // out.
    const StereoBuffer out = play(amp, StereoBuffer(8192), 1.0f);
    EXPECT_EQ(testsupport::peak(out.left), 0.0);
    EXPECT_EQ(testsupport::peak(out.right), 0.0);
}

TEST(ZMModelAmpASLM, DcDecaysToZero) {
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
    StereoBuffer dc(44100);
    std::fill(dc.left.begin(), dc.left.end(), 0.2f);
    std::fill(dc.right.begin(), dc.right.end(), 0.2f);
    const StereoBuffer out = play(amp, dc, 0.56f);
    // A constant 0.2 input must show at the output in the first tenth of a second and be gone,
    // below 1e-5, in the last tenth.
    EXPECT_GT(testsupport::peak(std::span<const float>(out.left).subspan(0, 4410)), 1e-3);
    EXPECT_LT(testsupport::peak(testsupport::tail(out.left, 4410)), 1e-5);
}

TEST(ZMModelAmpASLM, RightInputIsIgnoredAndRightOutputIsTheLeft) {
    StereoBuffer a = testsupport::makeNoise(8192, 11);
    StereoBuffer b = a;
    // Only the right channel differs between the two inputs: other noise, seed 12, at amplitude 1.
    b.right = testsupport::makeNoise(8192, 12, 1.0f).right;
    EffectContext ctx;
    Amp2 first(Amp2::kFxId, ctx.info, nullptr), second(Amp2::kFxId, ctx.info, nullptr);
    const StereoBuffer outA = play(first, a, 0.7f);
    const StereoBuffer outB = play(second, b, 0.7f);
    // Identical left outputs despite different right inputs show that the right input is never
    // read.
    EXPECT_EQ(outA.left, outB.left);
    EXPECT_EQ(outA.left, outA.right);
    // A non-trivial level rules out passing merely because both outputs are silent.
    EXPECT_GT(testsupport::rms(outA.left), 0.01);
}

TEST(ZMModelAmpASLM, NothingResetsBetweenRuns) {
    // A run start between two blocks changes nothing: the second block of a
    // module that started a new run equals its twin's.
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr), twin(Amp2::kFxId, ctx.info, nullptr);
    StereoBuffer a = testsupport::makeNoise(96, 13);
    StereoBuffer b = a;
    // clock() gives each module its control tick before a block, as the driver would.
    for (Amp2* m : {&amp, &twin})
        m->clock();
    amp.blockprocessWet(a.left.data(), a.right.data(), 32);
    twin.blockprocessWet(b.left.data(), b.right.data(), 32);
    for (Amp2* m : {&amp, &twin})
        m->clock();
    amp.blockprocessWet(a.left.data() + 32, a.right.data() + 32, 32);
    twin.blockprocessWet(b.left.data() + 32, b.right.data() + 32, 32);
    // The run preparation must succeed, and together with reset and unprepare it must leave the
    // processing state as it was.
    EXPECT_TRUE(amp.prepareWithTotalRunTime(1000, false));
    amp.reset();
    amp.unprepare();
    amp.blockprocessWet(a.left.data() + 64, a.right.data() + 64, 32);
    twin.blockprocessWet(b.left.data() + 64, b.right.data() + 64, 32);
    // The third block must match bit for bit, and the level check shows that it is not silent.
    EXPECT_EQ(a.left, b.left);
    EXPECT_GT(testsupport::rms(std::span<const float>(a.left).subspan(64)), 1e-3);
}

TEST(ZMModelAmpASLM, FirstControlPeriodAfterConstructionIsSilent) {
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
    const StereoBuffer out = play(amp, testsupport::makeNoise(2048, 14), 0.56f);
    // The first 32 samples, one control period, are exactly zero; after 256 samples the output
    // must carry signal.
    EXPECT_EQ(testsupport::peak(std::span<const float>(out.left).subspan(0, 32)), 0.0);
    EXPECT_GT(testsupport::rms(std::span<const float>(out.left).subspan(256)), 1e-3);
}

TEST(ZMModelAmpASLM, NameTextsAndNoAttributes) {
    EffectContext ctx;
    Amp2 amp(Amp2::kFxId, ctx.info, nullptr);
    EXPECT_STREQ(amp.effectName, "ZMModelAmpASLM");
    // The module reports id 5 and a single parameter named "Drv01", and it registers with the
    // tempo clients because it needs a clock.
    EXPECT_EQ(amp.id, 5);
    EXPECT_EQ(amp.numParams, 1u);
    EXPECT_STREQ(amp.getParameterName(0u), "Drv01");
    EXPECT_TRUE(amp.needsClock());
    EXPECT_TRUE(ctx.tempoClients.isInside(&amp));
    char text[kZMValueTextSize];
    for (unsigned index : {0u, 3u, 9u}) {
        amp.getParameterValueString(index, 0.3f, text);
        EXPECT_STREQ(text, "todo");
    }
    // None of attributes 0 to 4 offers options, and each reads back 0 whatever value is set.
    for (int a = 0; a <= 4; ++a) {
        std::vector<std::string> options;
        amp.getAttributeOptions(a, options);
        EXPECT_TRUE(options.empty());
        amp.setAttribute(a, 2);
        EXPECT_EQ(amp.getAttribute(a), 0);
    }
}

namespace {

class ZMModelAmpASLMSweep : public ::testing::TestWithParam<int> {};

TEST_P(ZMModelAmpASLMSweep, FiniteOnNoiseAndSilentOnSilence) {
    testsupport::checkSweepGroup([](ZMSystemInfo& info) { return std::make_unique<Amp2>(Amp2::kFxId, info, nullptr); },
                                 GetParam());
}

// The sweep runs only the seeded group: noise must give finite output and silence must give
// silence.
INSTANTIATE_TEST_SUITE_P(Groups, ZMModelAmpASLMSweep, ::testing::Values(testsupport::kSeededGroup));

}  // namespace

}  // namespace zmmodelampaslm_test
