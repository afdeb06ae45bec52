// Shapes of data and geometry that once divided by zero, reached slots
// outside the program list or tiled for ever: each case runs the lists
// through drawing, clicks, the wheel and the drag step, and checks that the
// positions stay finite and nothing outside the list is touched.
#include "tests/Shared/ZMLib/GUI/Browser/BrowserRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using browsertest::BrowserRig;

// Each case gets a fresh BrowserRig (see the loop below), so storage, state, listener counts and
// the views a case adds to the frame never carry into the next case.
TEST(BrowserFaults, ListsStayFiniteAndInsideTheirData) {
    struct Case {
        const char* what;
        std::function<void(BrowserRig&)> run;
    };
    const Case cases[] = {
        {"36 presets in 40 rows: scrolling to the selection",
         [](BrowserRig& r) {
             // 36 presets at 14 pixels fill 504 pixels, less than the 560-pixel list (40 rows), so
             // there is no span to scroll over; centring selection 30 must leave the position at 0
             // instead of dividing by an empty span.
             r.addNumbered(36);
             ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 40 * 14));
             list->setResult(nullptr);
             // The selection is set on the storage before sorting, so both sortList and
             // scrollselectedToMiddle work from it.
             r.storage.selectedPosition = 30;
             list->sortList(true, true);
             list->scrollselectedToMiddle();
             EXPECT_EQ(0.f, list->scrollPosition);
             // With no span, any row maps to relative position 0, and row 0 stays the first
             // visible one.
             EXPECT_EQ(0.f, list->absToRel(3));
             EXPECT_EQ(0, list->firstVisible());
         }},
        {"a program list taller than 128 rows",
         [](BrowserRig& r) {
             // 140 rows of 14 pixels are taller than the 128 slots, so nothing can scroll even
             // though the position is forced to 1 below.
             ZMPrgChangeList* prg = r.prgList(CRect(0, 0, 200, 140 * 14));
             prg->scrollPosition = 1.f;
             EXPECT_EQ(0, prg->firstVisible());
             EXPECT_EQ(0.f, prg->absToRel(5));
             // The wheel still counts as handled, and afterwards the forced position is back at 0.
             EXPECT_TRUE(prg->onWheel(CPoint(5, 5), -1.f, 0));
             EXPECT_EQ(0.f, prg->scrollPosition);
             // A press past slot 127 presses nothing; its release reports nothing.
             CPoint below(50, 130 * 14 + 7);
             prg->onMouseDown(below, kLButton);
             EXPECT_EQ(-1, prg->pressedSlot);
             prg->onMouseUp(below, 0);
             // The listener was never called: the release reports no slot.
             EXPECT_EQ(0, r.counter.calls);
             // A drag is under way with the pointer below the slots, where update would otherwise
             // auto-scroll.
             prg->dragSlot = 3;
             r.pointer(below);
             prg->update(nullptr);  // auto-scroll over the rows below the slots
             EXPECT_EQ(0.f, prg->scrollPosition);
             COffscreenContext image(nullptr, 200, 200);
             prg->draw(&image);
         }},
        {"a program list of all 128 rows: the drag step",
         [](BrowserRig& r) {
             // 128 rows fit the slots exactly; y = 127 * 14 + 7 is the middle of the last slot,
             // and the drag step must not scroll a list with no span.
             ZMPrgChangeList* prg = r.prgList(CRect(0, 0, 200, 128 * 14));
             prg->dragSlot = 3;
             r.pointer(CPoint(50, 127 * 14 + 7));
             prg->update(nullptr);
             EXPECT_EQ(0.f, prg->scrollPosition);
         }},
        {"a row height below 1",
         [](BrowserRig& r) {
             // A row height of 0 must not divide by zero: pixel 5 giving index 5 and a program
             // list 128 high both match rows of one pixel.
             r.state.rowHeight = 0;
             r.addNumbered(5);
             ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 3));
             list->setResult(nullptr);
             EXPECT_EQ(5, list->ypixtoindex(5));
             EXPECT_TRUE(list->onWheel(CPoint(1, 1), -1.f, 0));
             EXPECT_TRUE(std::isfinite(list->scrollPosition));
             ZMPrgChangeList* prg = r.prgList(CRect(0, 0, 200, 300));
             EXPECT_EQ(128, prg->getVirtualHeight());
             COffscreenContext image(nullptr, 300, 300);
             list->draw(&image);
             prg->draw(&image);
         }},
        {"a smart list under one row tall",
         [](BrowserRig& r) {
             r.storage.addTagToList(0, "DRUMS", false);
             r.addNumbered(1);
             // 10 pixels is less than one 14-pixel row, so the grid has no rows and a press at (5,
             // 5) hits no item and selects no tag.
             ZMSmartListView* smart = r.smartList(CRect(0, 0, 200, 10));
             smart->applyFilter();
             EXPECT_EQ(0, smart->gridRows());
             CPoint p(5, 5);
             EXPECT_EQ(kMouseEventNotHandled, smart->onMouseDown(p, kLButton));
             EXPECT_EQ(0, r.storage.tagList[0].selected);
             COffscreenContext image(nullptr, 200, 20);
             smart->draw(&image);
         }},
        {"a tag item whose entry is gone",
         [](BrowserRig& r) {
             // One preset tagged DRUMS makes tag entry 0; item 0 is then pointed at entry 99, past
             // the tag list.
             r.add({"a", "ME", 0, "F", {"DRUMS"}});
             r.storage.buildTagLists();
             r.resultList(CRect(300, 0, 560, 280));
             ZMSmartListView* smart = r.smartList(CRect(0, 0, 200, 140));
             smart->items[0].tagIndex = 99;
             smart->items[0].count = 1;
             // The filter must recount the item without reading entry 99, so its count drops to 0.
             smart->applyFilter();
             EXPECT_EQ(0, smart->items[0].count);
             // The count is set back to 1 so the press is not passed over as a click on an empty
             // item; it still must not select tag 0.
             smart->items[0].count = 1;
             CPoint p(5, 5);
             smart->onMouseDown(p, kLButton);
             EXPECT_EQ(0, r.storage.tagList[0].selected);
         }},
        {"stripes and separators of no extent",
         [](BrowserRig& r) {
             // A 0 x 0 bitmap as stripe and separator: tiling that steps by its width or height
             // would never advance.
             CBitmap empty(nullptr, 0, 0);
             r.addNumbered(30);
             r.storage.addTagToList(0, "A", false);
             r.storage.addTagToList(0, "B", false);
             ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 140));
             list->setResult(nullptr);
             list->stripeBitmap = &empty;
             ZMPrgChangeList* prg = r.prgList(CRect(0, 0, 200, 140));
             prg->stripeBitmap = &empty;
             ZMSmartListView* smart = r.smartList(CRect(0, 0, 200, 14));  // two columns
             smart->stripeBitmap = &empty;
             smart->separatorBitmap = &empty;
             COffscreenContext image(nullptr, 300, 140);
             list->draw(&image);
             prg->draw(&image);
             smart->draw(&image);
             // The views are cleared of the local bitmap before the lambda returns and it goes out
             // of scope.
             list->stripeBitmap = prg->stripeBitmap = smart->stripeBitmap = smart->separatorBitmap = nullptr;
         }},
    };
    for (const Case& c : cases) {
        // Any failure inside the case is labelled with its description.
        SCOPED_TRACE(c.what);
        BrowserRig r;
        c.run(r);
    }
}
