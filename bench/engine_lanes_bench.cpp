// The step-sequencer engine with all six lanes in heavy settings: random
// slices, Loop type 15, Envelope preset 1, Filter vowel preset 17, FX1 user
// slot U4 ("TONALIZER"), FX2 "REVERB" preset 1 on every other step (its tail
// rings through the off steps). Arguments: block size, sample rate, input
// (0 noise, 1 silence after a bar of noise, so that the tails decay).
// Counters: rtf (audio time / processing time), ns_per_sample (per stereo
// frame) and max_block_us (the slowest block). Flush-to-zero is on, as in
// the plug-in's audio path.
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EngineDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace engine_lanes_bench {

namespace {

using Engine = ZMGridwarpEngine;

void BM_EngineAllLanes(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const auto rate = static_cast<float>(state.range(1));
    const bool silence = state.range(2) != 0;
    const ZMDenormalGuard denormals;

    testsupport::EngineDriver drive(rate, 120.0, 1.0f);
    drive.setSteps(Engine::kSlice, {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17});
    drive.setSteps(Engine::kLoop, {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15});
    drive.setSteps(Engine::kEnvelope, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    drive.setSteps(Engine::kFilter, {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17});
    drive.setSteps(Engine::kFX1, {24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24});
    drive.setSteps(Engine::kFX2, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0});

    // One bar of noise first: every lane has started and the tails are full.
    const auto bar = static_cast<std::size_t>(16.0 * drive.runStep());
    testsupport::StereoBuffer warm = testsupport::makeNoise(bar, 5);
    drive.render(warm, block);

    testsupport::StereoBuffer input = silence ? testsupport::StereoBuffer(static_cast<std::size_t>(block))
                                              : testsupport::makeNoise(static_cast<std::size_t>(block), 6);
    testsupport::StereoBuffer buffer = input;
    double totalNs = 0.0;
    double maxNs = 0.0;
    long long samples = 0;
    for (auto _ : state) {
        std::copy(input.left.begin(), input.left.end(), buffer.left.begin());
        std::copy(input.right.begin(), input.right.end(), buffer.right.begin());
        const auto start = std::chrono::steady_clock::now();
        drive.render(buffer, block);
        const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        totalNs += ns;
        maxNs = std::max(maxNs, ns);
        samples += block;
        benchmark::DoNotOptimize(buffer.left.data());
        benchmark::ClobberMemory();
    }
    if (samples > 0 && totalNs > 0.0) {
        state.counters["ns_per_sample"] = totalNs / static_cast<double>(samples);
        state.counters["rtf"] = (static_cast<double>(samples) / rate) / (totalNs * 1e-9);
        state.counters["max_block_us"] = maxNs / 1000.0;
    }
}

BENCHMARK(BM_EngineAllLanes)->ArgsProduct({{32, 128, 512, 1024}, {44100, 96000}, {0, 1}});

}  // namespace

}  // namespace engine_lanes_bench
