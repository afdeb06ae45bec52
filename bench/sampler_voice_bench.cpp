// Grain sampler:
//   SamplerVoice/Process/block:B/grains:G  one voice playing a 10 s tone at
//       a slowly moving position, G grains overlapping (4: the default
//       interval; 16: an interval of 220 samples), B samples per process
//       call; "per_sample" = seconds per stereo output sample.
//   SamplerData/Load/cache:C  loading a 60 s 16-bit WAV at 44.1 kHz through
//       ZMSamplerPlusData::loadFile, with its ".zmaf" cache present (1) or
//       removed before every load (0, the pitch analysis runs);
//       "per_load" = seconds per load.
#include "Shared/ZMLib/Sampler/Voice/ZMSamplerPlus.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "bench/temp_home.h"
#include "tests/support/PitchSignals.h"
#include "tests/support/SamplerFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace sampler_voice_bench {

namespace {

void Process(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const int grains = static_cast<int>(state.range(1));
    ZMSystemInfo info(1024, nullptr, nullptr, nullptr);
    ZMSamplerPlusData data;
    const std::vector<float> tone = testsupport::makeMonoSine(441000, 220.0, 44100.0, 0.5f);
    float* l = ZMAlocAlignedFloat(tone.size() + 1);
    std::copy(tone.begin(), tone.end(), l);
    l[tone.size()] = 0.0f;
    data.setData(l, l, static_cast<unsigned>(tone.size()), 44100);
    ZMSamplerPlus voice;
    voice.init(0, &info, &data);
    voice.setPitch(1.25);
    voice.grainInterval = grains >= 16 ? 220.0f : 882.0f;
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    std::uint64_t position = 10000;
    for (auto _ : state) {
        voice.position = position;
        voice.process(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        position = position >= 400000 ? 10000 : position + static_cast<std::uint64_t>(block / 2);
    }
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Process)
    ->Name("SamplerVoice/Process")
    ->ArgNames({"block", "grains"})
    ->Args({32, 4})
    ->Args({200, 4})
    ->Args({32, 16})
    ->Args({200, 16});

void Load(benchmark::State& state) {
    const bool cached = state.range(0) != 0;
    BenchTempHome home;
    const std::string path = home.root + "/Tone.wav";
    const std::string cache = home.root + "/Tone.zmaf";
    testsupport::writeSampleFile(path, testsupport::makeVibratoTone(44100 * 60, 110.0, 44100.0), 44100);
    ZMSamplerPlusData data;
    data.loadFile(path.c_str(), false, nullptr);
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            std::remove(cache.c_str());
            state.ResumeTiming();
        }
        if (!data.loadFile(path.c_str(), false, nullptr))
            state.SkipWithError("load failed");
    }
    state.counters["per_load"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Load)->Name("SamplerData/Load")->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace sampler_voice_bench
