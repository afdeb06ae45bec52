// The polygon object view at editor size (1024 x 640), each against a fifth
// of the editor's 25 ms tick (5 ms): a compositing pass of three grouped
// views of 200 sprites of 32 x 32 each (one picture cleared, 600 sprites
// blended, one copy onto the frame's image, the frame drawn whole), and the
// kit drawing form with 500 sprites and with 1,000 filled rects (the
// background, the copies and every object drawn by the kit).
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Graphs/ZMPolyObjectView.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace gui_objects_bench {

namespace {

constexpr int kW = 1024, kH = 640;

// A 128 x 32 sheet of four 32 x 32 sprites with soft edges: opaque
// middles, translucent rims, clear corners.
CBitmap* spriteSheet() {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int dx = x % 32 - 16, dy = y - 16, d2 = dx * dx + dy * dy;
            const auto alpha = static_cast<unsigned char>(d2 < 144 ? 255 : (d2 < 256 ? 120 : 0));
            rgba.insert(rgba.end(), {static_cast<unsigned char>(60 * (x / 32) + 40), static_cast<unsigned char>(4 * y),
                                     static_cast<unsigned char>(2 * x), alpha});
        }
    }
    return new CBitmap(rgba.data(), 128, 32);
}

// The owner's arrays of n objects of 32 x 32 spread over the view (seeded
// so that every view of a group lies differently).
struct ObjectTable {
    ObjectTable(int n, int seed, bool colours) {
        for (auto& column : columns) {
            column.resize(static_cast<std::size_t>(n));
        }
        unsigned state = 12345u + static_cast<unsigned>(seed) * 7919u;
        const auto next = [&state](unsigned range) {
            state = state * 1103515245u + 12345u;
            return static_cast<float>((state >> 8) % range);
        };
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            columns[ZMPolyObjectView::kX][i] = next(kW - 24) - 8.f;
            columns[ZMPolyObjectView::kY][i] = next(kH - 24) - 8.f;
            columns[ZMPolyObjectView::kWidth][i] = colours ? 8.f + next(40) : 32.f;
            columns[ZMPolyObjectView::kHeight][i] = colours ? 8.f + next(40) : 32.f;
            columns[ZMPolyObjectView::kAlpha][i] = 128.f + next(128);
            columns[ZMPolyObjectView::kSourceX][i] = 32.f * static_cast<float>(i % 4);
            columns[ZMPolyObjectView::kSourceY][i] = 0.f;
            columns[ZMPolyObjectView::kRed][i] = next(256);
            columns[ZMPolyObjectView::kGreen][i] = next(256);
            columns[ZMPolyObjectView::kBlue][i] = next(256);
        }
        count = static_cast<float>(n);
    }
    void attach(ZMPolyObjectView& view) {
        for (int s = 0; s < ZMPolyObjectView::kSourceCount; ++s) {
            view.objectSources[s] = columns[static_cast<std::size_t>(s)].data();
        }
        view.objectCountSource = &count;
        view.saveLocal();
    }
    std::array<std::vector<float>, ZMPolyObjectView::kSourceCount> columns;
    float count = 0.f;
};

struct Stage {
    Stage() : frame(new ZMFrame(CRect(0, 0, kW, kH))), view(std::make_unique<HeadlessFrameView>(frame)) {}
    ~Stage() {
        view.reset();
        frame->forget();
        sheet->forget();
    }
    ZMFrame* frame;
    std::unique_ptr<HeadlessFrameView> view;
    CBitmap* sheet = spriteSheet();
};

void GroupPass(benchmark::State& state) {
    Stage stage;
    ZMPolyBlitGroup group;
    std::vector<std::unique_ptr<ObjectTable>> tables;
    for (int v = 0; v < 3; ++v) {
        tables.push_back(std::make_unique<ObjectTable>(200, v, false));
        auto* objects = new ZMPolyObjectView(CRect(0, 0, kW, kH), nullptr, v, stage.frame);
        objects->sprite = stage.sheet;
        objects->alphaFromSource = true;
        objects->blitGroup = &group;
        tables.back()->attach(*objects);
        objects->setupSuperBlit(nullptr, false);
        objects->saveLocal();
        stage.frame->addView(objects);
    }
    for (auto _ : state) {
        stage.view->render();  // one pass: the frame's draw count moves on
    }
}

void KitForm(benchmark::State& state, int mode, int n) {
    Stage stage;
    ObjectTable table(n, 0, mode != ZMPolyObjectView::kSprites);
    auto* objects = new ZMPolyObjectView(CRect(0, 0, kW, kH), nullptr, 0, stage.frame);
    objects->sprite = stage.sheet;
    objects->objectMode = mode;
    table.attach(*objects);
    stage.frame->addView(objects);
    COffscreenContext screen(nullptr, kW, kH);
    for (auto _ : state) {
        objects->draw(&screen);
    }
}

void KitSprites(benchmark::State& state) {
    KitForm(state, ZMPolyObjectView::kSprites, 500);
}

void KitRects(benchmark::State& state) {
    KitForm(state, ZMPolyObjectView::kFilledRects, 1000);
}

}  // namespace

BENCHMARK(GroupPass)->Name("GuiObjects/Group3x200Sprites1024x640")->Unit(benchmark::kMillisecond);
BENCHMARK(KitSprites)->Name("GuiObjects/Kit500Sprites1024x640")->Unit(benchmark::kMillisecond);
BENCHMARK(KitRects)->Name("GuiObjects/Kit1000Rects1024x640")->Unit(benchmark::kMillisecond);

}  // namespace gui_objects_bench
