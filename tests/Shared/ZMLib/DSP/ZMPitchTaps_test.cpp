#include "Shared/ZMLib/DSP/ZMPitchTaps.h"

#include "Shared/ZMLib/DSP/ZMDSPWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The lane forms must give the plain forms' bits in every lane: a reader
// built on the lanes and one built on the plain values then sound the same.

namespace {

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float lane(__m128 v, int i) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}

double lane(__m128d v, int i) {
    alignas(16) double d[2];
    _mm_store_pd(d, v);
    return d[i];
}

}  // namespace

TEST(ZMPitchTaps, WindowWeightIsTheWindowsOwnReadingInEveryForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Window {
        unsigned size;
        ZMDSPWindowTypes type;
    };
    // The reader's own window, one whose reciprocal is not a power of two,
    // and one that starts below 0.
    const Window windows[] = {{2048, kWindowTri}, {1000, kWindowHann}, {static_cast<unsigned>(-7), kWindowTri}};
    const double phases[] = {0.0, 1e-3, 0.5, 511.999, 1023.75, 1024.0, 1536.3, 2047.99999, 2048.0, -3.0, 5000.0, nan};
    for (const Window& wd : windows) {
        ZMDSPWindow w(wd.size);
        w.setWindowType(wd.type);
        for (const double a : phases) {
            for (const double b : {0.25, 1790.125}) {
                SCOPED_TRACE(testing::Message() << "size " << wd.size << " phases " << a << ", " << b);
                const float plain = ZMPitchTaps::windowWeight(w.table, a, w.start, w.invSize);
                const __m128 both = ZMPitchTaps::windowWeights(w.table, _mm_setr_pd(a, b), w.start, w.invSize);
                EXPECT_EQ(bitsOf(w.getValue(static_cast<float>(a))), bitsOf(plain));
                EXPECT_EQ(bitsOf(plain), bitsOf(lane(both, 0)));
                EXPECT_EQ(bitsOf(ZMPitchTaps::windowWeight(w.table, b, w.start, w.invSize)), bitsOf(lane(both, 1)));
                EXPECT_EQ(0.0f, lane(both, 2));
                EXPECT_EQ(0.0f, lane(both, 3));
            }
        }
    }
    // The triangle peaks near the middle of the span, with the rest gain of
    // a tap half a span from its phase's start.
    ZMDSPWindow tri(ZMPitchTaps::kPhaseSpan);
    EXPECT_EQ(0.9921875f, ZMPitchTaps::windowWeight(tri.table, ZMPitchTaps::kPhaseDistance, 0, tri.invSize));
    EXPECT_EQ(0.0f, ZMPitchTaps::windowWeight(tri.table, 0.0, 0, tri.invSize));
}

TEST(ZMPitchTaps, PhasePairAdvancesAsTwoPlainPhases) {
    struct Case {
        double a, b, step;
    };
    const Case cases[] = {
        {1024.0, 0.0, 0.125},     // no wrap
        {2047.9, 1023.9, 0.1},    // a reaches the span exactly or just past it
        {2047.5, 0.0, 0.5},       // a lands on 2048: wrapped to 0
        {0.2, 1024.2, -0.5},      // a falls below 0
        {1e-17, 2047.0, -1e-17},  // a sum that is exactly 0 stays
        {1e-17, 5.0, -2e-17},     // corrected up to exactly the span: stays
        {100.0, 2000.0, 2047.0},  // the largest step: both wrap in one go
        {1000.0, 5.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << " by " << c.step);
        const __m128d next = ZMPitchTaps::advancePhases(_mm_setr_pd(c.a, c.b), _mm_set1_pd(c.step));
        const double a = ZMPitchTaps::advancePhase(c.a, c.step);
        const double b = ZMPitchTaps::advancePhase(c.b, c.step);
        EXPECT_EQ(bitsOf(a), bitsOf(lane(next, 0)));
        EXPECT_EQ(bitsOf(b), bitsOf(lane(next, 1)));
        EXPECT_GE(a, 0.0);
        EXPECT_LE(a, static_cast<double>(ZMPitchTaps::kPhaseSpan));
    }
}

TEST(ZMPitchTaps, LimiterPairRunsAsTwoPlainLimiters) {
    // Left: a burst far above 1 that decays to silence (the envelope must
    // reach 0, not a denormal); right: a steady signal just below and then
    // just above 1.
    ZMPitchTaps::ZMTapLimiter plain[2];
    const double c = ZMPitchTaps::limiterCoefficient(44100);
    plain[0].attack = c;
    plain[0].release = c;
    plain[1].attack = 0.5;  // distinct coefficients, so a swapped choice shows
    plain[1].release = 0.999;
    ZMPitchTaps::ZMTapLimiterPair pair(plain[0], plain[1]);
    for (int i = 0; i < 40000; ++i) {
        const float l = i < 200 ? 8.0f * std::sin(0.05f * static_cast<float>(i)) : (i < 300 ? 1e-20f : 0.0f);
        const float r = i < 1000 ? 0.999f : (i < 2000 ? -1.5f : 0.25f);
        const __m128d out = pair.run(_mm_setr_pd(l, r));
        const float pl = plain[0].run(l);
        const float pr = plain[1].run(r);
        ZMPitchTaps::ZMTapLimiter stored[2];
        pair.store(stored[0], stored[1]);
        ASSERT_EQ(bitsOf(pl), bitsOf(static_cast<float>(lane(out, 0)))) << "left at " << i;
        ASSERT_EQ(bitsOf(plain[0].envelope), bitsOf(stored[0].envelope)) << "left envelope at " << i;
        ASSERT_EQ(bitsOf(pr), bitsOf(static_cast<float>(lane(out, 1)))) << "right at " << i;
        ASSERT_EQ(bitsOf(plain[1].envelope), bitsOf(stored[1].envelope)) << "right envelope at " << i;
        if (i == 1999) {
            EXPECT_LT(std::fabs(pr), 1.5f);  // limited while the envelope is above 1
        }
    }
    EXPECT_EQ(0.0, plain[0].envelope);  // decayed to exactly 0
}

TEST(ZMPitchTaps, LimiterCoefficientFallsToOnePercentIn5Ms) {
    for (const int rate : {44100, 48000, 96000}) {
        const double c = ZMPitchTaps::limiterCoefficient(rate);
        EXPECT_NEAR(0.01, std::pow(c, rate / 200.0), 1e-6) << rate;
    }
    EXPECT_TRUE(std::isfinite(ZMPitchTaps::limiterCoefficient(0)));
    EXPECT_TRUE(std::isfinite(ZMPitchTaps::limiterCoefficient(-5)));
}
