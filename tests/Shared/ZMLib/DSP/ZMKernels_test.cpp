#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>

using namespace ZMKernels;

TEST(ZMKernels, NoteTableEntriesAndTheInverse) {
    testsupport::EffectContext ctx;
    struct Case {
        float entry;
        float hz;
        float tolerance;
    };
    for (const Case& c :
         {Case{0.0f, 1.02197504f, 1e-7f}, Case{36.0f, 8.1758127f, 1e-6f}, Case{105.0f, 440.002f, 1e-3f}})
        EXPECT_NEAR(c.hz, noteEntry(ctx.info, c.entry), c.tolerance) << c.entry;
    EXPECT_EQ(noteEntry(ctx.info, 105.0f), noteFrequency(ctx.info, 69.0f));
    // Half-way between two notes reads half-way between their frequencies.
    EXPECT_NEAR(0.5f * (ctx.info.noteFreqs[36][0] + ctx.info.noteFreqs[37][0]), noteFrequency(ctx.info, 0.5f), 1e-5f);
    // Out of the table and NaN are held to its ends.
    EXPECT_EQ(ctx.info.noteFreqs[0][0], noteEntry(ctx.info, NAN));
    EXPECT_EQ(ctx.info.noteFreqs[0][0], noteEntry(ctx.info, -5.0f));
    EXPECT_TRUE(std::isfinite(noteEntry(ctx.info, 1e9f)));
    EXPECT_NEAR(69.036f, noteOfFrequency(440.0f), 1e-3f);
}

TEST(ZMKernels, GlideLastsItsTicksAndLandsOnTheTarget) {
    testsupport::EffectContext ctx;  // control period 32 at 44.1 kHz
    ZMGlide glide;
    glide.current = 0.0f;
    glide.setTarget(1.0f, 35.0f, ctx.info);
    EXPECT_NEAR(48.23f, glide.ticksLeft, 0.01f);
    for (int tick = 1; tick <= 48; ++tick) {
        glide.clock();
        ASSERT_LT(glide.current, 1.0f) << tick;
    }
    glide.clock();
    EXPECT_EQ(1.0f, glide.current);
    EXPECT_EQ(0.0f, glide.step);
    // No time jumps at once; a bad target changes nothing.
    glide.setTarget(0.25f, 0.0f, ctx.info);
    EXPECT_EQ(0.25f, glide.current);
    glide.setTarget(NAN, 10.0f, ctx.info);
    EXPECT_EQ(0.25f, glide.target);
    // A whole count of ticks (the control periods in 15 ms, truncated)
    // lands on the last of them.
    glide.setTargetInTicks(-1.0f, std::trunc(15.0f * ctx.info.cTicksPerMs));
    for (int tick = 1; tick < 20; ++tick) {
        glide.clock();
        ASSERT_GT(glide.current, -1.0f) << tick;
    }
    glide.clock();
    EXPECT_EQ(-1.0f, glide.current);
    glide.setTargetInTicks(2.0f, 0.0f);
    EXPECT_EQ(2.0f, glide.current);
}

TEST(ZMKernels, SampleRampSnapsInsideItsWindow) {
    testsupport::EffectContext ctx;
    struct Case {
        float low, high, increment;
        bool snaps;
    };
    const Case cases[] = {
        {-1e-7f, 1e-7f, 5e-8f, true},  {-1e-8f, 1e-8f, 5e-8f, false},  {-1e-7f, 1e-8f, 5e-8f, false},
        {-1e-7f, 1e-8f, -5e-8f, true}, {-1e-8f, 1e-8f, -5e-8f, false},
    };
    for (const Case& c : cases) {
        ZMSampleRamp<float> ramp(&ctx.info, c.low, c.high);
        ramp.setTarget(c.increment * ctx.info.cRate);
        ramp.clock();
        EXPECT_EQ(c.snaps, ramp.step == 0.0f && ramp.current == ramp.target)
            << c.increment << " in (" << c.low << ", " << c.high << ")";
    }
}

TEST(ZMKernels, OnePolesAllpassAndGains) {
    EXPECT_NEAR(0.01933f, 1.0f - poleOfFrequency(137.0f, 44100.0f), 2e-5f);
    // The warp follows tan(u) for small u with c = 2/15 (0.133333).
    const float u = 3.14159265f * 1000.0f / 44100.0f;
    EXPECT_NEAR(std::tan(u), tangentWarp(1000.0f, 44100.0f, 0.133333f), 1e-6f);
    EXPECT_NEAR(0.70710665f, sineLawGains(0.5f).wet, 3e-8f);
    EXPECT_NEAR(0.70710665f, sineLawGains(0.5f).dry, 3e-8f);
    EXPECT_EQ(0.0f, sineLawGains(0.0f).wet);

    // The all-pass keeps the level of a sine and shifts its phase.
    ZMAllpassStage stage;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 44100; ++i) {
        const float x = std::sin(0.05f * static_cast<float>(i));
        const float y = stage.run(x, 0.6f);
        if (i >= 1000) {
            in += x * x;
            out += y * y;
        }
    }
    EXPECT_NEAR(1.0, out / in, 1e-3);
}

TEST(ZMKernels, SaturationFollowerAndMixing) {
    EXPECT_EQ(1.0f, sat(2.0f));
    EXPECT_EQ(-1.0f, sat(-2.0f));
    EXPECT_EQ(0.4375f, sat(0.5f));
    EXPECT_EQ(0.0f, sat(4.0f));
    // The held form follows the curve up to its fold at +-4 and stays there.
    for (float a : {-3.0f, -0.5f, 0.0f, 1.5f, 2.0f, 4.0f})
        EXPECT_EQ(sat(a), satHeld(a)) << a;
    for (float a : {5.0f, 100.0f, 1e30f, -7.0f, -1e30f})
        EXPECT_EQ(0.0f, satHeld(a)) << a;

    ZMPeakFollower follower;
    EXPECT_EQ(0.8f, follower.run(-0.8f, 0.1f));
    EXPECT_NEAR(0.7f, follower.run(0.0f, 0.1f), 1e-7f);
    for (int i = 0; i < 20; ++i)
        follower.run(0.0f, 0.1f);
    EXPECT_EQ(0.0f, follower.level);

    // Rotation and reflection keep the energy of the lanes.
    float v[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    rotateReflect(v);
    EXPECT_FLOAT_EQ(1.0f, v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    EXPECT_EQ(0.5f, v[3]);
    float a[4] = {1, 1, 1, 1}, b[4] = {1, 0, -1, 0};
    sumDifference(a, b);
    EXPECT_FLOAT_EQ(1.414214f, a[0]);
    EXPECT_EQ(0.0f, b[0]);
    EXPECT_FLOAT_EQ(1.414214f, b[2]);
}

// The SSE2 forms give the scalar forms' bits.
TEST(ZMKernels, VectorMixingEqualsTheScalarForm) {
    std::int32_t word = 99;
    for (int round = 0; round < 1000; ++round) {
        float v[4], a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            const float scale = round % 3 == 0 ? 1e-30f : (round % 3 == 1 ? 1.0f : 1e20f);
            v[k] = (seedDraw(word) - 0.5f) * scale;
            a[k] = seedDraw(word) - 0.5f;
            b[k] = (seedDraw(word) - 0.5f) * scale;
        }
        __m128 vv = _mm_loadu_ps(v), av = _mm_loadu_ps(a), bv = _mm_loadu_ps(b);
        rotateReflect(v);
        sumDifference(a, b);
        vv = rotateReflect(vv);
        sumDifference(av, bv);
        float out[3][4];
        _mm_storeu_ps(out[0], vv);
        _mm_storeu_ps(out[1], av);
        _mm_storeu_ps(out[2], bv);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(v[k]), std::bit_cast<std::uint32_t>(out[0][k]));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a[k]), std::bit_cast<std::uint32_t>(out[1][k]));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(b[k]), std::bit_cast<std::uint32_t>(out[2][k]));
        }
    }
}

// Every term order reads a quadratic exactly and the orders agree on noise
// to rounding.
TEST(ZMKernels, CubicReadsAndBilinearSmoother) {
    for (ZMCubicOrder order : {ZMCubicOrder::HalfThenSlopeThenDouble, ZMCubicOrder::HalfThenDoubleThenSlope,
                               ZMCubicOrder::HalfThenSplitDouble}) {
        for (float f : {0.0f, 0.25f, 0.5f, 0.9f})
            EXPECT_NEAR((1.0f + f) * (1.0f + f), cubicRead(0.0f, 1.0f, 4.0f, 9.0f, f, order), 1e-5f) << f;
        EXPECT_NEAR(cubicRead(0.3f, -0.7f, 0.2f, 0.9f, 0.37f, ZMCubicOrder::HalfThenSlopeThenDouble),
                    cubicRead(0.3f, -0.7f, 0.2f, 0.9f, 0.37f, order), 1e-6f);
    }
    // With a = 0.5 and b = 0.25 a step settles at b x 2 / (1 - a) = 1.
    ZMBilinearSmoother smoother;
    float y = 0.0f;
    for (int i = 0; i < 200; ++i)
        y = smoother.run(1.0f, 0.5f, 0.25f);
    EXPECT_NEAR(1.0f, y, 1e-5f);
}

// A shelf's gain is A squared at its own end of the spectrum and 1 at the
// other; the quadrature all-pass is a slow first-order stage.
TEST(ZMKernels, ShelvesAndQuadratureCoefficient) {
    auto gainAt = [](const ZMBiquadCoefficients& c, float z) {
        return (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0f + c.a1 * z + c.a2 * z * z);
    };
    const float A = 0.5f;
    for (float bandwidth : {0.69314766f, 0.58917546f}) {
        const ZMBiquadCoefficients low = shelfCoefficients(false, 500.0f, A, std::sqrt(A), 44100.0f, bandwidth);
        EXPECT_NEAR(A * A, gainAt(low, 1.0f), 1e-4f);
        EXPECT_NEAR(1.0f, std::fabs(gainAt(low, -1.0f)), 1e-4f);
        const ZMBiquadCoefficients high = shelfCoefficients(true, 5000.0f, A, std::sqrt(A), 44100.0f, bandwidth);
        EXPECT_NEAR(A * A, std::fabs(gainAt(high, -1.0f)), 1e-4f);
        EXPECT_NEAR(1.0f, gainAt(high, 1.0f), 1e-4f);
    }
    EXPECT_NEAR(-1.0f + 2.0f * 1.0367256f / 44100.0f, quadratureCoefficient(44100.0f), 1e-6f);
}

// Fed the negated sine of the reverbs' 0.33 Hz LFO, the quadrature all-pass
// settles on its cosine, at every rate.
TEST(ZMKernels, QuadratureAllpassFollowsTheCosine) {
    for (float rate : {44100.0f, 96000.0f}) {
        const float c = quadratureCoefficient(rate);
        ZMQuadratureAllpass q;
        double phase = 0.0;
        float worst = 0.0f;
        const int settle = static_cast<int>(4.0f * rate), measure = static_cast<int>(3.1f * rate);
        for (int n = 0; n < settle + measure; ++n) {
            phase += 0.33 / rate;
            phase -= std::floor(phase);
            const float out = q.run(-static_cast<float>(std::sin(6.283185307 * phase)), c);
            if (n >= settle)
                worst = std::max(worst, std::fabs(out - static_cast<float>(std::cos(6.283185307 * phase))));
        }
        EXPECT_LT(worst, 0.02f) << rate;
    }
}

TEST(ZMKernels, PrimeRoundingHoldsItsRange) {
    struct Case {
        int n, prime;
    };
    for (const Case& c : {Case{-5, 2}, Case{0, 2}, Case{100, 97}, Case{44099, 44089}, Case{1000000, 44089}})
        EXPECT_EQ(c.prime, roundToPrime(c.n)) << c.n;
}

TEST(ZMKernels, MovedSineAndShaper) {
    for (float x : {-3.14159265f, -1.0f, 0.0f, 0.5f, 1.5707963f}) {
        EXPECT_NEAR(std::sin(x), polySine(x), 1.2e-3f) << x;
    }
    EXPECT_EQ(0.0f, shape(0.0f, 0.4f));
    EXPECT_NEAR(1.0f, shape(1e6f, 0.4f), 1e-4f);
    EXPECT_NEAR(0.01f, shape(0.01f, 0.4f), 1e-6f);
}

TEST(ZMKernels, SeedDrawStepsTheWordOncePerDraw) {
    std::int32_t word = 1;
    EXPECT_EQ(16807.0f * 4.656612873e-10f, seedDraw(word));
    EXPECT_EQ(16807, word);
    seedDraw(word);
    EXPECT_EQ(282475249, word);

    // Two threads drawing a million each: no step is lost.
    constexpr int kDraws = 1000000;
    word = 1;
    auto draw = [&word] {
        for (int i = 0; i < kDraws; ++i)
            seedDraw(word);
    };
    std::thread one(draw), two(draw);
    one.join();
    two.join();
    std::uint32_t expected = 1;
    for (int i = 0; i < 2 * kDraws; ++i)
        expected *= 16807u;
    EXPECT_EQ(expected, static_cast<std::uint32_t>(word));
}

// The phasers' chain, with the offset on either side of the product, is the all-pass (-a + z^-1) / (1 - a z^-1) per
// stage.
TEST(ZMKernels, PhaserChainIsTheFirstOrderAllpass) {
    // One stage, a = 0.5: impulse response -a, then (1 - a^2) a^(k - 1).
    const float a[1] = {0.5f};
    for (bool onInput : {true, false}) {
        float sl[1] = {0.0f};
        float sr[1] = {0.0f};
        for (int k = 0; k < 6; ++k) {
            const float x = k == 0 ? 1.0f : 0.0f;
            const float want = k == 0 ? -0.5f : 0.75f * std::pow(0.5f, static_cast<float>(k - 1));
            float l = x;
            float r = 2.0f * x;
            if (onInput)
                phaserChainStereo<true>(l, r, a, a, sl, sr, 1, 0.0f);
            else
                phaserChainStereo<false>(l, r, a, a, sl, sr, 1, 0.0f);
            EXPECT_FLOAT_EQ(want, l) << k;
            EXPECT_FLOAT_EQ(2.0f * want, r) << k;
        }
    }
}
