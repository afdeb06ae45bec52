// The table editor's layout, coordinates and drawing: where a pixel maps to,
// bar geometry, the top strip's numbers and the beat grid, the pixel graph's
// glide, what each drawing puts on screen, the drawing lock, the film strip
// and what the idle tick follows.
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gridviews::Rig;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

constexpr CColor kBack{10, 20, 30, 255};
constexpr CColor kBar{200, 0, 0, 255};
constexpr CColor kLines{0, 0, 200, 255};
constexpr CColor kSecond{0, 200, 0, 255};

// A 16-entry table on 0 ... 1 with the given flags and one relative value.
struct Table16 {
    Table16(Rig& rig, std::uint32_t flags, float relative = 0.f) : table(rig.info, 16) {
        table.flags = flags;
        for (unsigned long i = 0; i < 16; ++i) {
            table.setValueRelative(i, relative);
        }
    }
    ZMTable table;
};

// A view of the table in rect with the probe colours.
struct TableViewProbe {
    TableViewProbe(Rig& rig, ZMTable& table, CRect r = CRect(0, 0, 160, 100))
        : view(new ZMTableView(r, nullptr, 7, rig.frame(), false)) {
        view->backColour = kBack;
        view->barColour = kBar;
        view->lineColour = kLines;
        view->secondColour = kSecond;
        view->setTable(&table);
    }
    ~TableViewProbe() { view->forget(); }
    // A drawing on white.
    COffscreenContext& drawn(CCoord w = 200, CCoord h = 150) {
        image = std::make_unique<COffscreenContext>(nullptr, w, h, kWhiteCColor);
        view->draw(image.get());
        return *image;
    }
    CColor at(CCoord x, CCoord y) { return image->getPixel(x, y); }
    ZMTableView* view;
    std::unique_ptr<COffscreenContext> image;
};

TEST(ZMTableView, PixelColumnsMapToEntryPositions) {
    Rig rig;
    struct Case {
        std::uint32_t flags;
        float zoomX, scrollX;
        int x;
        float position;
    };
    const std::uint32_t curve = kTableEditable | kTableInterpolate;
    const std::uint32_t separated = kTableEditable | kTableSeparators;
    const Case cases[] = {
        {curve, 0.f, 0.f, 25, 2.5f},
        {separated, 0.f, 0.f, 25, 2.5f},
        {separated, 0.5f, 0.7f, 25, 2.5f},  // separators without interpolation ignore zoom and scroll
        {curve, 0.5f, 0.f, 25, 1.25f},      // 8 entries shown
        {curve, 0.5f, 1.f, 25, 9.25f},      // ... the last 8
        {curve, 0.f, 0.f, -3, 0.f},         // left of the graph
        {curve, 0.f, 0.f, 160, 15.f},       // at and right of its right edge
        {curve | kTableSeparators, 0.5f, 1.f, 25, 9.25f},
        {kTableEditable, 0.5f, 1.f, 25, 9.25f},  // bars without separators: zoomed too
    };
    for (const Case& c : cases) {
        Table16 t(rig, c.flags);
        TableViewProbe p(rig, t.table);
        p.view->zoomX = c.zoomX;
        p.view->scrollX = c.scrollX;
        EXPECT_FLOAT_EQ(c.position, p.view->recttotablex(c.x)) << c.flags << " " << c.zoomX << " " << c.x;
    }
    // Rows: 1 above the graph, 0 below, zoom y 0.2 shows the middle half.
    Table16 t(rig, curve);
    TableViewProbe p(rig, t.table);
    EXPECT_FLOAT_EQ(1.f, p.view->recttotabley(-1));
    EXPECT_FLOAT_EQ(0.f, p.view->recttotabley(101));
    EXPECT_FLOAT_EQ(0.75f, p.view->recttotabley(25));
    p.view->zoomY = 0.2f;
    EXPECT_FLOAT_EQ(0.5f, p.view->recttotabley(50));
    EXPECT_FLOAT_EQ(0.25f, p.view->recttotabley(100));
}

TEST(ZMTableView, BarsAreNinePixelsWithoutTheGridAndEightWithIt) {
    Rig rig;
    for (const bool grid : {false, true}) {
        // Full bars at even entries, none at odd ones.
        Table16 t(rig, kTableEditable | (grid ? kTableBeatGrid : 0u));
        for (unsigned long i = 0; i < 16; i += 2) {
            t.table.setValueRelative(i, 1.f);
        }
        t.table.beats = 0.f;  // no grid lines over the bars
        TableViewProbe p(rig, t.table);
        p.drawn();
        // Bar i covers K + 1 columns from 1 + 10 i: 10 without the grid
        // (bars touch), 9 with it (a one-pixel gap before the next).
        for (int i = 0; i < 16; i += 2) {
            const CCoord first = 1 + 10 * i;
            EXPECT_EQ(i == 0 ? kWhiteCColor : kBack, p.at(first - 1, 50)) << grid << " " << i;
            EXPECT_EQ(kBar, p.at(first, 50)) << grid << " " << i;
            EXPECT_EQ(kBar, p.at(first + 8, 50));
            EXPECT_EQ(grid ? kBack : kBar, p.at(first + 9, 50)) << grid << " " << i;
            EXPECT_EQ(kBack, p.at(first + 10, 50)) << grid << " " << i;
        }
    }
}

TEST(ZMTableView, TopStripNumbersBarsAndBeatsByPixelsPerBeat) {
    const CRect strip(0, 0, 300, 8);
    const CColor bar = kBlackCColor, beat{25, 25, 25, 0};
    const auto texts = [&](float u, float hidden = 0.f) {
        std::vector<std::string> out;
        for (const ZMTableBeatLabel& l : zmTableBeatLabels(strip, 0, u, hidden, bar, beat)) {
            out.push_back(l.text);
        }
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "2", "2", "3", "4", "3", "2", "3", "4"}), texts(25.f));
    EXPECT_EQ((std::vector<std::string>{"1", "1.2", "1.3", "1.4", "2", "2.2", "2.3", "2.4"}), texts(40.f));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5"}), texts(15.f));
    // Boxes: the first moved into the strip, then 3 pixels left of each beat;
    // colours by kind; one past the right edge moved back inside.
    const auto labels = zmTableBeatLabels(strip, 0, 40.f, 0.f, bar, beat);
    ASSERT_EQ(8u, labels.size());
    EXPECT_EQ(CRect(0, 0, 19, 8), labels[0].box);
    EXPECT_EQ(bar, labels[0].colour);
    EXPECT_EQ(CRect(37, 0, 56, 8), labels[1].box);
    EXPECT_EQ(beat, labels[1].colour);
    EXPECT_EQ(CRect(277, 0, 296, 8), labels[7].box);
    EXPECT_EQ(CRect(271, 0, 290, 8), zmTableBeatLabels(CRect(0, 0, 290, 8), 0, 40.f, 0.f, bar, beat)[7].box);
    // Scrolled by 2.25 beats: beat 2 a quarter beat left of the strip is
    // moved in; by 2.75 it starts more than 14 pixels out and is skipped.
    const auto scrolled = zmTableBeatLabels(strip, 0, 40.f, 2.25f, bar, beat);
    ASSERT_GE(scrolled.size(), 2u);
    EXPECT_EQ("1.3", scrolled[0].text);
    EXPECT_EQ(CRect(0, 0, 19, 8), scrolled[0].box);
    EXPECT_EQ("1.4", scrolled[1].text);
    EXPECT_EQ(CRect(27, 0, 46, 8), scrolled[1].box);
    EXPECT_EQ("1.4", zmTableBeatLabels(strip, 0, 40.f, 2.75f, bar, beat)[0].text);
    // Through the view: 8 beats over 200 pixels.
    Rig rig;
    Table16 t(rig, kTableEditable | kTableTopStrip);
    t.table.beats = 8.f;
    TableViewProbe p(rig, t.table, CRect(0, 0, 200, 100));
    EXPECT_EQ(CRect(0, 0, 200, 8), p.view->topStrip);
    EXPECT_EQ(CRect(0, 8, 200, 100), p.view->graphRect);
    const auto shown = p.view->beatLabels();
    ASSERT_EQ(8u, shown.size());
    EXPECT_EQ("2", shown[4].text);
}

TEST(ZMTableView, BeatGridTakesTheFinestUnitOfSixteenPixels) {
    const CRect graph(0, 0, 320, 50);
    struct Case {
        float visible, hidden;
        std::vector<CCoord> first;  // the first lines (none: no lines at all)
    };
    const Case cases[] = {
        {4.f, 0.f, {20, 40, 60}},     // 80 pixels a beat: quarter beats of 20
        {4.f, 0.125f, {10, 30, 50}},  // half a quarter scrolled out
        {16.f, 0.f, {20, 40, 60}},    // 20 pixels a beat: whole beats
        {1.f, 0.f, {20, 40, 60}},     // 320 pixels a beat: 1/16 beats of 20
        {64.f, 0.f, {1, 11, 21}},     // 5 pixels a beat: quarter beats, pitch doubled to 10
        {0.f, 0.f, {}},               // nothing visible
    };
    for (const Case& c : cases) {
        const std::vector<CCoord> lines = zmTableGridLines(graph, c.visible, c.hidden);
        if (c.first.empty()) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_GE(lines.size(), c.first.size()) << c.visible;
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(c.first[i], lines[i]) << c.visible << " line " << i;
        }
        EXPECT_LT(lines.back(), graph.right);
    }
}

TEST(ZMTableView, PixelGraphGlideSlidesTheFirstShareOfEachEntry) {
    Rig rig;
    ZMTable table(rig.info, 4);
    table.flags = kTableEditable | kTablePixelGraph;
    const float values[4] = {0.8f, 0.2f, 0.6f, 1.f};
    for (unsigned long i = 0; i < 4; ++i) {
        table.setValueRelative(i, values[i]);
    }
    TableViewProbe p(rig, table, CRect(0, 0, 100, 40));
    float glide = 0.5f;
    p.view->glideAmount = &glide;
    p.view->updateGraphBuffer();
    const float* row = p.view->renderer.values.get();
    // 25 columns per entry, the first 12 sliding from the previous value.
    float previous = 0.f;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 25; ++k) {
            const float expected =
                k < 12 ? previous + static_cast<float>(k) * (values[i] - previous) / 12.f : values[i];
            EXPECT_NEAR(expected, row[i * 25 + k], 1e-6f) << i << " " << k;
        }
        previous = values[i];
    }
    // Without glide every column of an entry is its value; the glide change
    // is seen at the next tick.
    glide = 0.f;
    p.view->setDirty(false);
    p.view->update(nullptr);
    EXPECT_TRUE(p.view->isDirty());
    EXPECT_FLOAT_EQ(0.8f, row[0]);
    EXPECT_FLOAT_EQ(0.2f, row[25]);
    // More entries than columns: each column shows the entry under it.
    ZMTable many(rig.info, 400);
    many.flags = kTableEditable | kTablePixelGraph;
    for (unsigned long i = 0; i < 400; ++i) {
        many.setValueRelative(i, static_cast<float>(i % 8) / 8.f);
    }
    TableViewProbe q(rig, many, CRect(0, 0, 100, 40));
    q.view->updateGraphBuffer();
    for (int c : {0, 1, 37, 50, 99}) {
        EXPECT_FLOAT_EQ(static_cast<float>((c * 4) % 8) / 8.f, q.view->renderer.values[c]) << c;
    }
}

TEST(ZMTableView, EachDrawingPutsItsPartsWhereTheValuesSay) {
    Rig rig;
    // The curve lies at bottom - r x H (a two-pixel line over that row).
    for (const float r : {0.25f, 0.5f, 0.75f}) {
        Table16 t(rig, kTableEditable | kTableInterpolate, r);
        TableViewProbe p(rig, t.table);
        p.drawn();
        const CCoord y = 100 - static_cast<CCoord>(r * 100.f);
        EXPECT_EQ(kBar, p.at(80, y - 1)) << r;
        EXPECT_EQ(kBack, p.at(80, y - 4)) << r;
        EXPECT_EQ(kBack, p.at(80, y + 3)) << r;
    }
    // The bar at the read position in the bar colour, the others in the second.
    {
        Table16 t(rig, kTableEditable | kTableMarkCurrent, 0.5f);
        t.table.getValue(3ul);
        TableViewProbe p(rig, t.table);
        p.drawn();
        EXPECT_EQ(kBar, p.at(35, 80));
        EXPECT_EQ(kSecond, p.at(25, 80));
        EXPECT_EQ(kBack, p.at(25, 30));  // above the half-height bar
    }
    // Bipolar bars grow from the middle row: up for 1, down for 0.
    {
        Table16 t(rig, kTableEditable | kTableBipolar, 0.f);
        t.table.setValueRelative(0ul, 1.f);
        TableViewProbe p(rig, t.table);
        p.drawn();
        EXPECT_EQ(kBar, p.at(5, 10));
        EXPECT_EQ(kBack, p.at(5, 70));
        EXPECT_EQ(kBack, p.at(15, 30));
        EXPECT_EQ(kBar, p.at(15, 70));
    }
    // The loop range in the strip below the graph; the play marker over a curve.
    {
        Table16 t(rig, kTableEditable | kTableInterpolate | kTableLoopStrip | kTableMarkCurrent, 0.2f);
        t.table.setLoopS(4.f);
        t.table.setLoopE(8.f);
        t.table.getValue(8ul);
        TableViewProbe p(rig, t.table, CRect(0, 0, 160, 110));
        EXPECT_EQ(CRect(0, 100, 160, 110), p.view->loopStrip);
        p.drawn();
        EXPECT_EQ(kSecond, p.at(40, 105));
        EXPECT_EQ(kSecond, p.at(79, 105));
        EXPECT_EQ(kBack, p.at(81, 105));
        EXPECT_EQ(kBack, p.at(39, 105));
        int markerColumns = 0;
        for (CCoord x = 70; x < 90; ++x) {
            markerColumns += p.at(x, 30) == kSecond ? 1 : 0;
        }
        EXPECT_EQ(1, markerColumns);
        EXPECT_EQ(kSecond, p.at(80, 30));
    }
}

// One option at a time on 16 entries in 160 x 100 (bars of K = 9, pitch 10,
// bar i from x 1 + 10 i; a bar of relative r is int(r x 99) high): the
// pixels where the option puts its part and those beside it.
TEST(ZMTableView, EachOptionDrawsWhereItsPartBelongs) {
    Rig rig;
    ZMTable overlay(rig.info, 16);
    for (unsigned long i = 0; i < 16; ++i) {
        overlay.setValueRelative(i, 0.25f);
    }
    auto bars = probeStrip(5, 10, 100);
    const testsupport::PicturePixel key = testsupport::encodePicturePixel(5, 0);
    const testsupport::PicturePixel row1 = testsupport::encodePicturePixel(5, 1);
    bars->setTransparentColor(CColor{key.r, key.g, key.b, 255});
    struct Spot {
        CCoord x, y;
        CColor colour;
    };
    struct Case {
        const char* what;
        std::uint32_t flags;
        float relative, first;  // every entry, then entry 0
        std::function<void(ZMTableView&)> setup;
        std::vector<Spot> spots;
    };
    const auto none = [](ZMTableView&) {};
    const Case cases[] = {
        {"separators at left + K + 1 + i x pitch from top + 1 down",
         kTableSeparators,
         0.f,
         0.f,
         none,
         {{10, 50, kLines},
          {9, 50, kBack},
          {11, 50, kBack},
          {150, 99, kLines},
          {10, 1, kLines},
          {10, 0, kWhiteCColor}}},
        {"stems from every curve point down to the bottom",
         kTableInterpolate | kTableStems,
         0.5f,
         0.5f,
         none,
         {{80, 90, kBar}, {80, 30, kBack}}},
        {"the overlay through its own values, in the line colour",
         0,
         0.f,
         0.f,
         [&](ZMTableView& v) { v.overlayTable = &overlay; },
         {{80, 75, kLines}, {80, 74, kBack}, {80, 76, kBack}}},
        {"connect lines at each bar's left edge from the previous top",
         kTableConnect,
         0.f,
         1.f,
         none,
         {{11, 50, kLines}, {10, 50, kBar}, {12, 50, kBack}}},
        {"dashed lines: one pixel on, one off from the line's start",
         kTableSeparators | kTableDashed,
         0.f,
         0.f,
         none,
         {{10, 1, kLines}, {10, 2, kBack}, {10, 51, kLines}, {10, 50, kBack}}},
        {"the box sign: a line through the box's middle row",
         kTableTopStrip | kTableBoxSign,
         0.f,
         0.f,
         [](ZMTableView& v) {
             v.showBox = true;
             v.setViewSize(v.getViewSize());
         },
         {{166, 4, kBlackCColor}, {166, 3, kWhiteCColor}, {166, 5, kWhiteCColor}, {162, 3, kBlackCColor}}},
        {"transparent bars leave the bitmap's key colour out",
         kTableTransparentBars,
         0.f,
         1.f,
         [&](ZMTableView& v) { v.barBitmap = bars.get(); },
         {{5, 1, kBack}, {5, 2, CColor{row1.r, row1.g, row1.b, 255}}, {15, 50, kBack}}},
    };
    for (const Case& c : cases) {
        Table16 t(rig, kTableEditable | c.flags, c.relative);
        t.table.setValueRelative(0ul, c.first);
        t.table.beats = 0.f;  // no beat labels or grid
        TableViewProbe p(rig, t.table);
        c.setup(*p.view);
        p.drawn();
        for (const Spot& s : c.spots) {
            EXPECT_EQ(s.colour, p.at(s.x, s.y)) << c.what << " at " << s.x << "," << s.y;
        }
    }
}

TEST(ZMTableView, ABusyTableDrawsNothingAndTheLockIsFreeAfterEveryDraw) {
    Rig rig;
    for (const std::uint32_t mode : {0u, std::uint32_t{kTableInterpolate}, std::uint32_t{kTablePixelGraph}}) {
        Table16 t(rig, kTableEditable | mode, 0.5f);
        TableViewProbe p(rig, t.table);
        p.view->setColors(kBar, kBack, kSecond);
        p.drawn();
        p.drawn();  // a pixel graph shows from its first draw on
        EXPECT_EQ(0u, t.table.flags.load() & kTableDrawLock);
        EXPECT_NE(kWhiteCColor, p.at(80, 90)) << mode;
        t.table.flags.fetch_or(kTableBusy);
        p.view->setDirty(true);
        p.drawn();
        EXPECT_EQ(kWhiteCColor, p.at(80, 90)) << mode;
        EXPECT_EQ(kWhiteCColor, p.at(5, 5)) << mode;
        EXPECT_EQ(0u, t.table.flags.load() & kTableDrawLock);
        EXPECT_TRUE(p.view->isDirty());  // drawn again once the table is free
        t.table.flags.fetch_and(~static_cast<std::uint32_t>(kTableBusy));
    }
}

TEST(ZMTableView, FilmStripFramesFollowTheEntries) {
    Rig rig;
    auto strip = probeStrip(5, 10, 40 * 8);  // 8 frames of the view's height
    auto current = probeStrip(6, 10, 40 * 8);
    struct Case {
        const char* what;
        bool integerMode;
        float maximum;
        float value;  // entry 1's value
        int frameCount;
        int row;  // the strip row drawn at the top of cell 1; -1 none
    };
    const Case cases[] = {
        {"integer film: value 5 is frame 5", true, 7.f, 5.f, 16, 5 * 40},
        {"relative: 0.5 of 8 frames is frame 3", false, 1.f, 0.5f, 8, 3 * 40},
        {"relative: 1 of 8 frames is frame 7", false, 1.f, 1.f, 8, 7 * 40},
        {"integer film: value 9 lies past the strip", true, 9.f, 9.f, 16, -1},
    };
    for (const Case& c : cases) {
        ZMTable table(rig.info, 4);
        table.maximum = c.maximum;
        table.flags = kTableEditable | (c.integerMode ? kTableInteger : 0u);
        table.setValue(1ul, c.value);
        TableViewProbe p(rig, table, CRect(0, 0, 40, 40));
        p.view->cellBitmap = strip.get();
        p.view->frameCount = c.frameCount;
        CBitmap::resetOverrunCount();
        COffscreenContext& image = p.drawn(40, 40);
        const PictureSpot s = spotAt(image, 13, 0);
        EXPECT_EQ((c.row < 0 ? PictureSpot{-1, -1} : PictureSpot{5, c.row}), s) << c.what;
        EXPECT_EQ((PictureSpot{5, 0}), spotAt(image, 3, 0)) << c.what;  // entry 0: frame 0
        EXPECT_EQ(0, CBitmap::overrunCount()) << c.what;
    }
    // The cell at the read position shows the current-cell strip; the read
    // position stays where the audio side left it.
    ZMTable table(rig.info, 4);
    table.maximum = 7.f;
    table.flags = kTableEditable | kTableInteger;
    table.getValue(2ul);
    TableViewProbe p(rig, table, CRect(0, 0, 40, 40));
    p.view->cellBitmap = strip.get();
    p.view->currentCellBitmap = current.get();
    COffscreenContext& image = p.drawn(40, 40);
    EXPECT_EQ(6, spotAt(image, 23, 5).id);
    EXPECT_EQ(5, spotAt(image, 13, 5).id);
    EXPECT_FLOAT_EQ(2.f, table.readPos.load());
}

TEST(ZMTableView, TheIdleTickRedrawsWhatChanged) {
    Rig rig;
    Table16 t(rig, kTableEditable | kTableInterpolate | kTableMarkCurrent | kTableWatchValues, 0.5f);
    TableViewProbe p(rig, t.table);
    p.drawn();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool redraw;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the read position", [&] { t.table.readPos.store(4.f); }, true},
        {"a watched value", [&] { t.table.buffer[3] = 0.9f; }, true},
        {"the layout toggle", [&] { t.table.flags.fetch_or(kTableLayoutToggle); }, true},
    };
    for (const Case& c : cases) {
        p.view->setDirty(false);
        p.view->update(nullptr);
        p.view->setDirty(false);
        c.change();
        p.view->update(nullptr);
        EXPECT_EQ(c.redraw, p.view->isDirty()) << c.what;
    }
    // A new layout on the toggle: the loop strip switched on after the view
    // was laid out.
    t.table.flags.fetch_or(kTableLoopStrip);
    t.table.flags.fetch_and(~static_cast<std::uint32_t>(kTableLayoutToggle));
    p.view->update(nullptr);
    EXPECT_EQ(90, p.view->graphRect.bottom);
}

TEST(ZMTableView, OptimalWidthFillsTheViewWithThreePixelSteps) {
    Rig rig;
    struct Case {
        unsigned long entries;
        CCoord width;
        long optimal;
    };
    const Case cases[] = {{16, 160, 383}, {4, 100, 275}, {16, 40, 47}, {16, 10, 47}, {0, 90, 90}};
    for (const Case& c : cases) {
        ZMTable table(rig.info, c.entries);
        TableViewProbe p(rig, table, CRect(0, 0, c.width, 50));
        EXPECT_EQ(c.optimal, p.view->getOptimalWidth()) << c.entries << " " << c.width;
    }
}

}  // namespace
