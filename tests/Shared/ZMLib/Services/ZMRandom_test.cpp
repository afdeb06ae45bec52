/*
 * Pins how the shared generator steps its state and turns it into floats. Each case sets
 * ZMLIB::randStart, draws once, then checks both the returned value and the state left behind. The
 * expected values come from zmRandNext and zmRandUnit or from worked numbers. The unit draw is the
 * state times 2^-32 plus 0.5, and the bipolar draw is the state times 2^-31. The fixture restores
 * randStart after each test so later tests see the generator unchanged.
 */
#include "Shared/ZMLib/Services/ZMRandom.h"

#include "Shared/ZMLib/Services/ZMLIB.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class SharedGenerator : public testing::Test {
protected:
    // Saving here and restoring in TearDown keeps a test's writes to the global state out of later
    // tests, even when an expectation fails.
    void SetUp() override { saved = ZMLIB::randStart; }
    void TearDown() override { ZMLIB::randStart = saved; }
    std::int32_t saved = 0;
};

}  // namespace

// The first case's state 1 steps to 16807, far below any wrap. State 0 steps to 0 and maps to
// exactly 0.5, so zero never leaves zero.
TEST_F(SharedGenerator, StepsWrapAndKeepTheSign) {
    const struct {
        std::int32_t state;
        float (*draw)();
        std::int32_t next;
        float value;
    } cases[] = {
        {1, [] { return ZMLIB::getRandValue(0); }, 16807, 16807.0f * 0x1p-32f + 0.5f},
        // 200000 * 16807 = 3361400000 wraps to -933567296 before the remainder.
        {200000, [] { return ZMLIB::getRandValue1_1(); }, -933567296, -933567296.0f * 0x1p-31f},
        {200000, [] { return ZMLIB::getRandValue(0); }, -933567296, -933567296.0f * 0x1p-32f + 0.5f},
        // The addition wraps too.
        {std::numeric_limits<std::int32_t>::max(), [] { return ZMLIB::getRandValue(1); },
         zmRandNext(std::numeric_limits<std::int32_t>::min()),
         zmRandUnit(zmRandNext(std::numeric_limits<std::int32_t>::min()))},
        {0, [] { return ZMLIB::getRandValue(0); }, 0, 0.5f},
    };
    // The streamed state names the failing case, since all cases share one loop.
    for (const auto& c : cases) {
        ZMLIB::randStart = c.state;
        EXPECT_EQ(c.value, c.draw()) << c.state;
        EXPECT_EQ(c.next, ZMLIB::randStart) << c.state;
    }
    // A state whose product wraps negative gives a negative bipolar draw, so the sign of the
    // wrapped value reaches the output.
    ZMLIB::randStart = 200000;
    EXPECT_LT(ZMLIB::getRandValue1_1(), 0.0f);
}

TEST_F(SharedGenerator, ExtremeStatesGiveExactlyZeroAndOne) {
    // 2147483646 × 2^-32 + 0.5 is 0.9999999995, which rounds to 1.0f in single precision, so the
    // unit range is closed at both ends.
    EXPECT_EQ(1.0f, zmRandUnit(2147483646));
    EXPECT_EQ(0.0f, zmRandUnit(-2147483646));
    EXPECT_EQ(0.5f, zmRandUnit(0));
    EXPECT_EQ(-1.0f, zmRandBipolar(-2147483646));
    // The remainder keeps the magnitude below the modulus.
    for (std::int32_t x : {1, -1, 645637, 2147483646, -2147483646, std::numeric_limits<std::int32_t>::min()}) {
        // Starting from every listed state, INT32_MIN included, the next state lies strictly
        // between -2147483647 and 2147483647.
        const std::int32_t n = zmRandNext(x);
        EXPECT_GT(n, -2147483647) << x;
        EXPECT_LT(n, 2147483647) << x;
    }
}
