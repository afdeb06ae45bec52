// Bad settings and model states in the step-data views, one table: each
// case gives what the view does (values, answers, pixels) and what it must
// equal, the sound setting it stands for or the untouched picture. The
// sanitizers watch every access; no film strip is read past its edges.
#include "Shared/ZMLib/GUI/Grid/ZMBtnLineView.h"
#include "Shared/ZMLib/GUI/Grid/ZMDataMatrixView.h"
#include "Shared/ZMLib/GUI/Grid/ZMGlideTableView.h"
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using gridviews::MenuProbe;
using gridviews::Rig;
using Seen = std::vector<double>;

// A quiet NaN, used as the glide, zoom, glide-table value and button value that must act like a
// sound number or draw nothing.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every byte of a view's drawing on white.
Seen picture(CView& view, CCoord w, CCoord h) {
    // The image starts white, so any pixel the view leaves alone stays white; the code reads four
    // bytes per pixel, so a 160 x 100 view gives 64000 values.
    COffscreenContext image(nullptr, w, h, kWhiteCColor);
    view.draw(&image);
    const unsigned char* bytes = image.getMemory();
    return Seen(bytes, bytes + w * h * 4);
}

// The same white image with nothing drawn on it, which is the expected picture of any view that
// must draw nothing; it compares byte for byte with picture() of the same size.
Seen blank(CCoord w, CCoord h) {
    COffscreenContext image(nullptr, w, h, kWhiteCColor);
    const unsigned char* bytes = image.getMemory();
    return Seen(bytes, bytes + w * h * 4);
}

// Joins pixels and extra numbers into one sequence, so that a case checks everything with one
// EXPECT_EQ; a is taken by value and extended.
Seen operator+(Seen a, const Seen& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns a mouse result into a double so it can sit in a Seen after the pixel bytes.
double answer(CMouseEventResult r) {
    return static_cast<double>(r);
}

// A table view of n entries on the range with the flags, 160 x 100, opaque
// colours.
struct TableCase {
    // Relative values cycle through 0, 0.25, 0.5, 0.75 and 1 by i % 5, so entry 4 sits at the
    // maximum; with n of 0 the loop does nothing and the table stays empty.
    TableCase(Rig& rig, unsigned long n, std::uint32_t flags, float minimum = 0.f, float maximum = 1.f)
        : table(rig.info, n),
          view(new ZMTableView(CRect(0, 0, 160, 100), nullptr, 1, rig.frame(), false)) {
        table.minimum = minimum;
        table.maximum = maximum;
        table.flags = flags;
        for (unsigned long i = 0; i < n; ++i) {
            table.setValueRelative(i, static_cast<float>(i % 5) / 4.f);
        }
        view->backColour = CColor{10, 20, 30, 255};
        view->barColour = CColor{200, 0, 0, 255};
        view->lineColour = CColor{0, 0, 200, 255};
        view->secondColour = CColor{0, 200, 0, 255};
        view->setTable(&table);
    }
    // The view is made with new and is released through forget(), not delete.
    ~TableCase() { view->forget(); }
    ZMTable table;
    ZMTableView* view;
};

// The value row a pixel graph of 4 entries over 100 columns takes at a glide.
Seen glideRow(Rig& rig, float glide) {
    // glide is the caller's local parameter, and the view only points at it; it lives until the
    // row is copied, and the copy takes 160 values, one per column of the 160-wide view.
    TableCase c(rig, 4, kTableEditable | kTablePixelGraph);
    c.view->glideAmount = &glide;
    c.view->updateGraphBuffer();
    return Seen(c.view->renderer.values.get(), c.view->renderer.values.get() + 160);
}

// A curve with top strip and beat grid over 8 beats, zoomed and scrolled.
Seen zoomed(Rig& rig, float zoomX, float zoomY, float scroll) {
    TableCase c(rig, 16, kTableEditable | kTableInterpolate | kTableTopStrip | kTableBeatGrid);
    c.table.beats = 8.f;
    c.view->zoomX = zoomX;
    c.view->zoomY = zoomY;
    c.view->scrollX = c.view->scrollY = scroll;
    // The table coordinates of the view centre (80, 50) are appended after the pixels, so a wrong
    // zoom or scroll shows up even where the drawn pixels happen to agree.
    return picture(*c.view, 160, 100) + Seen{c.view->recttotablex(80), c.view->recttotabley(50)};
}

// A glide table view of the steps and curve height, with strips; its
// picture, press and move answers.
Seen glideView(Rig& rig, std::uint64_t steps, CCoord curveHeight, float value) {
    auto slopes = testsupport::probeStrip(7, 10, 2 * 20 * 21 + 21);
    auto buttons = testsupport::probeStrip(8, 10, 10);
    ZMGlideTable table(&rig.info, true);
    table.init(steps, 1);
    for (std::uint64_t i = 0; i < steps; ++i) {
        // Even steps take the value under test and odd steps take 0, each with a glide of 1, so 3
        // and 1 (or NaN and 0) give the same picture only if the view limits the value.
        table.setValue(0, i, i % 2 == 0 ? value : 0.f);
        table.setGlide(0, i, 1);
    }
    ZMGlideTableView view(CRect(0, 0, 40, 30), nullptr, 0, rig.frame());
    view.table = &table;
    view.curveHeight = curveHeight;
    view.slopeStrip = slopes.get();
    view.buttonStrip = buttons.get();
    CPoint p(5, 5);
    // The press at (5, 5) falls on the first step; its answer follows the pixels in the result.
    const double down = answer(view.onMouseDown(p, kLButton));
    return picture(view, 40, 30) + Seen{down};
}

// A data matrix view of the shape in a 16 x 16 view: picture, press, wheel.
Seen matrixView(Rig& rig, std::uint64_t columns, std::uint64_t rows) {
    auto strip = testsupport::probeStrip(5, 16, 32);
    ZMDataMatrixPolyFloat matrix(&rig.info, true);
    matrix.init(columns, rows, 1, 3);
    for (std::uint64_t x = 0; x < columns; ++x) {
        for (std::uint64_t y = 0; y < rows; ++y) {
            matrix.setValue(x, y, 2);
        }
    }
    ZMDataMatrixView view(CRect(0, 0, 16, 16), nullptr, 0, rig.frame());
    view.init(&matrix, strip.get());
    CPoint p(8, 8);
    const double down = answer(view.onMouseDown(p, kLButton));
    // The wheel's bool answer is stored as 1 or 0 beside the press answer.
    const double wheel = view.onWheel(p, 1.f, 0) ? 1.0 : 0.0;
    return picture(view, 16, 16) + Seen{down, wheel};
}

// Each case builds two independent setups, runs the faulty one and its sound counterpart (or the
// blank picture), and compares the results; the overrun counter covers every case together.
TEST(GridViewFaults, BadSettingsAndStatesActAsTheirSoundCounterpartsOrNotAtAll) {
    Rig rig;
    struct Case {
        const char* what;
        std::function<Seen()> seen;
        std::function<Seen()> expected;
    };
    const Case cases[] = {
        {"wheel on 2 ... 10 moves by 0.0175 of the span",
         [&] {
             // With 10-pixel entries over 160 columns, x 35 hits entry 3 and x 45 hits entry 4;
             // 0.0175 of the span 8 is 0.14, so 6 rises to 6.14 and entry 4, set to 10 by 4 % 5 /
             // 4 = 1, falls to 9.86.
             TableCase c(rig, 16, kTableEditable | kTableInterpolate, 2.f, 10.f);
             c.table.setValue(3ul, 6.f);
             c.view->onWheel(CPoint(35, 50), 1.f, 0);
             c.view->onWheel(CPoint(45, 50), -1.f, 0);
             // Rounding to four decimals hides float noise in the step.
             return Seen{std::round(c.table.getValue(3ul) * 1e4) / 1e4, std::round(c.table.getValue(4ul) * 1e4) / 1e4};
         },
         [] {
             return Seen{6.14, 9.86};
         }},
        {"zero and default lines of 2 ... 10 stay in the graph",
         [&] {
             // The flag is added after construction through fetch_or, while the counterpart gets
             // it in the constructor; both must draw the same lines.
             TableCase c(rig, 16, kTableEditable | kTableNoBackground, 2.f, 10.f);
             c.table.defaultValue = 6.f;
             c.view->showZeroLine = c.view->showDefaultLine = true;
             c.table.flags.fetch_or(kTableInterpolate);
             c.view->zoomX = 1.f;  // no curve: only the lines
             return picture(*c.view, 160, 120);
         },
         [&] {
             TableCase c(rig, 16, kTableEditable | kTableNoBackground | kTableInterpolate, 2.f, 10.f);
             c.view->zoomX = 1.f;
             COffscreenContext image(nullptr, 160, 120, kWhiteCColor);
             c.view->draw(&image);
             image.setFrameColor(CColor{0, 0, 200, 255});
             // With 2 ... 10 on a 100-high view, the minimum 2 maps to y 100 and the default 6
             // maps to y 50 (half of the span 8).
             image.drawLine(CPoint(0, 100), CPoint(160, 100));  // the zero line: at the minimum
             image.drawLine(CPoint(0, 50), CPoint(160, 50));    // the default 6: half way
             const unsigned char* bytes = image.getMemory();
             return Seen(bytes, bytes + 160 * 120 * 4);
         }},
        {"an empty table: no press, no menu, no wheel, the view width",
         [&] {
             // A 0-entry table: the right press, the menu, the wheel and the x mapping must all be
             // no-ops.
             TableCase c(rig, 0, kTableEditable | kTableInterpolate);
             MenuProbe menu(rig.frame());
             c.view->addMenu(&menu);
             CPoint p(50, 50);
             const double down = answer(c.view->onMouseDown(p, kRButton));
             const double wheel = c.view->onWheel(p, 1.f, 0) ? 1.0 : 0.0;
             c.view->updateGraphBuffer();
             return Seen{down, static_cast<double>(menu.opened), wheel, static_cast<double>(c.view->getOptimalWidth()),
                         c.view->recttotablex(50)}
                    + picture(*c.view, 160, 100);
         },
         [] {
             // The order matches the seen side: press answer, menu opens, wheel answer, optimal
             // width, table x at 50, then the pixels.
             return Seen{answer(kMouseEventNotHandled), 0, 0, 160, 0} + blank(160, 100);
         }},
        {"glide 2 as 1", [&] { return glideRow(rig, 2.f); }, [&] { return glideRow(rig, 1.f); }},
        {"glide NaN as 0", [&] { return glideRow(rig, kNaN); }, [&] { return glideRow(rig, 0.f); }},
        {"zoom 1.5 as 1, scroll -1 as 0", [&] { return zoomed(rig, 1.5f, 1.5f, -1.f); },
         [&] { return zoomed(rig, 1.f, 1.f, 0.f); }},
        {"zoom NaN as 0", [&] { return zoomed(rig, kNaN, kNaN, 0.5f); }, [&] { return zoomed(rig, 0.f, 0.f, 0.5f); }},
        {"film entries at 40 on 0 ... 15 draw nothing; the outline list read inside its count",
         [&] {
             // A strip of 16 frames, each 100 pixels high; values 40 and -3 lie outside both the 0
             // ... 15 range and the strip.
             auto strip = testsupport::probeStrip(5, 10, 100 * 16);
             TableCase c(rig, 16, kTableEditable | kTableInteger, 0.f, 15.f);
             // The outline list holds 15 heights while entry values reach 15, so a read by value
             // would go one past its end.
             const std::vector<std::int64_t> heights(15, 50);
             c.view->cellBitmap = strip.get();
             c.view->valueHeights = &heights;
             for (unsigned long i = 0; i < 16; ++i) {
                 c.table.setValue(i, i == 6 ? 40.f : (i == 9 ? -3.f : 15.f));
             }
             COffscreenContext image(nullptr, 160, 100, kWhiteCColor);
             c.view->draw(&image);
             // Columns 65 and 95 fall in entries 6 and 9 (the bad values) and must show no strip;
             // column 75 falls in entry 7, value 15, so it must show strip row 1510.
             return Seen{static_cast<double>(testsupport::spotAt(image, 65, 10).id),
                         static_cast<double>(testsupport::spotAt(image, 95, 10).id),
                         static_cast<double>(testsupport::spotAt(image, 75, 10).row)};
         },
         [] {
             return Seen{-1, -1, 15 * 100 + 10};
         }},
        {"a 0 x 0 matrix", [&] { return matrixView(rig, 0, 0); },
         [] {
             return blank(16, 16) + Seen{answer(kMouseEventNotHandled), 0};
         }},
        {"32 columns in 16 pixels", [&] { return matrixView(rig, 32, 1); },
         [] {
             // 32 columns in 16 pixels gives cells half a pixel wide, too narrow to draw or hit.
             return blank(16, 16) + Seen{answer(kMouseEventNotHandled), 0};
         }},
        {"a glide table of 0 steps", [&] { return glideView(rig, 0, 20, 1.f); },
         [] { return blank(40, 30) + Seen{answer(kMouseEventNotHandled)}; }},
        {"a curve band of height 0", [&] { return glideView(rig, 4, 0, 1.f); },
         [] { return blank(40, 30) + Seen{answer(kMouseEventNotHandled)}; }},
        {"glide values 3 draw as 1", [&] { return glideView(rig, 4, 20, 3.f); },
         [&] { return glideView(rig, 4, 20, 1.f); }},
        {"glide values NaN draw as 0", [&] { return glideView(rig, 4, 20, kNaN); },
         [&] { return glideView(rig, 4, 20, 0.f); }},
        {"button values past the strip, reaching past it or not numbers draw nothing",
         [&] {
             auto strip = testsupport::probeStrip(9, 10, 25);  // two and a half frames
             ZMBtnLine line(&rig.info, true);
             // maxValue 9 but the strip has only two and a half 10-pixel frames, so value 9, NaN,
             // -1e30 and 3 each ask for a frame the strip cannot give whole.
             line.maxValue = 9.f;
             line.init(4, 1);
             line.setValue(0, 0, 9.f);
             line.setValue(0, 1, kNaN);
             line.setValue(0, 2, -1e30f);
             line.setValue(0, 3, 3.f);  // the half frame
             ZMBtnLineView view(CRect(0, 0, 40, 10), nullptr, 0, rig.frame());
             view.line = &line;
             view.bitmap = strip.get();
             view.radioMode = 1;
             const Seen drawn = picture(view, 40, 10);
             CPoint p(5, 5);
             view.onMouseDown(p, kLButton);  // a radio toggle of 9: off
             // The picture must stay blank, and the radio press must still turn button 0 from 9 to
             // 0.
             return drawn + Seen{line.getValue(0, 0)};
         },
         [] { return blank(40, 10) + Seen{0}; }},
    };
    // The counter is reset once before all cases, so the check at the end sums every case.
    CBitmap::resetOverrunCount();
    for (const Case& c : cases) {
        // The case text names the failing case in the report.
        EXPECT_EQ(c.expected(), c.seen()) << c.what;
    }
    EXPECT_EQ(0, CBitmap::overrunCount());
}

}  // namespace
