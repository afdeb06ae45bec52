/*
 * Checks ZMBreakPointCurve. Appending keeps one extra guard slot equal to the last point. read
 * maps a run position from 0 to 1 onto the points and clamps anything outside that range.
 * add10Powered and add10Linear fill eleven-point stretches.
 */
#include "Stepcairn/Plugin/Engine/ZMBreakPointCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(BreakPointCurve, AppendKeepsAGuardEqualToTheLastPoint) {
    ZMBreakPointCurve curve;
    // An empty curve already counts its guard slot in slots. It reads 0 at any position.
    EXPECT_EQ(1u, curve.slots);
    EXPECT_EQ(0.0f, curve.read(0.5f));  // empty curves read 0
    curve.append(3.0f);
    // lastIndex is the index of the last real point, so a single point gives 0; it is not a slot
    // count.
    EXPECT_EQ(0.0f, curve.lastIndex);
    EXPECT_EQ(3.0f, curve.read(0.7f));
    curve.append(5.0f);
    curve.append(1.0f);
    // Three points plus the guard give four slots, and the guard copies the 1.0 that was appended
    // last.
    ASSERT_EQ(4u, curve.slots);
    EXPECT_EQ(2.0f, curve.lastIndex);
    const float expected[4] = {3.0f, 5.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], curve.points[i]);
    // scale reaches the guard slot too, taking it from 1.0 to 1.5.
    curve.scale(0.5f, 1.0f);
    EXPECT_EQ(1.5f, curve.points[3]);
    curve.clear();
    EXPECT_TRUE(curve.empty());
    // clear returns to the single guard slot of a new curve.
    EXPECT_EQ(1u, curve.slots);
}

TEST(BreakPointCurve, ReadClampsPositionsOutsideTheRun) {
    ZMBreakPointCurve curve;
    curve.append(0.0f);
    curve.append(1.0f);
    const struct {
        float p, value;
    } cases[] = {{-0.5f, 0.0f},
                 {0.25f, 0.25f},
                 {1.0f, 1.0f},
                 {2.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    // With points 0 and 1, a position p between 0 and 1 reads p. Below that range the curve reads
    // the first point and above it the last. NaN also reads the first point, and infinity reads
    // the last.
    for (const auto& c : cases)
        EXPECT_EQ(c.value, curve.read(c.p)) << c.p;
}

TEST(BreakPointCurve, PoweredAndLinearStretches) {
    const struct {
        bool rising, squared;
        float at3, at10;
    } cases[] = {{true, true, 0.51f, 1.0f},
                 {false, true, 0.91f, 0.0f},
                 {true, false, 0.027f, 1.0f},
                 {false, false, 0.343f, 0.0f}};
    // The expected values at index 3 of 10 match these formulas: rising squared 1 − 0.7² = 0.51,
    // falling squared 1 − 0.3² = 0.91, rising unsquared 0.3³ = 0.027, falling unsquared 0.7³ =
    // 0.343.
    for (const auto& c : cases) {
        ZMBreakPointCurve curve;
        add10Powered(curve, c.rising, c.squared);
        // Eleven points (indices 0 to 10) plus the guard give 12 slots.
        ASSERT_EQ(12u, curve.slots);
        EXPECT_FLOAT_EQ(c.at3, curve.points[3]) << c.rising << c.squared;
        EXPECT_EQ(c.at10, curve.points[10]) << c.rising << c.squared;
        // The guard at slot 11 repeats point 10.
        EXPECT_EQ(c.at10, curve.points[11]);
    }
    ZMBreakPointCurve flat;
    add10Linear(flat, 0.4f);
    // add10Linear also writes indices 0 to 10, all holding the one given value, guard included.
    EXPECT_EQ(10.0f, flat.lastIndex);
    for (std::uint32_t i = 0; i < flat.slots; ++i)
        EXPECT_EQ(0.4f, flat.points[i]);
}
