// The list: first visible row from every scroll source, clicks and drags,
// coasting and its faults, the observer, the cached picture and the bar.
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testsupport::FrameRig;

struct Counter : CControlListener {
    void valueChanged(CControl*) override { ++calls; }
    int calls = 0;
};

struct Observer : CBaseObject {
    long notify(CBaseObject*, const char* message) override {
        messages.emplace_back(message);
        return 1;
    }
    std::vector<std::string> messages;
};

// A list of 160 pixels (10 rows) at (0, 0) holding n entries.
struct ListRig {
    explicit ListRig(int n, bool bar = true) {
        list = new ZMListView(CRect(0, 0, 100, 160), &counter, 3, rig.frame, !bar, 10);
        for (int i = 0; i < n; ++i) {
            list->addEntry(("row " + std::to_string(i)).c_str());
        }
        rig.frame->addView(list);
    }
    ZMListViewDetail& body() { return *list->body; }
    void msAt(std::int64_t ms) { rig.loop.clock.set(ms * 1000); }
    FrameRig rig;
    Counter counter;
    ZMListView* list;
};

TEST(ZMListView, OffsetsAndFirstRowAgreeForEveryScrollSource) {
    ListRig r(40);
    ZMListViewDetail& b = r.body();
    ASSERT_EQ(10u, b.visibleRows);
    EXPECT_NEAR(10.f / 30.f + 0.0001f, b.absToRel(10), 1e-6f);
    // Wheel: one step up shows one row earlier; Shift moves 20, never past the last page.
    b.scrollOffset = b.absToRel(10);
    EXPECT_TRUE(b.onWheel(CPoint(5, 5), 1.f, 0));
    EXPECT_EQ(9, b.firstVisible());
    EXPECT_TRUE(b.onWheel(CPoint(5, 5), -1.f, kShift));
    EXPECT_EQ(29, b.firstVisible());
    EXPECT_TRUE(b.onWheel(CPoint(5, 5), -1.f, kShift));
    EXPECT_EQ(30, b.firstVisible());
    EXPECT_LE(b.scrollOffset, 1.f);
    // Dragging the rows 3 rows up moves F by 3 and selects nothing.
    b.scrollOffset = b.absToRel(5);
    CPoint press(5, 100), moved(5, 52);
    b.onMouseDown(press, kLButton);
    b.onMouseMoved(moved, kLButton);
    EXPECT_EQ(8, b.firstVisible());
    b.onMouseUp(moved, kLButton);
    EXPECT_EQ(0, r.counter.calls);
    // The scroll bar writes the same offset the body reads.
    EXPECT_EQ(&b.scrollOffset, &r.list->scrollBar->position);
    r.list->scrollBar->position = 0.5f;
    EXPECT_EQ(15, b.firstVisible());
    // moveScrollToIndex: a visible row changes nothing, a hidden one becomes the top row.
    r.list->moveScrollToIndex(20);
    EXPECT_EQ(15, b.firstVisible());
    r.list->moveScrollToIndex(2);
    EXPECT_EQ(2, b.firstVisible());
}

TEST(ZMListView, ListsThatFitNeverScroll) {
    for (int n : {3, 10}) {
        ListRig r(n);
        ZMListViewDetail& b = r.body();
        EXPECT_TRUE(b.onWheel(CPoint(5, 5), -1.f, 0));
        EXPECT_EQ(0.f, b.scrollOffset) << n;
        CPoint press(5, 30), moved(5, 5);
        b.onMouseDown(press, kLButton);
        b.onMouseMoved(moved, kLButton);
        EXPECT_EQ(0.f, b.scrollOffset) << n;
    }
}

TEST(ZMListView, ClicksSelectAndTellTheObserver) {
    ListRig r(5);
    Observer observer;
    ZMListViewDetail& b = r.body();
    b.observer = &observer;
    CPoint row2(5, 40), below(5, 120);
    // A click below the last entry is handled and changes nothing.
    EXPECT_EQ(kMouseEventHandled, b.onMouseDown(below, kLButton));
    b.onMouseUp(below, kLButton);
    EXPECT_EQ(-1, r.list->selected);
    EXPECT_TRUE(observer.messages.empty());
    b.onMouseDown(row2, kLButton);
    b.onMouseMoved(row2, kLButton);
    b.onMouseUp(row2, kLButton);
    EXPECT_EQ(2, r.list->selected);
    EXPECT_EQ(1, r.counter.calls);
    EXPECT_EQ((std::vector<std::string>{"onMouseDown", "onMouseMoved", "onMouseUp"}), observer.messages);
    // Flag 0x4 selects at the press.
    b.listFlags |= kZMListSelectOnPress;
    CPoint row4(5, 70);
    b.onMouseDown(row4, kRButton);
    EXPECT_EQ(4, r.list->selected);
    EXPECT_EQ(2, r.list->previousSelected);
    EXPECT_TRUE(b.contextClick);
}

TEST(ZMListView, CoastingDecaysStopsAndSurvivesDegenerateInput) {
    ListRig r(100);
    ZMListViewDetail& b = r.body();
    b.listFlags |= kZMListKinetic;
    r.msAt(1000);
    CPoint press(5, 150);
    b.onMouseDown(press, kLButton);
    for (int i = 1; i <= 6; ++i) {
        r.msAt(1000 + 20 * i);
        CPoint p(5, 150 - 20 * i);
        b.onMouseMoved(p, kLButton);
    }
    // A second move in the same millisecond leaves the speed finite.
    CPoint again(5, 5);
    b.onMouseMoved(again, kLButton);
    EXPECT_TRUE(std::isfinite(b.velocity));
    r.msAt(1121);
    b.onMouseUp(again, kLButton);
    const float start = b.velocity;
    ASSERT_GT(start, 10.f);
    const float before = b.scrollOffset;
    r.msAt(1146);
    b.update(nullptr);
    EXPECT_FLOAT_EQ(start * 0.8f, b.velocity);
    EXPECT_GT(b.scrollOffset, before);
    for (int i = 0; i < 100 && b.velocity != 0.f; ++i) {
        b.update(nullptr);
    }
    EXPECT_EQ(0.f, b.velocity);  // stopped once below 3

    // Releases too soon after the press, or long after the last move, do not coast.
    struct Case {
        int firstMoveMs, releaseMs;
    };
    for (const Case c : {Case{10, 30}, Case{100, 700}}) {
        r.msAt(5000);
        b.onMouseDown(press, kLButton);
        r.msAt(5000 + c.firstMoveMs);
        CPoint p(5, 100);
        b.onMouseMoved(p, kLButton);
        r.msAt(5000 + c.releaseMs);
        b.onMouseUp(p, kLButton);
        EXPECT_EQ(0.f, b.velocity) << c.releaseMs;
    }
    // No entries: nothing to coast over, and a zero row height is refused.
    b.entries.clear();
    b.velocity = 200.f;
    b.update(nullptr);
    EXPECT_EQ(0.f, b.velocity);
    EXPECT_TRUE(std::isfinite(b.scrollOffset));
    b.setEntryHeight(0);
    EXPECT_EQ(16u, b.entryHeight);
}

TEST(ZMListView, TheCachedPictureIsRenderedOnlyWhenSomethingChanged) {
    ListRig r(40);
    COffscreenContext image(nullptr, 100, 160);
    r.list->draw(&image);
    r.list->draw(&image);
    EXPECT_EQ(1, r.list->renderCount);
    // A string written directly stays unseen until something sets needsRedraw.
    r.body().entries[0] = "changed";
    r.list->draw(&image);
    EXPECT_EQ(1, r.list->renderCount);
    r.body().onWheel(CPoint(5, 5), -1.f, 0);
    r.list->draw(&image);
    EXPECT_EQ(2, r.list->renderCount);
}

TEST(ZMListView, PartialDrawsCopyThePictureFromTheClippedOffset) {
    ListRig r(3, false);
    r.body().drawCallback = [](CDrawContext* context, CRect& row, const char*, int index, ZMState, void*) {
        context->setFillColor(CColor{static_cast<std::uint8_t>(10 + index), 0, 0, 255});
        context->drawRect(row, kDrawFilled);
    };
    r.list->setViewSize(CRect(20, 20, 120, 180));
    COffscreenContext image(nullptr, 200, 200, kWhiteCColor);
    r.list->drawRect(&image, CRect(0, 40, 200, 60));
    EXPECT_EQ(kWhiteCColor, image.getPixel(50, 39));
    EXPECT_EQ(11, image.getPixel(50, 40).red);  // row 1 starts 16 pixels down the list
    EXPECT_EQ(12, image.getPixel(50, 59).red);
    EXPECT_EQ(kWhiteCColor, image.getPixel(50, 60));
}

TEST(ZMListView, RowsAreDrawnWithTheirStates) {
    ListRig r(3, false);
    struct Row {
        std::string text;
        int index, state;
        CRect rect;
    };
    static std::vector<Row> rows;
    rows.clear();
    ZMListViewDetail& b = r.body();
    b.listFlags |= kZMListFixedRows;
    b.drawCallback = [](CDrawContext*, CRect& row, const char* text, int index, ZMState state, void*) {
        rows.push_back({text, index, state, row});
    };
    COffscreenContext image(nullptr, 100, 160);
    r.list->draw(&image);
    ASSERT_EQ(10u, rows.size());
    EXPECT_EQ(kZMStateFirst, rows[0].state);
    EXPECT_EQ(CRect(0, 16, 100, 32), rows[1].rect);
    EXPECT_EQ("empty", rows[3].text);
    EXPECT_EQ(kZMStateEmpty, rows[3].state);
    EXPECT_EQ(kZMStateEmpty | kZMStateLast, rows[9].state);
}

TEST(ZMListView, TheBarAppearsWithTheFirstEntryThatDoesNotFit) {
    ListRig r(10);
    EXPECT_FALSE(r.list->scrollBar->isVisible());
    EXPECT_EQ(100, r.body().getWidth());
    r.list->addEntry("eleven");
    EXPECT_TRUE(r.list->scrollBar->isVisible());
    EXPECT_EQ(90, r.body().getWidth());
}

TEST(ZMListView, SetupScrollBarPutsTheBarBesideTheRowsWithItsPicturesMarginsAndKeptDrag) {
    FrameRig rig;
    Counter counter;
    auto* list = new ZMListView(CRect(20, 10, 120, 170), &counter, 3, rig.frame, false, 10);
    for (int i = 0; i < 40; ++i) {
        list->addEntry(("row " + std::to_string(i)).c_str());
    }
    rig.frame->addView(list);
    list->barMouseLeft = 7;
    list->barMouseRight = 5;
    auto top = testsupport::probeStrip(1, 7, 4), middle = testsupport::probeStrip(2, 7, 2);
    auto bottom = testsupport::probeStrip(3, 7, 4);
    list->setupScrollBar(7, top.get(), middle.get(), bottom.get());
    ZMScrollbarX* bar = list->scrollBar;
    ZMListViewDetail* body = list->body;
    EXPECT_EQ(CRect(113, 10, 120, 170), bar->getViewSize());
    EXPECT_EQ(CRect(106, 10, 125, 170), bar->getMouseableArea());
    EXPECT_EQ(CRect(20, 10, 113, 170), body->getViewSize());
    EXPECT_EQ(CRect(20, 10, 113, 170), body->getMouseableArea());
    EXPECT_EQ(top.get(), bar->topCap);
    EXPECT_EQ(middle.get(), bar->middle);
    EXPECT_EQ(bottom.get(), bar->bottomCap);
    EXPECT_TRUE(list->needsRedraw);

    // The rows end where the bar starts; the bar shows its thumb pictures
    // (40 rows in 10: a 40-pixel thumb).
    body->drawCallback = [](CDrawContext* context, CRect& row, const char*, int, ZMState, void*) {
        context->setFillColor(kRedCColor);
        context->drawRect(row, kDrawFilled);
    };
    COffscreenContext& image = rig.view->render();
    EXPECT_EQ(kRedCColor, image.getPixel(112, 60));
    EXPECT_NE(kRedCColor, image.getPixel(116, 60));
    struct Probe {
        CCoord y;
        int id, row;
    };
    for (const Probe p : {Probe{10, 1, 0}, Probe{15, 2, 1}, Probe{49, 3, 3}}) {
        const testsupport::PictureSpot spot = testsupport::spotAt(image, 116, p.y);
        EXPECT_EQ(p.id, spot.id) << p.y;
        EXPECT_EQ(p.row, spot.row) << p.y;
    }

    // A press in the bar's left margin, below the thumb, pages; the pointer
    // then keeps dragging the thumb, and no row is chosen.
    CPoint press(108, 120), moved(108, 150);
    rig.frame->onMouseDown(press, kLButton);
    EXPECT_FLOAT_EQ(0.25f, body->scrollOffset);
    rig.frame->onMouseMoved(moved, kLButton);
    EXPECT_FLOAT_EQ(0.5f, body->scrollOffset);
    rig.frame->onMouseUp(moved, 0);
    EXPECT_EQ(-1, list->selected);
    EXPECT_EQ(0, counter.calls);
}

TEST(ZMListView, TrackPiecesThatDoNotAdvanceDrawNothingMore) {
    ListRig r(40);
    const std::vector<std::uint8_t> pixel(10 * 4, 200);
    CBitmap top(pixel.data(), 10, 1), bottom(pixel.data(), 10, 1);
    CBitmap middle(nullptr, 10, 0);  // a piece of no height
    r.list->trackTop = &top;
    r.list->trackMiddle = &middle;
    r.list->trackBottom = &bottom;
    r.list->trackInset = 10;
    COffscreenContext image(nullptr, 100, 160);
    r.list->draw(&image);  // returns
    EXPECT_EQ(1, r.list->renderCount);
}

}  // namespace
