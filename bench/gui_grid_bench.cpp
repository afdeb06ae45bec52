// The step-data views at editor sizes, each against a tenth of the editor's
// 25 ms tick (2.5 ms): a 4,096-entry table view at 800 x 200 drawn as a
// curve, as bars and as a pixel graph (rebuilt and copied), bars of 128
// entries (at 4,096 entries a bar is under a pixel wide and only the
// background is drawn), a 32 x 16 data matrix, a 64-step glide table with
// its slope strip, and a line of 64 buttons. Each draws into an offscreen
// picture; the film strips are drawn once with the kit before timing.
#include "Shared/ZMLib/GUI/Grid/ZMBtnLineView.h"
#include "Shared/ZMLib/GUI/Grid/ZMDataMatrixView.h"
#include "Shared/ZMLib/GUI/Grid/ZMGlideTableView.h"
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"
#include "Shared/ZMLib/Grid/ZMBtnLine.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"
#include "Shared/ZMLib/Grid/ZMGlideTable.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace gui_grid_bench {

namespace {

constexpr CCoord kW = 800, kH = 200;
constexpr CColor kLine{236, 204, 120, 255}, kBack{22, 25, 30, 255}, kFill{62, 104, 146, 255};

// A busy curve from 0 to 1.
float busy(float t) {
    return 0.5f + 0.3f * std::sin(2.f * std::numbers::pi_v<float> * 7.f * t)
           + 0.15f * std::sin(2.f * std::numbers::pi_v<float> * 61.f * t);
}

// A picture of w x h filled with frames of the given height, each a
// different grey band.
CBitmap* frames(CCoord w, CCoord frameHeight, int count) {
    COffscreenContext picture(nullptr, w, frameHeight * count, kBack);
    for (int k = 0; k < count; ++k) {
        const auto grey = static_cast<std::uint8_t>(40 + (k * 200) / count);
        picture.setFillColor(CColor{grey, grey, grey, 255});
        picture.drawRect(CRect(1, k * frameHeight + 1, w - 1, (k + 1) * frameHeight - 1), kDrawFilled);
    }
    return new CBitmap(picture);
}

void TableDrawing(benchmark::State& state, std::uint32_t mode, unsigned long entries) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMTable table(info, entries);
    table.flags = kTableEditable | kTableBeatGrid | kTableLoopStrip | kTableTopStrip | mode;
    table.beats = 16.f;
    for (unsigned long i = 0; i < entries; ++i) {
        table.setValueRelative(i, busy(static_cast<float>(i) / static_cast<float>(entries)));
    }
    COffscreenContext screen(nullptr, kW, kH);
    ZMTableView view(CRect(0, 0, kW, kH), nullptr, 0, nullptr, false);
    view.setColors(kLine, kBack, kFill);
    view.setTable(&table);
    view.draw(&screen);
    for (auto _ : state) {
        if ((mode & kTablePixelGraph) != 0) {
            view.updateGraphBuffer();
        }
        view.draw(&screen);
    }
}

void TableCurve(benchmark::State& state) {
    TableDrawing(state, kTableInterpolate | kTableMarkCurrent, 4096);
}

void TableBars(benchmark::State& state) {
    TableDrawing(state, kTableSeparators | kTableMarkCurrent, 4096);
}

void TableBars128(benchmark::State& state) {
    TableDrawing(state, kTableSeparators | kTableMarkCurrent | kTableConnect, 128);
}

void TablePixelGraph(benchmark::State& state) {
    TableDrawing(state, kTablePixelGraph, 4096);
}

void Matrix(benchmark::State& state) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMDataMatrixPolyFloat matrix(&info, true);
    matrix.init(32, 16, 1, 4);
    for (unsigned long x = 0; x < 32; ++x) {
        for (unsigned long y = 0; y < 16; ++y) {
            matrix.setValue(x, y, static_cast<int>((x * 7 + y * 3) % 4));
        }
    }
    const CCoord cell = 25, rowHeight = 12;
    CBitmap* strip = frames(cell, rowHeight, 3);
    COffscreenContext screen(nullptr, kW, kH);
    ZMDataMatrixView view(CRect(0, 0, 32 * cell, 16 * rowHeight), nullptr, 0, nullptr);
    view.init(&matrix, strip);
    for (auto _ : state) {
        view.draw(&screen);
    }
    strip->forget();
}

void Glide(benchmark::State& state) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMGlideTable table(&info, true);
    table.init(64, 1);
    for (unsigned long i = 0; i < 64; ++i) {
        table.setValue(0, i, busy(static_cast<float>(i) / 64.f));
        table.setGlide(0, i, i % 3 != 0 ? 1 : 0);
    }
    constexpr CCoord kStep = 12, kCurve = 40;
    CBitmap* slopes = frames(kStep, 1, 2 * kCurve * (kCurve + 1) + kCurve + 1);
    CBitmap* buttons = frames(kStep, 16, 1);
    COffscreenContext screen(nullptr, kW, kH);
    ZMGlideTableView view(CRect(0, 0, 64 * kStep, kCurve + 16), nullptr, 0, nullptr);
    view.table = &table;
    view.curveHeight = kCurve;
    view.slopeStrip = slopes;
    view.buttonStrip = buttons;
    for (auto _ : state) {
        view.draw(&screen);
    }
    slopes->forget();
    buttons->forget();
}

void Buttons(benchmark::State& state) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMBtnLine line(&info, true);
    line.maxValue = 3.f;
    line.init(64, 1);
    for (unsigned long i = 0; i < 64; ++i) {
        line.setValue(0, i, static_cast<float>(i % 4));
    }
    line.highlightStep = 9;
    CBitmap* strip = frames(12, 16, 3);
    CBitmap* highlight = frames(12, 16, 3);
    COffscreenContext screen(nullptr, kW, kH);
    ZMBtnLineView view(CRect(0, 0, 64 * 12, 16), nullptr, 0, nullptr);
    view.line = &line;
    view.bitmap = strip;
    view.highlightBitmap = highlight;
    for (auto _ : state) {
        view.draw(&screen);
    }
    strip->forget();
    highlight->forget();
}

}  // namespace

BENCHMARK(TableCurve)->Name("GuiGrid/TableCurve4096on800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(TableBars)->Name("GuiGrid/TableBars4096on800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(TableBars128)->Name("GuiGrid/TableBars128on800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(TablePixelGraph)->Name("GuiGrid/TablePixelGraph4096on800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(Matrix)->Name("GuiGrid/Matrix32x16")->Unit(benchmark::kMillisecond);
BENCHMARK(Glide)->Name("GuiGrid/Glide64")->Unit(benchmark::kMillisecond);
BENCHMARK(Buttons)->Name("GuiGrid/Buttons64")->Unit(benchmark::kMillisecond);

}  // namespace gui_grid_bench
