// The data matrix view: which strip rows a cell shows in each draw mode, the
// four edit modes with their Shift, Ctrl and right-button variants, drags
// beyond the grid, the wheel, undo entries and the layer redraw.
#include "Shared/ZMLib/GUI/Grid/ZMDataMatrixView.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gridviews::CountingListener;
using gridviews::Rig;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

// A 4 x 3 matrix of 4 values on 2 layers in a 40 x 30 view: 10-pixel cells.
struct MatrixRig {
    explicit MatrixRig(std::uint64_t editMode = ZMDataMatrixBase::kCycle)
        : matrix(&rig.info, true),
          strip(probeStrip(5, 10, 30)),
          view(new ZMDataMatrixView(CRect(0, 0, 40, 30), &listener, 3, rig.frame())) {
        matrix.init(4, 3, 2, 4);
        matrix.editMode = editMode;
        view->undoMode = 2;
        view->init(&matrix, strip.get());
    }
    ~MatrixRig() { view->forget(); }
    CMouseEventResult down(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        return view->onMouseDown(p, buttons);
    }
    void move(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        view->onMouseMoved(p, buttons);
    }
    void up(CCoord x, CCoord y) {
        CPoint p(x, y);
        view->onMouseUp(p, 0);
    }
    // Row y of the current layer.
    std::vector<unsigned long> row(unsigned long y) const {
        std::vector<unsigned long> out;
        for (unsigned long x = 0; x < 4; ++x) {
            out.push_back(matrix.getValueAnimationState(x, y));
        }
        return out;
    }
    std::vector<unsigned long> column(unsigned long x) const {
        return {matrix.getValueAnimationState(x, 0), matrix.getValueAnimationState(x, 1),
                matrix.getValueAnimationState(x, 2)};
    }

    Rig rig;
    ZMDataMatrixPolyFloat matrix;
    CountingListener listener;
    testsupport::StripPtr strip;
    ZMDataMatrixView* view;
};

TEST(ZMDataMatrixView, CellsShowTheFrameOfTheirValueInEachDrawMode) {
    MatrixRig r;
    r.matrix.setValue(1, 0, 3);
    r.matrix.setValue(2, 1, 1);
    // Value 3 shows source rows 20 ... 29, value 1 rows 0 ... 9, value 0 nothing.
    COffscreenContext image(nullptr, 40, 30, kWhiteCColor);
    r.view->draw(&image);
    EXPECT_EQ((PictureSpot{5, 20}), spotAt(image, 13, 0));
    EXPECT_EQ((PictureSpot{5, 29}), spotAt(image, 19, 9));
    EXPECT_EQ((PictureSpot{5, 0}), spotAt(image, 20, 10));
    EXPECT_EQ((PictureSpot{-1, -1}), spotAt(image, 5, 5));
    EXPECT_EQ((PictureSpot{-1, -1}), spotAt(image, 35, 25));
    // Transparent: the strip's transparent colour is left out.
    const testsupport::PicturePixel row20 = testsupport::encodePicturePixel(5, 20);
    r.strip->setTransparentColor(CColor{row20.r, row20.g, row20.b, 255});
    r.matrix.drawMode = ZMDataMatrixBase::kDrawTransparent;
    COffscreenContext keyed(nullptr, 40, 30, kWhiteCColor);
    r.view->draw(&keyed);
    EXPECT_EQ((PictureSpot{-1, -1}), spotAt(keyed, 13, 0));
    EXPECT_EQ((PictureSpot{5, 21}), spotAt(keyed, 13, 1));
    // Alpha blend: half the frame over the white beneath.
    r.matrix.drawMode = ZMDataMatrixBase::kDrawAlphaBlend;
    COffscreenContext blended(nullptr, 40, 30, kWhiteCColor);
    r.view->draw(&blended);
    const CColor c = blended.getPixel(13, 5);
    EXPECT_NEAR((255 + 5) / 2, c.red, 2);
    EXPECT_NEAR((255 + 25) / 2, c.green, 2);
    // Any other draw mode draws nothing.
    r.matrix.drawMode = 3;
    COffscreenContext none(nullptr, 40, 30, kWhiteCColor);
    r.view->draw(&none);
    EXPECT_EQ((PictureSpot{-1, -1}), spotAt(none, 13, 0));
}

TEST(ZMDataMatrixView, CycleModePressesStepRowsAndColumns) {
    struct Case {
        const char* what;
        long buttons;
        long dragButtons;  // then a drag to cell (1, 2) with these; 0: none
        std::vector<unsigned long> row1, column1;
    };
    const Case cases[] = {
        {"click steps up", kLButton, 0, {0, 1, 0, 0}, {0, 1, 0}},
        {"right click steps down", kRButton, 0, {0, 3, 0, 0}, {0, 3, 0}},
        {"Shift: the whole row", kLButton | kShift, 0, {1, 1, 1, 1}, {0, 1, 0}},
        {"Ctrl: the whole column", kLButton | kControl, 0, {0, 1, 0, 0}, {1, 1, 1}},
        {"Shift on a double click: the cell alone", kLButton | kShift | kDoubleClick, 0, {0, 1, 0, 0}, {0, 1, 0}},
        {"Ctrl drag: the whole column of the cell reached", kLButton, kLButton | kControl, {0, 1, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        MatrixRig r;
        EXPECT_EQ(kMouseEventHandled, r.down(15, 15, c.buttons)) << c.what;
        if (c.dragButtons != 0) {
            r.move(15, 25, c.dragButtons);
        }
        EXPECT_EQ(c.row1, r.row(1)) << c.what;
        EXPECT_EQ(c.column1, r.column(1)) << c.what;
        r.up(15, 15);
        EXPECT_EQ(1, r.listener.count) << c.what;
        EXPECT_EQ(1u, r.rig.undoEntries()) << c.what;
    }
    // A drag paints the pressed value, with Shift over whole rows.
    MatrixRig r;
    r.down(5, 5);  // cell (0, 0) becomes 1
    r.move(25, 25, kLButton | kShift);
    EXPECT_EQ((std::vector<unsigned long>{1, 1, 1, 1}), r.row(2));
    EXPECT_EQ(1u, r.rig.undoEntries());
}

TEST(ZMDataMatrixView, PaintMoveAndCycleThenMove) {
    {
        // Pick and paint: the pressed value onto every cell passed, the edge
        // cell for a pointer beyond the grid; the press alone records nothing.
        MatrixRig r(ZMDataMatrixBase::kPickAndPaint);
        r.matrix.setValue(1, 1, 2);
        r.down(15, 15);
        EXPECT_EQ(0u, r.rig.undoEntries());
        r.move(25, 15);
        r.move(-20, 100);
        EXPECT_EQ((std::vector<unsigned long>{0, 2, 2, 0}), r.row(1));
        EXPECT_EQ(2u, r.matrix.getValueAnimationState(0, 2));
        EXPECT_EQ(1u, r.rig.undoEntries());
    }
    {
        // Move: a value dragged across three cells ends in the last, the
        // others one cell back along the path.
        MatrixRig r(ZMDataMatrixBase::kDragToMove);
        const int values[4] = {3, 1, 2, 0};
        for (unsigned long x = 0; x < 4; ++x) {
            r.matrix.setValue(x, 0, values[x]);
        }
        r.down(5, 5);
        r.move(15, 5);
        r.move(16, 5);  // the same cell: nothing
        r.move(25, 5);
        EXPECT_EQ((std::vector<unsigned long>{1, 2, 3, 0}), r.row(0));
    }
    {
        // Cycle then move: the press steps the value, the drag carries it.
        MatrixRig r(ZMDataMatrixBase::kCycleThenMove);
        r.matrix.setValue(0, 0, 1);
        r.down(5, 5);
        r.move(35, 5);
        EXPECT_EQ((std::vector<unsigned long>{0, 0, 0, 2}), r.row(0));
        EXPECT_EQ(1u, r.rig.undoEntries());
    }
}

TEST(ZMDataMatrixView, ShiftRightClickStepsEveryCellUntracked) {
    MatrixRig r;
    r.matrix.setValue(3, 2, 3);
    EXPECT_EQ(kMouseEventNotHandled, r.down(5, 5, kRButton | kShift));
    EXPECT_EQ((std::vector<unsigned long>{1, 1, 1, 0}), r.row(2));
    EXPECT_EQ((std::vector<unsigned long>{1, 1, 1, 1}), r.row(0));
    EXPECT_FALSE(r.view->mouseDown);
    EXPECT_EQ(0, r.listener.count);
    EXPECT_EQ(1u, r.rig.undoEntries());
}

TEST(ZMDataMatrixView, WheelStepsTheCellAndTheLayerChangeRedraws) {
    MatrixRig r;
    EXPECT_TRUE(r.view->onWheel(CPoint(25, 5), 1.f, 0));
    EXPECT_TRUE(r.view->onWheel(CPoint(25, 5), 1.f, 0));
    EXPECT_EQ(2u, r.matrix.getValueAnimationState(2, 0));
    EXPECT_TRUE(r.view->onWheel(CPoint(25, 5), -1.f, 0));
    EXPECT_EQ(1u, r.matrix.getValueAnimationState(2, 0));
    EXPECT_FALSE(r.view->onWheel(CPoint(45, 5), 1.f, 0));
    EXPECT_EQ(0, r.listener.count);
    EXPECT_EQ(0u, r.rig.undoEntries());

    // In the frame: the next tick asks for a redraw of the view after a
    // layer change made elsewhere, and not before.
    r.view->remember();
    r.rig.frame()->addView(r.view);
    auto& screen = *r.rig.frames.view;
    r.rig.frames.tickAt(25);
    screen.clearInvalidRects();
    r.rig.frames.tickAt(50);
    EXPECT_TRUE(screen.invalidRects().empty());
    r.matrix.currentLayer = 1;
    r.rig.frames.tickAt(75);
    EXPECT_EQ(std::vector<CRect>{CRect(0, 0, 40, 30)}, screen.invalidRects());
    EXPECT_EQ(1u, r.view->shownLayer);
}

}  // namespace
