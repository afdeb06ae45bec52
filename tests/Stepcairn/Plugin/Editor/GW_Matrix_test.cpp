// The matrix's own geometry and answers on a bare frame.
#include "Stepcairn/Plugin/Editor/GW_Matrix.h"

#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"
#include "Stepcairn/Plugin/Editor/ZMStepcairnControls.h"
#include "tests/support/UniClientHarness.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records each reported value in order, so a test can check that one click gave exactly one value.
struct Answers : CControlListener {
    void valueChanged(CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

struct MatrixTest : ::testing::Test {
    // Lane 0 builds the slice matrix and any other lane the other one. The view is placed at (100,
    // 80), so the tables' coordinates, which are relative to the view, shift by that much.
    GW_Matrix* make(int lane) {
        const bool slice = lane == 0;
        // The throwaway rectangle is replaced by setViewAndMouseSize. The caller releases the
        // matrix with forget().
        auto* m = new GW_Matrix(CRect(0, 0, 10, 10), &answers, 0, rig.frame, lane);
        const CRect r(100, 80, 100 + (slice ? GW_Matrix::kSliceWidth : GW_Matrix::kOtherWidth),
                      80 + (slice ? GW_Matrix::kSliceHeight : GW_Matrix::kOtherHeight));
        m->setViewAndMouseSize(r);
        return m;
    }
    testsupport::UniClientEnvironment env;
    testsupport::FrameRig rig{0, CRect(0, 0, 1024, 640)};
    Answers answers;
};

TEST_F(MatrixTest, CloseButtonAndCloseAreaFollowTheLane) {
    for (int lane : {0, 3}) {
        GW_Matrix* m = make(lane);
        // Lane 0 puts the button at (271, 104) and lane 3 at (308, 104).
        EXPECT_EQ(m->closeButton->getViewSize().getTopLeft(), CPoint(100 + (lane == 0 ? 171 : 208), 80 + 24));
        CRect expected = m->getViewSize();
        expected.left += 14;
        expected.right -= 14;
        // The close area is the view narrowed by 14 pixels on each side.
        EXPECT_EQ(m->getSizeForClose(), expected);
        m->forget();
    }
}

TEST_F(MatrixTest, ClickOnAnEntryReportsItsValueAndCloses) {
    struct Case {
        int lane;
        int entry;
        float value;
    };
    // Each entry reports its index plus one, except the slice matrix's entry 17, which reports 0.
    const Case cases[] = {{0, 0, 1.f},   {0, 15, 16.f}, {0, 16, 17.f}, {0, 17, 0.f},
                          {2, 19, 20.f}, {2, 23, 24.f}, {5, 25, 26.f}, {5, 26, 27.f}};
    for (const auto& c : cases) {
        GW_Matrix* m = make(c.lane);
        m->doPrepare(-1, 3);
        m->showModal(kZMModalCloseOutside);
        const CRect e = c.lane == 0 ? s_SliceMatrixRects[c.entry] : s_OtherMatrixRects[c.entry];
        // The middle: the entries' rectangles overlap at some edges, where the first wins.
        CPoint p(100 + (e.left + e.right) / 2, 80 + (e.top + e.bottom) / 2);
        answers.values.clear();
        // The click is answered and the matrix closes, yet onMouseDown still reports the event as
        // not handled.
        EXPECT_EQ(m->onMouseDown(p, kLButton), kMouseEventNotHandled);
        EXPECT_EQ(answers.values, (std::vector<float>{c.value})) << c.lane << " " << c.entry;
        // Closing clears the frame's modal control and takes the matrix off the frame.
        EXPECT_EQ(rig.frame->modalControl, nullptr);
        EXPECT_FALSE(rig.frame->isChild(m));
        m->forget();
    }
}

// (120, 280) is (20, 200) inside the view. That point lies within the close area, since 20 is more
// than 14, but in no entry, so nothing is reported and the matrix stays modal.
TEST_F(MatrixTest, ClickBetweenEntriesIsNotTaken) {
    GW_Matrix* m = make(1);
    m->showModal(kZMModalCloseOutside);
    CPoint gap(100 + 20, 80 + 200);  // inside the close area, left of the presets
    EXPECT_EQ(m->onMouseDown(gap, kLButton), kMouseEventNotHandled);
    EXPECT_TRUE(answers.values.empty());
    EXPECT_EQ(rig.frame->modalControl, m);
    // Closes the matrix that the click left open before the test drops its reference.
    m->looseFocus();
    m->forget();
}

}  // namespace
