// The anti-aliased curve renderer and its views at editor sizes, each
// against a tenth of the editor's 25 ms tick (2.5 ms): a whole render of an
// 800 x 200 image (thickness 0.5, fill to the middle row with a gradient per
// row), a curve view of 800 values converting, rendering and copying its
// picture over a draw context, and a cable view of 32 cables over 800 x 300
// with a hit grid of 8 drawing them anew (one cable moved per tick) and
// copying the picture.
#include "Shared/ZMLib/GUI/Graphs/ZMBufferAlphaView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMCableView.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferAlpha.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace gui_curves_bench {

namespace {

constexpr int kW = 800, kH = 200;

// A busy curve from 0 to 1: every column a different row, many turns.
float busy(float t) {
    return 0.5f + 0.3f * std::sin(2.f * std::numbers::pi_v<float> * 7.f * t)
           + 0.15f * std::sin(2.f * std::numbers::pi_v<float> * 61.f * t);
}

void TransferBufferToImage(benchmark::State& state) {
    ZMBufferAlpha renderer(kW, kH, nullptr);
    renderer.thickness = 0.5f;
    renderer.fillStyle = ZMBufferAlpha::kFillToMiddle;
    renderer.setFillColor(CColor{62, 124, 186, 255}, 200);
    renderer.setFillColorRight(CColor{210, 70, 70, 255}, 40);
    renderer.setFillMode(ZMBufferAlpha::kGradientRows);
    for (int i = 0; i <= kW; ++i) {
        renderer.heights[static_cast<std::size_t>(i)] = busy(static_cast<float>(i) / kW) * (kH - 1);
    }
    for (auto _ : state) {
        renderer.transferBufferToImage();
        benchmark::DoNotOptimize(renderer.pixels[kW * 2]);
    }
}

// Answers true on every tick: the view converts and renders each time.
class Always : public ZMRedrawMonitor {
public:
    bool needsRedraw() override { return true; }
};

void CurveView(benchmark::State& state) {
    std::vector<float> values(kW);
    for (int i = 0; i < kW; ++i) {
        values[static_cast<std::size_t>(i)] = busy(static_cast<float>(i) / kW);
    }
    COffscreenContext screen(nullptr, kW, kH);
    ZMBufferAlphaView view(CRect(0, 0, kW, kH), nullptr, 0, nullptr);
    view.renderer->fillStyle = ZMBufferAlpha::kFillUnder;
    view.renderer->setFillColor(CColor{62, 124, 186, 255}, 160);
    view.setExternBuffer(values.data(), kW);
    view.monitor = std::make_unique<Always>();
    for (auto _ : state) {
        view.update(nullptr);
        view.draw(&screen);
    }
}

void Cables(benchmark::State& state) {
    constexpr int kCables = 32, kCableH = 300;
    std::vector<float> xA(kCables), hA(kCables), xB(kCables), hB(kCables), sag(kCables), red(kCables, 200.f),
        green(kCables, 120.f), blue(kCables, 80.f);
    for (int i = 0; i < kCables; ++i) {
        const auto f = static_cast<float>(i);
        xA[i] = std::fmod(f * 37.f, 780.f) + 5.f;
        xB[i] = std::fmod(f * 151.f + 300.f, 780.f) + 5.f;
        hA[i] = std::fmod(f * 53.f, 260.f) + 20.f;
        hB[i] = std::fmod(f * 97.f + 80.f, 260.f) + 20.f;
        sag[i] = 0.2f + 0.025f * f;
    }
    float pointer[3] = {400.f, 150.f, -1.f};
    COffscreenContext screen(nullptr, kW, kCableH);
    ZMCableView view(CRect(0, 0, kW, kCableH), nullptr, 0, nullptr);
    view.setExternData(xA.data(), hA.data(), xB.data(), hB.data(), sag.data(), kCables, red.data(), green.data(),
                       blue.data());
    view.setIndexResolution(8);
    view.setIndexPtr(&pointer[0], &pointer[1], &pointer[2]);
    int tick = 0;
    for (auto _ : state) {
        hA[0] = (++tick % 2 == 0) ? 20.f : 21.f;  // one cable moves: all are drawn anew
        view.update(nullptr);
        view.draw(&screen);
    }
}

}  // namespace

BENCHMARK(TransferBufferToImage)->Name("GuiCurves/Transfer800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(CurveView)->Name("GuiCurves/CurveView800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(Cables)->Name("GuiCurves/Cables32on800x300")->Unit(benchmark::kMillisecond);

}  // namespace gui_curves_bench
