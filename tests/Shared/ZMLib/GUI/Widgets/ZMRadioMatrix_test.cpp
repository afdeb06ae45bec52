// The radio matrix: the cell under a click, drags and releases, the
// previous/next stepping, the menu, and what it draws, including grids
// without whole cells.
#include "Shared/ZMLib/GUI/Widgets/ZMRadioMatrix.h"
#include "tests/Shared/ZMLib/GUI/Widgets/ListenerLog.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FrameRig;
using testsupport::ListenerLog;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

// A 4 x 2 grid of 20 x 20 cells whose top-left corner is at (100, 50).
struct Grid {
    // The rect spans 80 x 40 pixels, 20 per column over 4 columns and 20 per row over 2 rows.
    // listener and bound are declared before matrix, so both exist when it is built and bound to
    // them.
    explicit Grid(ZMFrame* frame = nullptr) : matrix(CRect(100, 50, 180, 90), &listener, 7, frame) {
        matrix.columns = 4;
        matrix.rows = 2;
        matrix.choiceCount = 8;
        matrix.boundValue = &bound;
    }
    // Coordinates are relative to the grid's top-left corner.
    CMouseEventResult down(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(100 + x, 50 + y);
        return matrix.onMouseDown(p, buttons);
    }
    ListenerLog listener;
    float bound = 0.f;
    ZMRadioMatrix matrix;
};

// The cell is column + 4 x row: (45, 25) is column 2, row 1, so 6, and (19, 20) is column 0, row
// 1, so 4. Points on the right or bottom border still select the last column or row, and a point
// one pixel outside is refused. setValue(-1) shows that a refused click leaves the value alone;
// each taken click tells the listener once.
TEST(ZMRadioMatrix, AClickSelectsTheCellUnderIt) {
    struct Case {
        CCoord x, y;
        CMouseEventResult result;
        float value;
    };
    const Case cases[] = {
        {45, 25, kMouseEventHandled, 6.f},  // column 2, row 1
        {0, 0, kMouseEventHandled, 0.f},    // left and top edges: the first cells
        {80, 40, kMouseEventHandled, 7.f},  // right and bottom edges: the last ones
        {19, 20, kMouseEventHandled, 4.f},  // a cell's own edges
        {79, 0, kMouseEventHandled, 3.f},      {-1, 10, kMouseEventNotHandled, -1.f},  // outside
        {40, 41, kMouseEventNotHandled, -1.f},
    };
    for (const Case& c : cases) {
        Grid g;
        g.matrix.setValue(-1.f);
        EXPECT_EQ(c.result, g.down(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.value, g.matrix.getValue()) << c.x << "," << c.y;
        EXPECT_EQ(c.result == kMouseEventHandled ? 1 : 0, g.listener.changes);
    }
}

// The press at (5, 5) reports cell 0, and the held move to (65, 25) reports cell 3 + 4 = 7. The
// move with no button is taken but reports nothing. The release at (25, 25) sets cell 5 without
// telling the listener or asking for a redraw.
TEST(ZMRadioMatrix, ADragTellsEveryCellAndTheReleaseSelectsSilently) {
    Grid g;
    g.down(5, 5);
    CPoint p(100 + 65, 50 + 25);
    EXPECT_EQ(kMouseEventHandled, g.matrix.onMouseMoved(p, kLButton));
    CPoint hover(100 + 25, 50 + 5);
    EXPECT_EQ(kMouseEventHandled, g.matrix.onMouseMoved(hover, 0));  // no button: nothing
    CPoint release(100 + 25, 50 + 25);
    g.matrix.setDirty(false);
    EXPECT_EQ(kMouseEventHandled, g.matrix.onMouseUp(release, 0));
    EXPECT_EQ(5.f, g.matrix.getValue());
    EXPECT_EQ((std::vector<std::string>{"changed 0 tag 7", "changed 7 tag 7"}), g.listener.log);
    // The qualified call reads the view's own dirty flag, bypassing any isDirty override in the
    // matrix.
    EXPECT_FALSE(g.matrix.CView::isDirty());
    EXPECT_EQ(0.f, g.bound);  // the owner writes the bound value
}

// Stepping starts from the bound value, not the current value -5, and wraps over the 8 choices:
// next from 7 gives 0, previous from 0 gives 7, and from 3 they give 4 and 2. Only a button value
// of 0 steps; a value of 1 leaves -5 and tells no one.
TEST(ZMRadioMatrix, PreviousAndNextStepWithWrapOnRelease) {
    struct Case {
        long buttonTag;
        float buttonValue;
        float bound;
        int changes;
        float value;
    };
    const Case cases[] = {
        {ZMRadioMatrix::kNextTag, 0.f, 7.f, 1, 0.f},      // wraps to the first
        {ZMRadioMatrix::kPreviousTag, 0.f, 0.f, 1, 7.f},  // wraps to the last
        {ZMRadioMatrix::kNextTag, 0.f, 3.f, 1, 4.f},      {ZMRadioMatrix::kPreviousTag, 0.f, 3.f, 1, 2.f},
        {ZMRadioMatrix::kNextTag, 1.f, 3.f, 0, -5.f},  // the press changes nothing
        {ZMRadioMatrix::kPreviousTag, 1.f, 3.f, 0, -5.f},
    };
    for (const Case& c : cases) {
        Grid g;
        g.bound = c.bound;
        g.matrix.setValue(-5.f);
        g.matrix.setDirty(false);
        CControl button(CRect(0, 0, 10, 10), nullptr, c.buttonTag);
        button.setValue(c.buttonValue);
        g.matrix.valueChanged(&button);
        EXPECT_EQ(c.changes, g.listener.changes) << c.buttonTag << " " << c.bound;
        EXPECT_EQ(c.value, g.matrix.getValue()) << c.buttonTag << " " << c.bound;
        EXPECT_EQ(c.bound, g.bound);  // not written
        g.matrix.setDirty(false);
        EXPECT_FALSE(g.matrix.CView::isDirty());
    }
    // Without a bound value nothing steps.
    Grid unbound;
    // With boundValue null there is nothing to step from.
    unbound.matrix.boundValue = nullptr;
    CControl next(CRect(0, 0, 10, 10), nullptr, ZMRadioMatrix::kNextTag);
    next.setValue(0.f);
    unbound.matrix.valueChanged(&next);
    EXPECT_EQ(0, unbound.listener.changes);
}

// A button with an unrecognised tag sends exactly one message to the recording sink and changes
// nothing.
TEST(ZMRadioMatrix, AnUnknownButtonIsReportedOnce) {
    testsupport::RecordingMessageSink sink;
    Grid g;
    CControl other(CRect(0, 0, 10, 10), nullptr, 999);
    other.setValue(0.f);
    g.matrix.valueChanged(&other);
    EXPECT_EQ(std::vector<std::string>{"unknown value in RadioMatrix::valueChanged : val:"}, sink.texts());
    EXPECT_EQ(0, g.listener.changes);
}

// A right press, or a left press with kApple, opens the menu: it becomes the frame's modal control
// and visible. The cell under the press is not selected, and hideInfoAt becomes the frame clock
// plus its info hide delay.
TEST(ZMRadioMatrix, ARightOrControlClickShowsTheMenu) {
    for (long buttons : {long{kRButton}, long{kLButton | kApple}}) {
        FrameRig rig;
        Grid g(rig.frame);
        auto* menu = new testsupport::ProbeControl(CRect(0, 0, 50, 50), "menu", nullptr, rig.frame);
        rig.frame->addView(menu);
        menu->setVisible(false);
        g.matrix.addMenu(menu);
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, g.down(45, 25, buttons));
        EXPECT_EQ(menu, rig.frame->modalControl);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(0, g.listener.changes);
        EXPECT_EQ(rig.frame->frameClock + rig.frame->infoHideDelay, g.matrix.hideInfoAt);
        menu->looseFocus();
    }
    // Without a menu a right click selects.
    Grid plain;
    EXPECT_EQ(kMouseEventHandled, plain.down(45, 25, kRButton));
    EXPECT_EQ(6.f, plain.matrix.getValue());
}

// spotAt gives the probe id and source row under a point. A selected cell shows the selection
// picture at its own offset, so cell 6 at (145, 75) shows row 25 of id 3. Index 0.9 selects cell
// 0, while 8 and -1 select no cell and only the background shows. Without a selection picture, a
// bound value or any whole cell, nothing is drawn, background included.
TEST(ZMRadioMatrix, DrawsTheSelectedCellOfTheSelectionPicture) {
    // Taller than the grid, so that a row past the grid would show.
    auto selected = probeStrip(3, 80, 80);
    // The background strip matches the grid's 80 x 40 size.
    auto back = probeStrip(4, 80, 40);
    struct Case {
        const char* what;
        bool withSelection;
        bool bound;
        float index;
        int columns;
        PictureSpot atCell, elsewhere;  // (145, 75) in cell 6, (105, 55) in cell 0
    };
    const Case cases[] = {
        {"cell 6", true, true, 6.f, 4, {3, 25}, {4, 5}},
        {"cell 0", true, true, 0.9f, 4, {4, 25}, {3, 5}},
        {"no selection picture", false, true, 6.f, 4, {-1, -1}, {-1, -1}},
        {"no bound value", true, false, 6.f, 4, {-1, -1}, {-1, -1}},
        {"index past the cells", true, true, 8.f, 4, {4, 25}, {4, 5}},
        {"negative index", true, true, -1.f, 4, {4, 25}, {4, 5}},
        {"zero columns", true, true, 0.f, 0, {-1, -1}, {-1, -1}},
        {"cells under a pixel", true, true, 0.f, 81, {-1, -1}, {-1, -1}},
    };
    for (const Case& c : cases) {
        Grid g;
        g.matrix.setBackground(back.get());
        g.matrix.selectionBitmap = c.withSelection ? selected.get() : nullptr;
        g.matrix.columns = c.columns;
        g.bound = c.index;
        if (!c.bound) {
            g.matrix.boundValue = nullptr;
        }
        COffscreenContext out(nullptr, 200, 100, kWhiteCColor);
        g.matrix.draw(&out);
        EXPECT_EQ(c.atCell, spotAt(out, 145, 75)) << c.what;
        EXPECT_EQ(c.elsewhere, spotAt(out, 105, 55)) << c.what;
        // The selection strip is 80 tall, so any drawing past the grid's bottom at y 90 would show
        // at (105, 95).
        EXPECT_EQ((PictureSpot{-1, -1}), spotAt(out, 105, 95)) << c.what;  // below the grid
        g.matrix.setBackground(nullptr);
    }
}

// Zero columns or rows, or cells under a pixel wide or tall (4 columns over 3 pixels, 2 rows over
// 1), leave no cell to hit. Press, move and release are then all refused, and the listener hears
// nothing.
TEST(ZMRadioMatrix, AGridWithoutWholeCellsTakesNoClicks) {
    struct Case {
        int columns, rows;
        CRect rect;
    };
    const Case cases[] = {
        {0, 2, CRect(0, 0, 80, 40)},
        {4, 0, CRect(0, 0, 80, 40)},
        {4, 2, CRect(0, 0, 3, 40)},  // 0-pixel columns
        {4, 2, CRect(0, 0, 80, 1)},
    };
    for (const Case& c : cases) {
        ListenerLog listener;
        ZMRadioMatrix matrix(c.rect, &listener, 1, nullptr);
        matrix.columns = c.columns;
        matrix.rows = c.rows;
        CPoint p(1, 0);
        EXPECT_EQ(kMouseEventNotHandled, matrix.onMouseDown(p, kLButton));
        EXPECT_EQ(kMouseEventNotHandled, matrix.onMouseMoved(p, kLButton));
        EXPECT_EQ(kMouseEventNotHandled, matrix.onMouseUp(p, 0));
        EXPECT_EQ(0, listener.changes);
    }
}

}  // namespace
