// The label's lines and margin, and the dialog handing drawing, clicks and
// idle updates to its children.
#include "Shared/ZMLib/GUI/Widgets/ZMLabel.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ProbeControl;

// One font object shared by every test, built on first use.
CFontDesc& labelFont() {
    static CFontDesc font("NettoOffc", 10);
    return font;
}

constexpr CColor kInk{255, 255, 255, 255};

// kInk is white on a black backing, so red above 60 counts as ink.
bool inked(COffscreenContext& image, CCoord x, CCoord y) {
    return image.getPixel(x, y).red > 60;
}

// Rows (from, to] of ink in the band of rows [top, bottom).
std::vector<CCoord> inkRows(COffscreenContext& image, CCoord top, CCoord bottom) {
    // Collects each row of the band that has ink anywhere across the image's width.
    std::vector<CCoord> rows;
    for (CCoord y = top; y < bottom; ++y) {
        for (CCoord x = 0; x < image.getWidth(); ++x) {
            if (inked(image, x, y)) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// Scans columns from the left and gives the first with ink, or -1 for a blank image.
CCoord leftmostInk(COffscreenContext& image) {
    for (CCoord x = 0; x < image.getWidth(); ++x) {
        for (CCoord y = 0; y < image.getHeight(); ++y) {
            if (inked(image, x, y)) {
                return x;
            }
        }
    }
    return -1;
}

// Both a real newline and the two characters backslash-n break the line. With line height 12 the
// letters fall in the bands at 0, 12 and 24, and the band from 36 stays blank.
TEST(ZMLabel, BreaksItsTextIntoLinesALineHeightApart) {
    ZMLabel label(CRect(0, 0, 60, 48), nullptr, 0, nullptr, "A\nB\\nC", &labelFont(), 10, kInk, 12, kLeftText);
    COffscreenContext image(nullptr, 60, 48, kBlackCColor);
    label.draw(&image);
    // Each line's letter, drawn alone in its own 12-row band, gives the same pixels.
    COffscreenContext expected(nullptr, 60, 48, kBlackCColor);
    expected.setFont(&labelFont(), 10);
    expected.setFontColor(kInk);
    const char* letters[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        expected.drawStringUTF8(letters[i], CRect(0, 12 * i, 60, 12 * i + 12), kLeftText);
        EXPECT_FALSE(inkRows(image, 12 * i, 12 * i + 12).empty()) << "line " << i;
    }
    EXPECT_TRUE(inkRows(image, 36, 48).empty());
    // Pixel for pixel, the label equals each letter drawn alone, left-aligned in its own 12-row
    // band.
    for (CCoord y = 0; y < 48; ++y) {
        for (CCoord x = 0; x < 60; ++x) {
            ASSERT_EQ(expected.getPixel(x, y), image.getPixel(x, y)) << x << "," << y;
        }
    }
}

// A line height of 0 starts the text one pixel right of where 20 starts it, and the ink never
// starts left of the control's edge at x 10.
TEST(ZMLabel, ASingleLineStartsOnePixelRightOfTheLeftEdge) {
    const auto leftInk = [](unsigned lineHeight) {
        ZMLabel label(CRect(10, 0, 70, 20), nullptr, 0, nullptr, "Hi", &labelFont(), 10, kInk, lineHeight, kLeftText);
        COffscreenContext image(nullptr, 80, 20, kBlackCColor);
        label.draw(&image);
        return leftmostInk(image);
    };
    const CCoord multi = leftInk(20);
    ASSERT_GE(multi, 10);
    EXPECT_EQ(multi + 1, leftInk(0));
}

// The label takes no clicks. Hidden, it draws nothing; visible, it inks something even with a null
// font.
TEST(ZMLabel, AnInvisibleLabelDrawsNothingAndTakesNoClicks) {
    for (CFontDesc* font : {&labelFont(), static_cast<CFontDesc*>(nullptr)}) {
        ZMLabel label(CRect(0, 0, 60, 20), nullptr, 0, nullptr, "Tempo", font, 10, kInk, 0, kLeftText);
        EXPECT_FALSE(label.getMouseEnabled());
        label.setVisible(false);
        COffscreenContext image(nullptr, 60, 20, kBlackCColor);
        label.draw(&image);
        EXPECT_EQ(-1, leftmostInk(image));
        label.setVisible(true);
        label.draw(&image);
        EXPECT_GE(leftmostInk(image), 0);
    }
}

// A dialog of three entries, the middle one null.
struct DialogRig {
    // Child a spans 10 to 30 and b spans 20 to 50, so they overlap from 20 to 30, and the middle
    // entry is null. a keeps the mouse after a press, while b declines moves and ups.
    DialogRig()
        : a(CRect(10, 10, 30, 30), "a", &log, nullptr),
          b(CRect(20, 20, 50, 50), "b", &log, nullptr),
          dialog(rect, nullptr, 0, nullptr) {
        a.logUpdates = b.logUpdates = true;
        a.downAnswer = kMouseEventHandled;
        b.downAnswer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        // children points at this rig's own array, so the rig must stay where it was built.
        dialog.children = entries;
        dialog.childCount = 3;
    }
    std::vector<std::string> log;
    CRect rect{0, 0, 80, 60};
    ProbeControl a, b;
    ZMControl* entries[3] = {&a, nullptr, &b};
    ZMDialog dialog;
};

// Inside the 80 x 60 box, (70, 5) is green and the left edge at x 0 red. a fills blue over it, and
// (85, 30) past the box stays white. The null entry is passed over.
TEST(ZMDialog, DrawsItsBoxThenEachChildSkippingEmptyEntries) {
    DialogRig rig;
    rig.a.fill = true;
    rig.a.fillColour = kBlueCColor;
    COffscreenContext image(nullptr, 100, 80, kWhiteCColor);
    rig.dialog.draw(&image);
    EXPECT_EQ((std::vector<std::string>{"a draw", "b draw"}), rig.log);
    EXPECT_EQ((CColor{0, 255, 0, 255}), image.getPixel(70, 5));
    EXPECT_EQ((CColor{255, 0, 0, 255}), image.getPixel(0, 30));
    EXPECT_EQ(kBlueCColor, image.getPixel(15, 15));
    EXPECT_EQ(kWhiteCColor, image.getPixel(85, 30));
}

// A press goes to the first child in array order whose rect holds it, and that child's answer is
// returned.
TEST(ZMDialog, TheFirstChildHitTakesTheClick) {
    struct Row {
        CPoint at;
        CMouseEventResult result;
        std::vector<std::string> log;
    };
    const Row rows[] = {
        {CPoint(25, 25), kMouseEventHandled, {"a down"}},  // both hit: the first in the array
        {CPoint(40, 40), kMouseDownEventHandledButDontNeedMovedOrUpEvents, {"b down"}},
        {CPoint(70, 5), kMouseEventNotHandled, {}},  // no child: not handled
    };
    for (const Row& r : rows) {
        DialogRig rig;
        CPoint at = r.at;
        EXPECT_EQ(r.result, rig.dialog.onMouseDown(at, kLButton)) << r.at.x;
        EXPECT_EQ(r.log, rig.log) << r.at.x;
    }
}

// A dirty dialog waits for a context: with none it stays dirty and draws nothing, and given one it
// draws its children and turns clean. A clean dialog passes update on to each child.
TEST(ZMDialog, IdleRedrawsADirtyDialogElseUpdatesItsChildren) {
    DialogRig rig;
    COffscreenContext image(nullptr, 100, 80, kWhiteCColor);
    rig.dialog.setDirty(true);
    rig.dialog.update(nullptr);  // no context: the frame redraws it
    EXPECT_TRUE(rig.dialog.isDirty());
    EXPECT_TRUE(rig.log.empty());
    rig.dialog.update(&image);
    EXPECT_FALSE(rig.dialog.isDirty());
    EXPECT_EQ((std::vector<std::string>{"a draw", "b draw"}), rig.log);
    rig.log.clear();
    rig.dialog.update(nullptr);
    EXPECT_EQ((std::vector<std::string>{"a update", "b update"}), rig.log);
}

}  // namespace
