// The view's update test: which update rects a view's drawRect has to draw.
#include "Platform/VSTGUI/CView.h"

#include <gtest/gtest.h>

namespace {

TEST(CView, CheckUpdateAnswersWhetherTheUpdateRectOverlapsTheView) {
    CView view(CRect(10, 20, 50, 60));
    struct Case {
        CRect update;
        bool expected;
    };
    const Case cases[] = {
        {CRect(0, 0, 400, 300), true},   // the whole frame
        {CRect(15, 25, 20, 30), true},   // inside
        {CRect(45, 55, 80, 90), true},   // over the bottom-right corner
        {CRect(49, 59, 50, 60), true},   // the last pixel
        {CRect(50, 20, 60, 60), false},  // touching the right edge
        {CRect(10, 0, 50, 20), false},   // touching the top edge
        {CRect(0, 0, 5, 5), false},      // elsewhere
        {CRect(20, 30, 20, 40), false},  // empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, view.checkUpdate(c.update))
            << c.update.left << "," << c.update.top << "," << c.update.right << "," << c.update.bottom;
    }
}

}  // namespace
