// Slice sampler:
//   SliceSampler/Process/voices:V/pitch:P/block:B  V voices of a 20 s
//       stereo sample at P semitones rendered in blocks of B; a voice that
//       ends is triggered again; "per_sample" = seconds per stereo output
//       sample of the whole block (all voices).
//   SliceSampler/SensSlice  transient slicing of a 5-minute 44.1 kHz stereo
//       steady tone (no onset stops the scan early); "per_frame" = seconds
//       per frame scanned.
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace slice_sampler_bench {

namespace {

// Puts frames of a decaying pulse train (or, without pulses, a steady tone
// in which the scan finds no onset and so runs to the end) into slot 0 and
// makes it layer 0's sample, as a load would, without a file.
void fillLayer(ZMSliceSampler& s, std::uint64_t frames, bool pulses = true) {
    ZMSliceAudioData& slot = s.sampleSlots[0];
    slot.allocate(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        const double t = pulses ? static_cast<double>(i % 22050) / 44100.0 : 0.0;
        const float v = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) * std::exp(-t * 8.0));
        slot.left[i] = v;
        slot.right[i] = 0.9f * v;
    }
    slot.count = 1;
    slot.rateRatio = 1.0f;
    slot.path = "bench";
    s.layerSlot[0] = 0;
    s.frameCount[0] = frames;
    s.rateRatio[0] = 1.0f;
    s.rangeStart[0].store(0);
    s.rangeEnd[0].store(frames);
    s.layerReady[0].store(true);
}

void Process(benchmark::State& state) {
    const auto voices = static_cast<std::uint64_t>(state.range(0));
    const auto pitch = static_cast<float>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    ZMMemoryManager memory;
    ZMSystemInfo info(block, &memory, nullptr, nullptr);
    ZMSliceSampler s(info, 0, true);
    fillLayer(s, 44100 * 20);
    s.doMathSlice();
    unsigned long next = 0;
    for (auto _ : state) {
        while (s.activeCount < voices) {
            s.trigger(next % 15, pitch, 0.05f, 0.1f, 0.5f, 0.8f, false, -1.0f);
            ++next;
        }
        s.process();
        benchmark::DoNotOptimize(s.outLeft);
    }
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Process)
    ->Name("SliceSampler/Process")
    ->ArgNames({"voices", "pitch", "block"})
    ->ArgsProduct({{1, 8, 16}, {0, 7}, {64, 1024}});

void SensSlice(benchmark::State& state) {
    ZMMemoryManager memory;
    ZMSystemInfo info(256, &memory, nullptr, nullptr);
    ZMSliceSampler s(info, 0, true);
    const std::uint64_t frames = 44100ull * 300;
    fillLayer(s, frames, false);
    for (auto _ : state) {
        s.doSensSlice(0.5f);
        benchmark::DoNotOptimize(s.markerCount[0].load());
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(frames),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SensSlice)->Name("SliceSampler/SensSlice")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace slice_sampler_bench
