// The result list: sorting by each column, keeping the selection across new
// results, what a press, a move and a release choose or drag, the extra rows
// of a row callback, the wheel, and what a drawing shows where.
#include "Shared/ZMLib/GUI/Browser/ZMPresetResultList.h"

#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "tests/Shared/ZMLib/GUI/Browser/BrowserRig.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>

using browsertest::BrowserRig;
using testsupport::PictureSpot;
using testsupport::spotAt;

namespace {

// The names the result shows, top to bottom.
std::vector<std::string> shownNames(const BrowserRig& r) {
    std::vector<std::string> names;
    // The result holds preset indices in display order, so each entry is looked up in presets to
    // get its name.
    for (unsigned p : r.storage.result) {
        names.push_back(r.storage.presets[p].legacyName);
    }
    return names;
}

// 40 presets P00 .. P39 in a list of 10 rows at (0, 0).
struct TenRows : BrowserRig {
    TenRows() {
        // Forty presets in a list 140 pixels high with 14-pixel rows give 10 visible rows and 30
        // rows of scroll.
        addNumbered(40);
        list = resultList(CRect(0, 0, 300, 140));
        // A null result takes every preset, so the result holds all 40 in name order, P00 first.
        list->setResult(nullptr);
    }
    // Row r spans y 14r to 14r + 14 from the list top, so row 3's middle is y 49; x 50 falls in
    // the name column, and dx and dy shift off that middle.
    CPoint onRow(int row, int dx = 0, int dy = 0) const { return CPoint(50 + dx, row * 14 + 7 + dy); }
    ZMPresetResultList* list;
};

}  // namespace

TEST(ZMPresetResultList, SortsByEachColumnAndDirection) {
    struct Case {
        int column;
        bool ascending;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {0, true, {"Zap", "alpha", "alphabet", "beta"}},  // bytewise: capitals first, a prefix first
        {0, false, {"beta", "alphabet", "alpha", "Zap"}},
        {1, true, {"beta", "Zap", "alpha", "alphabet"}},  // authors A, B, C, D
        {1, false, {"alphabet", "alpha", "Zap", "beta"}},
        {2, true, {"Zap", "beta", "alphabet", "alpha"}},  // ratings 0, 2, 5, -1 (unsigned: last)
        {2, false, {"alpha", "alphabet", "beta", "Zap"}},
    };
    // Each case builds a fresh rig, so no sort direction or order carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.ascending ? " up" : " down"));
        BrowserRig r;
        r.add({"alpha", "C", -1});
        r.add({"beta", "A", 2});
        r.add({"Zap", "B", 0});
        r.add({"alphabet", "D", 5});
        ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 140));
        // The column lives in the shared state while the direction is the list's own member, so
        // both must be set before the sort.
        r.state.sortColumn = c.column;
        list->ascending = c.ascending;
        // Clearing the global first means the check after setResult passes only if that very call
        // stored this rig's storage.
        g_presetStorage = nullptr;  // every sort sets it
        list->setResult(nullptr);
        EXPECT_EQ(&r.storage, g_presetStorage);
        EXPECT_EQ(c.order, shownNames(r));
        EXPECT_TRUE(r.storage.resultChanged);
    }
    // A column without a key leaves the order as it is.
    BrowserRig r;
    r.add({"b"});
    r.add({"a"});
    ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 140));
    // Column 3 has no sort key, so the insertion order b, a must come through unchanged.
    r.state.sortColumn = 3;
    list->setResult(nullptr);
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), shownNames(r));
}

TEST(ZMPresetResultList, NewResultsKeepTheSelectedPresetOrDropIt) {
    BrowserRig r;
    for (const char* n : {"d", "c", "b", "a"}) {
        r.add({n});
    }
    ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 140));
    list->setResult(nullptr);
    // After the default name sort the result is a, b, c, d, which are presets 3, 2, 1 and 0.
    r.storage.selectedPosition = 1;        // "b", preset 2
    std::vector<unsigned> some{2, 0, 99};  // 99 names no preset: left out
    // Preset 2 is "b" and preset 0 is "d", so the kept pair sorts to {2, 0} and the selected
    // preset 2 moves to position 0.
    list->setResult(&some);
    EXPECT_EQ((std::vector<std::uint32_t>{2, 0}), r.storage.result);
    EXPECT_EQ(0, r.storage.selectedPosition);
    std::vector<unsigned> without{0, 1};
    // Preset 2 is missing from this list, so the selection is dropped and becomes -1.
    list->setResult(&without);
    EXPECT_EQ(-1, r.storage.selectedPosition);
    list->setResult(nullptr);
    EXPECT_EQ(4u, r.storage.result.size());
    // With nothing selected the list reports -20000 rather than a row.
    EXPECT_EQ(-20000, list->getSelectedPresetPosition());
    r.storage.selectedPosition = 1;
    list->setResult(&r.storage.result);  // the result itself: re-sorted, kept
    EXPECT_EQ(4u, r.storage.result.size());
    EXPECT_EQ(1, r.storage.selectedPosition);
}

TEST(ZMPresetResultList, LongListsScrollTheSelectionIntoViewAfterSorting) {
    for (int n : {35, 36}) {
        SCOPED_TRACE(n);
        BrowserRig r;
        r.addNumbered(n);
        ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 140));
        list->setResult(nullptr);
        r.storage.selectedPosition = 20;
        // Position 20 is selected, and the result is re-sorted by name in ascending order.
        list->sortList(true, true);
        if (n == 35) {
            // With 35 presets the scroll stays at the top.
            EXPECT_EQ(0.f, list->scrollPosition);
        } else {
            EXPECT_EQ(15, list->firstVisible());  // the selection is the sixth row
            // The position is counted from the first visible row: 20 - 15 = 5.
            EXPECT_EQ(5, list->getSelectedPresetPosition());
        }
    }
}

TEST(ZMPresetResultList, ShownNamesLoseFoldersAndExtension) {
    // The name is cut at the first dot after the last separator of either kind, unless that dot
    // comes first: "Warm.Pad.zmS" keeps "Warm" and ".a.b" keeps ".a", and a trailing separator
    // leaves "".
    const std::pair<const char*, const char*> cases[] = {
        {"Factory/Pads/Warm.Pad.zmS", "Warm"},
        {"Factory\\Pads\\Warm", "Warm"},
        {".hidden", ".hidden"},
        {".a.b", ".a"},
        {"Plain", "Plain"},
        {"Dir/", ""},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(shown, zmBrowserDisplayName(name)) << name;
    }
}

TEST(ZMPresetResultList, PressAndReleaseChooseOnlyTheSamePreset) {
    struct Case {
        const char* what;
        CPoint release;
        int selected;
        int calls;
    };
    // This TenRows only supplies the row points for the table; each case below gets its own rig.
    TenRows geometry;
    const Case cases[] = {
        {"release on the pressed row", geometry.onRow(3), 3, 1},
        {"release on the row below", geometry.onRow(3, 0, 14), 4, 0},
        {"release on the boundary below", CPoint(50, 4 * 14), 3, 1},  // edges belong to the upper row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TenRows r;
        // The list scrolls so that position 10 is the top row, and row 3 on screen is position 13.
        r.list->scrollPosition = r.list->absToRel(10);
        CPoint press = r.onRow(3), release = c.release;
        r.list->onMouseDown(press, kLButton);
        r.list->onMouseUp(release, 0);
        // The selection follows the row of the release, but the callback fires only when the press
        // and the release land on the same preset.
        EXPECT_EQ(10 + c.selected, r.storage.selectedPosition);
        EXPECT_EQ(c.calls, r.counter.calls);
        // The list's value is the preset index at the selected position, given as a float.
        EXPECT_EQ(static_cast<float>(r.storage.result[10 + c.selected]), r.list->getValue());
        EXPECT_EQ(-1, r.list->pressedPreset);
    }
}

TEST(ZMPresetResultList, OnlyMovesBeyondThePressAreaStartADrag) {
    const std::pair<CPoint, bool> moves[] = {
        {CPoint(3, 0), false}, {CPoint(0, 3), false}, {CPoint(-3, -3), false}, {CPoint(4, 0), true},
        {CPoint(-4, 0), true}, {CPoint(0, 4), true},  {CPoint(0, -4), true},
    };
    // Moves of up to 3 pixels on either axis, even on both at once, stay within the press area; 4
    // pixels on one axis is enough to start a drag.
    for (const auto& [d, drags] : moves) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y);
        TenRows r;
        CPoint press = r.onRow(2), moved = r.onRow(2, static_cast<int>(d.x), static_cast<int>(d.y));
        r.list->onMouseDown(press, kLButton);
        r.list->onMouseMoved(moved, kLButton);
        // A drag sets state 2 and remembers row 2, the pressed position, since the list is not
        // scrolled.
        EXPECT_EQ(drags ? 2 : 0, r.list->dragState);
        EXPECT_EQ(drags ? 2 : -1, r.list->dragIndex);
        // A drag released inside the list drops and reports nothing.
        r.list->onMouseUp(moved, 0);
        // Without a drag, the release on the pressed row chooses its preset and calls the callback
        // once.
        EXPECT_EQ(drags ? 0 : 1, r.counter.calls);
        EXPECT_EQ(-1, r.list->dragIndex);
    }
    // Without a button the move is not the list's.
    TenRows r;
    CPoint p = r.onRow(1);
    EXPECT_EQ(kMouseEventNotHandled, r.list->onMouseMoved(p, 0));
}

TEST(ZMPresetResultList, DoubleClickInStyleOneChoosesAndHidesTheBrowser) {
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        TenRows r;
        // A probe view is used as the browser view so the test can read back whether the double
        // click hid it.
        testsupport::ProbeControl browserView(CRect(0, 0, 10, 10), "browser", nullptr, r.rig.frame);
        r.state.browserView = &browserView;
        r.state.browserStyle = style;
        CPoint p = r.onRow(2);
        // Only style 1 acts on the double click itself; in style 0 the press waits for its
        // release, so nothing is selected yet.
        const CMouseEventResult answer = r.list->onMouseDown(p, kLButton | kDoubleClick);
        EXPECT_EQ(style == 1 ? kMouseDownEventHandledButDontNeedMovedOrUpEvents : kMouseEventHandled, answer);
        EXPECT_EQ(style == 1 ? 1 : 0, r.counter.calls);
        EXPECT_EQ(style != 1, browserView.isVisible());
        EXPECT_EQ(style == 1 ? 2 : -1, r.storage.selectedPosition);
    }
}

TEST(ZMPresetResultList, ExtraRowsReachTheCallbackAndTheLastAsksTheHost) {
    struct Plugin : ZMPluginBase {
        // The base is built on the recording host's callback, so requests to the host can be read
        // back from host.
        Plugin() : ZMPluginBase(&testsupport::RecordingHost::callback, 0, 1, false) {}
    };
    testsupport::RecordingHost host;
    Plugin plugin;
    BrowserRig r;
    // Through the frame's effect the list can reach the plugin and from there the host.
    r.rig.frame->frameEffect = &plugin;
    for (const char* n : {"a", "b", "c"}) {
        r.add({n});
    }
    ZMPresetResultList* list = r.resultList(CRect(0, 0, 300, 140));
    list->setResult(nullptr);
    // Two extra rows follow the three presets, at rows 3 and 4.
    list->extraRows = 2;
    std::vector<std::pair<unsigned, int>> seen;
    list->rowCallbackData = &seen;
    list->rowCallback = [](CDrawContext*, CRect&, const char* text, unsigned index, int* flags, void* data) {
        EXPECT_STREQ("empty", text);
        static_cast<std::vector<std::pair<unsigned, int>>*>(data)->emplace_back(index, *flags);
    };
    COffscreenContext image(nullptr, 300, 140);
    list->draw(&image);
    // Rows 0 to 2 are the presets, with flag 1 only on the first; both extra rows carry 4, and the
    // last adds 2 and 2 << 4 for 2 + 32 + 4 = 38.
    const std::vector<std::pair<unsigned, int>> expected{{0, 1}, {1, 0}, {2, 0}, {3, 4}, {4, 2 | (2 << 4) | 4}};
    EXPECT_EQ(expected, seen);

    // A click on the first extra row chooses nothing; on the last it asks the host.
    CPoint extra(50, 3 * 14 + 7), last(50, 4 * 14 + 7);
    list->onMouseDown(extra, kLButton);
    list->onMouseUp(extra, 0);
    EXPECT_TRUE(host.requestsOf(audioMasterZMPrivateRequest).empty());
    EXPECT_EQ(-1, r.storage.selectedPosition);
    list->onMouseDown(last, kLButton);
    list->onMouseUp(last, 0);
    const auto requests = host.requestsOf(audioMasterZMPrivateRequest);
    ASSERT_EQ(1u, requests.size());
    // These fields are read back exactly as the list passed them to the host.
    EXPECT_EQ(51, requests[0].opcode);
    EXPECT_EQ(101, requests[0].index);
    EXPECT_EQ(1, requests[0].value);
    // The extra rows never reach the preset callback.
    EXPECT_EQ(0, r.counter.calls);
}

TEST(ZMPresetResultList, WheelMovesRowsAndIgnoresListsThatFit) {
    TenRows r;
    // A negative wheel moves down one row.
    EXPECT_TRUE(r.list->onWheel(CPoint(5, 5), -1.f, 0));
    EXPECT_EQ(1, r.list->firstVisible());
    // Shift moves 20 rows, from row 1 to row 21.
    EXPECT_TRUE(r.list->onWheel(CPoint(5, 5), -1.f, kShift));
    EXPECT_EQ(21, r.list->firstVisible());
    EXPECT_TRUE(r.list->onWheel(CPoint(5, 5), -1.f, kShift));
    // A further 20 would pass the last start row, 40 - 10 = 30, so the list stops there with the
    // scroll at 1.
    EXPECT_EQ(30, r.list->firstVisible());
    EXPECT_EQ(1.f, r.list->scrollPosition);
    EXPECT_TRUE(r.list->onWheel(CPoint(5, 5), 5.f, 0));  // positive: towards the top
    EXPECT_EQ(25, r.list->firstVisible());
    // The virtual height covers every preset row: 40 * 14 = 560.
    EXPECT_EQ(40 * 14, r.list->getVirtualHeight());

    BrowserRig fits;
    fits.addNumbered(9);
    ZMPresetResultList* small = fits.resultList(CRect(0, 0, 300, 140));
    small->setResult(nullptr);
    // Nine presets fit in ten rows, so the wheel is not taken.
    EXPECT_FALSE(small->onWheel(CPoint(5, 5), -1.f, 0));
    fits.storage.result.clear();
    EXPECT_FALSE(small->onWheel(CPoint(5, 5), -1.f, 0));
    CPoint p(5, 5);
    // The result was cleared, so a click on row 0 finds no preset and chooses nothing.
    small->onMouseDown(p, kLButton);
    small->onMouseUp(p, 0);
    EXPECT_EQ(0, fits.counter.calls);
}

TEST(ZMPresetResultList, DrawsNamesAuthorsRatingsStripesAndTheBar) {
    BrowserRig r;
    r.add({"Factory/Pads/Warm.Pad", "Kim", 2});
    r.add({"Bright", "Lee", 0});
    r.add({"Cold", "Max", 4});
    ZMPresetResultList* list = r.resultList(CRect(10, 20, 300, 20 + 5 * 14));
    list->setResult(nullptr);  // Bright, Cold, Warm
    // Position 1 is "Cold", the second row, which gets the selection bar.
    r.storage.selectedPosition = 1;
    testsupport::ProbeGlyphFont font(10);
    list->pictureFont = &font.font;
    // Each strip has its own id so the image can tell stripe, rating and bar caps apart; the
    // rating strip stacks frames 14 pixels high.
    auto stripe = testsupport::probeStrip(900, 7, 14);
    auto rating = testsupport::probeStrip(901, 60, 5 * 14);
    auto left = testsupport::probeStrip(902, 1, 14);
    auto middle = testsupport::probeStrip(903, 5, 14);
    auto right = testsupport::probeStrip(904, 3, 14);
    list->stripeBitmap = stripe.get();
    list->ratingBitmap = rating.get();
    list->selectionBitmaps[0] = left.get();
    list->selectionBitmaps[1] = middle.get();
    list->selectionBitmaps[2] = right.get();
    COffscreenContext image(nullptr, 400, 200, kWhiteCColor);
    list->draw(&image);

    // A probe font draws each glyph as its character code minus 32.
    const auto glyphAt = [&](CCoord x, CCoord y) { return spotAt(image, x, y).id; };
    struct Row {
        char nameInitial;
        char authorInitial;
        int rating;
    };
    const Row rows[] = {{'B', 'L', 0}, {'C', 'M', 4}, {'W', 'K', 2}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CCoord top = 20 + i * 14;
        // The name starts 4 pixels in and the author 124 pixels in, both one pixel below the row
        // top.
        EXPECT_EQ(rows[i].nameInitial - 32, glyphAt(10 + 4, top + 1));
        EXPECT_EQ(rows[i].authorInitial - 32, glyphAt(10 + 124, top + 1));
        // The rating column starts 198 pixels in and shows the rating strip's frame rating * 14.
        EXPECT_EQ((PictureSpot{901, rows[i].rating * 14}), spotAt(image, 10 + 198, top + 1));
    }
    // Stripes on the even rows from left + 2, the bar on the selected row.
    EXPECT_EQ(900, glyphAt(10 + 2, 20 + 5));
    EXPECT_EQ(903, glyphAt(10 + 2, 20 + 14 + 5));  // an odd row: the bar, no stripe
    // The bar's left cap starts at the list's left edge, and its right cap ends at 299, the last
    // pixel inside right 300.
    EXPECT_EQ(902, glyphAt(10, 20 + 14 + 5));
    EXPECT_EQ(904, glyphAt(299, 20 + 14 + 5));
    EXPECT_EQ(900, glyphAt(10 + 2, 20 + 28 + 5));
    EXPECT_EQ(-1, glyphAt(10 + 4, 20 + 42 + 5));  // no fourth preset
}
