#pragma once
// Benchmark harness of the effect modules: builds a module on a
// QXSystemInfo at 44.1 kHz, 120 BPM and control rate 32, and times it with
// the effect run's calling pattern (testsupport::EffectDriver: blocks of at
// most 32 samples on the control grid, every parameter sent and clock()
// after each 32 samples) on seeded stereo noise, under the FTZ/DAZ guard of
// the audio path. Each benchmark runs at host blocks of 32 and 512 samples
// and reports "per_frame": the time per stereo frame (for example 8.6ns).
//
//   // in bench/<name>_bench.cpp:
//   #include "bench/effect_bench.h"
//   STEPCAIRN_EFFECT_BENCH(Delay, [](ZMSystemInfo& info) {
//       auto m = std::make_unique<ZMDelay>(3, info, nullptr);
//       m->setParameter(0, 0.5f);
//       return m;
//   });
//
// The factory returns a std::unique_ptr to the module with its parameters
// set; the driver sends these values at every tick. The whole timing loop is
// one run (prepareWithTotalRunTime once, with a run of an hour) unless
// EffectBenchOptions::restartEvery asks for a new run every that many
// samples (at host-block boundaries), as a step sequencer would.
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

struct EffectBenchOptions {
    long restartEvery = 0;  // samples per run; 0: one run for the whole benchmark
};

// Noise frames the input is read from, cycling.
constexpr long kEffectBenchNoiseFrames = 1 << 16;

template <class Factory>
void runEffectBench(benchmark::State& state, Factory make, EffectBenchOptions options = {}) {
    testsupport::EffectContext ctx(44100.0f, 120.0);
    std::unique_ptr<ZMEffect> module = make(ctx.info);
    testsupport::EffectDriver driver(*module);
    const int hostBlock = static_cast<int>(state.range(0));
    const testsupport::StereoBuffer noise = testsupport::makeNoise(kEffectBenchNoiseFrames, 12345);
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));
    const double runSamples = options.restartEvery > 0 ? static_cast<double>(options.restartEvery)
                                                       : 3600.0 * 44100.0;

    ZMDenormalGuard guard;
    driver.start(runSamples);
    long readPos = 0;
    long inRun = 0;
    for (auto _ : state) {
        if (readPos + hostBlock > kEffectBenchNoiseFrames)
            readPos = 0;
        std::memcpy(block.left.data(), noise.left.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
        std::memcpy(block.right.data(), noise.right.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
        readPos += hostBlock;
        if (options.restartEvery > 0 && inRun >= options.restartEvery) {
            driver.start(runSamples);
            inRun = 0;
        }
        driver.process(block.left.data(), block.right.data(), hostBlock);
        inRun += hostBlock;
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * hostBlock;
    // Time per stereo frame, shown with its unit (for example "8.6ns").
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

// Registers NAME at host blocks of 32 and 512; FACTORY (and optionally an
// EffectBenchOptions) as for runEffectBench.
#define STEPCAIRN_EFFECT_BENCH(NAME, ...) \
    BENCHMARK_CAPTURE(runEffectBench, NAME, __VA_ARGS__)->Arg(32)->Arg(512)
