// Pages of the step-data views: the table editor in its four drawings, the
// data matrix in its three draw modes, the glide table with and without its
// slope strip, and button lines. Every film strip is drawn here with the kit.
#include "Shared/ZMLib/GUI/Grid/ZMBtnLineView.h"
#include "Shared/ZMLib/GUI/Grid/ZMDataMatrixView.h"
#include "Shared/ZMLib/GUI/Grid/ZMGlideTableView.h"
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"
#include "Shared/ZMLib/Grid/ZMBtnLine.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "Shared/ZMLib/Grid/ZMGlideTable.h"
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tools/view_gallery/Gallery.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The page colours; kPanel and kDim also make the Stripes background.
constexpr CColor kPanel{30, 33, 38, 255};
constexpr CColor kAccent{236, 204, 120, 255};
constexpr CColor kSoft{120, 150, 190, 255};
constexpr CColor kDim{70, 76, 86, 255};
constexpr CColor kRim{150, 156, 166, 255};

// Built at the first call and shared by every table view as its label font.
CFontDesc& stripFont() {
    static CFontDesc font("NettoOffc", 7);
    return font;
}

// Each call keeps a new ZMSystemInfo on the stage. Each page calls it once and hands the result to
// all of its models.
ZMSystemInfo& systemInfo(GalleryStage& stage) {
    return stage.keep<ZMSystemInfo>(64, nullptr, nullptr, nullptr);
}

// A table view with the page's colours.
ZMTableView* tableView(GalleryStage& stage, const CRect& r, ZMTable& table) {
    // Colours and font are set before the table is attached. Callers change fields on the returned
    // view afterwards, as the bipolar view does with lineColour.
    auto* view = stage.add(new ZMTableView(r, nullptr, 0, stage.frame, false));
    view->backColour = kPanel;
    view->barColour = kAccent;
    view->lineColour = kDim;
    view->secondColour = kSoft;
    view->beatLabelColour = CColor{40, 40, 44, 255};
    view->font = &stripFont();
    view->fontSize = 7;
    view->setColors(kAccent, kPanel, CColor{92, 110, 140, 255});
    view->setTable(&table);
    return view;
}

// ---- ZMTableView.

void tableViewPage(GalleryStage& stage) {
    ZMSystemInfo& info = systemInfo(stage);
    // The top strip's fill is the library colour 10.
    ZMLIB::setZMColor(kZMColour10, CColor{176, 180, 188, 255});
    // Two columns 345 apart and rows 150 apart. It returns the 335 x 120 view rectangle 20 pixels
    // under the caption; for example, column 1 and row 2 give (355, 328, 690, 448).
    const auto place = [&](int column, int row, const char* title) {
        const int x = 10 + column * 345, y = 8 + row * 150;
        stage.caption(CRect(x, y, x + 335, y + 16), title);
        return CRect(x, y + 20, x + 335, y + 140);
    };

    // Curve through 8 beats, beat grid, top strip, loop strip, play marker.
    auto& curve = stage.keep<ZMTable>(info, 16ul);
    // 16 values over 8 beats, two per beat.
    curve.setBeats(8.f, kTableReset);
    curve.flags = kTableDefaultFlags | kTableBeatGrid | kTableTopStrip;
    // Two sine cycles over the table, with a swing that falls from 0.38 toward 0.19 at the end.
    for (std::uint64_t i = 0; i < curve.size; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(curve.size);
        curve.setValueRelative(static_cast<unsigned long>(i),
                               0.5f + 0.38f * std::sin(2.f * std::numbers::pi_v<float> * 2.f * t) * (1.f - 0.5f * t));
    }
    // The loop runs from 4 to 12 of the 16 values.
    curve.setLoopS(static_cast<float>(curve.size) * 0.25f);
    curve.setLoopE(static_cast<float>(curve.size) * 0.75f);
    // 16 * 5 / 8 = 10. The returned value is unused; only the call matters.
    curve.getValue(static_cast<unsigned long>(curve.size * 5 / 8));  // the play position
    tableView(stage, place(0, 0, "curve: 8 beats, grid, top strip, loop strip, marker"), curve);

    // 32 bars over 8 beats with gaps, the current one marked.
    auto& bars = stage.keep<ZMTable>(info, 32ul);
    // Set directly, where the curve above used setBeats with kTableReset.
    bars.beats = 8.f;
    // The default flags without interpolation and separators, plus the beat grid and top strip.
    bars.flags = (kTableDefaultFlags & ~kTableInterpolate & ~kTableSeparators) | kTableBeatGrid | kTableTopStrip;
    for (unsigned long i = 0; i < 32; ++i) {
        // (i * 7) % 11 in tenths, giving 0, 0.7, 0.3, 1.0, and so on, always within 0 to 1.
        bars.setValueRelative(i, static_cast<float>((i * 7) % 11) / 10.f);
    }
    // The loop runs from 4 to 20, and step 9 is marked as current.
    bars.setLoopS(4.f);
    bars.setLoopE(20.f);
    bars.getValue(9ul);
    tableView(stage, place(1, 0, "bars: beat grid (gaps), top strip, loop strip, mark"), bars);

    // Bipolar bars on -1 ... 1 with separators, the zero and default lines.
    auto& bipolar = stage.keep<ZMTable>(info, 16ul);
    // The range is -1 to 1 with the default at 0.5, so the default line sits apart from the zero
    // line.
    bipolar.minimum = -1.f;
    bipolar.maximum = 1.f;
    bipolar.defaultValue = 0.5f;
    bipolar.flags = kTableEditable | kTableBipolar | kTableSeparators;
    for (unsigned long i = 0; i < 16; ++i) {
        // Values within -0.9 to 0.9, inside the -1 to 1 range, given through setValue rather than
        // setValueRelative.
        bipolar.setValue(i, std::sin(static_cast<float>(i) * 0.7f) * 0.9f);
    }
    ZMTableView* bipolarView =
        tableView(stage, place(0, 1, "bipolar bars, separators, zero and default lines"), bipolar);
    // Set after tableView; lineColour here replaces the kDim set there.
    bipolarView->showZeroLine = true;
    bipolarView->showDefaultLine = true;
    bipolarView->lineColour = kRim;

    // A film strip of 8 frames in integer mode with its outline heights.
    auto& film = stage.keep<ZMTable>(info, 16ul);
    // A maximum of 7 with integer values gives 8 levels, one per frame.
    film.maximum = 7.f;
    film.flags = kTableEditable | kTableInteger;
    for (unsigned long i = 0; i < 16; ++i) {
        // (i * 3) % 8 steps through 0, 3, 6, 1, 4, 7, 2, 5 and then repeats.
        film.setValue(i, static_cast<float>((i * 3) % 8));
    }
    const CRect filmRect = place(1, 1, "film strip: 8 frames, integer mode, outline heights");
    // One cell per value: 335 / 16 cuts to 20 pixels wide, at the full 120 pixels high.
    const int cellWidth = static_cast<int>(filmRect.width() / 16), cellHeight = static_cast<int>(filmRect.height());
    // Eight frames stacked downward, each one cell high.
    CBitmap* cells = stage.bitmap(galleryPicture(cellWidth, cellHeight * 8, [&](CDrawContext& c) {
        for (int k = 0; k < 8; ++k) {
            // The bar height is k * 110 / 7 in integer steps. Frame 0 shows a 2-pixel bar at the
            // bottom, and frame 7 a bar from top + 6 to top + 118.
            const int top = k * cellHeight, level = (k * (cellHeight - 10)) / 7;
            c.setFillColor(kPanel);
            c.drawRect(CRect(0, top, cellWidth, top + cellHeight), kDrawFilled);
            c.setFillColor(
                CColor{static_cast<std::uint8_t>(90 + 20 * k), 120, static_cast<std::uint8_t>(200 - 15 * k), 255});
            c.drawRect(CRect(2, top + cellHeight - 4 - level, cellWidth - 2, top + cellHeight - 2), kDrawFilled);
        }
    }));
    // Outline heights for values 1 to 7, computed as 4 + v * 110 / 7: 19 for v = 1 up to 114 for v
    // = 7.
    auto& heights = stage.keep<std::vector<std::int64_t>>();
    for (int v = 1; v <= 7; ++v) {
        heights.push_back(4 + (v * (cellHeight - 10)) / 7);
    }
    ZMTableView* filmView = tableView(stage, filmRect, film);
    // The view holds the bitmap and the kept heights vector by pointer.
    filmView->cellBitmap = cells;
    filmView->frameCount = 8;
    filmView->valueHeights = &heights;
    filmView->cellLineColour = kAccent;

    // Pixel graphs: glide 0.5 filled, and bipolar.
    auto& glide = stage.keep<float>(0.5f);
    for (int k = 0; k < 2; ++k) {
        auto& steps = stage.keep<ZMTable>(info, 16ul);
        // The second graph adds kTableBipolar.
        steps.flags = kTableEditable | kTablePixelGraph | (k == 1 ? kTableBipolar : 0u);
        for (unsigned long i = 0; i < 16; ++i) {
            // Relative values within 0.05 to 0.95, with the second curve shifted by one radian.
            steps.setValueRelative(i, 0.5f + 0.45f * std::sin(static_cast<float>(i) * 1.3f + static_cast<float>(k)));
        }
        ZMTableView* view =
            tableView(stage, place(k, 2, k == 0 ? "pixel graph, glide 0.5" : "pixel graph, bipolar, glide 0.5"), steps);
        view->glideAmount = &glide;
    }
    stage.draw();  // the pixel graphs' surfaces
    stage.tick();
}
const GalleryRegistration tableViewRegistration{"ZMTableView", 700, 460, tableViewPage};

// ---- ZMDataMatrixView.

// A control that paints stripes behind a transparent view.
class Stripes : public ZMControl {
public:
    Stripes(const CRect& r, ZMFrame* frame) : ZMControl(r, nullptr, 0, frame) {}
    void draw(CDrawContext* context) override {
        // Alternating 8-pixel columns, kDim first; std::min trims the last column to the right
        // edge.
        for (CCoord x = size.left; x < size.right; x += 8) {
            context->setFillColor((x - size.left) / 8 % 2 == 0 ? kDim : kPanel);
            context->drawRect(CRect(x, size.top, std::min(x + 8, size.right), size.bottom), kDrawFilled);
        }
    }
};

void dataMatrixPage(GalleryStage& stage) {
    ZMSystemInfo& info = systemInfo(stage);
    // 16 x 4 cells of 20 pixels, so each view is 320 x 80.
    constexpr int kCell = 20, kColumns = 16, kRows = 4;
    // Frames for the values 1 to 3: a square of its own colour on white,
    // which the transparent mode leaves out.
    CBitmap* strip = stage.bitmap(galleryPicture(kCell, kCell * 3, [](CDrawContext& c) {
        const CColor colours[3] = {kSoft, kAccent, CColor{220, 110, 100, 255}};
        // Frame k is a white 20 x 20 cell with a 14 x 14 square of its colour, inset 3 pixels.
        for (int k = 0; k < 3; ++k) {
            c.setFillColor(kWhiteCColor);
            c.drawRect(CRect(0, k * kCell, kCell, (k + 1) * kCell), kDrawFilled);
            c.setFillColor(colours[k]);
            c.drawRect(CRect(3, k * kCell + 3, kCell - 3, (k + 1) * kCell - 3), kDrawFilled);
        }
    }));
    const char* titles[] = {"drawMode 0: opaque", "drawMode 1: transparent (white left out)",
                            "drawMode 2: alpha blend 128"};
    // Rows 112 pixels apart, one per draw mode.
    for (int mode = 0; mode < 3; ++mode) {
        const int y = 8 + mode * 112;
        stage.caption(CRect(10, y, 400, y + 16), titles[mode]);
        const CRect r(10, y + 20, 10 + kColumns * kCell, y + 20 + kRows * kCell);
        // The stripes are added first at the same rectangle, so the matrix view added after them
        // lies over them.
        stage.add(new Stripes(r, stage.frame));
        // Each mode gets its own matrix, kept by the stage so it lasts as long as the view.
        auto& matrix = stage.keep<ZMDataMatrixPolyFloat>(&info, true);
        matrix.init(kColumns, kRows, 1, 4);
        matrix.drawMode = static_cast<std::uint64_t>(mode);
        for (unsigned long x = 0; x < kColumns; ++x) {
            for (unsigned long y2 = 0; y2 < kRows; ++y2) {
                // Values from 0 to 3; for example, column 3 and row 1 give (3 + 2 + 3) % 4 = 0.
                matrix.setValue(x, y2, static_cast<int>((x + 2 * y2 + x * y2) % 4));
            }
        }
        auto* view = stage.add(new ZMDataMatrixView(r, nullptr, 0, stage.frame));
        view->init(&matrix, strip);
    }
    stage.tick();
}
const GalleryRegistration dataMatrixRegistration{"ZMDataMatrixView", 340, 344, dataMatrixPage};

// ---- ZMGlideTableView.

void glideTablePage(GalleryStage& stage) {
    ZMSystemInfo& info = systemInfo(stage);
    // A step width of 24, a curve height of 40 and a button row of 16, so each view is 384 x 56.
    constexpr int kStep = 24, kSteps = 16, kCurve = 40, kButtons = 16;
    // The slope strip: image k (0 ... H) a rise of k pixels on its last rows,
    // image H + e a fall of e pixels, then the connector column.
    CBitmap* slopes = stage.bitmap(galleryPicture(kStep, 2 * kCurve * (kCurve + 1) + kCurve + 1, [](CDrawContext& c) {
        c.setFrameColor(kAccent);
        c.setLineWidth(2);
        for (int k = 0; k <= kCurve; ++k) {
            // Image k starts at row k * 40, so its last row is k * 40 + 39. The line rises k
            // pixels across the 24-pixel width; image 10, for example, goes from row 439 to row
            // 429.
            const int bottom = k * kCurve + kCurve - 1;
            c.drawLine(CPoint(0, bottom), CPoint(kStep, bottom - k));
        }
        for (int e = 1; e <= kCurve; ++e) {
            // A fall of e pixels lives at image 40 + e and drops e pixels from left to right.
            const int bottom = (kCurve + e) * kCurve + kCurve - 1;
            c.drawLine(CPoint(0, bottom - e), CPoint(kStep, bottom));
        }
        c.setLineWidth(1);
        // A 1-pixel line at x 0 through the last 41 rows.
        c.drawLine(CPoint(0, 2 * kCurve * (kCurve + 1)), CPoint(0, 2 * kCurve * (kCurve + 1) + kCurve + 1));
    }));
    CBitmap* button = stage.bitmap(galleryPicture(kStep, kButtons, [](CDrawContext& c) {
        c.setFillColor(kSoft);
        c.setFrameColor(kRim);
        // A rounded rectangle, radius 3, inset 2 to 3 pixels in the 24 x 16 image, filled with
        // kSoft and outlined in kRim. The path is released after drawing.
        CGraphicsPath* path = c.roundedRect(CRect(2, 3, kStep - 3, kButtons - 3), 3, true);
        path->close();
        c.drawGraphicsPath(path, kDrawFilledAndStroked);
        path->forget();
    }));
    const float values[kSteps] = {0.2f, 0.8f, 0.8f, 0.4f, 1.f,  0.f,  0.5f,  0.5f,
                                  0.9f, 0.3f, 0.6f, 0.1f, 0.7f, 0.7f, 0.25f, 0.55f};
    // One glide flag per step, set next to each value.
    const int glides[kSteps] = {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0};
    const char* titles[] = {"slope strip", "kit lines (no slope strip)"};
    for (int k = 0; k < 2; ++k) {
        const int y = 8 + k * 90;
        stage.caption(CRect(10, y, 400, y + 16), titles[k]);
        auto& table = stage.keep<ZMGlideTable>(&info, true);
        // 16 steps in 1 row; the values go to row 0.
        table.init(kSteps, 1);
        for (unsigned long i = 0; i < kSteps; ++i) {
            table.setValue(0, i, values[i]);
            table.setGlide(0, i, static_cast<std::uint64_t>(glides[i]));
        }
        CRect r(10, y + 20, 10 + kSteps * kStep, y + 20 + kCurve + kButtons);
        // The stripes lie only behind the 40-pixel curve area, not behind the button row.
        stage.add(new Stripes(CRect(r.left, r.top, r.right, r.top + kCurve), stage.frame));
        auto* view = stage.add(new ZMGlideTableView(r, nullptr, 0, stage.frame));
        view->table = &table;
        view->curveHeight = kCurve;
        view->buttonStrip = button;
        // The second view has no slope strip, so it draws with kit lines, as its caption says.
        view->slopeStrip = k == 0 ? slopes : nullptr;
    }
    stage.tick();
}
const GalleryRegistration glideTableRegistration{"ZMGlideTableView", 404, 190, glideTablePage};

// ---- ZMBtnLineView.

// A strip of frames w x h, frame k filled with colours[k].
CBitmap* buttonFrames(GalleryStage& stage, int w, int h, const std::vector<CColor>& colours) {
    // Frames stacked downward, frame k at row k * h, each a rectangle inset 2 pixels, filled with
    // colours[k] and outlined in kRim.
    return stage.bitmap(galleryPicture(w, h * static_cast<int>(colours.size()), [&](CDrawContext& c) {
        for (std::size_t k = 0; k < colours.size(); ++k) {
            const int top = static_cast<int>(k) * h;
            c.setFillColor(colours[k]);
            c.setFrameColor(kRim);
            c.drawRect(CRect(2, top + 2, w - 2, top + h - 2), kDrawFilledAndStroked);
        }
    }));
}

void btnLinePage(GalleryStage& stage) {
    ZMSystemInfo& info = systemInfo(stage);
    constexpr int kButton = 22, kColumns = 16;
    // These strips hold 1, 2, 3 and 3 frames.
    CBitmap* onOff = buttonFrames(stage, kButton, kButton, {kAccent});
    CBitmap* withZero = buttonFrames(stage, kButton, kButton, {kDim, kAccent});
    CBitmap* levels = buttonFrames(stage, kButton, kButton, {kSoft, kAccent, CColor{220, 110, 100, 255}});
    CBitmap* highlight = buttonFrames(
        stage, kButton, kButton, {CColor{200, 230, 255, 255}, CColor{255, 240, 190, 255}, CColor{255, 200, 190, 255}});
    struct Setting {
        const char* title;
        float maxValue;
        CBitmap* strip;
        bool zeroFrame;
        bool highlighted;
    };
    const Setting settings[] = {
        {"on/off (maxValue 1)", 1.f, onOff, false, false},
        {"on/off with drawZeroFrame", 1.f, withZero, true, false},
        {"maxValue 3", 3.f, levels, false, false},
        {"maxValue 3, step 6 highlighted", 3.f, levels, false, true},
    };
    for (int k = 0; k < 4; ++k) {
        const int y = 8 + k * 52;
        stage.caption(CRect(10, y, 400, y + 16), settings[k].title);
        auto& line = stage.keep<ZMBtnLine>(&info, true);
        line.maxValue = settings[k].maxValue;
        line.init(kColumns, 1);
        for (unsigned long i = 0; i < kColumns; ++i) {
            // Values cycle within 0 to maxValue as (i * 3 + i / 4) % (maxValue + 1). With maxValue
            // 3, step 5 gives (15 + 1) % 4 = 0.
            const int levelsUp = static_cast<int>(settings[k].maxValue) + 1;
            line.setValue(0, i, static_cast<float>((i * 3 + i / 4) % static_cast<unsigned long>(levelsUp)));
        }
        // Step 6 is set on every line, but only the last view gets a highlight bitmap.
        line.highlightStep = 6;
        auto* view = stage.add(
            new ZMBtnLineView(CRect(10, y + 20, 10 + kColumns * kButton, y + 20 + kButton), nullptr, 0, stage.frame));
        view->line = &line;
        view->bitmap = settings[k].strip;
        // True only for the second line, whose strip has the extra kDim frame.
        view->drawZeroFrame = settings[k].zeroFrame;
        view->highlightBitmap = settings[k].highlighted ? highlight : nullptr;
    }
    stage.tick();
}
const GalleryRegistration btnLineRegistration{"ZMBtnLineView", 372, 218, btnLinePage};

}  // namespace
