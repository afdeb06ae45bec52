// ZMBitCrushOrlo and ZMBitCrushOrlo2: capture rates, steps, mix and the
// second one's distortion path.
#include "Shared/ZMLib/Distortion/ZMBitCrushOrlo.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace testsupport;

namespace {

// Both crushers at full mix on a ramp of distinct values: the captures
// between the n samples (changes of the output from one sample to the next).
template <class Crusher>
int countCaptures(float srate, float rate, int n) {
    EffectContext ctx(rate);
    Crusher c(1, ctx.info);
    c.setParameter(1, srate);
    c.setParameter(2, 0.0f);
    c.setdrywet(1.0f);
    c.clock();
    StereoBuffer warm(64);
    c.blockprocess(warm.left.data(), warm.right.data(), 32);
    c.clock();
    int captures = 0;
    float last = NAN;
    for (int i = 0; i < n; ++i) {
        float x = 1e-3f * static_cast<float>(i % 997) + 0.01f, y = -x;
        c.blockprocess(&x, &y, 1);
        // The first crusher's mix forms x + (held - x), which may round
        // off held by a few ulp: captures are steps of 1e-3.
        if (i > 0 && std::fabs(x - last) > 1e-4f)
            ++captures;
        last = x;
    }
    return captures;
}

template <class Crusher>
double samplesPerCapture(float srate, float rate, int n) {
    return static_cast<double>(n) / countCaptures<Crusher>(srate, rate, n);
}

// The second crusher's distortion path written out (high-pass f 0.011859
// on 50 x, clip, low-pass f 0.38; damping 1).
struct PathModel {
    double hl = 0, hb = 0, hh = 0, ll = 0, lb = 0, lh = 0;
    double run(double x) {
        hh = 50.0 * x + 1e-10 - hl - hb;
        hb = hb + 1e-10 + 0.011859 * hh;
        hl = hl - 1e-10 + 0.011859 * hb;
        const double a = hh;
        const double k = std::fabs(a) > 2.5 ? (a > 0 ? 2.5 : -2.5) : a * (1.0 - std::fabs(a) / 8.0);
        lh = k + 1e-10 - ll - lb;
        lb = lb + 1e-10 + 0.38 * lh;
        ll = ll - 1e-10 + 0.38 * lb;
        return ll;
    }
};

}  // namespace

TEST(BitCrushers, CaptureRateIsSteppedAndFollowsTheSampleRate) {
    struct Case {
        float srate, rate;
        double every;
    };
    const Case cases[] = {{1.0f, 44100.0f, 1.0},     {3.0f, 44100.0f, 1.0},    {0.0f, 44100.0f, 80.0},
                          {0.0125f, 44100.0f, 80.0}, {0.025f, 44100.0f, 40.0}, {0.0f, 96000.0f, 174.15}};
    for (const Case& c : cases) {
        EXPECT_NEAR(samplesPerCapture<ZMBitCrushOrlo>(c.srate, c.rate, 35000), c.every, c.every * 0.01)
            << c.srate << " at " << c.rate;
        EXPECT_NEAR(samplesPerCapture<ZMBitCrushOrlo2>(c.srate, c.rate, 35000), c.every, c.every * 0.01)
            << c.srate << " at " << c.rate;
    }
}

// The first crusher's phase wraps at 32 and drops the excess: at 0.3 per
// sample a cycle is 107 samples with 32 captures. The second's wraps at
// 44100 and keeps capturing every sample across the wrap.
TEST(BitCrushers, PhasesWrapDroppingTheExcess) {
    EXPECT_NEAR(samplesPerCapture<ZMBitCrushOrlo>(0.3f, 44100.0f, 107 * 100), 107.0 / 32.0, 0.003);
    EXPECT_EQ(countCaptures<ZMBitCrushOrlo2>(1.0f, 44100.0f, 50000), 50000 - 1);
}

TEST(BitCrushers, StepsAndQuantisation) {
    struct Case {
        float bit;
        double step;
        float in, out;
    };
    for (const Case& c : {Case{0.0f, 1e-6, 0.3f, 0.3f}, Case{1.0f, 0.125, 0.3f, 0.25f},
                          Case{1.0f, 0.125, -0.3f, -0.25f}, Case{0.5f, 0.0625, -0.1f, -0.0625f}}) {
        EffectContext ctx;
        ZMBitCrushOrlo a(1, ctx.info);
        ZMBitCrushOrlo2 b(1, ctx.info);
        a.setParameter(0, c.bit);
        a.setParameter(1, 1.0f);
        b.setParameter(0, c.bit);
        b.setParameter(1, 1.0f);
        b.setParameter(2, 0.0f);
        b.setdrywet(1.0f);
        b.clock();
        StereoBuffer warm(32);
        b.blockprocess(warm.left.data(), warm.right.data(), 32);
        b.clock();
        EXPECT_NEAR(a.quantisationStep(), c.step, c.step * 1e-6);
        EXPECT_NEAR(b.quantisationStep(), c.step, c.step * 1e-6);
        float l = c.in, r = c.in;
        a.blockprocess(&l, &r, 1);
        EXPECT_NEAR(l, c.out, 1e-6) << c.bit;
        l = r = c.in;
        b.blockprocess(&l, &r, 1);
        EXPECT_NEAR(l, c.out, 1e-6) << c.bit;
    }
}

TEST(BitCrushers, FirstMixesUnsmoothed) {
    const StereoBuffer in = makeNoise(512, 2);
    for (float mix : {0.0f, 1.0f}) {
        EffectContext ctx;
        ZMBitCrushOrlo a(1, ctx.info);
        a.setParameter(0, 1.0f);
        a.setParameter(1, 0.0f);  // one capture per 80 samples
        a.setdrywet(mix);
        StereoBuffer b = in;
        a.blockprocess(b.left.data(), b.right.data(), 512);
        if (mix == 0.0f) {
            EXPECT_EQ(b.left, in.left);
            continue;
        }
        int steps = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            EXPECT_NEAR(b.left[i], std::round(b.left[i] * 8.0f) / 8.0f, 1e-6) << i;
            if (i > 0 && std::fabs(b.left[i] - b.left[i - 1]) > 1e-3f)
                ++steps;
        }
        EXPECT_LE(steps, 512 / 80 + 1);
        EXPECT_GE(steps, 2);
    }
}

// Right after construction it returns its input until a mix is set and
// clocked; dist 0 captures the dry input, dist 1 a tenth of the path.
TEST(BitCrushers, SecondStartsDryAndBlendsItsPath) {
    const StereoBuffer in = makeNoise(2048, 6, 0.2f);
    {
        EffectContext ctx;
        ZMBitCrushOrlo2 c(1, ctx.info);
        StereoBuffer b = in;
        c.blockprocess(b.left.data(), b.right.data(), 2048);
        EXPECT_EQ(b.left, in.left);
        c.setdrywet(1.0f);
        b = in;
        c.blockprocess(b.left.data(), b.right.data(), 2048);
        EXPECT_EQ(b.left, in.left);  // not clocked yet
    }
    for (float dist : {0.0f, 1.0f}) {
        EffectContext ctx;
        ZMBitCrushOrlo2 c(1, ctx.info);
        c.setParameter(1, 1.0f);
        c.setParameter(2, dist);
        c.setdrywet(1.0f);
        c.clock();
        StereoBuffer warm(32);
        c.blockprocess(warm.left.data(), warm.right.data(), 32);
        c.clock();
        PathModel model;
        for (int i = 0; i < 32; ++i)
            model.run(0.0);
        StereoBuffer b = in;
        c.blockprocess(b.left.data(), b.right.data(), 2048);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double path = model.run(in.left[i]);
            const double expected = dist == 0.0f ? in.left[i] : 0.1 * path;
            ASSERT_NEAR(b.left[i], expected, 2e-6) << dist << " at " << i;
        }
    }
}
