// The breakpoint envelope editor's full redraw against the editor's
// full-redraw target (8 ms): an 800 x 300 editor with every layout option
// (button column, value displays, zoom strip, grid lines, filled curve), 63
// points with varied curvatures, drawn whole into an offscreen context.
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/GUI/Graphs/ZMFlexEnvelopeView.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <benchmark/benchmark.h>

namespace gui_envelope_bench {

namespace {

void FullRedraw(benchmark::State& state) {
    constexpr int kW = 800, kH = 300;
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    ZMFlexEnvelope envelope(info);
    float beat = 480.f;
    envelope.beatLength = &beat;
    envelope.flags = kFlexButtonColumn | kFlexValueDisplays | kFlexZoomStrip | kFlexGridLines | kFlexFilled
                     | kFlexSustain | kFlexRelease;
    for (int k = 1; envelope.numPoints < ZMFlexEnvelope::kMaxPoints; ++k)
        envelope.insertpoint(47 * k, static_cast<float>((k * 37) % 100) / 100.f);
    for (int k = 1; k < envelope.numPoints - 1; ++k)
        envelope.setSlopeRelativ(k, static_cast<float>((k * 29) % 100) / 100.f);
    envelope.playPosition = 1500;
    COffscreenContext screen(nullptr, kW, kH);
    CRect size(0, 0, kW, kH);
    ZMFlexEnvelopeView view(size, nullptr, 0, nullptr, false);
    view.setEnvelope(&envelope);
    view.zoom = 0.8f;  // 6,144 of 30,720 units: every point in view
    for (auto _ : state) {
        view.setDirty(true);
        view.draw(&screen);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(FullRedraw)->Name("GuiEnvelope/FullRedraw800x300")->Unit(benchmark::kMillisecond);

}  // namespace gui_envelope_bench
