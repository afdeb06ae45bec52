// The range control: which handle a press takes, handle and range drags
// with steps, stops and pushes, the tags and edit notifications, the menu,
// and the bar, marker and inverted bar it draws.
#include "Shared/ZMLib/GUI/Widgets/ZMMinMaxControl.h"
#include "tests/Shared/ZMLib/GUI/Widgets/ListenerLog.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FrameRig;
using testsupport::ListenerLog;

// The control takes both tags; getTag after a press tells which handle it took.
constexpr int kMinTag = 11;
constexpr int kMaxTag = 12;

// A 100 x 20 track at the origin; its listener writes the reported values
// back into the bound floats, as an owner does.
struct Range : ListenerLog {
    // boundMin and boundMax are declared before control, so they hold their values before the
    // control is built and pointed at them. The lower value goes through setValue, while the upper
    // is written directly.
    Range(float lower, float upper)
        : boundMin(lower),
          boundMax(upper),
          control(CRect(0, 0, 100, 20), this, kMinTag, kMaxTag, nullptr) {
        control.boundMin = &boundMin;
        control.boundMax = &boundMax;
        control.setValue(lower);
        control.upperValue = upper;
    }
    // Logging first and then copying the control's values back keeps the bound floats equal to the
    // shown ones after each report, as an owner would.
    void valueChanged(CControl* c) override {
        ListenerLog::valueChanged(c);
        boundMin = control.getValue();
        boundMax = control.upperValue;
    }
    float boundMin, boundMax;
    ZMMinMaxControl control;
};

// With lower 0 and upper 1 the handles span x 0..5 and 95..100, so presses at 2 and 97 take them.
// With 0.2 and 0.6 they span 18..23 and 59..64, and a press at 40 between them drags the whole
// range, 0.1 per 10 pixels. A range move that would carry 0.9 to 1.1 is refused. A handle that
// meets the other stops there unless pushMode carries the other along.
TEST(ZMMinMaxControl, PressesAndDragsMoveTheHandlesOrTheRange) {
    struct Case {
        const char* what;
        float lower, upper;
        unsigned steps;
        bool push;
        bool unboundMax;
        CCoord press, to;
        int tag;
        bool rangeDrag;
        float value, upperValue;
    };
    // Press test: handles 5 wide; lower at int(90 x lower), upper at 5 + int(90 x upper).
    const Case cases[] = {
        {"4 steps: the middle snaps to 0.625", 0.f, 1.f, 4, false, false, 2, 50, kMinTag, false, 0.625f, 1.f},
        {"4 steps: the first step is 0", 0.5f, 1.f, 4, false, false, 47, 10, kMinTag, false, 0.f, 1.f},
        {"the lower handle stops at the upper", 0.f, 0.5f, 0, false, false, 2, 80, kMinTag, false, 0.5f, 0.5f},
        {"the lower handle pushes the upper", 0.f, 0.5f, 0, true, false, 2, 80, kMinTag, false, 0.8f, 0.8f},
        {"the upper handle stops at the lower", 0.5f, 1.f, 0, false, false, 97, 20, kMaxTag, false, 0.5f, 0.5f},
        {"the upper handle pushes the lower", 0.5f, 1.f, 0, true, false, 97, 20, kMaxTag, false, 0.2f, 0.2f},
        {"left of the lower handle", 0.5f, 1.f, 0, false, false, 10, 30, kMinTag, false, 0.3f, 1.f},
        {"full range: the nearer handle, lower", 0.f, 1.f, 0, false, false, 30, 40, kMinTag, false, 0.4f, 1.f},
        {"full range: the nearer handle, upper", 0.f, 1.f, 0, false, false, 70, 60, kMaxTag, false, 0.f, 0.6f},
        {"a narrower range moves whole", 0.2f, 0.6f, 0, false, false, 40, 50, kMinTag, true, 0.3f, 0.7f},
        {"a range with steps keeps its width", 0.125f, 0.625f, 4, false, false, 40, 65, kMinTag, true, 0.375f, 0.875f},
        {"a range past the maximum stays", 0.2f, 0.9f, 0, false, false, 50, 70, kMinTag, true, 0.2f, 0.9f},
        {"without an upper bound: the nearer handle", 0.2f, 0.6f, 0, false, true, 40, 30, kMaxTag, false, 0.2f, 0.3f},
    };
    // A fresh Range per case keeps steps, pushMode and the bound pointers from carrying over.
    for (const Case& c : cases) {
        Range r(c.lower, c.upper);
        r.control.steps = c.steps;
        r.control.pushMode = c.push;
        // Without boundMax the press at 40 takes one handle, here the upper, instead of the whole
        // range.
        if (c.unboundMax) {
            r.control.boundMax = nullptr;
        }
        CPoint p(c.press, 10);
        // ASSERT ends the whole test on a refused press, as the later checks assume a drag
        // started.
        ASSERT_EQ(kMouseEventHandled, r.control.onMouseDown(p, kLButton)) << c.what;
        EXPECT_EQ(c.tag, r.control.getTag()) << c.what;
        EXPECT_EQ(c.rangeDrag, r.control.rangeDrag) << c.what;
        CPoint to(c.to, 10);
        EXPECT_EQ(kMouseEventHandled, r.control.onMouseMoved(to, kLButton)) << c.what;
        EXPECT_FLOAT_EQ(c.value, r.control.getValue()) << c.what;
        EXPECT_FLOAT_EQ(c.upperValue, r.control.upperValue) << c.what;
    }
}

// The press at x 2 reports nothing of its own. The button-held move to 50 and the release at 50
// each report 0.5 with the lower tag. The move with no button is refused and reports nothing.
// Begin and end bracket the edit.
TEST(ZMMinMaxControl, ADragIsOneEditFromPressToRelease) {
    Range r(0.f, 1.f);
    CPoint p(2, 10), to(50, 10), up(50, 10);
    r.control.onMouseDown(p, kLButton);
    r.control.onMouseMoved(to, kLButton);
    CPoint noButton(70, 10);
    EXPECT_EQ(kMouseEventNotHandled, r.control.onMouseMoved(noButton, 0));
    r.control.onMouseUp(up, 0);
    EXPECT_EQ((std::vector<std::string>{"begin", "changed 0.5 tag 11", "changed 0.5 tag 11", "end"}), r.log);
    EXPECT_FALSE(r.control.dragging);
    // A range past the maximum is only redrawn: nobody is told.
    Range wide(0.2f, 0.9f);
    CPoint mid(50, 10), far(80, 10);
    wide.control.onMouseDown(mid, kLButton);
    wide.control.onMouseMoved(far, kLButton);
    EXPECT_EQ(std::vector<std::string>{"begin"}, wide.log);
}

// With a menu, a right press makes it the frame's modal control and moves it so its top-left sits
// at the press (30, 12), keeping its 40 x 30 size. No edit begins, and a later move is refused.
TEST(ZMMinMaxControl, ARightClickOpensTheMenuAndStartsNoDrag) {
    FrameRig rig;
    Range r(0.f, 1.f);
    auto* menu = new testsupport::ProbeControl(CRect(0, 0, 40, 30), "menu", nullptr, rig.frame);
    rig.frame->addView(menu);
    r.control.addMenu(menu);
    CPoint p(30, 12);
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.control.onMouseDown(p, kRButton));
    EXPECT_EQ(menu, rig.frame->modalControl);
    EXPECT_EQ(CRect(30, 12, 70, 42), menu->getViewSize());
    CPoint to(60, 12);
    EXPECT_EQ(kMouseEventNotHandled, r.control.onMouseMoved(to, kRButton));
    EXPECT_TRUE(r.log.empty());
    menu->looseFocus();
}

// Lower 0.2 draws at int(96 x 0.2) = 19, 2 wide, so the bar starts at 21. Upper 0.8 draws at 2 +
// int(96 x 0.8) = 78, so the bar ends before 78. The marker 0.5 at 2 + int(96 x 0.5) = 50 ends the
// blue part there. Crossed in overlap mode, 0.8 and 0.2 give int(98 x 0.2) = 19 and int(98 x 0.8)
// = 78, the same span in green.
TEST(ZMMinMaxControl, DrawsTheBarAndMarkerOrOnlyTheInvertedBar) {
    constexpr CColor kMarker{0, 0, 255, 255};
    struct Case {
        const char* what;
        bool overlap;
        float lower, upper, marker;
        std::vector<std::pair<CPoint, CColor>> pixels;
    };
    // Draw widths 2: normal lower x = int(96 v), upper 2 + int(96 u); overlap
    // lower int(98 v), upper int(98 u).
    const Case cases[] = {
        {"bar from 21 to 78, marker to 50",
         false,
         0.2f,
         0.8f,
         0.5f,
         {{CPoint(20, 10), kWhiteCColor},
          {CPoint(21, 10), kMarker},
          {CPoint(49, 10), kMarker},
          {CPoint(50, 10), kRedCColor},
          {CPoint(77, 10), kRedCColor},
          {CPoint(78, 10), kWhiteCColor},
          {CPoint(30, 2), kRedCColor},  // the bar inset 2, the marker 3
          {CPoint(30, 1), kWhiteCColor},
          {CPoint(30, 17), kRedCColor},
          {CPoint(30, 18), kWhiteCColor}}},
        {"crossed in overlap mode: the inverted bar alone",
         true,
         0.8f,
         0.2f,
         0.5f,
         {{CPoint(20, 10), kWhiteCColor},
          {CPoint(21, 10), kGreenCColor},
          {CPoint(77, 10), kGreenCColor},
          {CPoint(78, 10), kWhiteCColor},
          {CPoint(40, 2), kGreenCColor}}},
        {"crossed without overlap mode: nothing", false, 0.8f, 0.2f, 0.5f, {{CPoint(50, 10), kWhiteCColor}}},
    };
    for (const Case& c : cases) {
        Range r(c.lower, c.upper);
        float marker = c.marker;
        // The marker float lives through the draw that reads it.
        r.control.boundMarker = &marker;
        r.control.overlapMode = c.overlap;
        r.control.markerColour = kMarker;
        // White background, so pixels the control leaves alone read white.
        COffscreenContext out(nullptr, 100, 20, kWhiteCColor);
        r.control.draw(&out);
        for (const auto& [at, colour] : c.pixels) {
            EXPECT_EQ(colour, out.getPixel(at.x, at.y)) << c.what << " at " << at.x << "," << at.y;
        }
    }
}

// Changing a bound float from outside makes update ask for a redraw, but not while dragging is
// set.
TEST(ZMMinMaxControl, IdleRedrawsWhenABoundValueMovesOutsideADrag) {
    Range r(0.2f, 0.8f);
    COffscreenContext out(nullptr, 100, 20, kWhiteCColor);
    r.control.draw(&out);
    r.control.setDirty(false);
    r.control.update(nullptr);
    EXPECT_FALSE(r.control.isDirty());
    r.boundMax = 0.7f;
    r.control.update(nullptr);
    EXPECT_TRUE(r.control.isDirty());
    r.control.setDirty(false);
    r.control.dragging = true;
    r.boundMax = 0.6f;
    r.control.update(nullptr);
    EXPECT_FALSE(r.control.isDirty());
}

}  // namespace
