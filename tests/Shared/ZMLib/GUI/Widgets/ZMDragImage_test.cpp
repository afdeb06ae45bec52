// The drag image, the background image and the mouse area: a drag and its
// spring back, what each draws, and the normalised positions, buttons,
// wheel and hover reports of the mouse area.
#include "Shared/ZMLib/GUI/Widgets/ZMBackgroundImage.h"
#include "Shared/ZMLib/GUI/Widgets/ZMDragImage.h"
#include "Shared/ZMLib/GUI/Widgets/ZMMouseArea.h"
#include "tests/Shared/ZMLib/GUI/Widgets/ListenerLog.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::FrameRig;
using testsupport::ListenerLog;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

// Records the value and the view rect at every notification.
struct RectLog : CControlListener {
    // One notification's record: the control's value and its view rect at the moment it was told,
    // so the rect the listener saw can be compared with the rect after the event returns.
    struct Entry {
        float value;
        CRect rect;
    };
    void valueChanged(CControl* c) override { entries.push_back({c->getValue(), c->getViewSize()}); }
    std::vector<Entry> entries;
};

// The image moves by the mouse's distance from the press point and keeps its size. The listener
// hears -1 on the press, 0 on each move and 1 on the release, one notification per event.
TEST(ZMDragImage, FollowsTheMouseAndSpringsHome) {
    FrameRig rig;
    auto picture = probeStrip(2, 40, 30);
    RectLog log;
    auto* image = new ZMDragImage(CRect(50, 50, 90, 80), &log, 3, rig.frame, picture.get());
    // Added to the rig's frame, whose view records the rects the release invalidates.
    rig.frame->addView(image);
    const CRect home(50, 50, 90, 80);
    struct Step {
        char event;  // d down, m moved, u up
        CCoord x, y;
        float value;
        CRect told;   // the rect while the listener is told
        CRect after;  // the rect afterwards
    };
    // Press at (60, 60). The move to (75, 55) is 15 right and 5 up, so 50,50,90,80 becomes
    // 65,45,105,75. The move to (90, 50) is 30 right and 10 up from the press and gives
    // 80,40,120,70. Each move tells the listener before the rect moves, while the release puts the
    // rect home before telling.
    const Step steps[] = {
        {'d', 60, 60, -1.f, home, home},
        {'m', 75, 55, 0.f, home, CRect(65, 45, 105, 75)},
        {'m', 90, 50, 0.f, CRect(65, 45, 105, 75), CRect(80, 40, 120, 70)},
        {'u', 90, 50, 1.f, home, home},
    };
    for (const Step& s : steps) {
        CPoint p(s.x, s.y);
        // Cleared on every step, so after the loop only the release's invalid rects remain.
        rig.view->clearInvalidRects();
        const auto result = s.event == 'd'   ? image->onMouseDown(p, kLButton)
                            : s.event == 'm' ? image->onMouseMoved(p, kLButton)
                                             : image->onMouseUp(p, 0);
        EXPECT_EQ(kMouseEventHandled, result) << s.event << s.x;
        // Stops the case before back() is read from an empty log.
        ASSERT_FALSE(log.entries.empty());
        EXPECT_EQ(s.value, log.entries.back().value) << s.event << s.x;
        EXPECT_EQ(s.told, log.entries.back().rect) << s.event << s.x;
        EXPECT_EQ(s.after, image->getViewSize()) << s.event << s.x;
    }
    EXPECT_EQ(4u, log.entries.size());
    // The release redraws where the image was and where it is home.
    ASSERT_FALSE(rig.view->invalidRects().empty());
    // The union of the last dragged rect 80,40,120,70 and home 50,50,90,80: left 50, top 40, right
    // 120, bottom 80.
    EXPECT_EQ(CRect(50, 40, 120, 80), rig.view->invalidRects().front());
    // A move without a drag or without a button does nothing.
    CPoint p(10, 10);
    EXPECT_EQ(kMouseEventNotHandled, image->onMouseMoved(p, kLButton));
    EXPECT_EQ(home, image->getViewSize());
    EXPECT_EQ(4u, log.entries.size());
}

// Each case builds a fresh 40 x 30 image at the origin over white. In these cases a drag draws the
// picture whole, a hover blends it only when hoverAlpha is above zero, and with no picture nothing
// is drawn whatever the state.
TEST(ZMDragImage, DrawsWhileDraggedAndFaintlyWhileHovered) {
    auto picture = probeStrip(2, 40, 60);
    auto alternate = probeStrip(3, 40, 60);
    struct Case {
        const char* what;
        bool hasImage, dragging, hovered, alternateOn;
        int hoverAlpha;
        PictureSpot at;  // what lands at (5, 5) of a 40 x 30 image at the origin
        bool blended;
    };
    // {-1, -1} is the untouched white backing. When dragged, pixel row 5 reads source row 15
    // because frameOffsetY is 10, and with useAlternateImage the spot comes from picture 3 instead
    // of 2.
    const Case cases[] = {
        {"resting", true, false, false, false, 128, {-1, -1}, false},
        {"hovered without hover alpha", true, false, true, false, 0, {-1, -1}, false},
        {"hovered", true, false, true, false, 128, {-1, -1}, true},
        {"dragged", true, true, false, false, 0, {2, 15}, false},
        {"dragged, alternate", true, true, false, true, 0, {3, 15}, false},
        {"dragged without image", false, true, true, false, 128, {-1, -1}, false},
    };
    for (const Case& c : cases) {
        ZMDragImage image(CRect(0, 0, 40, 30), nullptr, 0, nullptr, c.hasImage ? picture.get() : nullptr);
        image.alternateImage = alternate.get();
        image.useAlternateImage = c.alternateOn;
        image.frameOffsetY = 10;
        image.dragging = c.dragging;
        image.hovered = c.hovered;
        image.hoverAlpha = c.hoverAlpha;
        image.showCaption = true;
        image.caption = "Kick";
        // White backing, so any pixel the image leaves alone reads as white.
        COffscreenContext out(nullptr, 40, 30, kWhiteCColor);
        image.draw(&out);
        // A blended pixel is no exact spot, so the check only asks that it moved off white and
        // kept some red.
        if (c.blended) {
            const CColor px = out.getPixel(5, 5);
            EXPECT_NE(kWhiteCColor, px) << c.what;
            EXPECT_GT(px.red, 2) << c.what;  // half white, half picture 2
        } else {
            EXPECT_EQ(c.at, spotAt(out, 5, 5)) << c.what;
        }
    }
    // The caption is drawn over the dragged image in the text colour.
    ZMDragImage image(CRect(0, 0, 40, 30), nullptr, 0, nullptr, picture.get());
    // A real font, so the caption's glyphs put light ink on the black backing.
    CFontDesc font("DejaVu Sans", 14);
    image.font = &font;
    image.fontSize = 14;
    image.fontColour = kWhiteCColor;
    image.dragging = image.showCaption = true;
    image.caption = "Kick";
    COffscreenContext out(nullptr, 40, 30, kBlackCColor);
    image.draw(&out);
    int light = 0;  // the picture's pixels are dark blue-green at most
    for (CCoord x = 0; x < 40; ++x) {
        for (CCoord y = 0; y < 30; ++y) {
            const CColor px = out.getPixel(x, y);
            light += px.red > 150 && px.green > 150 && px.blue > 150 ? 1 : 0;
        }
    }
    // More than 10 light pixels can only come from the white caption, since the picture under it
    // has none.
    EXPECT_GT(light, 10);
}

// Entering counts only for a point inside the 40 x 30 rect: (60, 10) is outside and (10, 10)
// inside. With no picture, hover still sets hovered, while showInfoAt and hideInfoAt stay -1.
TEST(ZMDragImage, HoverMarksTheImageWithoutHoverInformation) {
    FrameRig rig;
    ZMDragImage image(CRect(0, 0, 40, 30), nullptr, 0, rig.frame, nullptr);
    CPoint inside(10, 10), outside(60, 10);
    EXPECT_EQ(kMouseEventNotHandled, image.onMouseEntered(outside, 0));
    EXPECT_FALSE(image.hovered);
    EXPECT_EQ(kMouseEventHandled, image.onMouseEntered(inside, 0));
    EXPECT_TRUE(image.hovered);
    EXPECT_EQ(-1, image.showInfoAt);
    // Exiting is handled and clears hovered even though the point given lies outside.
    EXPECT_EQ(kMouseEventHandled, image.onMouseExited(outside, 0));
    EXPECT_FALSE(image.hovered);
    EXPECT_EQ(-1, image.hideInfoAt);
}

// The control spans x 10 to 110 and reads the picture from sourceOffset (30, 5). The spot's second
// number is the source column, so x 10 reads column 30 and x 109 reads 109 - 10 + 30 = 129.
TEST(ZMBackgroundImage, DrawsItsRegionAndOnlyThePartAsked) {
    auto columns = probeStrip(6, 200, 40, true);
    ZMBackgroundImage back(CRect(10, 0, 110, 20), nullptr, 0, nullptr, columns.get());
    back.sourceOffset = CPoint(30, 5);
    COffscreenContext whole(nullptr, 120, 20, kWhiteCColor);
    back.draw(&whole);
    EXPECT_EQ((PictureSpot{6, 30}), spotAt(whole, 10, 10));
    EXPECT_EQ((PictureSpot{6, 129}), spotAt(whole, 109, 10));
    COffscreenContext half(nullptr, 120, 20, kWhiteCColor);
    // Only where the asked rect meets the control is painted: from x 60 (column 60 - 10 + 30 = 80)
    // to 109. This leaves x 59 and x 110 white, although the asked rect runs to 200.
    back.drawRect(&half, CRect(60, 0, 200, 20));
    EXPECT_EQ((PictureSpot{-1, -1}), spotAt(half, 59, 10));
    EXPECT_EQ((PictureSpot{6, 80}), spotAt(half, 60, 10));
    EXPECT_EQ((PictureSpot{6, 129}), spotAt(half, 109, 10));
    EXPECT_EQ((PictureSpot{-1, -1}), spotAt(half, 110, 10));
    CPoint p(50, 10);
    // The background answers no press, even inside its rect.
    EXPECT_EQ(kMouseEventNotHandled, back.onMouseDown(p, kLButton));
}

// A 200 x 100 area whose top-left corner is at (20, 10).
struct Area {
    // Tag 9 and the rig's own log. down and move take points relative to the area's corner and
    // shift them by (20, 10).
    Area() : area(CRect(20, 10, 220, 110), &log, 9, nullptr) {}
    CMouseEventResult down(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(20 + x, 10 + y);
        return area.onMouseDown(p, buttons);
    }
    CMouseEventResult move(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(20 + x, 10 + y);
        return area.onMouseMoved(p, buttons);
    }
    ListenerLog log;
    ZMMouseArea area;
};

// A position is its offset divided by the size: the press at (50, 25) gives 50 / 200 and 25 / 100,
// both 0.25. The move to (-20, 150) gives -0.1 and 1.5, or 0 and 1 with clampPosition on, and
// getValue follows mouseX.
TEST(ZMMouseArea, ReportsPositionsFromZeroToOne) {
    struct Case {
        bool clamp;
        float x, y;
    };
    for (const Case& c : {Case{true, 0.f, 1.f}, Case{false, -0.1f, 1.5f}}) {
        Area a;
        a.area.clampPosition = c.clamp;
        EXPECT_EQ(kMouseEventHandled, a.down(50, 25));
        EXPECT_FLOAT_EQ(0.25f, a.area.mouseX);
        EXPECT_FLOAT_EQ(0.25f, a.area.mouseY);
        EXPECT_EQ(1.f, a.area.leftDown);
        EXPECT_EQ(kMouseEventHandled, a.move(-20, 150));
        EXPECT_FLOAT_EQ(c.x, a.area.mouseX);
        EXPECT_FLOAT_EQ(c.y, a.area.mouseY);
        EXPECT_FLOAT_EQ(c.x, a.area.getValue());
        CPoint up(0, 0);
        // (0, 0) is (-20, -10) from the corner, so x is -0.1 again: the third report carries the
        // move's x whether or not the release point is read.
        a.area.onMouseUp(up, 0);
        EXPECT_EQ(0.f, a.area.leftDown);
        EXPECT_EQ((std::vector<std::string>{"begin", "changed 0.25 tag 9",
                                            "changed " + std::string(c.clamp ? "0" : "-0.1") + " tag 9",
                                            "changed " + std::string(c.clamp ? "0" : "-0.1") + " tag 9", "end"}),
                  a.log.log);
        // Without a press a move reports nothing.
        EXPECT_EQ(kMouseEventHandled, a.move(10, 10));
        // The move is answered, yet the log keeps its five entries.
        EXPECT_EQ(5u, a.log.log.size());
    }
    Area outside;
    // 201 from the corner is x 221, past the right edge at 220, so the press is refused and not
    // even a begin is logged.
    EXPECT_EQ(kMouseEventNotHandled, outside.down(201, 50));
    EXPECT_TRUE(outside.log.log.empty());
}

// kRButton sets rightDown instead of leftDown, kShift sets shiftDown and kControl sets
// commandDown; each flag reads 1 or 0.
TEST(ZMMouseArea, ButtonsAndModifiersBecomeFlags) {
    struct Case {
        long buttons;
        float left, right, shift, command;
    };
    const Case cases[] = {
        {kLButton, 1, 0, 0, 0},
        {kRButton | kShift, 0, 1, 1, 0},
        {kLButton | kControl, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Area a;
        a.down(10, 10, c.buttons);
        EXPECT_EQ(c.left, a.area.leftDown) << c.buttons;
        EXPECT_EQ(c.right, a.area.rightDown) << c.buttons;
        EXPECT_EQ(c.shift, a.area.shiftDown) << c.buttons;
        EXPECT_EQ(c.command, a.area.commandDown) << c.buttons;
    }
}

// A wheel sets mouseX like a press (50 / 100 = 0.5). wheelDelta holds 2.5 only while the listener
// runs and reads 0 afterwards. A wheel at x 150, outside the 100-wide area, returns false and
// tells no one.
TEST(ZMMouseArea, TheWheelDistanceIsSeenOnlyDuringItsNotification) {
    struct WheelLog : CControlListener {
        // The cast holds because this listener is attached only to the ZMMouseArea below.
        void valueChanged(CControl* c) override { seen.push_back(static_cast<ZMMouseArea*>(c)->wheelDelta); }
        std::vector<float> seen;
    } log;
    ZMMouseArea area(CRect(0, 0, 100, 50), &log, 0, nullptr);
    EXPECT_TRUE(area.onWheel(CPoint(50, 25), 2.5f, 0));
    EXPECT_FALSE(area.onWheel(CPoint(150, 25), 1.f, 0));
    EXPECT_EQ(std::vector<float>{2.5f}, log.seen);
    EXPECT_EQ(0.f, area.wheelDelta);
    EXPECT_FLOAT_EQ(0.5f, area.mouseX);
}

// With hoverTracking, each update reads the mouse from the frame. While outside there is no
// report, and while inside there is one per tick. The first tick outside gives one last report,
// and after that nothing.
TEST(ZMMouseArea, HoverTrackingReportsOnceMoreOnLeaving) {
    FrameRig rig;
    ListenerLog log;
    auto* area = new ZMMouseArea(CRect(20, 10, 220, 110), &log, 0, rig.frame);
    rig.frame->addView(area);
    area->hoverTracking = true;
    const struct {
        CPoint at;
        int changes;
    } ticks[] = {
        {CPoint(300, 200), 0}, {CPoint(70, 35), 1}, {CPoint(120, 60), 2}, {CPoint(300, 60), 3},  // leaving: one more
        {CPoint(310, 60), 3},
    };
    for (const auto& t : ticks) {
        rig.view->setMouse(t.at, 0);
        area->update(nullptr);
        EXPECT_EQ(t.changes, log.changes) << t.at.x;
        EXPECT_FALSE(area->isDirty()) << t.at.x;
    }
    // The last report, at (300, 60), is (300 - 20) / 200 = 1.4 in x, held at 1.
    EXPECT_FLOAT_EQ(1.f, area->mouseX);  // clamped
}

// A rect of zero width, zero height or both still takes the press at its corner, reports 0 on both
// axes and keeps getValue a number.
TEST(ZMMouseArea, AnAreaWithoutExtentReportsZero) {
    for (const CRect& r : {CRect(10, 10, 10, 40), CRect(10, 10, 40, 10), CRect(10, 10, 10, 10)}) {
        ZMMouseArea area(r, nullptr, 0, nullptr);
        CPoint p(10, 10);
        EXPECT_EQ(kMouseEventHandled, area.onMouseDown(p, kLButton));
        EXPECT_EQ(0.f, area.mouseX);
        EXPECT_EQ(0.f, area.mouseY);
        EXPECT_FALSE(std::isnan(area.getValue()));
    }
}

}  // namespace
