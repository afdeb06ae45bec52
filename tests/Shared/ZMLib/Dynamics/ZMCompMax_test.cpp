#include "Shared/ZMLib/Dynamics/ZMCompMax.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using testsupport::EffectContext;

double db(double gain) {
    return 20.0 * std::log10(gain);
}

std::unique_ptr<ZMCompMax> makeCompMax(EffectContext& ctx) {
    return std::unique_ptr<ZMCompMax>(new ZMCompMax(1, ctx.info, nullptr));
}

// One control period with its clock first, so that every ramp reaches its
// target.
void settle(ZMCompMax& m) {
    float l[32] = {}, r[32] = {};
    m.clock();
    m.blockprocess(l, r, 32);
    m.clock();
}

}  // namespace

// The compressor curve: no gain at comp 0; at comp 1 a slope of -0.8649 dB
// per dB above the -20 dBFS threshold that the first period reaches, with a
// make-up of 8.649 dB.
TEST(ZMCompMax, CompressorCurve) {
    EffectContext ctx;
    auto m = makeCompMax(ctx);
    EXPECT_EQ(0.0f, m->thresholdRamp.current);
    settle(*m);
    EXPECT_FLOAT_EQ(-20.0f, m->thresholdRamp.current);

    m->setParameter(0, 0.0f);
    for (float y : {1e-6f, 0.1f, 1.0f, 8.0f})
        EXPECT_EQ(1.0f, m->compressorGain(y)) << y;

    m->setParameter(0, 1.0f);
    EXPECT_NEAR(0.8649, m->s, 1e-4);
    EXPECT_NEAR(8.649, db(m->compressorGain(0.1f)), 1e-3);
    EXPECT_NEAR(8.649, db(m->compressorGain(0.001f)), 1e-3);
    EXPECT_NEAR(0.0, db(m->compressorGain(std::pow(10.0f, -0.5f))), 1e-3);
}

// The maximiser curve: +18 dB at and below -24 dBFS, 0 dB at 0 dBFS, a hard
// ceiling above.
TEST(ZMCompMax, MaximiserCurve) {
    struct Case {
        float peakDb, gainDb;
    };
    for (const Case& c : {Case{-60.0f, 18.0f}, Case{-24.0f, 18.0f}, Case{-12.0f, 24.0f - 6.0f * 1.5f * 1.5f},
                          Case{0.0f, 0.0f}, Case{6.0f, -6.0f}})
        EXPECT_NEAR(c.gainDb, ZMCompMax::maximiserTarget(std::pow(10.0f, c.peakDb / 20.0f)), 1e-3) << c.peakDb;
}

// The compressor's detector takes the signed channel sum: channels that
// cancel never trigger it.
TEST(ZMCompMax, CancellingChannelsNeverTriggerTheCompressor) {
    EffectContext ctx;
    auto m = makeCompMax(ctx);
    testsupport::StereoBuffer b = testsupport::makeNoise(4096, 7, 0.9f);
    for (std::size_t i = 0; i < b.size(); ++i)
        b.right[i] = -b.left[i];
    for (std::size_t pos = 0; pos < b.size(); pos += 32) {
        m->clock();
        m->blockprocess(b.left.data() + pos, b.right.data() + pos, 32);
        ASSERT_EQ(0.0f, m->compDetector.peak);
    }
}

// mx 0 gives the compressor alone; mx 1 at mix 1 gives the maximiser gain on
// the maximiser input, which is the dry signal in "Parallel" and the
// compressed one in "Serial". Checked sample by sample against the module's
// own gains.
TEST(ZMCompMax, BlendsAndMaximiserInput) {
    for (int serial : {0, 1}) {
        for (float mx : {0.0f, 1.0f}) {
            EffectContext ctx;
            auto m = makeCompMax(ctx);
            m->setParameter(0, 0.9f);
            m->setParameter(2, mx);
            m->setAttribute(2, serial);
            m->setdrywet(1.0f);
            settle(*m);
            const testsupport::StereoBuffer in = testsupport::makeNoise(2000, 3, 0.4f);
            for (std::size_t i = 0; i < in.size(); ++i) {
                float l = in.left[i], r = in.right[i];
                m->blockprocess(&l, &r, 1);
                const float gc = m->compressorGain(m->smoother.y1);
                const float gm = std::exp(m->maxGainRamp.current * 0.1151292f);
                const float inputL = serial ? gc * in.left[i] : in.left[i];
                const float want = mx == 0.0f ? gc * in.left[i] : gm * inputL;
                ASSERT_NEAR(want, l, 2e-6f * (1.0f + std::fabs(want)))
                    << "serial " << serial << " mx " << mx << " at " << i;
                if ((i + 1) % 32 == 0)
                    m->clock();
            }
        }
    }
}

// The compressor's detector as heard, on a DC step of both channels (sum 1,
// 0 dBFS) and back down to a quiet level (sum 0.01) at comp 1, compressor
// alone: the gain settles at -8.649 dB (20 dB above the -20 dBFS threshold,
// slope -0.8649, make-up 8.649 dB). Attack: the peak is taken at once and
// smoothed by the corner attribute 0 picks; the smoothing output y follows
// y(n) = a (p(n) + p(n - 1)) + b y(n - 2), so its distance to the step falls
// by b = (1 - t) / (1 + t) every two samples, and the gain comes within
// 1 dB of -8.649 dB (y above 0.8754) after 2 ln(0.1246) / ln b samples.
// Release: the peak falls linearly to 0 over "rel" (1/4, one beat, 22050
// samples at 120 BPM), so half-way the gain is 8.649 - 0.8649 x 13.98 =
// -3.44 dB, and from 0.9 of it (the peak at -20 dBFS) the make-up alone.
TEST(ZMCompMax, DetectorAttackAndReleaseAsHeard) {
    struct Case {
        int corner;  // attribute 0
        double hz;
    };
    for (const Case c : {Case{0, 1000.0}, Case{1, 100.0}, Case{3, 10.0}}) {
        EffectContext ctx;
        auto m = makeCompMax(ctx);
        m->setAttribute(0, c.corner);
        m->setdrywet(1.0f);
        testsupport::EffectDriver driver(*m, testsupport::EffectCallForm::Block);
        driver.setParameter(0, 1.0f);  // comp
        driver.setParameter(1, 0.5f);  // rel: 1/4
        driver.setParameter(2, 0.0f);  // mx: the compressor alone
        driver.start(1e7);
        const std::size_t step = 8192, fall = step + 22050, end = fall + 30000;
        testsupport::StereoBuffer b(end);
        for (std::size_t i = step; i < end; ++i)
            b.left[i] = b.right[i] = i < fall ? 0.5f : 0.005f;
        const testsupport::StereoBuffer in = b;
        driver.processBuffer(b, 64);
        auto gainDb = [&](std::size_t i) { return db(b.left[i] / in.left[i]); };

        const double w = 3.14159 * c.hz / 44100.0;
        const double t = w + w * w * w * 0.333333 + std::pow(w, 5.0) * 1.333333;
        const double attack = 2.0 * std::log(0.1246) / std::log((1.0 - t) / (1.0 + t));
        std::size_t within = step;
        while (within < fall && std::fabs(gainDb(within) + 8.649) > 1.0)
            ++within;
        EXPECT_NEAR(attack, static_cast<double>(within - step), 0.05 * attack + 2.0) << c.hz << " Hz";
        EXPECT_NEAR(-8.649, gainDb(fall - 1), 0.01) << c.hz << " Hz";

        if (c.hz < 50.0)
            continue;  // the slow corner lags the release by a fair part of it
        EXPECT_NEAR(-3.44, gainDb(fall + 11025), 0.3) << c.hz << " Hz";
        EXPECT_LT(gainDb(fall + 18742), 8.649 - 2.0) << c.hz << " Hz";    // 0.85 of the release
        EXPECT_NEAR(8.649, gainDb(fall + 20500), 0.05) << c.hz << " Hz";  // 0.93 of it
    }
}

// Attribute 0 picks the smoothing corner, "Very Long" the lower limit; a
// negative option counts as the first.
TEST(ZMCompMax, SmoothingCorners) {
    EffectContext ctx;
    auto m = makeCompMax(ctx);
    m->setAttribute(0, 4);
    const double w = 3.14159 * 0.000040690105;
    EXPECT_NEAR(w / (1.0 + w), m->smoothA, 1e-9);
    m->setAttribute(0, -3);
    EXPECT_EQ(0, m->cornerChoice);
    EXPECT_EQ(1000.0f, m->corner);
    m->setAttribute(2, -1);
    EXPECT_EQ(0, m->maxInput);
    m->setAttribute(0, 9);
    EXPECT_EQ(4, m->cornerChoice);
}

// Release texts and lengths; a tempo change moves both releases.
TEST(ZMCompMax, ReleasesFollowTheTempo) {
    EffectContext ctx;
    auto m = makeCompMax(ctx);
    struct Case {
        unsigned index;
        float x;
        const char* text;
    };
    for (const Case& c :
         {Case{1, 1.0f, "1/1"}, Case{1, 0.0f, "1/16"}, Case{1, 0.3f, "1/8"}, Case{3, 0.0f, "1/4"}, Case{3, 1.0f, "2/1"},
          Case{3, 0.5f, "3/4"}, Case{0, 0.7098f, "71.0 %"}, Case{2, 1.0f, "100 %"}, Case{2, 0.05f, "5.00 %"}}) {
        char text[32] = "junk";
        m->getParameterValueString(c.index, c.x, text);
        EXPECT_EQ(std::string(c.text), text) << c.index << " " << c.x;
    }
    m->setParameter(1, 1.0f);  // 4 beats
    m->setParameter(3, 0.0f);  // 1/4: one beat
    EXPECT_NEAR(4.0 * 22050.0, m->compRelease.samples, 1e-2);
    EXPECT_NEAR(22050.0, m->maxRelease.samples, 1e-2);
    EXPECT_NEAR(1.0 / (4.0 * 22050.0), m->compRelease.reciprocal, 1e-10);
    ctx.info.setTempo(60.0);
    ctx.tempoClients.informClientsBPM();
    EXPECT_NEAR(8.0 * 22050.0, m->compRelease.samples, 1e-2);
    EXPECT_NEAR(2.0 * 22050.0, m->maxRelease.samples, 1e-2);
    m->setParameter(1, 5.0f);  // off the list: the length stays
    EXPECT_NEAR(8.0 * 22050.0, m->compRelease.samples, 1e-2);
}
