// Scroll bars: thumb length and place from the scrolled control, paging,
// dragging in both modes, what they report, and bars of no extent.
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

namespace zmscrollbar_test {
namespace {

using testsupport::FrameRig;

// A body of 80 pixels holding rows of 16 pixels.
struct Body : ZMControl {
    // The body is 100 pixels wide with the given height, 80 unless a test passes another; rows
    // stays public so a test can change the content while a bar is watching it.
    Body(ZMFrame* frame, int rows, CCoord height = 80)
        : ZMControl(CRect(0, 0, 100, height), nullptr, 0, frame),
          rows(rows) {}
    // Content height is rows times 16, so the 10 rows most tests use give 160 pixels, twice the
    // 80-pixel body.
    CCoord getVirtualHeight() override { return static_cast<CCoord>(rows) * 16; }
    // Adds each wheel distance to wheeled and claims the event, so a test can see what the bar
    // passed on.
    bool onWheel(const CPoint&, const float& distance, const long&) override {
        wheeled += distance;
        return true;
    }
    int rows;
    float wheeled = 0.f;
};

struct Counter : CControlListener {
    // Counts every value report the bar sends to its listener.
    void valueChanged(CControl*) override { ++calls; }
    int calls = 0;
};

// Each bar is built over zoom and position; the tests write position to set the bar and read both
// floats to see what a click or drag did.
struct Bars : ::testing::Test {
    FrameRig rig;
    float zoom = 0.f, position = 0.f;
    Counter counter;
};

// The rows where the bar painted opaque white (the plain thumb).
std::pair<int, int> whiteSpan(COffscreenContext& image, CCoord x, CCoord height) {
    // Scans column x from the top; first and last are the outermost exactly white rows, or both -1
    // when no row is white.
    int first = -1, last = -1;
    for (CCoord y = 0; y < height; ++y) {
        const CColor c = image.getPixel(x, y);
        if (c == kWhiteCColor) {
            if (first < 0) {
                first = static_cast<int>(y);
            }
            last = static_cast<int>(y);
        }
    }
    return {first, last};
}

// The expected lengths follow 80 x 80 / content height: 10 rows (160 pixels) give 40, and position
// 0.5 puts the thumb halfway along the 40 free pixels, at row 20. Three rows (48 pixels) fit the
// body, so the thumb fills all 80 and no white thumb is drawn; 1000 rows would give 0.4 and are
// expected at 15.
TEST_F(Bars, AttachedThumbFollowsTheContentRatio) {
    struct Case {
        int rows;
        float position;
        long length;
        int firstRow;  // -1: no thumb drawn
    };
    const Case cases[] = {{10, 0.5f, 40, 20}, {10, 0.f, 40, 0}, {3, 0.f, 80, -1}, {1000, 0.f, 15, 0}};
    for (const Case& c : cases) {
        Body body(rig.frame, c.rows);
        ZMScrollbarY bar(CRect(0, 0, 10, 80), nullptr, 1, rig.frame, zoom, position);
        bar.scrolled = &body;
        // Set after the bar is built, since the bar reads the shared float when it measures and
        // draws.
        position = c.position;
        EXPECT_EQ(c.length, bar.getScrollBarHeight()) << c.rows;
        // A black background, so only the thumb shows as white.
        COffscreenContext image(nullptr, 10, 80, kBlackCColor);
        bar.draw(&image);
        const auto span = whiteSpan(image, 5, 80);
        EXPECT_EQ(c.firstRow, span.first) << c.rows;
        if (c.firstRow >= 0) {
            // The white run must be exactly the thumb's length.
            EXPECT_EQ(c.firstRow + c.length - 1, span.second) << c.rows;
        }
    }
}

// With the 40-pixel thumb at 0 to 40, a click at 70 steps position to 0.5 (thumb 20 to 60), a
// click at 75 below that would step past the end and is held at 1 (thumb 40 to 80), and a click at
// row 2 above it steps back to 0.5.
TEST_F(Bars, PageClicksMoveByTheThumbAndClampWhileAShortListIgnoresClicks) {
    Body body(rig.frame, 10);
    ZMScrollbarY bar(CRect(0, 0, 10, 80), nullptr, 1, rig.frame, zoom, position);
    bar.scrolled = &body;
    CPoint below(5, 70);
    // A page click asks for no move or up events, so no drag follows it.
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, bar.onMouseDown(below, kLButton));
    EXPECT_FLOAT_EQ(0.5f, position);
    CPoint further(5, 75);
    bar.onMouseDown(further, kLButton);
    EXPECT_FLOAT_EQ(1.f, position);
    CPoint above(5, 2);
    bar.onMouseDown(above, kLButton);
    EXPECT_FLOAT_EQ(0.5f, position);

    // 48 pixels of content fit the 80-pixel body: the click is still claimed but moves nothing and
    // starts no drag.
    Body shortList(rig.frame, 3);
    bar.scrolled = &shortList;
    position = 0.f;
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, bar.onMouseDown(below, kLButton));
    EXPECT_FLOAT_EQ(0.f, position);
    EXPECT_FALSE(bar.dragging);
}

TEST_F(Bars, DraggingTheAttachedThumbMovesByTheFreeTrack) {
    Body body(rig.frame, 10);
    ZMScrollbarY bar(CRect(0, 0, 10, 80), nullptr, 1, rig.frame, zoom, position);
    bar.scrolled = &body;
    COffscreenContext image(nullptr, 10, 80);
    bar.draw(&image);  // stores the thumb
    CPoint on(5, 10), moved(5, 30), beyond(5, 200);
    // Pressing on the thumb, unlike a page click, asks for the moves that follow.
    EXPECT_EQ(kMouseEventHandled, bar.onMouseDown(on, kLButton));
    bar.onMouseMoved(moved, kLButton);
    EXPECT_FLOAT_EQ(0.5f, position);  // 20 of the 40 free pixels
    // Far past the end of the track the position is held at 1.
    bar.onMouseMoved(beyond, kLButton);
    EXPECT_FLOAT_EQ(1.f, position);
}

TEST_F(Bars, ZeroHeightsNeitherDivideByZeroNorStep) {
    // A scrolled control of no height counts as nothing to scroll.
    Body flat(rig.frame, 10, 0);
    ZMScrollbarY bar(CRect(0, 0, 10, 80), nullptr, 1, rig.frame, zoom, position);
    bar.scrolled = &flat;
    EXPECT_EQ(80, bar.getScrollBarHeight());
    // A drag while the thumb fills the bar (the content shrank) takes no step.
    Body body(rig.frame, 10);
    bar.scrolled = &body;
    CPoint on(5, 5);
    // No draw has stored a thumb here, yet the press at row 5 still starts a drag.
    bar.onMouseDown(on, kLButton);
    ASSERT_TRUE(bar.dragging);
    // One row is 16 pixels, less than the body, so the thumb now fills the bar and leaves no free
    // track to divide the 35-pixel move by.
    body.rows = 1;
    CPoint moved(5, 40);
    bar.onMouseMoved(moved, kLButton);
    EXPECT_FLOAT_EQ(0.f, position);
}

// With no scrolled control the Y bar takes horizontal motion as zoom and vertical motion as
// position: 10 pixels right give 0.05 and 20 down give 0.1, 200 pixels to a whole unit in both.
TEST_F(Bars, FreeBarDragChangesZoomAndPositionAndReportsOnce) {
    ZMScrollbarY bar(CRect(0, 0, 10, 80), &counter, 1, rig.frame, zoom, position);
    CPoint start(5, 5), moved(15, 25);
    bar.onMouseDown(start, kLButton);
    bar.onMouseMoved(moved, kLButton);
    EXPECT_FLOAT_EQ(0.05f, zoom);
    EXPECT_FLOAT_EQ(0.1f, position);
    EXPECT_EQ(1, counter.calls);
    bar.onMouseMoved(moved, kLButton);  // no change: no report
    EXPECT_EQ(1, counter.calls);
}

// The attached Y drag moves position without any report, while the X bar built on the same
// rectangle reports each drag move, its page click and its free drags.
TEST_F(Bars, AttachedYReportsNothingWhileXReportsEveryStepInBothModes) {
    Body body(rig.frame, 10);
    ZMScrollbarY y(CRect(0, 0, 10, 80), &counter, 1, rig.frame, zoom, position);
    y.scrolled = &body;
    COffscreenContext image(nullptr, 10, 80);
    y.draw(&image);
    CPoint on(5, 10), moved(5, 20);
    y.onMouseDown(on, kLButton);
    y.onMouseMoved(moved, kLButton);
    EXPECT_EQ(0, counter.calls);

    float xz = 0.f, xp = 0.f;
    ZMScrollbarX x(CRect(0, 0, 10, 80), &counter, 1, rig.frame, xz, xp);
    x.scrolled = &body;
    x.draw(&image);
    x.onMouseDown(on, kLButton);
    x.onMouseMoved(moved, kLButton);
    // Moving back to the press point is a second step and a second report.
    x.onMouseMoved(on, kLButton);
    EXPECT_EQ(2, counter.calls);
    CPoint page(5, 75);
    // The drag is ended first, so the next press is taken as a page click.
    x.onMouseUp(page, 0);
    x.onMouseDown(page, kLButton);
    EXPECT_EQ(3, counter.calls);

    x.scrolled = nullptr;  // free: horizontal position, vertical zoom
    x.onMouseDown(on, kLButton);
    CPoint right(25, 10);
    x.onMouseMoved(right, kLButton);
    // The repeated move to the same point still reports, bringing the count from 3 to 5.
    x.onMouseMoved(right, kLButton);
    EXPECT_EQ(5, counter.calls);
    EXPECT_NEAR(0.6f, xp, 1e-5f);  // 0.5 after the page click, then 20 pixels
}

// The thumb spans rows 0 to 40, stored before tiling starts; the 8 by 4 top cap is drawn, and the
// middle piece of no height ends the tiling.
TEST_F(Bars, ThumbPiecesOfNoHeightEndTheTiling) {
    Body body(rig.frame, 10);
    ZMScrollbarY bar(CRect(0, 0, 10, 80), nullptr, 1, rig.frame, zoom, position);
    bar.scrolled = &body;
    const auto capPixels = testsupport::picturePixels(1, 8, 4);
    CBitmap cap(capPixels.data(), 8, 4);
    CBitmap empty(nullptr, 0, 0);  // never loads: no extent
    bar.topCap = &cap;
    bar.middle = &empty;
    bar.bottomCap = &cap;
    COffscreenContext image(nullptr, 10, 80, kBlackCColor);
    bar.draw(&image);  // returns: the middle adds nothing
    EXPECT_EQ(0, bar.thumbTop);
    EXPECT_EQ(40, bar.thumbBottom);
    // Row 1, column 3 lies inside the top cap; its colour decodes to the cap's picture id 1.
    const auto top = testsupport::decodePicturePixel(
        {image.getPixel(3, 1).red, image.getPixel(3, 1).green, image.getPixel(3, 1).blue});
    EXPECT_EQ(1, top.id);
}

// Without a scrolled control the wheel is refused; with one, only a point inside the 10-pixel-wide
// bar is passed on, so just the first 2 reaches the body.
TEST_F(Bars, WheelGoesToTheScrolledControl) {
    Body body(rig.frame, 10);
    ZMScrollbarY bar(CRect(0, 0, 10, 80), nullptr, 1, rig.frame, zoom, position);
    EXPECT_FALSE(bar.onWheel(CPoint(5, 5), 1.f, 0));
    bar.scrolled = &body;
    EXPECT_TRUE(bar.onWheel(CPoint(5, 5), 2.f, 0));
    EXPECT_FALSE(bar.onWheel(CPoint(50, 5), 2.f, 0));
    EXPECT_FLOAT_EQ(2.f, body.wheeled);
}

}  // namespace

}  // namespace zmscrollbar_test
