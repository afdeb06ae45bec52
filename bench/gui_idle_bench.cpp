// The widget framework's idle tick over an editor-sized frame: 8 containers
// of 60 controls each, the pointer resting on one child. "Idle" changes
// nothing (hover timing, updates and the dirty scan only); "Dirty" marks one
// child dirty, runs the tick and redraws the invalidated rect into an
// offscreen. The counter us_per_tick is the time of one tick.
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace gui_idle_bench {

namespace {

// A control that fills its rect, as a simple widget would.
class FilledControl : public ZMControl {
public:
    using ZMControl::ZMControl;
    void draw(CDrawContext* context) override {
        context->setFillColor(CColor{40, 90, 140, 255});
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
};

struct Editor {
    Editor() {
        frame = new ZMFrame(CRect(0, 0, 1024, 640));
        view = std::make_unique<HeadlessFrameView>(frame);
        for (int c = 0; c < 8; ++c) {
            const CCoord x = (c % 4) * 256, y = (c / 4) * 320;
            auto* box = new ZMViewContainer(CRect(x, y, x + 250, y + 310), nullptr, c, frame);
            box->backgroundFlags = 2;
            for (int i = 0; i < 60; ++i) {
                auto* control = new FilledControl(CRect(0, 0, 28, 28), nullptr, 1000 + c * 60 + i, frame);
                box->addControl(control, 4 + (i % 8) * 30, 4 + (i / 8) * 30);
                controls.push_back(control);
            }
            frame->addView(box);
        }
        view->setMouse(CPoint(10, 10), 0);  // on the first child of the first container
        frame->idle();
        view->clearInvalidRects();
    }
    ~Editor() {
        view.reset();
        frame->forget();
    }
    ZMFrame* frame;
    std::unique_ptr<HeadlessFrameView> view;
    std::vector<ZMControl*> controls;
};

void IdleTick(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.frame->idle();
    }
    if (!editor.view->invalidRects().empty()) {
        state.SkipWithError("an idle tick with nothing changed invalidated a rect");
    }
    state.counters["us_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DirtyTick(benchmark::State& state) {
    Editor editor;
    COffscreenContext screen(editor.frame, 1024, 640);
    std::size_t next = 0;
    for (auto _ : state) {
        editor.controls[next]->setDirty(true);
        next = (next + 37) % editor.controls.size();
        editor.frame->idle();
        for (const CRect& r : editor.view->invalidRects()) {
            editor.frame->drawRect(&screen, r);
        }
        editor.view->clearInvalidRects();
    }
    state.counters["us_per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(IdleTick)->Name("GuiIdle/Idle")->Unit(benchmark::kMicrosecond);
BENCHMARK(DirtyTick)->Name("GuiIdle/Dirty")->Unit(benchmark::kMicrosecond);

}  // namespace gui_idle_bench
