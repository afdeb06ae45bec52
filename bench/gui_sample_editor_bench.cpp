// The sample editors against a tenth of the editor's 25 ms tick (2.5 ms):
// a full draw of an 800 x 400 mapping editor with 128 filled zones (each
// with a sample, its root marked, the current one named) and with 400 zones
// (outlined only, past 300), and a zone view of 48 one-key zones drawn from
// a zone picture, 20 pixels a key.
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMMappingEditor.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMZoneView.h"
#include "Shared/ZMLib/Sampler/ZMSampleZone.h"
#include "Shared/ZMLib/Zones/ZMFloatZone.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace gui_sample_editor_bench {

namespace {

constexpr CCoord kW = 800, kH = 400;

// Zone i covers key i % 128 on velocity layer i / 128, so 128 zones fill one layer and 400 reach a
// fourth; currentZone takes zones[60], so count must exceed 60.
void Mapping(benchmark::State& state, int count) {
    static const CFontDesc font("NettoOffc", 12);
    auto* frame = new ZMFrame(CRect(0, 0, kW, kH));
    frame->defaultFont = &font;
    std::vector<short> wave(256);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        // A sawtooth repeating every 64 samples: i = 0 gives -16000 and i = 63 gives 15500, inside
        // the range of short.
        wave[i] = static_cast<short>((static_cast<int>(i) % 64 - 32) * 500);
    }
    std::vector<ZMSampleZone*> zones;
    for (int i = 0; i < count; ++i) {
        const int key = i % 128, layer = i / 128;
        auto* z = new ZMSampleZone(key, key);
        z->lowVelocity = layer * 32;
        // Layer 3 (zones 384 to 399) gets velocities 96 to 127.
        z->highVelocity = layer * 32 + 31;
        z->sample.load(wave.data(), nullptr, static_cast<int>(wave.size()), 44100.f);
        z->sample.name = "sample";
        zones.push_back(z);
    }
    auto* editor = new ZMMappingEditor(CRect(0, 0, kW, kH), nullptr, 0, frame, false);
    editor->sampleZones = &zones;
    editor->currentZone = zones[60];
    COffscreenContext screen(nullptr, kW, kH);
    // The first draw stays outside the timed loop, so each timed draw repeats an already drawn
    // state.
    editor->draw(&screen);
    for (auto _ : state) {
        editor->draw(&screen);
    }
    // The editor goes before the frame, and before the zones it points at, which are deleted last.
    editor->forget();
    frame->forget();
    for (ZMSampleZone* z : zones) {
        delete z;
    }
}

void Mapping128(benchmark::State& state) {
    Mapping(state, 128);
}

void Mapping400(benchmark::State& state) {
    Mapping(state, 400);
}

void ZoneView48(benchmark::State& state) {
    constexpr CCoord kKey = 20, kStrip = 40;
    // Eight 40-pixel frames stacked in one 20-pixel-wide picture; frame f gets grey 60 + 20 f,
    // from 60 up to 200, inset one pixel at the sides and two at top and bottom.
    COffscreenContext picture(nullptr, kKey, 8 * kStrip, kBlackCColor);
    for (int f = 0; f < 8; ++f) {
        const auto grey = static_cast<std::uint8_t>(60 + 20 * f);
        picture.setFillColor(CColor{grey, grey, 200, 255});
        picture.drawRect(CRect(1, f * kStrip + 2, kKey - 1, (f + 1) * kStrip - 2), kDrawFilled);
    }
    auto* strip = new CBitmap(picture);
    ZMFloatZoneHandler handler(nullptr, 0, true);
    for (int key = 0; key < 48; ++key) {
        ZMZone* z = handler.createZone(0);
        z->setHiLoKey(key, key);
        handler.addZone(z);
    }
    // 48 keys at 20 pixels each make the view 960 pixels wide, and it is one 40-pixel frame high.
    auto* view = new ZMZoneView(CRect(0, 0, 48 * kKey, kStrip), nullptr, 0, nullptr, &handler);
    view->zoneBitmap = strip;
    view->bitmapAlpha = 200;
    COffscreenContext screen(nullptr, 48 * kKey, kStrip);
    view->draw(&screen);
    for (auto _ : state) {
        view->draw(&screen);
    }
    view->forget();
    strip->forget();
}

}  // namespace

BENCHMARK(Mapping128)->Name("GuiSampleEditor/Mapping128Zones800x400")->Unit(benchmark::kMillisecond);
BENCHMARK(Mapping400)->Name("GuiSampleEditor/Mapping400Zones800x400")->Unit(benchmark::kMillisecond);
BENCHMARK(ZoneView48)->Name("GuiSampleEditor/ZoneView48BitmapZones")->Unit(benchmark::kMillisecond);

}  // namespace gui_sample_editor_bench
