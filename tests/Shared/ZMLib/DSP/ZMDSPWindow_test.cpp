/*
 * Checks how ZMDSPWindow picks a table and keeps its size fields, the contents of every shared
 * window table, and the I0 Bessel function the Kaiser table uses. Each table must be finite and
 * lie within 0 to 1, allowing 1e-6. Entries 255 and 256 must be equal, so a read one past the last
 * point gets the edge value.
 */
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ZMDSPWindow, ConstructionSelectsTriangleAndSize) {
    ZMDSPWindow w(32);
    EXPECT_EQ(triwindow, w.table);
    EXPECT_EQ(0, w.start);
    EXPECT_EQ(32, w.size);
    EXPECT_DOUBLE_EQ(1.0 / 32.0, w.invSize);
    // An out-of-range type, 8 here and -1 below, leaves the table that was already selected in
    // place; it does not fall back to a default.
    w.setWindowType(static_cast<ZMDSPWindowTypes>(8));
    EXPECT_EQ(triwindow, w.table);
    w.setWindowType(kWindowKaiser);
    EXPECT_EQ(kaiserwindow, w.table);
    w.setWindowType(static_cast<ZMDSPWindowTypes>(-1));
    EXPECT_EQ(kaiserwindow, w.table);

    w.setSize(static_cast<unsigned>(-5));  // a negative size becomes the start
    EXPECT_EQ(-5, w.start);
    EXPECT_EQ(0, w.size);
    // invSize is 1/5 after this call, so the size of the negative request still sets the
    // reciprocal even though size reads 0.
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(w.invSize));
    w.setSize(0);
    // A zero size gives an invSize of 0 rather than an infinite reciprocal, and a lookup through
    // it stays finite.
    EXPECT_EQ(0.0, w.invSize);
    EXPECT_TRUE(std::isfinite(w.getValue(3.0f)));
}

TEST(ZMDSPWindow, TableValues) {
    ZMDSPWindow w(255);
    struct Case {
        const char* what;
        float value;
        float expected;
        float tolerance;
    };
    // A tolerance of 0 demands exact equality. The Tukey cases require its taper entries to equal
    // Hann entries to the bit and its middle to be exactly 1.
    const Case cases[] = {
        {"tri at 127.5", w.getValue(127.5f), 0.9921875f, 0.0f},
        {"tri at 0", w.getValue(0.0f), 0.0f, 0.0f},
        {"tri 255", triwindow[255], 0.0f, 0.0f},
        {"tri 256", triwindow[256], 0.0f, 0.0f},
        {"tri 64", triwindow[64], 0.5f, 0.0f},
        {"hann 0", hannwindow[0], 0.0f, 1e-6f},
        {"hann 255", hannwindow[255], 0.0f, 1e-6f},
        {"sine 0", sinewindow[0], 0.0f, 1e-6f},
        {"sine 255", sinewindow[255], 0.0f, 1e-6f},
        {"tri5 24", tri5percent[24], 1.0f, 1e-6f},
        {"tri5 12", tri5percent[12], 0.5f, 1e-6f},
        {"tri5 243", tri5percent[243], 0.5f, 1e-6f},
        {"tukey 10", tukeywindow[10], hannwindow[20], 0.0f},
        {"tukey 245", tukeywindow[245], hannwindow[20], 0.0f},
        {"tukey 100", tukeywindow[100], 1.0f, 0.0f},
        {"blackman-harris 0", blackmanharriswindow[0], 3.628e-4f, 1e-6f},
        {"kaiser 0", kaiserwindow[0], 1.0f / I0(50.265484f), 1e-25f},
        {"const 200", const1window[200], 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, c.value, c.tolerance) << c.what;
    // The Kaiser centre lies just below 1, never at it.
    EXPECT_GT(kaiserwindow[127], 0.999f);
    EXPECT_LT(kaiserwindow[127], 1.0f);
    for (const float* t : {triwindow, hannwindow, sinewindow, tri5percent, tukeywindow, blackmanharriswindow,
                           kaiserwindow, const1window}) {
        EXPECT_EQ(t[255], t[256]);
        for (int i = 0; i < kWindowTableSize; ++i) {
            ASSERT_TRUE(std::isfinite(t[i])) << i;
            ASSERT_GE(t[i], -1e-6f);
            ASSERT_LE(t[i], 1.0f + 1e-6f);
        }
    }
}

TEST(ZMDSPWindow, BesselI0MatchesDoubleReference) {
    // Compares by ratio with std::cyl_bessel_i from 0 to 50.3 in steps of 0.1, so large arguments
    // are held to the same 1e-4 relative error as small ones.
    for (int i = 0; i <= 503; ++i) {
        const double x = i * 0.1;
        const double ref = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(1.0, I0(static_cast<float>(x)) / ref, 1e-4) << x;
    }
    // The argument used for the Kaiser edge case must give a finite I0, not an overflow.
    EXPECT_TRUE(std::isfinite(I0(50.265484f)));
    EXPECT_EQ(1.0f, I0(0.0f));
}
