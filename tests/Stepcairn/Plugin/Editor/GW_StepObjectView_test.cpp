// The step view's own rules on a bare frame: which column a press and a
// release hit, the vertical drag's rate, and how the pending undo command
// waits for the matrix's answer.
#include "Stepcairn/Plugin/Editor/GW_StepObjectView.h"

#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Preferences/ZMPreferences.h"
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/UniClient/UndoManager.h"
#include "tests/support/UniClientHarness.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

namespace {

// The view spans x 226 to 866, which gives 16 columns of 40 pixels, and y 260 to 300. It has its
// own list, undo manager and key mode. The matrix position key is locked and stored at (100, 100),
// so the matrix opens at a fixed place.
struct StepViewTest : ::testing::Test {
    StepViewTest() {
        list.listSize = 26.f;
        // The test only goes on if the list initialises.
        EXPECT_TRUE(list.init(16, 1));
        view = new GW_StepObjectView(CRect(226, 260, 866, 300), nullptr, 1008, rig.frame, 1);
        view->list = &list;
        view->dragMode = 2;
        // A vertical drag must exceed this many pixels to change the value. A 19-pixel drag leaves
        // the value alone and opens the matrix instead.
        view->dragThreshold = 20;
        view->zeroIsEmpty = true;
        view->popup->background = popupPicture.get();
        view->undoList = &undo;
        view->stepKeyMode = &keyMode;
        setkeyvalue("lockMatrixPosition", 1);
        zmStoreMatrixPosition(100, 100);
    }
    // A test may leave the matrix open, so it is closed before the view is released.
    ~StepViewTest() override {
        if (rig.frame->modalControl != nullptr)
            rig.frame->modalControl->looseFocus();
        view->forget();
    }
    // The helpers pass frame coordinates and a button mask straight to the view's mouse handlers.
    CMouseEventResult press(CCoord x, CCoord y, long buttons) {
        CPoint p(x, y);
        return view->onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, long buttons) {
        CPoint p(x, y);
        view->onMouseMoved(p, buttons);
    }
    void release(CCoord x, CCoord y, long buttons) {
        CPoint p(x, y);
        view->onMouseUp(p, buttons);
    }

    // Members are built in this order, so the environment exists before the frame and the list
    // that follow it.
    testsupport::UniClientEnvironment env;
    testsupport::FrameRig rig{0, CRect(0, 0, 1024, 640)};
    testsupport::StripPtr popupPicture = testsupport::probeStrip(146, 197, 252);
    ZMListLine list{nullptr};
    UndoManager undo;
    int keyMode = -1;
    GW_StepObjectView* view;
};

// Press and release split columns one pixel apart. A press at 266 is still column 0 and column 1
// starts at 267, while a release already gives column 1 at 265. Presses are accepted from 226 to
// 866 and releases from 225 to 864.
TEST_F(StepViewTest, PressAndReleaseColumnsFollowTheirOwnRules) {
    struct Case {
        CCoord x;
        int pressColumn;
        int releaseColumn;
    };
    const Case cases[] = {
        {225, -1, 0}, {226, 0, 0},   {264, 0, 0},   {265, 0, 1},   {266, 0, 1},
        {267, 1, 1},  {864, 15, 15}, {865, 15, -1}, {866, 15, -1}, {867, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->pressColumnAt(CPoint(c.x, 270)), c.pressColumn) << c.x;
        EXPECT_EQ(view->releaseColumnAt(CPoint(c.x, 270)), c.releaseColumn) << c.x;
    }
    // y 301 lies below the view's bottom at 300.
    EXPECT_EQ(view->pressColumnAt(CPoint(300, 301)), -1);
}

TEST_F(StepViewTest, VerticalDragMovesTwoThousandthsPerPixel) {
    struct Case {
        float start;
        int up;
        float result;
    };
    // From 1, 21 pixels up gives 2 and 90 up gives 5. From 10, 50 pixels down gives 7. The value
    // 25 does not rise past 25.
    const Case cases[] = {{1.f, 21, 2.f}, {1.f, 90, 5.f}, {1.f, 19, 1.f}, {10.f, -50, 7.f}, {25.f, 500, 25.f}};
    for (const auto& c : cases) {
        list.setValue(0, 4, c.start);
        // x 390 is 164 pixels into the view, which is column 4.
        press(390, 280, kLButton);
        move(390, 280 - c.up, kLButton);
        release(390, 280 - c.up, kLButton);
        if (rig.frame->modalControl != nullptr)
            rig.frame->modalControl->looseFocus();  // a short drag opens the matrix
        EXPECT_EQ(list.getValue(0, 4), c.result) << c.start << " up " << c.up;
    }
}

TEST_F(StepViewTest, MatrixAnswerCompletesTheCommandTakenAtThePress) {
    list.setValue(0, 2, 3.f);
    // x 320 is column 2. A press and release with no drag opens the matrix.
    press(320, 280, kLButton);
    release(320, 280, kLButton);
    ASSERT_EQ(rig.frame->modalControl, view->matrix);
    EXPECT_EQ(view->matrix->step, 2);
    // The selected entry is the step's value less one, here 3 − 1.
    EXPECT_EQ(view->matrix->selected, 2);
    EXPECT_NE(view->pendingCommand, nullptr);
    // The command is only pushed once the matrix answers.
    EXPECT_EQ(undo.getNumCommands(), 0u);

    view->matrix->setValue(27.f);  // the other lanes' delete
    view->valueChanged(view->matrix);
    // The answer writes 0 to the step and pushes the pending command.
    EXPECT_EQ(list.getValue(0, 2), 0.f);
    EXPECT_EQ(undo.getNumCommands(), 1u);
    EXPECT_EQ(view->pendingCommand, nullptr);

    // The same value again changes nothing: no entry.
    press(320, 280, kLButton);
    release(320, 280, kLButton);
    view->matrix->setValue(0.f);
    view->valueChanged(view->matrix);
    EXPECT_EQ(undo.getNumCommands(), 1u);
}

TEST_F(StepViewTest, NextPressDiscardsAPendingCommand) {
    list.setValue(0, 0, 4.f);
    press(240, 280, kLButton);
    release(240, 280, kLButton);
    // Held so the test can check that the matrix's closing did not clear it.
    ZMCommandListLine* first = view->pendingCommand;
    ASSERT_NE(first, nullptr);
    view->matrix->looseFocus();  // closed without a choice
    press(240, 280, kLButton | kControl);
    // A control press steps the value from 4 to 5 at once and pushes its own command.
    EXPECT_EQ(list.getValue(0, 0), 5.f);
    EXPECT_EQ(undo.getNumCommands(), 1u);  // only the step of the second press
    EXPECT_EQ(view->pendingCommand, nullptr);
}

TEST_F(StepViewTest, ViewGoneWhileItsMatrixIsOpen) {
    press(240, 280, kLButton);
    release(240, 280, kLButton);
    GW_Matrix* m = view->matrix;
    ASSERT_EQ(rig.frame->modalControl, m);
    // Takes a reference of its own, so the matrix outlives the view's forget().
    m->remember();
    view->forget();
    // A new view is needed so the fixture's destructor still has a view to release.
    view = new GW_StepObjectView(CRect(226, 260, 866, 300), nullptr, 1008, rig.frame, 1);
    // The frame's matrix answers nobody now.
    m->setValue(5.f);
    CPoint inside(m->getViewSize().left + 30, m->getViewSize().top + 60);
    m->onMouseDown(inside, kLButton);
    // With no listener left, the click still closes the matrix.
    EXPECT_EQ(rig.frame->modalControl, nullptr);
    // Drops the reference taken by remember().
    m->forget();
}

}  // namespace
