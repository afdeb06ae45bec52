#include "Shared/ZMLib/Modulation/ZMEnvelopeWah.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace zmenvelopewah_test {
namespace {
using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Plays the buffer through the module at full mix; returns the output.
template <class Module>
StereoBuffer play(Module& m, StereoBuffer b) {
    m.setdrywet(1.0f);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(1e6);
    driver.processBuffer(b, 128);
    return b;
}

// A 200 Hz saw (harmonics 1 .. 40) of the given peak level.
StereoBuffer saw(float level) {
    StereoBuffer b(44100);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        double v = 0.0;
        for (int k = 1; k <= 40; ++k)
            v += std::sin(2.0 * 3.14159265358979 * 200.0 * k * t) / k;
        b.left[i] = b.right[i] = static_cast<float>(level * v / 1.85);
    }
    return b;
}

// Share of the energy at the harmonics above 1 kHz in the first half
// second (the follower answers the onset: its control is high-passed).
double shareAbove1k(const StereoBuffer& b) {
    const std::span<const float> half(b.left.data(), 22050);
    double above = 0.0;
    double all = 0.0;
    for (int k = 1; k <= 40; ++k) {
        const double a = testsupport::sineAmplitude(half, 200.0 * k, 44100.0);
        all += a * a;
        if (200 * k > 1000)
            above += a * a;
    }
    return above / all;
}
}  // namespace

// Silence or a purely negative input leaves the control at 0 and the note
// at the base note.
TEST(ZMPhaseWah, NegativeOrSilentInputRestsAtTheBaseNote) {
    StereoBuffer negative = testsupport::makeNoise(22050, 6, 0.8f);
    for (float& s : negative.left)
        s = -std::fabs(s);
    for (const StereoBuffer& in : {StereoBuffer(22050), negative}) {
        EffectContext ctx;
        ZMPhaseWah w(1, ctx.info);
        w.setParameter(1, 0.5f);
        play(w, in);
        EXPECT_EQ(0.0f, w.follower.control);
        EXPECT_EQ(64.0f, w.note);
    }
}

// A loud onset with full depth drives the control far up; the note is held
// at 127 and the sound stays finite.
TEST(ZMPhaseWah, LargeControlIsHeldToNote127) {
    EffectContext ctx;
    ZMPhaseWah w(1, ctx.info);
    w.setParameter(2, 1.0f);
    w.setdrywet(1.0f);
    StereoBuffer in = testsupport::makeSine(22016, 200.0, 44100.0, 0.9f);
    float highest = 0.0f;
    float largest = 0.0f;
    for (std::size_t pos = 0; pos < in.size(); pos += 32) {
        w.clock();
        highest = std::max(highest, w.note);
        largest = std::max(largest, w.follower.control * w.depthGain * 36.0f);
        w.blockprocess(in.left.data() + pos, in.right.data() + pos, 32);
    }
    EXPECT_GT(largest, 200.0f);
    EXPECT_EQ(127.0f, highest);
    EXPECT_TRUE(testsupport::allFinite(in));
}

// At audio rates the attack lookup reads column 0 with the weight c: K =
// c (0.9 x 0.066284 + 0.1 x 0.126438), R about 3.5124; the envelope filter
// weights the rows 0.99 / 0.01.
TEST(ZMPhaseWah, AttackLookupAtAudioRates) {
    EffectContext ctx;
    ZMPhaseWah w(1, ctx.info);
    ZMAutoWah a(1, ctx.info);
    for (float x : {0.0f, 0.1299f, 1.0f}) {
        w.setParameter(0, x);
        a.setParameter(0, x);
        const double c = std::pow(10.0, -(26.0 * x - 26.0) / 20.0) * 20.0 / 44100.0;
        EXPECT_NEAR(c * (0.9 * 0.066284 + 0.1 * 0.126438), w.follower.tuningK, 1e-6 * c) << x;
        EXPECT_NEAR(0.9 * 3.72695 + 0.1 * 1.58194 - c * 0.203782, w.follower.dampingR, 1e-5) << x;
        EXPECT_NEAR(3.5124, w.follower.dampingR, 2e-3) << x;
        EXPECT_NEAR(c * (0.99 * 0.066284 + 0.01 * 0.126438), a.follower.tuningK, 1e-6 * c) << x;
    }
}

// Base 0 gives 350 Hz (2.948 octaves below 2700 Hz), base 1 gives 1200 Hz;
// depth gain x control at or above 1 holds the cutoff at 2700 Hz with
// resonance 0.5, at 0 the base with resonance 0.75.
TEST(ZMAutoWah, CutoffAndResonanceFollowTheControl) {
    struct Case {
        float base, control, cutoff, resonance;
    };
    for (const Case c : {Case{0.0f, 0.0f, 350.0f, 0.75f},
                         {1.0f, 0.0f, 1200.0f, 0.75f},
                         {0.0f, 0.5f, 2700.0f, 0.5f},
                         {0.3f, 7.0f, 2700.0f, 0.5f},
                         {0.3f, -1.0f, 605.0f, 0.75f}}) {
        EffectContext ctx;
        ZMAutoWah a(1, ctx.info);
        a.setParameter(1, c.base);
        a.setParameter(2, 0.5f);  // gain 10^(21 / 20), about 11.2
        a.follower.control = c.control;
        a.clock();
        EXPECT_NEAR(c.cutoff, a.cutoff, 0.01 * c.cutoff) << c.base << " " << c.control;
        EXPECT_NEAR(c.resonance, a.resonance, 1e-6) << c.base << " " << c.control;
    }
    EffectContext ctx;
    ZMAutoWah a(1, ctx.info);
    a.setParameter(1, 0.0f);
    EXPECT_NEAR(2.948, a.octaves, 1e-3);
}

// As heard: a loud saw opens the filter, so more of its energy lies above
// 1 kHz than in the same saw 24 dB lower.
TEST(ZMAutoWah, LouderInputOpensTheFilter) {
    double share[2] = {};
    int k = 0;
    for (float level : {0.5f, 0.0316f}) {  // -6 and -30 dBFS
        EffectContext ctx;
        ZMAutoWah a(1, ctx.info);
        a.setParameter(2, 0.79f);
        share[k++] = shareAbove1k(play(a, saw(level)));
    }
    EXPECT_GT(share[0], 1.5 * share[1]);
}

// The saturation is tanh(0.8196721 v) where |0.8196721 v| is at most 40
// (equal to the formula in single precision) and +-1 beyond, where the
// formula gave NaN; an input of +-1000 plays finite.
TEST(ZMAutoWah, SaturationStaysFiniteOnHugeValues) {
    for (float v : {0.0f, 0.3f, -1.0f, 4.0f, -30.0f, 48.0f, -48.0f}) {
        const float u = 0.8196721f * v;
        const float e = std::pow(2.718282f, -2.0f * u);
        EXPECT_NEAR((1.0f - e) / (1.0f + e), ZMAutoWah::saturate(v), 2e-7f) << v;
    }
    for (float v : {60.0f, 1e6f, std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(1.0f, ZMAutoWah::saturate(v));
        EXPECT_EQ(-1.0f, ZMAutoWah::saturate(-v));
    }
    EffectContext ctx;
    ZMAutoWah a(1, ctx.info);
    StereoBuffer in(8192);
    for (std::size_t i = 0; i < in.size(); ++i)
        in.left[i] = in.right[i] = (i / 50) % 2 ? 1000.0f : -1000.0f;
    const StereoBuffer out = play(a, in);
    EXPECT_TRUE(testsupport::allFinite(out));
    EXPECT_GT(testsupport::rms(out.left), 1.0);
}

}  // namespace zmenvelopewah_test
