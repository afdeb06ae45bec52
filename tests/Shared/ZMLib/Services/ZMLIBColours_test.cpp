/*
 * Tests the shared colour table in ZMLIB, the integer and colour conversions, colour wrapping and
 * rectangle repair, plus the library's fixed answers and start values. The table is global across
 * tests, so a test that writes an entry restores it through SavedColour. Out-of-range indices are
 * checked to land on one scratch entry instead of real ones.
 */
#include "Shared/ZMLib/Services/ZMLIB.h"

#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <gtest/gtest.h>

namespace {

// Restores an entry of the shared table after a test changed it.
struct SavedColour {
    ZMColours index;
    // Taken when the guard is built, so the destructor writes back the value from before the test.
    CColor saved = ZMLIB::getZMColor(index);
    ~SavedColour() { ZMLIB::setZMColor(index, saved); }
};

TEST(ZMLIBColours, TheTableStartsAsListedAndBothSettersStore) {
    EXPECT_EQ((CColor{150, 150, 150, 50}), ZMLIB::getZMColor(kZMColour0));
    EXPECT_EQ((CColor{60, 60, 60, 0}), ZMLIB::getZMColor(kZMColour10));
    EXPECT_EQ((CColor{190, 190, 190, 0}), ZMLIB::getZMColor(kZMColour11));
    EXPECT_EQ((CColor{200, 210, 250, 0}), ZMLIB::getZMColor(kZMColour14));

    SavedColour keep{kZMColour3};
    // The three-channel setter takes char channels, so 255 goes in through a cast; alpha ends up
    // 0.
    ZMLIB::setZMColor(kZMColour3, static_cast<char>(255), 0, 0);
    EXPECT_EQ((CColor{255, 0, 0, 0}), ZMLIB::getZMColor(kZMColour3));
    ZMLIB::setZMColor(kZMColour3, CColor{1, 2, 3, 4});
    EXPECT_EQ((CColor{1, 2, 3, 4}), ZMLIB::getZMColor(kZMColour3));
    // getZMColor returns a reference, so writing through it changes the stored entry.
    ZMLIB::getZMColor(kZMColour3).alpha = 9;  // a reference to the entry
    EXPECT_EQ(9, ZMLIB::getZMColor(kZMColour3).alpha);
}

TEST(ZMLIBColours, IndicesOutOfRangeReachOnlyTheScratchEntry) {
    CColor before[kNumZMColours];
    for (int i = 0; i < kNumZMColours; ++i) {
        before[i] = ZMLIB::getZMColor(static_cast<ZMColours>(i));
    }
    // -1, 15 and 1000 are all outside the table; each write reads back from the scratch entry and
    // must leave every real entry unchanged.
    for (int bad : {-1, 15, 1000}) {
        ZMLIB::setZMColor(static_cast<ZMColours>(bad), CColor{7, 7, 7, 7});
        EXPECT_EQ((CColor{7, 7, 7, 7}), ZMLIB::getZMColor(static_cast<ZMColours>(bad)));
    }
    for (int i = 0; i < kNumZMColours; ++i) {
        EXPECT_EQ(before[i], ZMLIB::getZMColor(static_cast<ZMColours>(i))) << i;
    }
}

TEST(ZMLIBColours, ColourHelpers) {
    // Channels are packed low byte first: red 1 sits in bits 0..7 and alpha 4 in bits 24..31,
    // giving 0x04030201.
    EXPECT_EQ(0x04030201, colToInt(CColor{1, 2, 3, 4}));
    for (int v : {0x04030201, 0, -1, static_cast<int>(0x80FF0010u)}) {
        EXPECT_EQ(v, colToInt(intToCol(v)));
    }
    EXPECT_EQ((CColor{1, 2, 3, 4}), intToCol(0x04030201));

    CColor c{250, 0, 255, 77};
    // Adds 10 to red, green and blue modulo 256 and leaves alpha alone, so 250 wraps to 4 and 255
    // wraps to 9.
    colorAdd(c, 10);
    EXPECT_EQ((CColor{4, 10, 9, 77}), c);

    struct Case {
        CRect in, out;
    };
    // Swapped coordinates are reordered per axis, so each rectangle ends with left <= right and
    // top <= bottom; an already ordered one is unchanged.
    const Case cases[] = {
        {CRect(10, 10, 0, 0), CRect(0, 0, 10, 10)},
        {CRect(10, 0, 0, 5), CRect(0, 0, 10, 5)},
        {CRect(0, 5, 10, 0), CRect(0, 0, 10, 5)},
        {CRect(1, 2, 3, 4), CRect(1, 2, 3, 4)},
    };
    for (const Case& cs : cases) {
        CRect r = cs.in;
        repairRect(r);
        EXPECT_EQ(cs.out, r);
    }
}

TEST(ZMLIBGlobals, StartValuesAndFixedAnswers) {
    EXPECT_STREQ("0.0.0.0", ZMLIB::getVersion());
    EXPECT_EQ(1, ZMLIB::getCompiledVersion());
    EXPECT_TRUE(ZMLIB::getCompiledVersionVst3());
    EXPECT_EQ(0, ZMLIB::getApplicationId("Stepcairn"));
    EXPECT_TRUE(ZMLIB::getMultiScroll());
    ZMLIB::setMultiScroll(false);
    EXPECT_FALSE(ZMLIB::getMultiScroll());
    ZMLIB::setMultiScroll(true);
    // The parameterless init and deinit are only called to show that they run.
    ZMLIB::init();
    ZMLIB::deinit();
}

}  // namespace
