// The cable view: where the cables run, the hit grid and the pointer's
// answer, what makes it draw, the two renderers, and the copy over the
// panel beneath.
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/GUI/Graphs/ZMCableView.h"
#include "tests/support/gui/CurveProbes.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using testsupport::alphaAt;
using testsupport::columnAlphaSum;
using testsupport::CurveScreen;
using testsupport::imageBytes;

struct Cable {
    float xA, heightA, xB, heightB, sag;
    float red = 240.f, green = 200.f, blue = 40.f;
};

// A cable view of w x h at the origin over a table it keeps.
struct Cables {
    Cables(CCoord w, CCoord h, std::vector<Cable> table, unsigned resolution = 1)
        : view(CRect(0, 0, w, h), nullptr, 0, nullptr) {
        for (int s = 0; s < ZMCableView::kSourceCount; ++s) {
            columns[s].resize(table.size());
        }
        for (std::size_t i = 0; i < table.size(); ++i) {
            set(i, table[i]);
        }
        view.setExternData(columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data(),
                           columns[4].data(), static_cast<unsigned>(table.size()), columns[5].data(), columns[6].data(),
                           columns[7].data());
        view.setIndexResolution(resolution);
        view.setIndexPtr(&pointerX, &pointerHeight, &hit);
    }
    void set(std::size_t i, const Cable& c) {
        const float v[8] = {c.xA, c.heightA, c.xB, c.heightB, c.sag, c.red, c.green, c.blue};
        for (int s = 0; s < ZMCableView::kSourceCount; ++s) {
            columns[s][i] = v[s];
        }
    }
    // The grid rows of column x (R = 1) holding the cable.
    std::set<int> rowsOf(int x, float cable) const {
        std::set<int> rows;
        const std::vector<float>& cells = view.grid[static_cast<std::size_t>(x)];
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (cells[r] == cable) {
                rows.insert(static_cast<int>(r));
            }
        }
        return rows;
    }
    std::vector<float> columns[ZMCableView::kSourceCount];
    float pointerX = -1.f, pointerHeight = -1.f, hit = 99.f;
    ZMCableView view;
};

TEST(ZMCableView, ACableSagsBetweenItsEnds) {
    // 100 x 60, grid of one pixel: in the middle column the cable's cell
    // lies at row H - height.
    struct Case {
        float heightA, heightB, sag;
        float middle;  // the height at column 30
    };
    const Case cases[] = {
        {40.f, 40.f, 0.f, 40.f},
        {40.f, 40.f, 1.f, 20.f},  // 40 - (0 + 80) / 4
        {10.f, 50.f, 0.f, 30.f},
        {10.f, 50.f, 0.5f, 23.75f},  // the line 30 dropped by (40 + 10) x 0.5 / 4
    };
    for (const Case& c : cases) {
        Cables t(100, 60, {{10.f, c.heightA, 50.f, c.heightB, c.sag}});
        t.view.update(nullptr);
        const std::set<int> rows = t.rowsOf(30, 0.f);
        ASSERT_EQ(1u, rows.size()) << c.sag;
        EXPECT_NEAR(60.f - c.middle, static_cast<float>(*rows.begin()), 1.f) << c.heightA << " " << c.sag;
        // The ends: column 10 at the left end's height, nothing outside.
        EXPECT_NEAR(60.f - c.heightA, static_cast<float>(*t.rowsOf(10, 0.f).begin()), 1.f);
        EXPECT_TRUE(t.rowsOf(9, 0.f).empty());
        EXPECT_TRUE(t.rowsOf(51, 0.f).empty());
    }
}

TEST(ZMCableView, TheColumnsACableCovers) {
    struct Case {
        Cable cable;
        std::set<int> columns;  // image columns with pixels
    };
    const Case cases[] = {
        {{-3.f, 20.f, 30.f, 20.f, 0.f}, {}},                      // left end left of the view
        {{20.f, 20.f, 20.f, 35.f, 0.f}, {20, 21}},                // equal x: two columns
        {{30.7f, 20.f, 26.2f, 20.f, 0.f}, {26, 27, 28, 29, 30}},  // B left of A
        {{75.f, 20.f, 99.f, 20.f, 0.f}, {75, 76, 77, 78}},        // right end past W - 2
        {{90.f, 20.f, 150.f, 20.f, 0.f}, {77, 78}},               // both at the right edge
    };
    for (const Case& c : cases) {
        Cables t(80, 50, {c.cable});
        t.view.update(nullptr);
        std::set<int> drawn;
        for (int x = 0; x < 80; ++x) {
            if (columnAlphaSum(*t.view.renderer, x) != 0) {
                drawn.insert(x);
            }
        }
        EXPECT_EQ(c.columns, drawn) << c.cable.xA << " " << c.cable.xB;
    }
}

TEST(ZMCableView, TheGridFillsTheCellsASteepFallCrosses) {
    // Cable 2 falls 35 pixels from column 10 to column 11 (grid column 1 of
    // resolution 10, rows 2 to 5 of a 100-pixel view).
    Cables t(100, 100, {{60.f, 90.f, 80.f, 90.f, 0.f}, {60.f, 10.f, 80.f, 10.f, 0.f}, {10.f, 80.f, 11.f, 45.f, 0.f}},
             10);
    t.view.update(nullptr);
    const std::vector<float>& column = t.view.grid[1];
    ASSERT_EQ(11u, column.size());
    EXPECT_EQ((std::vector<float>{-1, -1, 2, 2, 2, 2, -1, -1, -1, -1, -1}), column);
    EXPECT_EQ(0.f, t.view.grid[7][1]);
    EXPECT_EQ(1.f, t.view.grid[7][9]);
    // Moved away, its old cells are cleared.
    t.set(2, {30.f, 50.f, 31.f, 50.f, 0.f});
    t.view.update(nullptr);
    EXPECT_EQ((std::vector<float>(11, -1.f)), t.view.grid[1]);
    EXPECT_EQ(2.f, t.view.grid[3][5]);
}

TEST(ZMCableView, TheLastGridColumnAndRowAreClearedToo) {
    // Cells of 30 on 100 x 100: the fourth column and row hold pixels 90 to
    // 99 only. A cable there that moves away leaves nothing behind.
    Cables t(100, 100, {{92.f, 5.f, 97.f, 5.f, 0.f}}, 30);
    t.view.update(nullptr);
    EXPECT_EQ(0.f, t.view.grid[3][3]);
    t.set(0, {10.f, 50.f, 20.f, 50.f, 0.f});
    t.view.update(nullptr);
    EXPECT_EQ(-1.f, t.view.grid[3][3]);
    EXPECT_EQ(-1.f, t.view.evaluateIndex(95, 5));
}

TEST(ZMCableView, AResizeDrawsTheCablesAgainAtTheNewSize) {
    Cables t(100, 60, {{10.f, 30.f, 90.f, 30.f, 0.f}}, 10);
    t.view.update(nullptr);
    t.view.setViewSize(CRect(0, 0, 140, 80));
    EXPECT_EQ(15u, t.view.grid.size());
    EXPECT_EQ(0, columnAlphaSum(*t.view.renderer, 50));  // a new, clear surface
    t.view.update(nullptr);                              // nothing moved, yet drawn again
    EXPECT_GT(columnAlphaSum(*t.view.renderer, 50), 0);
    EXPECT_EQ(0.f, t.view.evaluateIndex(50, 30));
}

TEST(ZMCableView, TheCellUnderAPoint) {
    Cables t(100, 60, {}, 10);
    ASSERT_EQ(11u, t.view.grid.size());
    ASSERT_EQ(7u, t.view.grid[0].size());
    for (std::size_t c = 0; c < 11; ++c) {
        for (std::size_t r = 0; r < 7; ++r) {
            t.view.grid[c][r] = static_cast<float>(c * 10 + r);
        }
    }
    struct Case {
        unsigned x, height;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 5.f},      // height 0 reads row (60 - 1) / 10
        {0, 60, 0.f},     // the top edge: row 0
        {35, 25, 33.f},   // row (60 - 25) / 10
        {100, 1, 105.f},  // the right edge: column 10
        {101, 10, -1.f},  // beyond the view
        {50, 61, -1.f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, t.view.evaluateIndex(c.x, c.height)) << c.x << "," << c.height;
    }
    t.view.clearIndexMap();
    EXPECT_EQ(-1.f, t.view.evaluateIndex(0, 0));
}

TEST(ZMCableView, ThePointersAnswerFollowsEveryTick) {
    Cables t(100, 60, {{10.f, 30.f, 90.f, 30.f, 0.f}, {10.f, 50.f, 90.f, 50.f, 0.f}});
    t.view.update(nullptr);
    struct Step {
        float x, height, expected;
    };
    const Step steps[] = {{40.f, 30.f, 0.f}, {40.f, 50.f, 1.f}, {40.f, 40.f, -1.f}, {95.f, 50.f, -1.f}};
    for (const Step& s : steps) {
        t.pointerX = s.x;
        t.pointerHeight = s.height;
        t.view.setDirty(false);
        t.view.update(nullptr);
        EXPECT_EQ(s.expected, t.hit) << s.x << "," << s.height;
        EXPECT_FALSE(t.view.isDirty());  // nothing to draw again
    }
}

TEST(ZMCableView, DrawsAgainWhenAnEndOrASagMovesNotForAColour) {
    Cables t(100, 60, {{10.f, 30.f, 90.f, 30.f, 0.f}});
    t.view.update(nullptr);
    EXPECT_TRUE(t.view.isDirty());
    const std::vector<unsigned char> first = imageBytes(*t.view.renderer);
    t.view.setDirty(false);
    t.view.update(nullptr);
    EXPECT_FALSE(t.view.isDirty());
    t.columns[ZMCableView::kRed][0] = 10.f;
    t.view.update(nullptr);
    EXPECT_FALSE(t.view.isDirty());
    EXPECT_EQ(first, imageBytes(*t.view.renderer));
    // The colour shows with the next move.
    t.columns[ZMCableView::kSag][0] = 0.3f;
    t.view.update(nullptr);
    EXPECT_TRUE(t.view.isDirty());
    EXPECT_EQ(10, t.view.renderer->graphColor.red);
    EXPECT_NE(first, imageBytes(*t.view.renderer));
}

TEST(ZMCableView, ThinCablesWithTheirFillThickOnesWithout) {
    // A level cable at height 30 of 60 from column 10 to 90: below it the
    // thin renderer fills in the cable's colour at alpha 50 (premultiplied,
    // up to the last column), the thick one nothing.
    struct Case {
        float thickness;
        int alphaBelow;
        int x;  // the column looked at
    };
    for (const Case& c : {Case{0.5f, 50, 40}, Case{1.5f, 0, 40}, Case{0.5f, 50, 90}}) {
        Cables t(100, 60, {{10.f, 30.f, 90.f, 30.f, 0.f, 200.f, 100.f, 0.f}});
        t.view.renderer->thickness = c.thickness;
        t.view.update(nullptr);
        EXPECT_EQ(c.alphaBelow, alphaAt(*t.view.renderer, c.x, 10)) << c.thickness << " at " << c.x;
        EXPECT_EQ(0, alphaAt(*t.view.renderer, c.x, 45)) << c.thickness << " at " << c.x;
        EXPECT_GE(columnAlphaSum(*t.view.renderer, c.x), 255) << c.thickness << " at " << c.x;
        EXPECT_EQ(0, columnAlphaSum(*t.view.renderer, 95)) << c.thickness;
        if (c.alphaBelow != 0) {
            const testsupport::Rgba below = testsupport::rgbaAt(*t.view.renderer, c.x, 10);
            EXPECT_EQ(((200 * 50) & ~0xFF) / 50 * 50 >> 8, below[0]) << c.x;
        }
    }
}

TEST(ZMCableView, ThePanelBeneathShowsWhereNoCableRuns) {
    // A red probe control under the cable view: after the container draws,
    // red stays everywhere but on the cable.
    ZMViewContainer container(CRect(0, 0, 120, 80), nullptr, 0, nullptr);
    auto* probe = new testsupport::ProbeControl(CRect(0, 0, 120, 80), "probe", nullptr, nullptr);
    probe->fill = true;
    probe->fillColour = CColor{255, 0, 0, 255};
    auto* view = new ZMCableView(CRect(10, 10, 110, 70), nullptr, 0, nullptr);
    container.addControl(probe, 0, 0);
    container.addControl(view, 10, 10);
    float xA = 5.f, hA = 30.f, xB = 95.f, hB = 30.f, sag = 0.f, red = 0.f, green = 0.f, blue = 255.f;
    view->setExternData(&xA, &hA, &xB, &hB, &sag, 1, &red, &green, &blue);
    view->renderer->thickness = 1.5f;
    view->update(nullptr);
    CurveScreen screen(120, 80, CColor{0, 0, 0, 255});
    container.draw(&screen.context);
    const CColor redPixel{255, 0, 0, 255};
    EXPECT_EQ(redPixel, screen.context.getPixel(3, 3));    // beside the view
    EXPECT_EQ(redPixel, screen.context.getPixel(60, 20));  // in the view, above the cable
    EXPECT_EQ(redPixel, screen.context.getPixel(12, 40));  // left of the cable
    // Height 30 of 60 is row 29 from the top of the view: blue.
    const CColor onCable = screen.context.getPixel(60, 10 + 60 - 1 - 30);
    EXPECT_GE(onCable.blue, 250);  // integer compositing keeps a little less than full
    EXPECT_EQ(0, onCable.red);
}

}  // namespace
