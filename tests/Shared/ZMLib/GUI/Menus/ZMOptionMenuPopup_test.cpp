// The option menu's pop-up: list geometry, placement at the frame's edges,
// scrolling, picking by click and by press-drag-release, submenus, closing,
// the closed control's drawing, the wheel, and a menu deleted while open.
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "tests/Shared/ZMLib/GUI/Menus/MenuProbes.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

namespace {

using menutest::addAll;
using menutest::Listener;

// Counts the open and close notifications a menu sends to its extra callback.
struct Callbacks : ZMOptionMenuExtraCallBack {
    void onMenuOpen(ZMOptionMenu*) override { ++opened; }
    void onMenuClose(ZMOptionMenu*) override { ++closed; }
    int opened = 0, closed = 0;
};

// The expectations below take the rig's frame as 400 wide and 300 tall.
struct Popup : ::testing::Test {
    testsupport::FrameRig rig;
    Listener listener;
    CFontDesc courier{"CourierNew", 10};

    // A menu in the frame (the frame holds it) with the 6-pixel list font.
    ZMOptionMenu* make(int style, CRect rect = CRect(10, 10, 30, 30)) {
        // The frame takes the menu, so it is freed with the frame unless a test removes it first.
        auto* m = new ZMOptionMenu(rect, &listener, 7, rig.frame, nullptr, style);
        m->font = &courier;
        m->fontSize = 10;
        // With no size reduction, rows are the 10-pixel font size plus any line spacing and row
        // extra.
        m->fontSizeReduction = 0;
        rig.frame->addView(m);
        return m;
    }
    // Clicks go through the frame, so open lists and their helper views receive them as real
    // input.
    void down(CPoint p, long buttons = kLButton) { rig.frame->onMouseDown(p, buttons); }
    void up(CPoint p) { rig.frame->onMouseUp(p, 0); }
    // Hover is read from the view's mouse during the frame's idle, so both steps are needed.
    void hover(CPoint p) {
        rig.view->setMouse(p, 0);
        rig.frame->idle();
    }
    // Moves with the left button held.
    void drag(CPoint p) { rig.frame->onMouseMoved(p, kLButton); }
    // A menu of n rows "row 0" ... opened at (20, 100): taller than the frame,
    // so it opens at the top with its scroll bar.
    ZMOptionMenu* openTall(int rows) {
        ZMOptionMenu* m = make(0);
        for (int i = 0; i < rows; ++i) {
            m->addEntry(("row " + std::to_string(i)).c_str());
        }
        CPoint at(20, 100);
        // At 10 pixels a row, 40 rows already need more than the frame's 300.
        m->open(nullptr, at);
        return m;
    }
};

TEST_F(Popup, GlyphsOfTheListFontAreSixPixels) {
    CDrawContext measure(rig.frame, 1, 1);
    measure.setFont(&courier, 10);
    // Three glyphs take 18 pixels, so each is 6 pixels wide; the widths below depend on this.
    ASSERT_EQ(18, measure.getStringWidth("abc"));
}

TEST_F(Popup, ListGeometryFollowsTheWidthRules) {
    struct Case {
        int style;
        bool withSubmenu;
        int lineSpacing, rowExtra;
        long width;
    };
    // Texts "abc" and "defghij" (42 pixels); control 20 wide; marker ">  " 18.
    const Case cases[] = {
        {0, false, 0, 0, 42 + 5 + 8},                    // widest + insets + 8
        {0x2000, false, 0, 0, 42 + 5 + 8 + 16},          // numbered rows measure names only
        {0x40002000, false, 0, 0, 60 + 5 + 12},          // compact: "1. defghij"
        {0x40000000, true, 0, 0, 42 + 18 + 2 + 5 + 12},  // compact with the marker and its gap
        {0, true, 0, 3, 42 + 5 + 8 + 18},                // the marker widens the list
    };
    for (const Case& c : cases) {
        ZMOptionMenu* m = make(c.style);
        m->lineSpacing = c.lineSpacing;
        m->rowExtra = c.rowExtra;
        addAll(*m, {"abc", "defghij"});
        if (c.withSubmenu) {
            auto* sub = new ZMOptionMenu(CRect(), m, 7, rig.frame, nullptr, 1);
            sub->addEntry("x");
            m->addEntry(sub, "y");
        }
        CPoint at(20, 40);
        m->open(nullptr, at);
        EXPECT_EQ(c.width, m->listRect.width()) << std::hex << c.style;
        const int rows = m->count;
        // A row is 10 pixels plus spacing and extra, so the last case has 13-pixel rows and its
        // three rows give 3 * 13 + 4 = 43.
        EXPECT_EQ(10 + c.lineSpacing + c.rowExtra, m->rowHeight());
        EXPECT_EQ(rows * m->rowHeight() + 4, m->listRect.height());
        // The list opens with its top-left corner at the point passed to open.
        EXPECT_EQ(CRect(20, 40, 20 + c.width, 40 + rows * m->rowHeight() + 4), m->listRect);
        m->close();
    }
}

TEST_F(Popup, NoRowIsCutByAMaximumWidthAFramePieceOrTheScrollBar) {
    // "WWWWWWW" is 42 pixels of ink in the 6-pixel font; every list below
    // would give its rows less room than that.
    auto edge = testsupport::probeStrip(8, 20, 10);
    // The edge strip above is 20 by 10; corners are 20 by 6, and the top and bottom pieces are 10
    // by 6.
    auto corner = testsupport::probeStrip(1, 20, 6);
    auto piece = testsupport::probeStrip(5, 10, 6, true);
    struct Case {
        const char* what;
        int style, maxWidth, rows;
        bool nineSlice;
        CCoord x;
    };
    const Case cases[] = {
        {"maximum width", 0, 30, 2, false, 20},
        {"compact with a maximum width", kZMMenuCompact, 30, 2, false, 20},
        {"right edge piece 20 wide", 0, 0, 2, true, 20},
        {"scroll bar and maximum width", 0, 30, 60, false, 20},
        {"framed, with bar, near the frame's right edge", 0, 30, 60, true, 380},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZMOptionMenu* m = make(c.style);
        m->maxListWidth = c.maxWidth;
        m->listFillColour = kBlackCColor;
        m->fontColour = kWhiteCColor;
        if (c.nineSlice) {
            // The 20-wide edge strip serves as both the left and the right edge, so a framed list
            // gives up 20 pixels on each side.
            m->listBackground.init(kBlackCColor, corner.get(), corner.get(), piece.get(), corner.get(), corner.get(),
                                   piece.get(), edge.get(), edge.get(), nullptr);
        }
        m->addEntry("WWWWWWW");
        for (int i = 1; i < c.rows; ++i) {
            m->addEntry("ab");
        }
        CPoint at(c.x, 40);
        m->open(nullptr, at);
        const CRect row = m->rowArea(m->listRect);
        // Every case must still leave the 42 pixels that "WWWWWWW" needs.
        EXPECT_GE(row.width(), 42);
        EXPECT_LE(m->listRect.right, 396);
        // The bar keeps to the right edge, beside the rows.
        if (c.rows > 2) {
            ASSERT_TRUE(m->scrollbar->isVisible());
            // The bar's right side sits 3 pixels inside a plain list, or inside the 20-pixel edge
            // of a framed one.
            EXPECT_EQ(m->listRect.right - (c.nineSlice ? 20 : 3), m->scrollbarRect.right);
            EXPECT_LE(row.right, m->scrollbarRect.left);
        }
        // The last W is drawn whole: ink up to its last column.
        COffscreenContext& image = rig.view->render();
        // Scans the first row for white ink, meaning red and green both above 128 on the black
        // fill, and keeps the rightmost column found.
        CCoord lastInk = -1;
        for (CCoord x = row.left; x < row.right; ++x) {
            for (CCoord y = row.top; y < row.top + m->rowHeight(); ++y) {
                if (image.getPixel(x, y).green > 128 && image.getPixel(x, y).red > 128) {
                    lastInk = x;
                }
            }
        }
        // Seven 6-pixel glyphs span 42 columns, so ink must reach at least 40 past the row's left
        // side.
        EXPECT_GE(lastInk, row.left + 40);
        m->close();
    }
}

TEST_F(Popup, ListsStayInsideTheFrame) {
    ZMOptionMenu* m = make(0);
    addAll(*m, {"abc", "defghij"});
    CPoint nearRight(380, 40);
    m->open(nullptr, nearRight);
    // Opened at x 380, the 55-pixel list is moved left so that it ends 4 pixels inside the frame.
    EXPECT_EQ(400 - 4, m->listRect.right);
    m->close();
    CPoint point(200, 40);
    // With the fourth argument true, the list ends 2 pixels left of the point instead of starting
    // at it.
    m->open(nullptr, point, nullptr, true);
    EXPECT_EQ(198, m->listRect.right);
    m->close();
}

TEST_F(Popup, ATallListOpensAtTheTopAndTheWheelKeepsItsRowsInRange) {
    ZMOptionMenu* m = make(0);
    for (int i = 0; i < 40; ++i) {
        m->addEntry(("row " + std::to_string(i)).c_str());
    }
    CPoint at(20, 100);
    m->open(nullptr, at);
    // The list fills the whole frame height, from 0 to 300.
    EXPECT_EQ(0, m->listRect.top);
    EXPECT_EQ(300 - 4 + 4, m->listRect.bottom);
    EXPECT_TRUE(m->scrollbar->isVisible());
    const int visible = m->visibleRows();
    // With 29 visible rows, firstVisibleRow can reach 40 - 29 = 11.
    EXPECT_EQ((300 - 4) / 10, visible);
    const CPoint inside(m->listRect.left + 5, 50);
    for (int i = 0; i < 30; ++i) {
        rig.frame->onWheel(inside, -1.f, 0);
        // Scrolling down never passes row 11, and 30 steps are enough to reach it.
        EXPECT_LE(m->firstVisibleRow(), 40 - visible);
    }
    EXPECT_EQ(40 - visible, m->firstVisibleRow());
    for (int i = 0; i < 30; ++i) {
        rig.frame->onWheel(inside, 1.f, 0);
        EXPECT_GE(m->firstVisibleRow(), 0);
    }
    EXPECT_EQ(0, m->firstVisibleRow());
    m->close();
}

TEST_F(Popup, TheScrollThumbStaysUnderThePointerAndHalfItsTrackShowsTheMiddleRow) {
    for (const int rows : {40, 400}) {
        ZMOptionMenu* m = openTall(rows);
        ZMScrollbarY* bar = m->scrollbar;
        ASSERT_TRUE(bar->isVisible());
        const CRect track = m->scrollbarRect;
        const long length = bar->getScrollBarHeight();
        // The thumb shows the visible share of the rows.
        EXPECT_NEAR(track.height() * m->visibleRows() / rows, length, 1) << rows;
        const CCoord freeTrack = track.height() - length;
        const CCoord grab = 4;  // the pointer holds the thumb 4 pixels below its top
        const CCoord x = (track.left + track.right) / 2;
        down(CPoint(x, bar->getThumbTop() + grab));
        ASSERT_TRUE(m->draggingScrollbar);
        // Moves the grab point to the middle of the free track, so the thumb's top should land
        // there too.
        drag(CPoint(x, track.top + freeTrack / 2 + grab));
        // Within one row, plus the rows half a pixel of the track stands for.
        const double halfPixel = 0.5 * (rows - m->visibleRows()) / static_cast<double>(freeTrack);
        EXPECT_NEAR(rows / 2.0, m->firstVisibleRow() + m->visibleRows() / 2.0, 1.0 + halfPixel) << rows;
        EXPECT_NEAR(track.top + freeTrack / 2, bar->getThumbTop(), 1) << rows;
        // Past the end the thumb waits there, and takes the pointer back at
        // the point it holds.
        drag(CPoint(x, 1000));
        // Past the end, the list stops at its last full page and the thumb stops at the bottom of
        // the track.
        EXPECT_EQ(rows - m->visibleRows(), m->firstVisibleRow()) << rows;
        EXPECT_EQ(track.bottom - length, bar->getThumbTop()) << rows;
        const CCoord back = track.top + freeTrack / 4 + grab;
        drag(CPoint(x, back));
        // Coming back, the thumb again sits 4 pixels above the pointer, so the overshoot does not
        // leave an offset behind.
        EXPECT_NEAR(back - grab, bar->getThumbTop(), 1) << rows;
        drag(CPoint(x, -1000));
        EXPECT_EQ(0, m->firstVisibleRow()) << rows;
        drag(CPoint(x, back));
        EXPECT_NEAR(back - grab, bar->getThumbTop(), 1) << rows;
        // The release ends the drag and chooses nothing.
        up(CPoint(x, back));
        EXPECT_FALSE(m->draggingScrollbar);
        EXPECT_TRUE(m->isOpen);
        EXPECT_TRUE(listener.reports.empty());
        m->close();
    }
}

TEST_F(Popup, ATrackClickPagesByTheVisibleRowsAndTheWheelStepsByTheListsOwnStep) {
    // 106 rows: a page of 29 rows is one where the position's float
    // rounding would show the row before.
    for (const int rows : {106, 400}) {
        ZMOptionMenu* m = openTall(rows);
        const int visible = m->visibleRows();
        const CRect track = m->scrollbarRect;
        const CCoord x = (track.left + track.right) / 2;
        auto clickTrack = [&](bool below) {
            const CCoord top = m->scrollbar->getThumbTop();
            // Clicks land 2 pixels past the thumb's bottom or above its top, on the bare track.
            const CPoint p(x, below ? top + m->scrollbar->getScrollBarHeight() + 2 : top - 2);
            down(p);
            up(p);
        };
        struct Step {
            bool below;
            int first;
        };
        // Two pages down and one back, then two pages up; the last is clamped at 0.
        const Step steps[] = {{true, visible}, {true, 2 * visible}, {false, visible}, {false, 0}, {false, 0}};
        for (const Step& s : steps) {
            clickTrack(s.below);
            EXPECT_EQ(s.first, m->firstVisibleRow()) << rows << " " << s.below;
        }
        // The last page stays full.
        m->scrollPos = 0.99f;
        clickTrack(true);
        EXPECT_EQ(rows - visible, m->firstVisibleRow()) << rows;
        EXPECT_FLOAT_EQ(1.f, m->scrollPos) << rows;
        EXPECT_TRUE(m->isOpen);
        EXPECT_TRUE(listener.reports.empty());
        // A wheel step still moves 0.4 of a row.
        m->scrollPos = 0.f;
        const CPoint inList(m->listRect.left + 5, 50);
        // Five wheel steps of 0.4 row make 2 rows, so with 106 rows and 29 visible the position
        // becomes 2 / 77.
        for (int i = 0; i < 5; ++i) {
            rig.frame->onWheel(inList, -1.f, 0);
        }
        EXPECT_NEAR(2.f / static_cast<float>(rows - visible), m->scrollPos, 1e-6f) << rows;
        m->close();
    }
}

TEST_F(Popup, TheBarDrawsItsTrackAndThumbInTheMenusColours) {
    ZMOptionMenu* m = openTall(400);
    m->scrollbarColour = CColor{10, 20, 30, 255};
    m->scrollbarThumbColour = CColor{200, 100, 50, 255};
    m->close();
    CPoint at(20, 100);
    m->open(nullptr, at);
    const CRect track = m->scrollbarRect;
    const CCoord x = (track.left + track.right) / 2;
    // Halfway along, the thumb stays clear of both probes, which sit 2 pixels inside the ends of
    // the track.
    m->scrollPos = 0.5f;
    COffscreenContext& image = rig.view->render();
    const CCoord thumbTop = m->scrollbar->getThumbTop();
    EXPECT_EQ(m->scrollbarThumbColour, image.getPixel(x, thumbTop + 2));
    EXPECT_EQ(m->scrollbarColour, image.getPixel(x, track.top + 2));
    EXPECT_EQ(m->scrollbarColour, image.getPixel(x, track.bottom - 2));
    m->close();
}

TEST_F(Popup, AnOpenListDrawsItsNineSliceFrameWithTheBarAndTheHoverEdgeInsideIt) {
    // Corners 6 x 6 (ids 1 to 4), top and bottom edges 10 x 4 (5, 6), left
    // and right edges 4 x 10 (7, 8).
    auto tl = testsupport::probeStrip(1, 6, 6), tr = testsupport::probeStrip(2, 6, 6);
    auto bl = testsupport::probeStrip(3, 6, 6), br = testsupport::probeStrip(4, 6, 6);
    auto top = testsupport::probeStrip(5, 10, 4, true), bottom = testsupport::probeStrip(6, 10, 4, true);
    auto left = testsupport::probeStrip(7, 4, 10), right = testsupport::probeStrip(8, 4, 10);
    ZMOptionMenu* m = make(kZMMenuFolders);
    m->listBackground.init(kWhiteCColor, tl.get(), tr.get(), top.get(), bl.get(), br.get(), bottom.get(), left.get(),
                           right.get(), nullptr);
    for (int i = 0; i < 40; ++i) {
        m->addEntry(("row " + std::to_string(i)).c_str());
    }
    CPoint at(20, 100);
    m->open(nullptr, at);
    const CRect list = m->listRect;
    // The bar sits inside the right edge, between the right-hand corners.
    EXPECT_EQ(CRect(list.right - 4 - 11, list.top + 2 + 6, list.right - 4, list.bottom - 6 - 6), m->scrollbarRect);
    COffscreenContext& image = rig.view->render();
    struct Probe {
        CCoord x, y;
        int id, row;
    };
    // Each probe names the piece id and the pixel row within that piece expected at its point; the
    // bottom corners show their last row, 5.
    const Probe probes[] = {
        {list.left, list.top, 1, 0},
        {list.right - 1, list.top, 2, 0},
        {list.left, list.bottom - 1, 3, 5},
        {list.right - 1, list.bottom - 1, 4, 5},
        {list.left + 6, list.top + 1, 5, 0},
        {list.left + 6, list.bottom - 1, 6, 0},
        {list.left + 1, list.top + 6, 7, 0},
        {list.right - 1, list.top + 6, 8, 0},
        {list.right - 2, list.top + 100, 8, 4},
    };
    // For the last probe, the right edge repeats every 10 rows below its 6-pixel corner, so
    // list.top + 100 lands on row (100 - 6) mod 10 = 4.
    for (const Probe& p : probes) {
        const testsupport::PictureSpot spot = testsupport::spotAt(image, p.x, p.y);
        EXPECT_EQ(p.id, spot.id) << p.x << "," << p.y;
        EXPECT_EQ(p.row, spot.row) << p.x << "," << p.y;
    }
    // A folder menu hovers no row over its bar, the right edge and 3 pixels more.
    const CCoord edge = list.right - m->scrollbarRect.width() - 4 - 3;
    hover(CPoint(edge, 30));
    EXPECT_EQ(-1, m->hoverIndex);
    hover(CPoint(edge - 1, 30));
    EXPECT_EQ(m->rowAt(CPoint(edge - 1, 30), m->rowHeight(), false), m->hoverIndex);
    EXPECT_GE(m->hoverIndex, 0);
    m->close();
}

TEST_F(Popup, AShortListOpenedNearTheBottomMovesUpToEndThere) {
    ZMOptionMenu* m = make(0);
    addAll(*m, {"zero", "one", "two"});
    CPoint at(50, 290);
    m->open(nullptr, at);
    // Three 10-pixel rows plus 4 give 34. Opened at 290 the list would end at 324, so it moves up
    // to end at the frame's bottom, 300.
    EXPECT_EQ(CRect(50, 300 - 34, 50 + m->listRect.width(), 300), m->listRect);
    EXPECT_FALSE(m->scrollbar->isVisible());
    EXPECT_EQ(0, m->firstVisibleRow());
    m->close();
}

TEST_F(Popup, PressDragReleasePicksOnceWhileTheReleaseOverTheControlIsSwallowed) {
    ZMOptionMenu* m = make(0);
    m->listOffsetY = 25;  // the list opens below the control
    addAll(*m, {"zero", "one", "two"});
    // Pressing the control opens the list; the drag and release below finish the pick without a
    // second click.
    down(CPoint(15, 15));
    ASSERT_TRUE(m->isOpen);
    const CRect row = m->rowRect(1);
    CPoint onRow((row.left + row.right) / 2, row.top + 5);
    rig.frame->onMouseMoved(onRow, kLButton);
    up(onRow);
    // The release over row 1 picks it once, closes the list and clears the frame's modal control.
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_FLOAT_EQ(1.f, listener.reports[0].value);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(nullptr, rig.frame->modalControl);

    // Here the release comes where the press was, over the control; it picks nothing and the list
    // stays open.
    ZMOptionMenu* over = make(0, CRect(100, 10, 140, 30));
    addAll(*over, {"zero", "one", "two"});
    listener.reports.clear();
    down(CPoint(105, 15));
    ASSERT_TRUE(over->isOpen);
    up(CPoint(105, 15));
    EXPECT_TRUE(over->isOpen);
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(0, over->current);
    over->close();
}

TEST_F(Popup, ADisabledRowBecomesCurrentWithoutReportAndTheListStays) {
    ZMOptionMenu* m = make(0);
    addAll(*m, {"zero", "one", "two"});
    m->enableEntry(2, false);
    CPoint at(50, 50);
    m->open(nullptr, at);
    const CRect row = m->rowRect(2);
    // Clicking the disabled row makes it current, but nothing is reported and the list stays open.
    down(CPoint(row.left + 3, row.top + 4));
    EXPECT_EQ(2, m->current);
    EXPECT_TRUE(m->isOpen);
    EXPECT_TRUE(listener.reports.empty());
    const CRect enabled = m->rowRect(1);
    // Clicking an enabled row reports once and closes the list.
    down(CPoint(enabled.left + 3, enabled.top + 4));
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_FALSE(m->isOpen);
}

TEST_F(Popup, SubmenusOpenOnHoverAndAClickOutsideClosesTheChain) {
    Callbacks calls;
    ZMOptionMenu* m = make(0);
    m->extraCallBack = &calls;
    m->addEntry("plain");
    auto* empty = new ZMOptionMenu(CRect(), m, 7, rig.frame, nullptr, 1);
    m->addEntry(empty, "empty");
    auto* full = new ZMOptionMenu(CRect(), m, 7, rig.frame, nullptr, 1);
    addAll(*full, {"s0", "s1"});
    m->addEntry(full, "full");
    CPoint at(50, 50);
    m->open(nullptr, at);
    EXPECT_EQ(1, calls.opened);
    const CRect emptyRow = m->rowRect(1);
    // A submenu with no entries opens nothing, even though its row is hovered.
    hover(CPoint(emptyRow.left + 3, emptyRow.top + 3));
    EXPECT_EQ(1, m->hoverIndex);
    EXPECT_EQ(nullptr, m->openSubmenu);
    const CRect fullRow = m->rowRect(2);
    hover(CPoint(fullRow.left + 3, fullRow.top + 3));
    ASSERT_EQ(full, m->openSubmenu);
    EXPECT_TRUE(full->isOpen);
    EXPECT_EQ(m, full->parentMenu);
    // The submenu opens 2 pixels right of its parent's list, and its helper view becomes the
    // frame's modal control.
    EXPECT_EQ(m->listRect.right + 2, full->listRect.left);
    EXPECT_EQ(full->menuHelper, rig.frame->modalControl);

    down(CPoint(390, 290));  // outside both lists
    EXPECT_FALSE(full->isOpen);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(nullptr, rig.frame->modalControl);
    EXPECT_FALSE(rig.frame->isChild(full));
    EXPECT_FALSE(rig.frame->isChild(m->menuHelper));
    // Closing the whole chain sends one close notification, and both the submenu and its helper
    // leave the frame.
    EXPECT_EQ(1, calls.closed);
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(Popup, ARowOfAnOpenSubmenuIsReportedAndClosesTheChain) {
    ZMOptionMenu* m = make(0);
    auto* full = new ZMOptionMenu(CRect(), m, 7, rig.frame, nullptr, 1);
    addAll(*full, {"s0", "s1"});
    m->addEntry(full, "full");
    CPoint at(50, 50);
    m->open(nullptr, at);
    const CRect fullRow = m->rowRect(0);
    hover(CPoint(fullRow.left + 3, fullRow.top + 3));
    ASSERT_TRUE(full->isOpen);
    const CRect row = full->rowRect(1);
    down(CPoint(row.left + 3, row.top + 3));
    ASSERT_EQ(1u, listener.reports.size());
    // A style 1 submenu reports through its parent, while the submenu itself keeps row 1 as
    // current.
    EXPECT_EQ(m, listener.reports[0].control);
    EXPECT_EQ(1, full->current);
    EXPECT_FALSE(m->isOpen);
}

TEST_F(Popup, TheClosedControlDrawsItsStripFrameTitleOrNothing) {
    // A 20 by 40 strip with 10-pixel frames holds four frames.
    auto pixels = testsupport::picturePixels(5, 20, 40);
    CBitmap strip(pixels.data(), 20, 40);
    ZMOptionMenu* shows = make(2, CRect(10, 10, 30, 20));
    addAll(*shows, {"a", "b", "c", "d"});
    shows->closedStripBitmap = &strip;
    shows->closedStripFrameHeight = 10;
    shows->setValue(2.f);
    COffscreenContext& image = rig.view->render();
    // Value 2 shows the third frame, strip rows 20 to 29. Pixel y 13 is 3 pixels below the
    // control's top at 10, so it shows strip row 23.
    const CColor c = image.getPixel(15, 13);
    const auto spot = testsupport::decodePicturePixel({c.red, c.green, c.blue});
    EXPECT_EQ(5, spot.id);
    EXPECT_EQ(23, spot.row);
    // The menu is taken out of the frame before forget.
    rig.frame->removeView(shows);
    shows->forget();

    auto drawn = [&](const char* title, int style) {
        // The menu is built on the stack with no listener and drawn into its own black 60 by 20
        // context.
        ZMOptionMenu menu(CRect(0, 0, 60, 20), nullptr, 1, rig.frame, title, style);
        menu.font = &courier;
        menu.fontColour = kWhiteCColor;
        COffscreenContext ctx(nullptr, 60, 20, kBlackCColor);
        menu.draw(&ctx);
        std::vector<CColor> out;
        for (CCoord y = 0; y < 20; ++y) {
            for (CCoord x = 0; x < 60; ++x) {
                out.push_back(ctx.getPixel(x, y));
            }
        }
        return out;
    };
    // Style 1 draws nothing at all; style 0 draws something, and a "MENU" title draws the same as
    // no title.
    const auto blank = drawn(nullptr, 1);
    EXPECT_EQ(std::vector<CColor>(60 * 20, kBlackCColor), blank);
    EXPECT_EQ(drawn("MENU", 0), drawn(nullptr, 0));
    EXPECT_NE(blank, drawn(nullptr, 0));
}

TEST_F(Popup, TheWheelOnAClosedMenuWrapsPastTheFixedEntries) {
    ZMOptionMenu* m = make(0x80);
    addAll(*m, {"Save Preset", "one", "two"});
    m->setValue(2.f);
    // Each wheel step over the closed control changes its entry and reports, so three steps give
    // three reports.
    EXPECT_TRUE(rig.frame->onWheel(CPoint(15, 15), 1.f, 0));
    EXPECT_EQ(1, m->current);
    rig.frame->onWheel(CPoint(15, 15), -1.f, 0);
    rig.frame->onWheel(CPoint(15, 15), -1.f, 0);
    EXPECT_EQ(2, m->current);  // below 0: the last entry
    EXPECT_EQ(3u, listener.reports.size());
}

TEST_F(Popup, AMenuDeletedWhileOpenTakesItsListOutOfTheFrame) {
    ZMOptionMenu* m = make(0);
    auto* full = new ZMOptionMenu(CRect(), m, 7, rig.frame, nullptr, 1);
    addAll(*full, {"s0", "s1"});
    m->addEntry(full, "full");
    CPoint at(50, 50);
    m->open(nullptr, at);
    const CRect row = m->rowRect(0);
    hover(CPoint(row.left + 3, row.top + 3));
    ASSERT_TRUE(full->isOpen);
    const long before = rig.frame->getNbViews();
    rig.frame->removeView(m);
    m->forget();
    // Removing the open menu closes its chain, so the frame is left with no modal control.
    EXPECT_EQ(nullptr, rig.frame->modalControl);
    EXPECT_EQ(before - 4, rig.frame->getNbViews());  // the menu, the submenu and their proxies
    // Idle, drawing and a click all run afterwards with the menu gone.
    rig.frame->idle();
    rig.view->render();
    down(CPoint(60, 60));
}

TEST_F(Popup, AStripeOfNoWidthDrawsNothingAndEndsTheRow) {
    ZMOptionMenu* m = make(0x800000);
    addAll(*m, {"a", "b", "c"});
    // A bitmap with no pixels and no size.
    CBitmap stripe(nullptr, 0, 0);
    m->stripeBitmap = &stripe;
    CPoint at(50, 50);
    m->open(nullptr, at);
    rig.view->render();  // returns
    EXPECT_TRUE(m->isOpen);
    m->close();
}

}  // namespace
