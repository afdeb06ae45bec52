// The matrix's entry rectangles, hover names and remembered position.
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"

#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "tests/support/UniClientHarness.h"

#include <gtest/gtest.h>

namespace {

struct RectCase {
    bool slice;
    int k;
    VSTGUI::CRect rect;
};

// The expected rectangles sample both tables. In the slice table, entries 0 to 15 form a 4 by 4
// grid of 40-pixel squares from (24, 50), so entry 15 starts at 24 + 3·40 = 144, 50 + 3·40 = 170.
// In the other table, entries 0 to 19 use five columns with a 43-pixel row pitch, so entry 19
// starts at 184, 50 + 3·43 = 179. Entry 26's left edge, 157, overlaps entry 25's right edge, 158.
TEST(MatrixTables, RectanglesFollowTheLayout) {
    const RectCase cases[] = {
        {true, 0, {24, 50, 64, 90}},       {true, 5, {64, 90, 104, 130}},     {true, 15, {144, 170, 184, 210}},
        {true, 16, {24, 213, 104, 257}},   {true, 17, {104, 213, 184, 257}},  {false, 0, {24, 50, 64, 90}},
        {false, 7, {104, 93, 144, 133}},   {false, 19, {184, 179, 224, 219}}, {false, 20, {24, 222, 70, 268}},
        {false, 23, {174, 222, 220, 268}}, {false, 24, {24, 265, 91, 307}},   {false, 25, {91, 265, 158, 307}},
        {false, 26, {157, 265, 224, 307}},
    };
    for (const auto& c : cases) {
        // The slice flag picks the table, and k must lie within that table. The streamed text
        // names both when a rectangle differs.
        const VSTGUI::CRect& r = c.slice ? s_SliceMatrixRects[c.k] : s_OtherMatrixRects[c.k];
        EXPECT_EQ(r, c.rect) << (c.slice ? "slice " : "other ") << c.k;
    }
}

struct NameCase {
    int lane;
    int k;
    const char* fx;
    const char* name;
};

// An index past a lane's entries gives an empty name, and so does lane 6. Only lanes 4 and 5 add
// the FX name in brackets, and even there entry 24 gets none.
TEST(MatrixTables, HoverNames) {
    const NameCase cases[] = {
        {0, 2, nullptr, "SLICE 3"},
        {0, 16, nullptr, "RANDOM"},
        {0, 17, nullptr, "DELETE"},
        {0, 18, nullptr, ""},
        {1, 10, nullptr, "LOOP x4"},
        {2, 15, nullptr, "SILENCE"},
        {3, 19, nullptr, "VOWEL TRANSITION I -> A"},
        {4, 0, nullptr, "DELAY 1"},
        {5, 19, nullptr, "PHASER WOBBLE2"},
        {5, 21, "REVERB", "USER 2 (2 + CLICK) (REVERB)"},
        {4, 20, "DELAY", "USER 1 (1 + CLICK) (DELAY)"},
        {1, 21, "REVERB", "USER 2 (2 + CLICK)"},  // only the FX lanes name the module
        {5, 24, "REVERB", "RANDOM (R + CLICK)"},
        {2, 25, nullptr, "TIE (SHIFT+CLICK)"},
        {3, 26, nullptr, "DELETE (RIGHT CLICK)"},
        {3, 27, nullptr, ""},
        {6, 0, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zmMatrixEntryName(c.lane, c.k, c.fx), c.name) << c.lane << " " << c.k;
}

// Reads are taken once: after the first read, changed keys are ignored until
// zmForgetMatrixPositionRead clears the flag.
TEST(MatrixTables, PositionIsReadOnceAndStoredInThePreferences) {
    testsupport::UniClientEnvironment env;
    setkeyvalue("MatrixPosX", 120);
    setkeyvalue("MatrixPosY", 80);
    // Clears a read that an earlier test may have left, so this read really reads the keys.
    zmForgetMatrixPositionRead();
    zmReadMatrixPosition();
    EXPECT_EQ(s_MatrixPos.x, 120);
    EXPECT_EQ(s_MatrixPos.y, 80);
    setkeyvalue("MatrixPosX", 7);
    // The key now holds 7, but x stays 120 because the position was already read.
    zmReadMatrixPosition();
    EXPECT_EQ(s_MatrixPos.x, 120);

    zmStoreMatrixPosition(300, 210);
    EXPECT_EQ(getkeyvalue("MatrixPosX"), 300);
    EXPECT_EQ(getkeyvalue("MatrixPosY"), 210);
    // Clears the flag again so later tests read the keys afresh.
    zmForgetMatrixPositionRead();
}

}  // namespace
