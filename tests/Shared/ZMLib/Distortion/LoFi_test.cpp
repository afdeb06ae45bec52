// ZMLofi and ZMLofizer: quantiser, hold, noise, distortion path and mix.
#include "Shared/ZMLib/Distortion/ZMDirtPath.h"
#include "Shared/ZMLib/Distortion/ZMLofi.h"
#include "Shared/ZMLib/Distortion/ZMLofizer.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>

namespace lofi_test {
using namespace testsupport;

namespace {

// A Lofi with its four parameters sent.
struct Lofi {
    // ctx is declared before fx, so it is built first and fx can take ctx.info safely.
    EffectContext ctx;
    ZMLofi fx;
    Lofi(float bit, float rate, float noise, float dist) : fx(1, ctx.info) {
        fx.setParameter(0, bit);
        fx.setParameter(1, rate);
        fx.setParameter(2, noise);
        fx.setParameter(3, dist);
    }
    StereoBuffer wet(StereoBuffer b) {
        // Processes through the wet-only entry, with no mix and no clocking.
        fx.blockprocessWet(b.left.data(), b.right.data(), static_cast<int>(b.size()));
        return b;
    }
};

// The distortion path written out: state-variable steps (high-pass f
// 0.011859, low-pass f 0.38, damping 1) around the clip.
struct PathModel {
    // Holds the state-variable filter state for the high-pass (h*) and low-pass (l*) stages.
    double hl = 0, hb = 0, hh = 0, ll = 0, lb = 0, lh = 0;
    double run(double x) {
        hh = 50.0 * x + 1e-10 - hl - hb;
        hb = hb + 1e-10 + 0.011859 * hh;
        hl = hl - 1e-10 + 0.011859 * hb;
        const double a = hh;
        // Inside ±2.5 the clip is a·(1 - |a|/8). Beyond that it jumps to ±2.5.
        const double k = std::fabs(a) > 2.5 ? (a > 0 ? 2.5 : -2.5) : a * (1.0 - std::fabs(a) / 8.0);
        lh = k + 1e-10 - ll - lb;
        lb = lb + 1e-10 + 0.38 * lh;
        ll = ll - 1e-10 + 0.38 * lb;
        return ll;
    }
};

// Builds a left ramp of distinct values with the negated ramp on the right, so every capture shows
// up as a change.
StereoBuffer ramp(std::size_t n, float step) {
    StereoBuffer b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b.left[i] = step * static_cast<float>(i);
        b.right[i] = -b.left[i];
    }
    return b;
}

}  // namespace

TEST(Lofi, QuantiserTruncatesTowardZero) {
    struct Case {
        float bit, in, out;
    };
    // At bit 1 the step is 0.35, and values truncate toward zero. For example, 0.8/0.35 ≈ 2.29
    // gives 2, so 0.8 becomes 0.7; 0.34 gives 0; -0.36 gives -1, so it becomes -0.35.
    for (const Case& c : {Case{0.0f, 0.8123f, 0.8123f}, Case{1.0f, 0.8f, 0.7f}, Case{1.0f, -0.8f, -0.7f},
                          Case{1.0f, 0.34f, 0.0f}, Case{1.0f, -0.36f, -0.35f}}) {
        Lofi l(c.bit, 0.0f, 0.0f, 0.0f);
        StereoBuffer b(4);
        std::fill(b.left.begin(), b.left.end(), c.in);
        b = l.wet(b);
        // The fourth sample is checked, not the first.
        EXPECT_FLOAT_EQ(b.left[3], c.out) << c.bit << " " << c.in;
    }
}

TEST(Lofi, HoldLengthFollowsSampleRate) {
    struct Case {
        float rate;
        int run;  // samples each capture is held
    };
    // Rate 0 and 0.0125 hold each capture for 1 sample, 0.5 for 40 samples, and 1 for 80.
    for (const Case& c : {Case{0.0f, 1}, Case{0.0125f, 1}, Case{0.5f, 40}, Case{1.0f, 80}}) {
        Lofi l(0.0f, c.rate, 0.0f, 0.0f);
        const StereoBuffer out = l.wet(ramp(400, 0.001f));
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out.left[i], out.left[i - i % static_cast<std::size_t>(c.run)]) << c.rate << " at " << i;
        // The next run must start with a new value, so runs are no longer than expected.
        EXPECT_NE(out.left[static_cast<std::size_t>(c.run)], out.left[0]) << c.rate;
    }
}

// Noise 1: n on the left, 1 - n on the right, n from the instance's own
// minimal-standard state seeded by one step of ZMLIB::randStart; a block at
// wet gain 0 is left alone and draws nothing, and ZMLIB::randStart is
// never touched while playing.
TEST(Lofi, NoiseFollowsTheInstancesOwnRecurrence) {
    EffectContext ctx;
    ZMLIB::randStart = 987654;
    ZMLofi fx(1, ctx.info);
    // Building the instance advances the global seed exactly once.
    EXPECT_EQ(ZMLIB::randStart, zmRandNext(987654));
    fx.setParameter(0, 0.0f);
    fx.setParameter(1, 0.0f);
    fx.setParameter(2, 1.0f);
    fx.setParameter(3, 0.0f);
    std::int32_t r = zmRandNext(987654);
    const auto expectSequence = [&](const StereoBuffer& b) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            r = zmRandNext(r);
            // Scaling by 2^-31 maps a positive 31-bit state into 0 .. 1.
            const float n = static_cast<float>(r) * 0x1p-31f;
            ASSERT_EQ(b.left[i], n) << i;
            // With noise at 1, the output replaces the input entirely: n on the left, 1 - n on the
            // right.
            ASSERT_EQ(b.right[i], 1.0f - n) << i;
        }
    };
    fx.setdrywet(1.0f);
    StereoBuffer b = makeNoise(300, 4);
    fx.blockprocess(b.left.data(), b.right.data(), 300);
    expectSequence(b);

    fx.setdrywet(0.0f);
    const StereoBuffer untouched = makeNoise(300, 5);
    StereoBuffer c = untouched;
    fx.blockprocess(c.left.data(), c.right.data(), 300);
    // At mix 0 the buffer is left bit-identical.
    EXPECT_EQ(c.left, untouched.left);
    EXPECT_EQ(c.right, untouched.right);

    fx.setdrywet(1.0f);
    fx.blockprocess(c.left.data(), c.right.data(), 300);
    // The sequence continues from r, so the mix-0 block drew no values.
    expectSequence(c);
    EXPECT_EQ(ZMLIB::randStart, zmRandNext(987654));

    // A second instance has a sequence of its own.
    ZMLofi other(2, ctx.info);
    // A second instance has a different state, so two instances do not share one sequence.
    EXPECT_NE(other.blockNoiseState(), fx.blockNoiseState());

    // The wet form's noise lies within -1 .. 1 around 0.
    Lofi wet(0.0f, 0.0f, 1.0f, 0.0f);
    const StereoBuffer w = wet.wet(StereoBuffer(20000));
    EXPECT_LE(peak(w.left), 1.0);
    // An RMS of 1/√3 ≈ 0.577 is what noise spread evenly over -1 .. 1 gives.
    EXPECT_NEAR(rms(w.left), 1.0 / std::sqrt(3.0), 0.02);
}

TEST(Lofi, NoiseZeroPassesTheSignal) {
    Lofi l(0.0f, 0.0f, 0.0f, 0.0f);
    const StereoBuffer in = makeNoise(256, 8);
    const StereoBuffer out = l.wet(in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out.left[i], in.left[i] + 1e-10f);
}

// Distortion 0 returns the quantised signal; 1 only a tenth of the
// filtered, clipped one; between, the blend.
TEST(Lofi, DistortionBlendsThePath) {
    const StereoBuffer in = makeNoise(2048, 11, 0.3f);
    for (float d : {0.0f, 0.4f, 1.0f}) {
        Lofi l(0.0f, 0.0f, 0.0f, d);
        const StereoBuffer out = l.wet(in);
        PathModel model;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float r = in.left[i] + 1e-10f;
            // The expected value blends d × 0.1 × path with (1 - d) × input, both taken on the
            // input plus 1e-10.
            const double expected = d * 0.1 * model.run(r) + (1.0 - d) * r;
            ASSERT_NEAR(out.left[i], expected, 1e-6) << d << " at " << i;
        }
    }
}

TEST(Lofi, ClipJumpsToItsLimit) {
    // 2.5 × (1 - 2.5/8) = 1.71875, but just above 2.5 the clip returns 2.5. The curve has a jump
    // there.
    EXPECT_DOUBLE_EQ(ZMDirtPath::clip(2.5), 1.71875);
    EXPECT_DOUBLE_EQ(ZMDirtPath::clip(2.5000001), 2.5);
    EXPECT_DOUBLE_EQ(ZMDirtPath::clip(-3.0), -2.5);
    // 1 × (1 - 1/8) = 0.875.
    EXPECT_DOUBLE_EQ(ZMDirtPath::clip(1.0), 0.875);
}

TEST(Lofi, ValueTexts) {
    EffectContext ctx;
    ZMLofi fx(1, ctx.info);
    char text[64];
    fx.getParameterValueString(0, 0.5f, text);
    // Parameter 0 at 0.5 reads " 16", with a leading space.
    EXPECT_STREQ(text, " 16");
    fx.getParameterValueString(1, 0.25f, text);
    EXPECT_STREQ(text, "25.00");
    std::strcpy(text, "kept");
    fx.getParameterValueString(3, 0.5f, text);
    // Parameter 3 writes nothing, so the text set beforehand stays as it was.
    EXPECT_STREQ(text, "kept");
}

namespace {

// Unlike Lofi, this wrapper plays through the clocked driver in blocks of 64.
struct Lofizer {
    EffectContext ctx;
    ZMLofizer fx;
    explicit Lofizer(float reduct = 0.0f, float crush = 0.0f, float sinize = 0.0f, float distort = 0.0f)
        : fx(1, ctx.info, nullptr) {
        fx.setParameter(0, reduct);
        fx.setParameter(1, crush);
        fx.setParameter(2, sinize);
        fx.setParameter(3, distort);
    }
    StereoBuffer play(StereoBuffer b) {
        EffectDriver driver(fx, EffectCallForm::Block);
        driver.start(static_cast<double>(b.size()));
        driver.processBuffer(b, 64);
        return b;
    }
};

}  // namespace

TEST(Lofizer, CrushAndDistortSetLevelsDriveAndCompensation) {
    struct Case {
        float crush, levels;
    };
    // Crush 0 gives 10005 levels, 1e-6 gives 105, and 1 gives 6, each to a relative 1e-4.
    for (const Case& c : {Case{0.0f, 10005.0f}, Case{1e-6f, 105.0f}, Case{1.0f, 6.0f}}) {
        Lofizer l(0.0f, c.crush);
        EXPECT_NEAR(l.fx.levelCount(), c.levels, c.levels * 1e-4) << c.crush;
    }
    struct Drive {
        float distort, drive, compensation;
    };
    // Distort 1 gives 13 times drive with 0.3333 compensation. Distort 0 gives unity drive and
    // 0.9993.
    for (const Drive& c : {Drive{1.0f, 13.0f, 0.3333f}, Drive{0.0f, 1.0f, 0.9993f}}) {
        Lofizer l(0.0f, 0.0f, 0.0f, c.distort);
        EXPECT_FLOAT_EQ(l.fx.driveGain(), c.drive);
        EXPECT_FLOAT_EQ(l.fx.compensation(), c.compensation);
    }
}

// Captures happen once per reducer cycle; a crush change quantises the
// held values again at once; the clip keeps them within 2/3.
TEST(Lofizer, ReducerCapturesAndClip) {
    struct Case {
        float reduct;
        int every;
    };
    // Reduct 0 captures every 2 samples and reduct 1 every 200. Over 4000 ramp samples that is
    // about 2000 or 20 captures, ±1.
    for (const Case& c : {Case{0.0f, 2}, Case{1.0f, 200}}) {
        Lofizer l(c.reduct);
        int captures = 0;
        float last = l.fx.heldValue(0);
        for (int i = 0; i < 4000; ++i) {
            // The 1e-4 ramp steps ensure each capture changes the held value.
            float x = 0.0001f * static_cast<float>(i), y = 0.0f;
            l.fx.blockprocess(&x, &y, 1);
            if (l.fx.heldValue(0) != last)
                ++captures;
            last = l.fx.heldValue(0);
        }
        EXPECT_NEAR(captures, 4000 / c.every, 1) << c.reduct;
    }
    Lofizer l(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        float x = -50.0f, y = 50.0f;
        l.fx.blockprocess(&x, &y, 1);
    }
    // Driven inputs of ±50 are held at ∓2/3 by the clip.
    EXPECT_NEAR(l.fx.heldValue(0), -2.0f / 3.0f, 1e-3);
    EXPECT_NEAR(l.fx.heldValue(1), 2.0f / 3.0f, 1e-3);
    EXPECT_LE(std::fabs(l.fx.heldValue(1)), 2.0f / 3.0f);
    l.fx.setParameter(1, 1.0f);  // 6 levels, both held values at once
    for (int ch = 0; ch < 2; ++ch) {
        const float h = 6.0f * std::fabs(l.fx.heldValue(ch));
        // A held value of 0.5 or about 0.667 gives 3 or 4 steps at 6 levels. This shows the values
        // were quantised again without any new input.
        EXPECT_TRUE(h == 3.0f || h == 4.0f) << ch << ": " << h;
    }
}

// Sinize 0: no ring modulation; above 0 the processed signal is multiplied
// by 0.5 sine + 0.5, so sidebands appear at the oscillator +- the input.
TEST(Lofizer, SinizeRingModulates) {
    const double fs = 44100.0, in = 200.0;
    double ratio[2];
    const float sinize[2] = {0.0f, 0.5f};
    for (int k = 0; k < 2; ++k) {
        Lofizer l(0.0f, 0.0f, sinize[k], 0.0f);
        l.fx.setdrywet(1.0f);
        const StereoBuffer out = l.play(makeSine(44100, in, fs, 0.5f));
        // The oscillator sits at 0.1251 × 22050 ≈ 2758.5 Hz, so the upper sideband falls near
        // 2958.5 Hz.
        const double osc = (0.125 + 0.0001) * fs / 2.0;
        // The first 22050 samples are skipped so the mix glide has finished.
        const std::span<const float> t = std::span<const float>(out.left).subspan(22050);
        ratio[k] = sineAmplitude(t, osc + in, fs) / sineAmplitude(t, in, fs);
    }
    EXPECT_LT(ratio[0], 0.01);
    // Sinize 0.5 gives a sideband about half the size of the 200 Hz component.
    EXPECT_NEAR(ratio[1], 0.5, 0.05);
}

// After the 22 ms glide mix 1 is the processed signal alone (constant input
// gives 0 from it) and mix 0 the dry signal exactly.
TEST(Lofizer, MixGlidesToProcessedOrDry) {
    StereoBuffer constant(8192);
    std::fill(constant.left.begin(), constant.left.end(), 0.4f);
    std::fill(constant.right.begin(), constant.right.end(), -0.4f);
    {
        Lofizer l(0.0f, 0.0f, 0.3f, 0.5f);
        l.fx.setdrywet(1.0f);
        // 441 samples is 10 ms at 44.1 kHz, which is partway through the glide.
        StereoBuffer early(441);  // 10 ms: still gliding
        l.play(early);
        EXPECT_GT(l.fx.currentMix(), 0.1f);
        EXPECT_LT(l.fx.currentMix(), 0.9f);
        const StereoBuffer out = l.play(constant);
        EXPECT_FLOAT_EQ(l.fx.currentMix(), 1.0f);
        // After 6000 samples a constant input gives almost nothing from the processed path.
        EXPECT_LT(peak(std::span<const float>(out.left).subspan(6000)), 1e-3);
    }
    {
        Lofizer l(0.0f, 0.0f, 0.3f, 0.5f);
        l.fx.setdrywet(1.0f);
        l.play(StereoBuffer(4096));
        l.fx.setdrywet(0.0f);
        // The mix is taken down to 0 and the glide is given time to finish before the check.
        l.play(StereoBuffer(4096));
        const StereoBuffer in = makeNoise(1024, 3);
        const StereoBuffer out = l.play(in);
        // At mix 0 the output is bit-identical to the input.
        EXPECT_EQ(out.left, in.left);
        EXPECT_EQ(out.right, in.right);
    }
}

TEST(Lofizer, ValueTexts) {
    EffectContext ctx;
    ZMLofizer fx(1, ctx.info, nullptr);
    struct Case {
        float value;
        const char* text;
    };
    // The text keeps three significant digits: 100, 50.0 and 5.00, each followed by " %".
    for (const Case& c : {Case{1.0f, "100 %"}, Case{0.5f, "50.0 %"}, Case{0.05f, "5.00 %"}}) {
        char text[64];
        fx.getParameterValueString(0, c.value, text);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace lofi_test
