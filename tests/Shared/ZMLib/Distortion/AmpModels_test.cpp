// ZMMetalAmp and ZMModelAmpA: gains, tone sections, bounds and the mono
// routing as a listener would hear them.
#include "Shared/ZMLib/Distortion/ZMMetalAmp.h"
#include "Shared/ZMLib/Distortion/ZMModelAmpA.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

using namespace testsupport;

namespace {

// Plays buffer through the module in its owner's form (blocks of 64, a
// clock every control period).
template <class Module>
StereoBuffer play(Module& m, StereoBuffer b) {
    // The module is driven in block form, with a 64-sample block size handed to processBuffer. The
    // driver is started with the buffer's length first.
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, 64);
    return b;
}

// Returns a view of the last n samples of v. It borrows v, so v must outlive the span, and n must
// not exceed v.size().
std::span<const float> tail(const std::vector<float>& v, std::size_t n) {
    return std::span<const float>(v).subspan(v.size() - n);
}

}  // namespace

TEST(MetalAmp, SilentBeforeTheFirstClockAndFromSilence) {
    EffectContext ctx;
    ZMMetalAmp amp(1, ctx.info, nullptr);
    StereoBuffer loud = makeNoise(256, 3, 0.8f);
    // No clock has run yet, so this call comes before any control period. Even 0.8 noise must come
    // out as exact zeros on both channels.
    amp.blockprocess(loud.left.data(), loud.right.data(), 256);
    EXPECT_EQ(peak(loud.left), 0.0);
    EXPECT_EQ(peak(loud.right), 0.0);
    // Once the driver is clocking, an all-zero input must still give exact zeros and no offset.
    const StereoBuffer quiet = play(amp, StereoBuffer(4096));
    EXPECT_EQ(peak(quiet.left), 0.0);
}

TEST(MetalAmp, DriveSetsInputGainAndClampedLevel) {
    struct Case {
        float drive, gainDb, levelDb;
    };
    // Drive 0 gives -12 dB of input gain and +10 dB of level. Drive 0.5 gives 18 dB of gain (about
    // 7.943 linear), and drive 1 gives 48 dB. From 0.5 upward the level stays held at -14 dB.
    for (const Case& c : {Case{0.0f, -12.0f, 10.0f}, Case{0.5f, 18.0f, -14.0f}, Case{1.0f, 48.0f, -14.0f}}) {
        EffectContext ctx;
        ZMMetalAmp amp(1, ctx.info, nullptr);
        amp.setParameter(1, 0.4f);  // low band flat: no level compensation
        amp.setParameter(0, c.drive);
        // The tolerance scales with the target, so the 48 dB case (about 251 linear) is held to
        // the same relative error as the others.
        EXPECT_NEAR(amp.driveTarget(), std::pow(10.0, c.gainDb / 20.0), 1e-4 * amp.driveTarget()) << c.drive;
        EXPECT_NEAR(amp.levelDb(), c.levelDb, 1e-4) << c.drive;
        // The output target is 1.4 times the linear level. For example, +10 dB gives 1.4 × 3.1623
        // ≈ 4.427.
        EXPECT_NEAR(amp.outputTarget(), 1.4 * std::pow(10.0, c.levelDb / 20.0), 1e-5) << c.drive;
    }
}

// Middle settings leave every band and the shelf flat; a bandwidth value
// outside 0.01 .. 100 is held there.
TEST(MetalAmp, FlatSettingsAndBandwidthClamp) {
    EffectContext ctx;
    ZMMetalAmp amp(1, ctx.info, nullptr);
    amp.setParameter(1, 0.4f);
    amp.setParameter(2, 0.5f);
    amp.setParameter(3, 0.0f);
    const ZMMetalAmpSections::Sections& s = amp.sections();
    EXPECT_EQ(s.low.gain, 0.0f);
    EXPECT_EQ(s.mid.gain, 0.0f);
    EXPECT_EQ(s.presence.gain, 0.0f);
    EXPECT_EQ(s.shelfLift, 0.0f);
    // With parameter 3 at 0, the shelf corner sits at 1400 Hz.
    EXPECT_FLOAT_EQ(amp.shelfCorner(), 1400.0f);
    EXPECT_NEAR(amp.levelDb(), -14.0f, 1e-5);  // drive 1, no compensation

    // Gains of ±200 push the band past both ends of the held range.
    for (float gainDb : {-200.0f, 200.0f}) {
        ZMMetalAmpSections::Peak p;
        ZMMetalAmpSections::setPeak(p, 750.0f, gainDb, 1.0f, 1.0f, 44100.0f);
        const float A = std::pow(ZMMetalAmpSections::kGainBase, gainDb);
        const float kb = gainDb > 0.0f ? 0.01f : 100.0f;
        // The expected coefficient uses the held bound: 0.01 for +200 and 100 for -200. A is
        // kGainBase raised to the gain.
        EXPECT_FLOAT_EQ(p.gain, (A * A - 1.0f) * kb) << gainDb;
    }
}

// A quiet sine at a band's centre, the band moved from flat: the output
// changes by the band's gain (the low band also lowers the output level by
// 0.4 of its gain).
TEST(MetalAmp, BandsMoveTheirCentreByTheirGain) {
    struct Case {
        unsigned index;
        float flat, value;
        double hz, db;
    };
    // The mid band (index 2, flat at 0.5) moves ±18 dB at 750 Hz. The low band (index 1, flat at
    // 0.4) also pulls the level by 0.4 of its gain. Full boost gives +18 - 7.2 = 10.8 dB net, and
    // full cut gives -12 + 4.8 = -7.2 dB.
    const Case cases[] = {{2, 0.5f, 1.0f, 750.0, 18.0},
                          {2, 0.5f, 0.0f, 750.0, -18.0},
                          {1, 0.4f, 1.0f, 240.0, 18.0 - 7.2},
                          {1, 0.4f, 0.0f, 240.0, -12.0 + 4.8}};
    for (const Case& c : cases) {
        double level[2];
        for (int k = 0; k < 2; ++k) {
            EffectContext ctx;
            ZMMetalAmp amp(1, ctx.info, nullptr);
            amp.setParameter(0, 0.0f);  // -12 dB drive: the shaper stays linear
            amp.setParameter(3, 0.0f);
            amp.setParameter(c.index, k == 0 ? c.flat : c.value);
            // A 0.001 sine at -12 dB drive stays linear. Only the last 8820 samples (0.2 s) are
            // measured, after the filters have settled.
            const StereoBuffer out = play(amp, makeSine(22050, c.hz, 44100.0, 0.001f));
            level[k] = sineAmplitude(tail(out.left, 8820), c.hz, 44100.0);
        }
        // The flat run is the reference, so only the band's change is compared, to within 0.3 dB.
        EXPECT_NEAR(toDb(level[1] / level[0]), c.db, 0.3) << c.index << " at " << c.value;
    }
}

TEST(MetalAmp, MonoRoutingAndBoundedOutput) {
    EffectContext ca, cb;
    ZMMetalAmp a(1, ca.info, nullptr), b(1, cb.info, nullptr);
    // The noise is 1000 times full scale, so the output bound is tested far past clipping.
    StereoBuffer in = makeNoise(8192, 7, 1000.0f);
    StereoBuffer other = in;
    std::fill(other.right.begin(), other.right.end(), 0.0f);
    const StereoBuffer x = play(a, in), y = play(b, other);
    // Zeroing the right input leaves the left output bit-identical, so the right input never
    // reaches the output.
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.left, x.right);
    EXPECT_LE(peak(x.left), 1.0);
    // The output must stay at or below 1 and still carry signal above 0.1.
    EXPECT_GT(peak(x.left), 0.1);
}

TEST(ModelAmpA, CoefficientCurvesFollowTheSampleRate) {
    struct Case {
        float rate, A, B, C, D;
    };
    // These are reference coefficient values at three sample rates, each checked to within 2e-5.
    const Case cases[] = {{44100.0f, 0.47011f, 0.47304f, 1.32723f, 0.67404f},
                          {48000.0f, 0.43298f, 0.47695f, 1.23516f, 0.76678f},
                          {96000.0f, 0.22359f, 0.49926f, 0.72267f, 1.28289f}};
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        ZMModelAmpA amp(1, ctx.info, nullptr);
        const ZMModelAmpCore& k = amp.chain();
        EXPECT_NEAR(k.coefA, c.A, 2e-5) << c.rate;
        EXPECT_NEAR(k.coefB, c.B, 2e-5) << c.rate;
        EXPECT_NEAR(k.coefC, c.C, 2e-5) << c.rate;
        EXPECT_NEAR(k.coefD, c.D, 2e-5) << c.rate;
    }
    EffectContext ctx;
    ZMModelAmpA amp(1, ctx.info, nullptr);
    EXPECT_EQ(amp.chain().knot, 1);
    // A weight above 1 places the point beyond knot 1's neighbour, so the curve is extended past
    // it rather than blended between two knots.
    EXPECT_NEAR(amp.chain().weight, 1.267574f, 1e-5);  // beyond the next knot
}

TEST(ModelAmpA, DriveSetsBothGainTargets) {
    EffectContext ctx;
    ZMModelAmpA amp(1, ctx.info, nullptr);
    // At the default drive, the input target is about 1.5276 × 44.06 ≈ 67.3, and the output target
    // is about 0.5656 × 0.4266 ≈ 0.241.
    EXPECT_NEAR(amp.inputTarget(), 1.527575 * std::pow(10.0, 32.88 / 20.0), 1e-3);
    EXPECT_NEAR(amp.outputTarget(), 0.5656 * std::pow(10.0, -7.4 / 20.0), 1e-6);
}

TEST(ModelAmpA, FastExponentialBits) {
    struct Case {
        float y;
        std::uint32_t upper;
    };
    for (const Case& c :
         {Case{0.0f, 1072632447u}, Case{1.0f, 1074118410u}, Case{-1.0f, 1071146484u}, Case{5.0f, 1080062262u}}) {
        // The test checks fexpWide's result as raw bits. The upper word must match the reference,
        // and the lower word must be zero.
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(ZMModelAmpCore::fexpWide(c.y));
        EXPECT_EQ(bits >> 32, c.upper) << c.y;
        EXPECT_EQ(bits & 0xFFFFFFFFu, 0u) << c.y;
        // fexp must equal fexpWide's double narrowed to float, bit for bit.
        EXPECT_EQ(ZMModelAmpCore::fexp(c.y), static_cast<float>(std::bit_cast<double>(bits))) << c.y;
    }
    // fexp(1) only has to land within 0.1 of e, so it is a coarse approximation.
    EXPECT_NEAR(ZMModelAmpCore::fexp(1.0f), 2.71828f, 0.1f);
}

// Silence stays silent; a constant and a sign-alternating input die away;
// a huge input is held to +-20 before the shaper and stays bounded; the
// right input is never heard and both outputs agree.
TEST(ModelAmpA, BlockedBoundedAndMono) {
    struct Case {
        const char* name;
        float (*sample)(std::size_t);
        double maxTail;
    };
    const Case cases[] = {
        {"silence", [](std::size_t) { return 0.0f; }, 0.0},
        {"constant", [](std::size_t) { return 0.8f; }, 1e-4},
        {"alternating", [](std::size_t i) { return i % 2 ? 0.8f : -0.8f; }, 1e-4},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        ZMModelAmpA amp(1, ctx.info, nullptr);
        // Only the left channel is filled, and the right input stays zero.
        StereoBuffer in(44100);
        for (std::size_t i = 0; i < in.size(); ++i)
            in.left[i] = c.sample(i);
        const StereoBuffer out = play(amp, in);
        // Over the last 4410 samples (0.1 s), silence must be exactly 0. The constant and
        // alternating inputs must decay to 1e-4 or below.
        EXPECT_LE(peak(tail(out.left, 4410)), c.maxTail) << c.name;
    }
    EffectContext ca, cb;
    ZMModelAmpA a(1, ca.info, nullptr), b(1, cb.info, nullptr);
    // Noise at 1e6 checks the ±20 hold before the shaper.
    StereoBuffer loud = makeNoise(8192, 9, 1e6f);
    StereoBuffer leftOnly = loud;
    std::fill(leftOnly.right.begin(), leftOnly.right.end(), 0.0f);
    const StereoBuffer x = play(a, loud), y = play(b, leftOnly);
    EXPECT_TRUE(allFinite(x));
    EXPECT_LT(peak(x.left), 2.0);
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.left, x.right);
    // Inputs past the hold give the shaper the same result, so 1e6 and 30 match exactly.
    EXPECT_EQ(ZMModelAmpCore::shaper(1e6f), ZMModelAmpCore::shaper(30.0f));
    EXPECT_TRUE(std::isfinite(ZMModelAmpCore::shaper(-20.0f)));
}
