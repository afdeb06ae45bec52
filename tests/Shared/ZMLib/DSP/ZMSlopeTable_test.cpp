/*
 * Checks the shared slope curves. A repeated initSlopeTable keeps the same table, while
 * deInitSlopeTable clears it and a later init rebuilds it. Every value lies in [0, 1], and curve
 * pairs 63/64 and 0/127 mirror as 1 - value.
 */
#include "Shared/ZMLib/DSP/ZMSlopeTable.h"

#include <gtest/gtest.h>

TEST(ZMSlopeTable, CurvesMirrorAndStayInRange) {
    initSlopeTable();
    float** t = getStandartSlopeTable();
    ASSERT_NE(nullptr, t);
    initSlopeTable();  // a second call keeps the curves
    EXPECT_EQ(t, getStandartSlopeTable());
    for (int k = 0; k < kSlopeCurves; ++k) {
        // Point 128 of every curve holds exactly 127/128.
        EXPECT_EQ(127.0f / 128.0f, t[k][128]) << k;
        for (int i = 0; i < kSlopePoints; ++i) {
            ASSERT_GE(t[k][i], 0.0f) << k << " " << i;
            ASSERT_LE(t[k][i], 1.0f) << k << " " << i;
        }
    }
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(1.0f - t[63][i], t[64][i]) << i;
        EXPECT_EQ(1.0f - t[0][i], t[127][i]) << i;
    }
    // Strength grows with the curve number in the first half.
    EXPECT_LE(t[40][100], t[10][100]);

    deInitSlopeTable();
    EXPECT_EQ(nullptr, getStandartSlopeTable());
    initSlopeTable();
    EXPECT_NE(nullptr, getStandartSlopeTable());
}
