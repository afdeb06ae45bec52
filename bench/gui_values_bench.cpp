// Value widgets and lists: a list view of 128 rows (8 visible) drawn from
// its cached picture against the same list rendered in full, and a knob on
// a 199-frame strip drawn at 100 values. Figures are the wall-clock time of
// one operation (real_time, in microseconds).
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Lists/ZMListView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace gui_values_bench {

namespace {

// Holds a 400 x 300 frame and the headless view built on it; frame is declared before view, so it
// is already set when view's initialiser reads it.
struct Rig {
    Rig() : frame(new ZMFrame(CRect(0, 0, 400, 300))), view(std::make_unique<HeadlessFrameView>(frame)) {}
    // The view goes first, while the frame it was built on is still held, and forget then drops
    // the frame. The font member is destroyed only after this body runs.
    ~Rig() {
        view.reset();
        frame->forget();
    }
    ZMFrame* frame;
    std::unique_ptr<HeadlessFrameView> view;
    CFontDesc font{"NettoOffc", 12};
};

ZMListView* makeList(Rig& rig) {
    // A 200 x 128 list filled with 128 entries, "Preset 0" to "Preset 127". Its body points at the
    // rig's font, so the rig must outlive the list.
    auto* list = new ZMListView(CRect(0, 0, 200, 128), nullptr, 0, rig.frame, false, 10);
    list->body->font = &rig.font;
    for (int i = 0; i < 128; ++i) {
        list->addEntry(("Preset " + std::to_string(i)).c_str());
    }
    rig.frame->addView(list);
    return list;
}

void ListCopy(benchmark::State& state) {
    Rig rig;
    ZMListView* list = makeList(rig);
    COffscreenContext target(nullptr, 200, 128);
    // This untimed first draw renders the cached picture. Each draw in the loop should then only
    // copy it, and the renderCount check after the loop confirms that.
    list->draw(&target);
    for (auto _ : state) {
        list->draw(&target);
    }
    if (list->renderCount != 1) {
        state.SkipWithError("the cached picture was rendered again");
    }
}

void ListRender(benchmark::State& state) {
    Rig rig;
    ZMListView* list = makeList(rig);
    COffscreenContext target(nullptr, 200, 128);
    for (auto _ : state) {
        // Marking the list dirty before each draw forces the full render that ListCopy avoids.
        list->needsRedraw = true;
        list->draw(&target);
    }
}

void KnobStrip(benchmark::State& state) {
    constexpr int kPitch = 48, kFrames = 199;
    // 199 frames of 48 x 48 stacked vertically at 4 bytes a pixel, every byte set to 128.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kPitch) * kPitch * kFrames * 4, 128);
    auto* strip = new CBitmap(rgba.data(), kPitch, kPitch * kFrames);
    ZMKnob knob(CRect(0, 0, kPitch, kPitch), nullptr, 0, nullptr, strip, kPitch, kFrames, 1.f);
    COffscreenContext target(nullptr, kPitch, kPitch);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // i / 99 runs from 0 to 1 inclusive (i = 50 gives about 0.505), so one timed iteration
            // is 100 set-and-draw pairs.
            knob.setValue(static_cast<float>(i) / 99.f);
            knob.draw(&target);
        }
    }
    strip->forget();
}

}  // namespace

BENCHMARK(ListCopy)->Name("GuiValues/ListCopy128")->Unit(benchmark::kMicrosecond);
BENCHMARK(ListRender)->Name("GuiValues/ListRender128")->Unit(benchmark::kMicrosecond);
BENCHMARK(KnobStrip)->Name("GuiValues/KnobStrip199x100")->Unit(benchmark::kMicrosecond);

}  // namespace gui_values_bench
