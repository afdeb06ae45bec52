// The smart list: the tag filter and its counts, author and folder choices,
// the grid the items fill, and what a drawing shows (dimmed counts,
// separators).
#include "Shared/ZMLib/GUI/Browser/ZMSmartListView.h"

#include "tests/Shared/ZMLib/GUI/Browser/BrowserRig.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <map>

using browsertest::BrowserRig;
using testsupport::spotAt;

namespace {

using Indices = std::vector<std::uint32_t>;

// Ten presets 0 .. 9; tag T1 on {1, 4, 7, 9}, T2 on {4, 7, 8}, T3 on {2, 4, 7},
// T4 on {3} (carried by no preset of the filter); authors by preset parity;
// folders B, A, B, ...
struct Tagged : BrowserRig {
    Tagged() {
        const std::map<int, std::vector<std::string>> tags{
            {1, {"T1"}}, {2, {"T3"}}, {3, {"T4"}}, {4, {"T1", "T2", "T3"}}, {7, {"T1", "T2", "T3"}},
            {8, {"T2"}}, {9, {"T1"}}};
        for (int i = 0; i < 10; ++i) {
            const auto it = tags.find(i);
            add({"P" + std::to_string(i), i % 2 == 0 ? "EVEN" : "ODD", 0, i % 2 == 0 ? "B" : "A",
                 it != tags.end() ? it->second : std::vector<std::string>{}});
        }
        storage.buildTagLists();
        results = resultList(CRect(300, 0, 560, 280));
        results->setResult(nullptr);
        smart = smartList(CRect(0, 0, 240, 140));
        smart->applyFilter();  // as the browser does after building it
    }
    // Counts by item name.
    std::map<std::string, std::int64_t> counts() const {
        std::map<std::string, std::int64_t> c;
        for (const ZMTagInfo& item : smart->items) {
            c[item.name] = item.count;
        }
        c.erase("");  // the presets without tags
        return c;
    }
    Indices sortedResult() const {
        Indices r = storage.result;
        std::sort(r.begin(), r.end());
        return r;
    }
    CPoint onItem(const std::string& name) const {
        for (std::size_t k = 0; k < smart->items.size(); ++k) {
            if (smart->items[k].name == name) {
                const CRect c = smart->cellOf(k);
                return CPoint(c.left + 5, c.top + 5);
            }
        }
        ADD_FAILURE() << "no item " << name;
        return CPoint();
    }
    void click(const std::string& name) {
        CPoint p = onItem(name);
        smart->onMouseDown(p, kLButton);
    }
    bool selected(const std::string& tag) const {
        for (const ZMTagEntry& e : storage.tagList) {
            if (e.name == tag) {
                return e.selected != 0;
            }
        }
        return false;
    }
    ZMPresetResultList* results;
    ZMSmartListView* smart;
};

}  // namespace

TEST(ZMSmartListView, SelectedTagsNarrowTheResultAndCountWhatIsLeft) {
    Tagged r;
    // No selection: every preset, counts of the whole storage.
    EXPECT_EQ(10u, r.storage.result.size());
    EXPECT_EQ(4, r.counts()["T1"]);
    for (const char* tag : {"T1", "T2", "T3"}) {
        r.click(tag);
    }
    EXPECT_EQ((Indices{4, 7}), r.sortedResult());
    const std::map<std::string, std::int64_t> expected{{"T1", 2}, {"T2", 2}, {"T3", 2}, {"T4", 0}};
    EXPECT_EQ(expected, r.counts());
    r.click("T4");  // counts 0: not toggled, the filter stays
    EXPECT_FALSE(r.selected("T4"));
    EXPECT_EQ((Indices{4, 7}), r.sortedResult());
    r.click("T2");  // toggled off again: T1 and T3 leave {4, 7}
    EXPECT_FALSE(r.selected("T2"));
    EXPECT_EQ((Indices{4, 7}), r.sortedResult());
    r.click("T3");
    EXPECT_EQ((Indices{1, 4, 7, 9}), r.sortedResult());
    EXPECT_TRUE(r.storage.resultChanged);
}

TEST(ZMSmartListView, AnEmptyTagListShowsEveryPreset) {
    BrowserRig r;
    r.addNumbered(3);
    ZMPresetResultList* results = r.resultList(CRect(300, 0, 560, 280));
    ZMSmartListView* smart = r.smartList(CRect(0, 0, 240, 140));
    EXPECT_TRUE(smart->items.empty());
    smart->applyFilter();
    EXPECT_EQ(3u, r.storage.result.size());
    CPoint p(5, 5);
    EXPECT_EQ(kMouseEventNotHandled, smart->onMouseDown(p, kLButton));
    (void)results;
}

TEST(ZMSmartListView, AuthorsAndFoldersSelectOneAndDeselectAgain) {
    Tagged r;
    r.smart->mode = 1;
    r.smart->setupTagMap();
    ASSERT_EQ(2u, r.smart->items.size());
    r.click("ODD");
    EXPECT_EQ((Indices{1, 3, 5, 7, 9}), r.sortedResult());
    EXPECT_EQ("ODD", r.smart->selectedName);
    r.click("ODD");
    EXPECT_EQ("NoThInG", r.smart->selectedName);
    EXPECT_EQ(-1.f, r.smart->getValue());
    EXPECT_EQ(10u, r.storage.result.size());

    r.smart->mode = 2;
    r.smart->setupTagMap();
    std::vector<std::pair<std::string, std::int64_t>> items;
    for (const ZMTagInfo& item : r.smart->items) {
        items.emplace_back(item.name, item.count);
    }
    EXPECT_EQ((std::vector<std::pair<std::string, std::int64_t>>{{"A", 5}, {"B", 5}}), items);
    r.click("B");
    EXPECT_EQ((Indices{0, 2, 4, 6, 8}), r.sortedResult());
    r.smart->setValue(-1.f);  // the browser's reset
    r.smart->applyFilter();
    EXPECT_EQ("nOtHing", r.smart->selectedName);
    EXPECT_EQ(10u, r.storage.result.size());
}

TEST(ZMSmartListView, FoldersAreCountedAndOrderedByName) {
    BrowserRig r;
    for (const char* folder : {"B", "A", "B"}) {
        r.add({"x", "ME", 0, folder});
    }
    ZMSmartListView* smart = r.smartList(CRect(0, 0, 240, 140));
    smart->mode = 2;
    smart->setupTagMap();
    testsupport::ProbeGlyphFont font(10);
    smart->pictureFont = &font.font;
    COffscreenContext image(nullptr, 240, 140, kWhiteCColor);
    smart->draw(&image);
    // "A(1)" and "B(2)", glyph after glyph from left + 4.
    for (const auto& [row, text] : {std::pair<int, std::string>{0, "A(1)"}, {1, "B(2)"}}) {
        CCoord x = 4;
        for (char c : text) {
            EXPECT_EQ(c - 32, spotAt(image, x, row * 14 + 1).id) << text << " " << c;
            x += testsupport::probeGlyphWidth(c - 32);
        }
    }
}

TEST(ZMSmartListView, ItemsFillColumnsTopToBottom) {
    BrowserRig r;
    for (int i = 0; i < 25; ++i) {
        r.storage.addTagToList(0, ("TAG" + std::string(1, static_cast<char>('A' + i))).c_str(), false);
    }
    ZMSmartListView* smart = r.smartList(CRect(0, 0, 300, 140));  // 10 rows
    ASSERT_EQ(25u, smart->items.size());
    EXPECT_EQ(10, smart->gridRows());
    EXPECT_EQ(3, smart->gridColumns());
    const std::pair<std::size_t, CRect> cells[] = {{0, CRect(0, 0, 100, 14)},
                                                   {9, CRect(0, 126, 100, 140)},
                                                   {10, CRect(100, 0, 200, 14)},
                                                   {24, CRect(200, 56, 300, 70)}};
    for (const auto& [k, cell] : cells) {
        EXPECT_EQ(cell, smart->cellOf(k)) << k;
    }
    // A click below the last item of the third column hits nothing.
    CPoint below(250, 100);
    EXPECT_EQ(kMouseEventNotHandled, smart->onMouseDown(below, kLButton));
}

TEST(ZMSmartListView, ResultInBothKeepsCommonValues) {
    using List = std::vector<unsigned>;
    const std::tuple<List, List, List> cases[] = {
        {{1, 4, 7, 9}, {4, 7, 8}, {4, 7}},
        {{}, {1, 2}, {}},
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {{5}, {1, 2, 3}, {}},
        {{0x80000000u, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {0xFFFFFFFFu}},  // unsigned order
    };
    for (const auto& [a, b, both] : cases) {
        List out{99};  // appended to
        ZMSmartListView::resultInBoth(a, b, out);
        List expected{99};
        expected.insert(expected.end(), both.begin(), both.end());
        EXPECT_EQ(expected, out);
    }
    std::vector<ZMTagInfo> items(2);
    items[0].name = "X";
    items[1].name = "Y";
    ZMSmartListView::raiseCount(items, "X", "X", "Z", "Y");  // X once per call
    EXPECT_EQ(1, items[0].count);
    EXPECT_EQ(1, items[1].count);
}

TEST(ZMSmartListView, DrawsDimmedCountsSeparatorsAndTheHighlight) {
    Tagged r;
    r.click("T1");
    r.click("T2");  // filter {4, 7}: T4 counts 0
    testsupport::ProbeGlyphFont font(10);
    r.smart->pictureFont = &font.font;
    auto separator = testsupport::probeStrip(910, 2, 30);
    auto left = testsupport::probeStrip(911, 2, 14);
    auto middle = testsupport::probeStrip(912, 4, 14);
    auto right = testsupport::probeStrip(913, 2, 14);
    r.smart->separatorBitmap = separator.get();
    r.smart->selectionBitmaps[0] = left.get();
    r.smart->selectionBitmaps[1] = middle.get();
    r.smart->selectionBitmaps[2] = right.get();
    // "", T1, T2 | T3, T4 in a view of 3 rows: 2 columns of 120.
    r.smart->setViewSize(CRect(0, 0, 240, 42));
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        r.state.browserStyle = style;
        COffscreenContext image(nullptr, 240, 42, kWhiteCColor);
        r.smart->draw(&image);
        const CCoord x = 120 + (style == 0 ? -4 : 0);
        EXPECT_EQ(910, spotAt(image, x, 3).id);
        if (style == 1) {
            EXPECT_EQ(910, spotAt(image, x + 1, 38).id);  // the last tile ends at bottom - 2
        }
        // T1 (selected) highlighted from its cell's left + 1; the untagged item not.
        EXPECT_EQ(911, spotAt(image, 1, 14 + 3).id);
        EXPECT_EQ(-1, spotAt(image, 1, 3).id);
        // Full-strength text of T3 ('T' glyph) at left + 4; T4 (count 0)
        // blended: not the glyph's own colour, yet drawn.
        EXPECT_EQ('T' - 32, spotAt(image, 124, 1).id);
        EXPECT_NE('T' - 32, spotAt(image, 124, 14 + 1).id);
        EXPECT_NE(kWhiteCColor, image.getPixel(124, 14 + 1));
    }
}
