// The general widgets against a tenth of the editor's 25 ms tick (2.5 ms):
// one idle tick of the fading XY display at 1024 x 640 (every pixel moved
// toward the fade colour) with its copy into a draw context.
#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"
#include "Shared/ZMLib/GUI/Widgets/ZMXYDraw.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace gui_widgets_bench {

namespace {

constexpr CCoord kXYWidth = 1024, kXYHeight = 640;

void XYFadeTick(benchmark::State& state) {
    COffscreenContext screen(nullptr, kXYWidth, kXYHeight);
    ZMRawBlit raster(kXYWidth, kXYHeight);
    ZMXYDraw display(CRect(0, 0, kXYWidth, kXYHeight), nullptr, 0, nullptr);
    const CColor fade{22, 25, 30, 255};
    std::uint32_t fadeWord = 0;
    std::memcpy(&fadeWord, &fade, sizeof fadeWord);
    float decay = 0.93f;
    display.raster = &raster;
    display.fadeColour = &fadeWord;
    display.decay = &decay;
    display.draw(&screen);  // the raster takes its memory
    raster.fill(CColor{236, 204, 120, 255});
    for (auto _ : state) {
        display.update(nullptr);
        display.draw(&screen);
        benchmark::DoNotOptimize(raster.pixels[kXYWidth * kXYHeight / 2]);
    }
}

}  // namespace

BENCHMARK(XYFadeTick)->Name("GuiWidgets/XYFade1024x640")->Unit(benchmark::kMillisecond);

}  // namespace gui_widgets_bench
