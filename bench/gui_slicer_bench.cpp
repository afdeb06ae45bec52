// The slice sampler's views on a 10-minute 44.1 kHz stereo file: rendering
// the whole file into the overview strip and the detail strip, both 800
// pixels wide, against the editor's full-redraw target (8 ms); and one draw
// of the panel (picture copies, 17 marker tiles and 16 voice cursors)
// while 16 voices play, against a tenth of the editor's 25 ms tick (2.5 ms).
// The marker tiles are drawn once with the kit before timing.
#include "Shared/ZMLib/GUI/Slicer/ZMAudioSliceView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMAudioZoomView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceSamplerView.h"
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace gui_slicer_bench {

namespace {

constexpr CCoord kW = 800;
constexpr std::uint64_t kTenMinutes = 600 * 44100;

// A sampler whose layer 0 holds ten minutes of a busy signal with 17
// markers spread over the file.
struct TenMinutes {
    TenMinutes() {
        ZMSliceAudioData& slot = sampler.sampleSlots[0];
        slot.allocate(kTenMinutes);
        for (std::uint64_t i = 0; i < kTenMinutes; ++i) {
            const float t = static_cast<float>(i % 44100) / 44100.0f;
            const float v = 0.6f * std::sin(6.2831853f * 110.0f * t) * std::exp(-4.0f * t)
                            + 0.2f * std::sin(6.2831853f * 3520.0f * t);
            slot.left[i] = v;
            slot.right[i] = -v;
        }
        slot.path = "ten minutes";
        slot.count = 1;
        sampler.layerSlot[0] = 0;
        sampler.frameCount[0] = kTenMinutes;
        sampler.rangeEnd[0].store(kTenMinutes);
        for (std::uint64_t k = 0; k < 17; ++k)
            sampler.markers[0][k].store(k * (kTenMinutes / 16));
        sampler.markerCount[0].store(17);
        sampler.layerReady[0].store(true);
    }
    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
    ZMSliceSampler sampler{info, 0, true};
};

// 17 tiles of 21 pixels in three rows of 93: a line and a box each.
CBitmap* tiles() {
    COffscreenContext picture(nullptr, 357, 279, kTransparentCColor);
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 17; ++k) {
            picture.setFillColor(CColor{static_cast<std::uint8_t>(120 + 60 * row), 220, 200, 200});
            picture.drawRect(CRect(21 * k + 10, 93 * row, 21 * k + 11, 93 * row + 82), kDrawFilled);
            picture.drawRect(CRect(21 * k + 2, 93 * row + 82, 21 * k + 19, 93 * row + 93), kDrawFilled);
        }
    return new CBitmap(picture);
}

void RenderBothStrips(benchmark::State& state) {
    TenMinutes file;
    ZMAudioZoomView overview(CRect(0, 0, kW, 31), nullptr, 0, nullptr, &file.sampler);
    ZMAudioSliceView detail(CRect(0, 31, kW, 124), nullptr, 1, nullptr, &file.sampler);
    for (auto _ : state) {
        overview.preDraw();
        detail.preDrawDo();
        benchmark::DoNotOptimize(detail.drawer.image());
    }
}

void PanelDrawSixteenVoices(benchmark::State& state) {
    TenMinutes file;
    ZMSliceSamplerView panel(CRect(0, 0, kW, 125), nullptr, 0, nullptr, &file.sampler);
    CBitmap* markerTiles = tiles();
    panel.detail->markerTiles = markerTiles;
    panel.overview->startHandle = markerTiles;
    panel.overview->marker = markerTiles;
    for (unsigned long k = 0; k < 16; ++k)
        file.sampler.trigger(k, 0.0f, 0.1f, 0.1f, 1.0f, 0.5f, false, -1.0f);
    for (int b = 0; b < 200; ++b)
        file.sampler.process();
    COffscreenContext screen(nullptr, kW, 125);
    panel.update(nullptr);
    panel.draw(&screen);  // renders both pictures
    int playing = 0;
    for (const auto& v : file.sampler.voices)
        playing += v.active.load() ? 1 : 0;
    state.counters["voices"] = playing;
    for (auto _ : state) {
        panel.draw(&screen);
        benchmark::DoNotOptimize(screen.getClipRect());
    }
    markerTiles->forget();
}

}  // namespace

BENCHMARK(RenderBothStrips)->Name("GuiSlicer/RenderTenMinutesInto800")->Unit(benchmark::kMillisecond);
BENCHMARK(PanelDrawSixteenVoices)->Name("GuiSlicer/PanelDraw16Voices")->Unit(benchmark::kMillisecond);

}  // namespace gui_slicer_bench
