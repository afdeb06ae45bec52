// The raster layer at editor sizes, each against a tenth of the editor's
// 25 ms tick (2.5 ms): the filled and the bipolar render of an 800 x 200
// graph with the copy into a draw context, a scope frame (sampling a
// 48,000-sample ring, rendering and copying), a flexible table view of a
// 4,096-point curve over 800 columns (sampling, rendering, the fading frame
// and the copy), and a waveform render (a changed cycle count, then the
// copy).
#include "Shared/ZMLib/GUI/Graphs/ZMScopeView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMTableFlexView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMWaveFormView.h"
#include "Shared/ZMLib/GUI/Raster/ZMBufferDraw.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace gui_raster_bench {

namespace {

constexpr CCoord kW = 800, kH = 200;
constexpr CColor kLine{236, 204, 120, 255}, kBack{22, 25, 30, 255}, kFill{62, 104, 146, 255};

// A busy curve from 0 to 1: every column a different row, many turns.
float busy(float t) {
    return 0.5f + 0.3f * std::sin(2.f * std::numbers::pi_v<float> * 7.f * t)
           + 0.15f * std::sin(2.f * std::numbers::pi_v<float> * 61.f * t);
}

void fillValues(ZMBufferDraw& r) {
    for (CCoord i = 0; i <= kW; ++i) {
        r.values[i] = busy(static_cast<float>(i) / static_cast<float>(kW));
    }
}

void RendererStyle(benchmark::State& state, bool bipolar) {
    COffscreenContext screen(nullptr, kW, kH);
    ZMBufferDraw renderer(CRect(0, 0, kW, kH));
    renderer.setColors(kLine, kBack, kFill);
    fillValues(renderer);
    renderer.pixelBuffer->draw(&screen, renderer.rect, CPoint(0, 0));  // creates the surface
    for (auto _ : state) {
        if (bipolar) {
            renderer.bufferDrawFillBipolar(&screen);
        } else {
            renderer.bufferDrawFill(&screen);
        }
        benchmark::DoNotOptimize(renderer.pixelBuffer->pixels[kW / 2]);
    }
}

void Filled(benchmark::State& state) {
    RendererStyle(state, false);
}

void Bipolar(benchmark::State& state) {
    RendererStyle(state, true);
}

void ScopeFrame(benchmark::State& state) {
    std::vector<float> ring(48000);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ring[i] = busy(static_cast<float>(i) / 4800.f);
    }
    unsigned position = 0;
    COffscreenContext screen(nullptr, kW, kH);
    ZMScopeView scope(CRect(0, 0, kW, kH), nullptr, 0, nullptr);
    scope.ringRenderer.ring = ring.data();
    scope.ringRenderer.position = &position;
    scope.ringRenderer.length = static_cast<unsigned>(ring.size());
    scope.draw(&screen);
    for (auto _ : state) {
        position = (position + 1200) % 48000;  // a 25 ms tick of audio at 48 kHz
        scope.update(nullptr);
        scope.draw(&screen);
    }
}

class Curve4096 : public ZMFlexValueSource {
public:
    Curve4096() : points(4097) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            points[i] = busy(static_cast<float>(i) / 4096.f);
        }
    }
    std::int32_t getNumValues() override { return 4096; }
    float getValueAt(float position) override {
        const auto i = static_cast<std::size_t>(position);
        const float f = position - static_cast<float>(i);
        return points[i] + (points[i + 1] - points[i]) * f;
    }

private:
    std::vector<float> points;
};

void FlexView(benchmark::State& state) {
    Curve4096 curve;
    COffscreenContext screen(nullptr, kW, kH);
    ZMTableFlexView view(CRect(0, 0, kW, kH), nullptr, 0, nullptr);
    view.setColors(kLine, kBack, kFill);
    view.setSource(&curve);
    view.setFrame(kBack, 4);
    view.draw(&screen);
    for (auto _ : state) {
        view.update(nullptr);
        view.draw(&screen);
    }
}

void WaveForm(benchmark::State& state) {
    float shape = 0.f, cycles = 0.3f;
    COffscreenContext screen(nullptr, kW, kH);
    ZMWaveFormView view(CRect(0, 0, kW, kH), nullptr, 0, nullptr);
    view.setColors(kLine, kBack, kFill);
    view.shapeSource = &shape;
    view.cyclesSource = &cycles;
    view.frameRings = 3;
    view.draw(&screen);
    for (auto _ : state) {
        cycles = cycles == 0.3f ? 0.31f : 0.3f;
        view.update(nullptr);
        view.draw(&screen);
    }
}

}  // namespace

BENCHMARK(Filled)->Name("GuiRaster/Filled800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(Bipolar)->Name("GuiRaster/Bipolar800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(ScopeFrame)->Name("GuiRaster/Scope48k800x200")->Unit(benchmark::kMillisecond);
BENCHMARK(FlexView)->Name("GuiRaster/Flex4096on800")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveForm)->Name("GuiRaster/WaveForm800x200")->Unit(benchmark::kMillisecond);

}  // namespace gui_raster_bench
