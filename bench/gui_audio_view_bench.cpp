// The audio view over a 10-minute sample at 44.1 kHz (26,460,000 frames of
// 16-bit sample data) in an 800 x 200 view with its bars: a draw with the
// peaks stale at zoom 0, every frame read (once per zoom or scroll change,
// target 25 ms), and a play-position move redrawn from the stored peaks (the
// idle tick's usual work, target a tenth of the editor's 25 ms tick).
#include "Shared/ZMLib/GUI/SampleEditors/ZMAudioView.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace gui_audio_view_bench {

namespace {

constexpr int kFrames = 10 * 60 * 44100;

// The sample, made once: a 110 Hz tone under a slow swell with a little
// noise, so that every column has a different peak.
ZMSampleData& longSample() {
    static ZMSampleData* sample = [] {
        std::vector<short> s(static_cast<std::size_t>(kFrames));
        unsigned noise = 1;
        for (int i = 0; i < kFrames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double t = i / 44100.0;
            const double swell = 0.5 + 0.4 * std::sin(0.05 * t);
            const double v = swell * std::sin(2.0 * 3.14159265358979 * 110.0 * t)
                             + 0.05 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
            s[static_cast<std::size_t>(i)] = static_cast<short>(v * 32000.0);
        }
        auto* d = new ZMSampleData();
        d->load(s.data(), nullptr, kFrames, 44100.f);
        return d;
    }();
    return *sample;
}

struct Stage {
    Stage() : screen(nullptr, 823, 220), view(CRect(0, 0, 823, 220), nullptr, 0, nullptr, false) {
        longSample().ready.store(0);  // taken: the view's idle poll has no load to notice
        view.setData(&longSample());
        view.draw(&screen);
    }
    COffscreenContext screen;
    ZMAudioView view;
};

void StalePeaks(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        stage.view.peaksStale = true;
        stage.view.draw(&stage.screen);
        benchmark::DoNotOptimize(stage.view.columnPeaks[400]);
    }
}

void MarkerMove(benchmark::State& state) {
    Stage stage;
    ZMSampleData& sample = longSample();
    float position = 0.f;
    for (auto _ : state) {
        position += 33075.f;  // 0.75 s: the marker steps a column or two
        if (position >= kFrames)
            position = 0.f;
        sample.playPosition.store(position);
        stage.view.update(nullptr);
        stage.view.draw(&stage.screen);
        benchmark::DoNotOptimize(stage.view.markerPosition);
    }
}

}  // namespace

BENCHMARK(StalePeaks)->Name("GuiAudioView/StalePeaks10min")->Unit(benchmark::kMillisecond);
BENCHMARK(MarkerMove)->Name("GuiAudioView/MarkerMove10min")->Unit(benchmark::kMillisecond);

}  // namespace gui_audio_view_bench
