// Step-list views: cell pictures, the column under a point, every way of
// editing a cell, the undo entries they record, the pop-up and its faults.
#include "Shared/ZMLib/GUI/Lists/ZMListLineView.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::RecordingHost;
using testsupport::spotAt;

// Test plugin whose getSysInfo hands out its own info member, so the rig can point
// info.undoManager at the shared ZMUndoManager before any view records an edit.
class UndoPlugin : public ZMPluginBase {
public:
    UndoPlugin() : ZMPluginBase(&RecordingHost::callback, 0, 8, false) {}
    float getParameter(VstInt32) override { return 0.f; }
    ZMSystemInfo* getSysInfo() override { return &info; }
    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
};

// A 16-column row of 26 choices in a 160 x 20 view (columns 10 pixels wide)
// inside a 400 x 300 frame, with a 4 x 7 pop-up grid (more cells than choices).
struct StepRig {
    // Order matters: the manager and the plugin are linked both ways before the frame and the view
    // exist, and list->init(16, 1) gives one row of 16 columns, each column 10 pixels of the
    // 160-pixel view.
    StepRig() {
        manager.setPluginBase(&plugin);
        plugin.info.undoManager = &manager;
        frame = new ZMFrame(CRect(0, 0, 400, 300), nullptr, &plugin);
        list = std::make_unique<ZMListLine>(&plugin.info);
        list->init(16, 1);
        list->listSize = 26.f;
        list->defaultValue = 4.f;
        view = new ZMListLineView(CRect(0, 0, 160, 20), nullptr, 5, frame, false);
        view->undoMode = 2;
        view->list = list.get();
        view->cellBitmap = cells.get();
        ZMListLineViewMenu* p = view->popup;
        p->background = background.get();
        p->columns = 4;
        p->rows = 7;
        p->list = list.get();
        frame->addView(view);
    }
    // The frame, which holds the view after addView, is released before the list is destroyed,
    // because the view keeps a raw pointer to the list.
    ~StepRig() {
        frame->forget();
        list.reset();
    }
    float cell(int i) const { return list->getValue(0, static_cast<unsigned long>(i)); }
    // Centre of pop-up cell k in a 4-column grid of 10-pixel cells; for example k = 5 is column 1,
    // row 1, so (left + 15, top + 15).
    CPoint choicePoint(int k) const {
        const CRect r = view->popup->getViewSize();
        return CPoint(r.left + (k % 4) * 10 + 5, r.top + (k / 4) * 10 + 5);
    }
    UndoPlugin plugin;
    ZMUndoManager manager;
    ZMFrame* frame;
    std::unique_ptr<ZMListLine> list;
    // The strips carry ids 7, 8 and 9 so spotAt can tell them apart; 26 * 20 pixels holds one
    // 20-pixel frame per choice, and 40 x 70 matches the 4 x 7 grid of 10-pixel cells.
    testsupport::StripPtr cells = probeStrip(7, 10, 26 * 20);
    testsupport::StripPtr marker = probeStrip(8, 10, 26 * 20);
    testsupport::StripPtr background = probeStrip(9, 40, 70);
    ZMListLineView* view;
};

// Every case builds a fresh rig so undo counts start at zero; with 26 choices, stepping past 25
// wraps to 0 and stepping below 0 wraps to 25.
TEST(ZMListLineView, ClicksCommandAndWheelStepTheCellAndRecordUndo) {
    struct Case {
        float start;
        long buttons;
        bool wheel;
        float distance, expected;
        std::size_t undoEntries;
    };
    const Case cases[] = {
        {25.f, kLButton | kControl, false, 0.f, 0.f, 1},  // next choice wraps to 0
        {0.f, kRButton | kControl, false, 0.f, 25.f, 1},  // previous wraps to the last
        {9.f, kRButton, false, 0.f, 4.f, 1},              // right click: the default
        {9.f, kLButton | kApple, false, 0.f, 4.f, 1},     // the Control key too
        {25.f, 0, true, 1.f, 0.f, 0},                     // the wheel records nothing
        {0.f, 0, true, -1.f, 25.f, 0},
    };
    for (const Case& c : cases) {
        StepRig r;
        r.list->setValue(0, 2, c.start);
        // x = 25 lies in column 2, which covers pixels 21 to 30.
        CPoint p(25, 10);
        if (c.wheel) {
            EXPECT_TRUE(r.view->onWheel(p, c.distance, 0));
        } else {
            r.view->onMouseDown(p, c.buttons);
        }
        EXPECT_EQ(c.expected, r.cell(2)) << c.start << " " << c.buttons;
        // Edits made by clicks add exactly one Object entry; wheel steps add none.
        EXPECT_EQ(c.undoEntries, r.manager.getNumEntries());
        if (c.undoEntries == 1) {
            EXPECT_EQ(ZMUndoEntry::Kind::Object, r.manager.getEntry(0)->kind());
        }
    }
}

// Columns are found as in these pairs: x = 0 to 10 is column 0 and x = 11 to 20 is column 1, so a
// multiple of 10 falls to the left; x = 161 is past the last column and gives -1.
TEST(ZMListLineView, TheBoundaryPixelBelongsToTheLeftColumn) {
    StepRig r;
    const std::pair<CCoord, int> cases[] = {{0, 0}, {9, 0}, {10, 0}, {11, 1}, {30, 2}, {160, 15}, {161, -1}};
    for (const auto& [x, column] : cases) {
        EXPECT_EQ(column, r.view->columnAt(CPoint(x, 5))) << x;
    }
    // A y below the 20-pixel view height also gives -1.
    EXPECT_EQ(-1, r.view->columnAt(CPoint(5, 21)));
}

// With dragMode 1, each pixel of upward travel adds 0.01 to dragValue, so 100 pixels raises it by
// 1.0 and puts the cell on the last choice, 25.
TEST(ZMListLineView, VerticalDragsRunThroughTheChoices) {
    StepRig r;
    r.view->dragMode = 1;
    CPoint down(25, 10), up(25, -90);
    r.view->onMouseDown(down, kLButton);
    EXPECT_NEAR(-0.02f, r.view->dragValue, 1e-6f);
    r.view->onMouseMoved(up, kLButton);
    EXPECT_NEAR(0.98f, r.view->dragValue, 1e-6f);
    EXPECT_EQ(25.f, r.cell(2));
    CPoint further(25, -140);
    r.view->onMouseMoved(further, kLButton);
    // Another 50 pixels up would pass 1.0, but the value stops at 0.99.
    EXPECT_NEAR(0.99f, r.view->dragValue, 1e-6f);
    // A list of one choice has nothing to drag through (and no division by 0).
    r.list->listSize = 1.f;
    r.list->setValue(0, 3, 0.f);
    CPoint d3(35, 10), u3(35, -40);
    r.view->onMouseDown(d3, kLButton);
    r.view->onMouseMoved(u3, kLButton);
    EXPECT_EQ(0.f, r.cell(3));
    EXPECT_TRUE(std::isfinite(r.view->dragValue));
}

// The three cases show what the first movement decides: no movement opens the pop-up at release,
// 21 pixels of vertical travel (past the 20-pixel threshold) drags the value, and a move into
// column 4 paints the pressed value there.
TEST(ZMListLineView, DragModeTwoOpensPaintsOrDrags) {
    struct Case {
        CPoint to;
        bool popupOpen;
        float cell2, cell4;
    };
    const Case cases[] = {
        {CPoint(25, 10), true, 6.f, 0.f},     // no movement: the pop-up opens at the release
        {CPoint(25, -11), false, 16.f, 0.f},  // 21 pixels up: a value drag
        {CPoint(45, 12), false, 6.f, 6.f},    // sideways first: painting
    };
    for (const Case& c : cases) {
        StepRig r;
        r.view->dragMode = 2;
        r.view->dragThreshold = 20;
        r.view->dragSensitivity = 0.02f;
        r.list->setValue(0, 2, 6.f);
        CPoint down(25, 10), to = c.to;
        r.view->onMouseDown(down, kLButton);
        r.view->onMouseMoved(to, kLButton);
        CPoint release = to;
        // The release y is raised to 0, so every release lands on the view's top edge or below it.
        release.y = std::max<CCoord>(0, release.y);
        r.view->onMouseUp(release, kLButton);
        EXPECT_EQ(c.popupOpen, r.view->popupInFrame) << c.to.x << "," << c.to.y;
        EXPECT_EQ(c.cell2, r.cell(2)) << c.to.x << "," << c.to.y;
        EXPECT_EQ(c.cell4, r.cell(4)) << c.to.x << "," << c.to.y;
    }
}

// The press opens the pop-up as the frame's modal control, and it asks for no further moved or up
// events; a pick then closes the pop-up and removes it from the frame.
TEST(ZMListLineView, PopUpPicksGoToTheCellWithinTheList) {
    struct Case {
        bool zeroIsEmpty;
        int choice;
        float expected;
    };
    const Case cases[] = {
        {false, 2, 2.f}, {true, 2, 3.f}, {false, 26, 9.f}, {true, 25, 9.f},  // past the list: the cell keeps its value
    };
    for (const Case& c : cases) {
        StepRig r;
        r.view->zeroIsEmpty = c.zeroIsEmpty;
        r.list->setValue(0, 2, 9.f);
        CPoint p(25, 10);
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.view->onMouseDown(p, kLButton));
        ASSERT_TRUE(r.view->popupInFrame);
        EXPECT_EQ(r.view->popup, r.frame->modalControl);
        CPoint pick = r.choicePoint(c.choice);
        r.frame->onMouseDown(pick, kLButton);
        EXPECT_EQ(c.expected, r.cell(2)) << c.choice;
        // An undo entry is expected only when the pick changed the cell, that is, when the choice
        // fell within the 26 list values.
        EXPECT_EQ(c.expected == 9.f ? 0u : 1u, r.manager.getNumEntries()) << c.choice;
        EXPECT_FALSE(r.view->popupInFrame);
        EXPECT_FALSE(r.frame->isChild(r.view->popup));
        EXPECT_EQ(nullptr, r.frame->modalControl);
    }
}

// gridX and gridY move the grid 5 pixels into the pop-up, which leaves a margin that holds no
// choice.
TEST(ZMListLineView, AReleaseOnThePopUpsMarginKeepsItOpenForAClickOnAChoice) {
    StepRig r;
    ZMListLineViewMenu* p = r.view->popup;
    p->gridX = 5;
    p->gridY = 5;
    r.list->setValue(0, 2, 9.f);
    CPoint press(25, 10);
    r.view->onMouseDown(press, kLButton);
    // The 40 x 70 pop-up is centred on the press x (25 - 20 = 5), and its top sits at the press y.
    ASSERT_EQ(CRect(5, 10, 45, 80), p->getViewSize());
    CPoint margin(25, 12);  // inside the pop-up, above its grid
    // y = 12 is above the grid, which starts at 10 + 5 = 15.
    r.frame->onMouseUp(margin, 0);
    EXPECT_TRUE(r.view->popupInFrame);
    EXPECT_EQ(p, r.frame->modalControl);
    EXPECT_EQ(9.f, r.cell(2));
    // x = 25 is 20 pixels into the pop-up, which is grid column 1, and y = 20 is grid row 0, so
    // this point is choice 1.
    CPoint pick(5 + 5 + 10 + 5, 10 + 5 + 5);  // choice 1
    r.frame->onMouseDown(pick, kLButton);
    r.frame->onMouseUp(pick, 0);
    EXPECT_EQ(1.f, r.cell(2));
    EXPECT_FALSE(r.view->popupInFrame);
    EXPECT_EQ(nullptr, r.frame->modalControl);
}

// Centred on x = 155 the pop-up would reach 175, past the view's right edge at 160, so it is moved
// left to 120..160. Opened at y = 290 it would reach 360, past the frame's 300, so it is raised to
// 230..300.
TEST(ZMListLineView, PopUpStaysInsideTheViewAndTheFrame) {
    StepRig r;
    CPoint nearRight(155, 10);
    r.view->onMouseDown(nearRight, kLButton);
    EXPECT_EQ(CRect(120, 10, 160, 80), r.view->popup->getViewSize());
    r.view->popup->looseFocus();
    r.view->openPopup(50, 290, 5, true);
    EXPECT_EQ(CRect(30, 230, 70, 300), r.view->popup->getViewSize());
    r.view->popup->looseFocus();
}

// Checks three cells: cell 0 holds 0 with zeroIsEmpty set and draws nothing; cell 1 holds 3 and
// draws frame 2 of the cell strip (row 40 = 2 * 20); and marked column 2 draws the same frame from
// the marker strip. The overrun counter confirms that no draw read past a bitmap.
TEST(ZMListLineView, DrawsCellsMarkerAndEmptyCells) {
    StepRig r;
    r.view->markerBitmap = r.marker.get();
    r.view->zeroIsEmpty = true;
    r.list->setValue(0, 0, 0.f);
    r.list->setValue(0, 1, 3.f);
    r.list->setValue(0, 2, 3.f);
    r.list->markedColumn = 2;
    COffscreenContext image(nullptr, 160, 20, kWhiteCColor);
    CBitmap::resetOverrunCount();
    r.view->draw(&image);
    EXPECT_EQ(-1, spotAt(image, 5, 0).id);
    EXPECT_EQ((PictureSpot{7, 40}), spotAt(image, 15, 0));  // frame 2
    EXPECT_EQ((PictureSpot{8, 40}), spotAt(image, 25, 0));
    EXPECT_EQ(0, CBitmap::overrunCount());
    // update marks the view dirty when the marked column or the edit row change.
    r.view->update(nullptr);
    r.view->setDirty(false);
    r.view->update(nullptr);
    EXPECT_FALSE(r.view->isDirty());
    r.list->markedColumn = 3;
    r.view->update(nullptr);
    EXPECT_TRUE(r.view->isDirty());
    r.view->setDirty(false);
    r.list->editRow = 1;
    r.view->update(nullptr);
    EXPECT_TRUE(r.view->isDirty());
    r.list->editRow = 0;
}

// With valueOffset 1, the value 6 is choice 5. That cell is copied from the same place in
// currentBitmap, while every other cell comes from the background.
TEST(ZMListLineView, PopUpMarksTheCurrentChoiceFromItsOwnPicture) {
    StepRig r;
    auto current = probeStrip(10, 40, 70);
    ZMListLineViewMenu* p = r.view->popup;
    p->currentBitmap = current.get();
    p->valueOffset = 1;
    r.list->setValue(0, 2, 6.f);  // choice 5: column 1, row 1
    CPoint at(25, 10);
    r.view->onMouseDown(at, kLButton);
    const CRect shown = p->getViewSize();
    COffscreenContext image(nullptr, 400, 300, kWhiteCColor);
    p->draw(&image);
    EXPECT_EQ((PictureSpot{9, 0}), spotAt(image, shown.left, shown.top));
    EXPECT_EQ((PictureSpot{10, 10}), spotAt(image, shown.left + 10, shown.top + 10));
    EXPECT_EQ((PictureSpot{9, 10}), spotAt(image, shown.left + 20, shown.top + 10));
    p->looseFocus();
}

// After the view is removed and released, the pop-up stays modal in the frame with its owner
// cleared. A click on a choice closes it without calling back into the view.
TEST(ZMListLineView, DeletingTheViewLeavesAnOpenPopUpToTheFrame) {
    StepRig r;
    CPoint p(25, 10);
    r.view->onMouseDown(p, kLButton);
    ZMListLineViewMenu* popup = r.view->popup;
    const CPoint pick = r.choicePoint(3);
    r.frame->removeView(r.view);
    r.view->forget();
    EXPECT_EQ(nullptr, popup->owner);
    CPoint at = pick;
    r.frame->onMouseDown(at, kLButton);  // closes without an owner to call
    r.frame->onMouseUp(at, kLButton);
    EXPECT_EQ(nullptr, r.frame->modalControl);
    // Column 2 keeps its starting value of 0, because the pick had no view to pass it to.
    EXPECT_EQ(0.f, r.cell(2));
}

}  // namespace
