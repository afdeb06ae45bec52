// The wrapper's process procedure driven by the host library: a stereo
// instance, a mono instance and a stereo instance with the master bypass on,
// at blocks of 64 and 512 samples with 0 or 256 MIDI packets per block.
// The counter "time_per_sample" is the time per sample frame (shown as ns).
#include "Host/AAXHostCollection.h"
#include "Host/AAXHostInstance.h"
#include "Shared/AAXWrapper/ZODIRWrapperEntry.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include "bench/temp_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace aax_wrapper_process_bench {

namespace {

using PrivateFolders = BenchTempHome;

enum Kind { kStereo = 0, kMono = 1, kBypass = 2 };

void BM_WrapperProcess(benchmark::State& state) {
    static PrivateFolders folders;
    static AAXHostCollection collection;
    static const bool described = collection.describe(&GetEffectDescriptions) == kAAXSuccess;
    if (!described) {
        state.SkipWithError("the wrapper did not describe itself");
        return;
    }
    const auto kind = static_cast<Kind>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int packets = static_cast<int>(state.range(2));

    std::string error;
    auto instance =
        AAXHostInstance::create(collection, kind == kMono ? AAXHostLayout::Mono : AAXHostLayout::Stereo, &error);
    if (!instance || instance->initialize() != kAAXSuccess) {
        state.SkipWithError("no instance");
        return;
    }
    instance->transport().setPlaying(true);
    instance->setParameter("2", 0.5);
    if (kind == kBypass)
        instance->setBypass(true);

    std::vector<float> inL(n, 0.25f), inR(n, -0.25f), outL(n), outR(n);
    const float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    const double ticksPerBlock = n / (44100.0 * 120.0 / 60.0) * 960000.0;
    double ticks = 0.0;
    instance->process(inputs, outputs, n);  // delivers the initial packets

    for (auto _ : state) {
        for (int p = 0; p < packets; ++p)
            instance->midi().add(static_cast<std::uint32_t>(p * n / packets), 0xB0, 20, 64);
        instance->transport().setTickPosition(static_cast<std::int64_t>(ticks));
        instance->process(inputs, outputs, n);
        ticks += ticksPerBlock;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["time_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(kind == kStereo ? "stereo" : kind == kMono ? "mono" : "bypass");
}

BENCHMARK(BM_WrapperProcess)->ArgsProduct({{kStereo, kMono, kBypass}, {64, 512}, {0, 256}});

}  // namespace

}  // namespace aax_wrapper_process_bench
