#pragma once
// Benchmark harness of the effect modules: builds a module on a
// QXSystemInfo at 44.1 kHz (or 96 kHz), 120 BPM and control rate 32, and
// times it with
// the effect run's calling pattern (testsupport::EffectDriver: blocks of at
// most 32 samples on the control grid, every parameter sent and clock()
// after each 32 samples) under the FTZ/DAZ guard of the audio path. The
// input is seeded stereo noise at -12 dBFS (peak), or silence. Each
// benchmark reports "per_frame": the time per stereo frame (for example
// 8.6ns), and, after the timed loop, plays five more seconds of audio
// block by block, timing each (thread CPU time): "max_block_us" and
// "p99_block_us" are the longest and the 99th-percentile block time of
// those in microseconds.
//
//   // in bench/<name>_bench.cpp:
//   #include "bench/effect_bench.h"
//   auto makeDelay = [](ZMSystemInfo& info) {
//       auto m = std::make_unique<ZMDelay>(3, info, nullptr);
//       m->setParameter(0, 0.5f);
//       return m;
//   };
//   STEPCAIRN_MODULE_BENCH(DELAY, makeDelay);       // "Module/DELAY/block:32/silence:0" ...
//   STEPCAIRN_EFFECT_BENCH(DelayDraining, makeDelay); // "runEffectBench/DelayDraining/32" ...
//
// STEPCAIRN_MODULE_BENCH registers the figure of one module that `make
// bench` summarises: host blocks of 32 and 512 samples at 44.1 kHz, each on
// noise (silence:0) and on silence (silence:1), and block 512 on noise at
// 96 kHz ("Module/DELAY/block:512/silence:0/rate:96000").
// STEPCAIRN_EFFECT_BENCH registers a further variant at blocks 32 and 512
// on noise at 44.1 kHz.
//
// EffectBenchOptions::form times a library module in the Block calling form
// (blockprocess, clock on the module's control period: 32 here).
//
// The factory returns a std::unique_ptr to the module with its parameters
// set; the driver sends these values at every tick (a MovingParams module
// turns them into moving values). The whole timing loop is one run
// (prepareWithTotalRunTime once, with a run of an hour) unless
// EffectBenchOptions::restartEvery asks for a new run every that many
// samples (at host-block boundaries), as a step sequencer would.
//
// Fixed iteration counts: with the environment variable
// STEPCAIRN_BENCH_ITERATIONS set to N, every benchmark registered here runs
// exactly N iterations once. `make bench` uses this to count instructions
// with callgrind: all the work of one iteration happens inside
// stepcairnBenchBlock (never inlined), so
//   valgrind --tool=callgrind --toggle-collect='stepcairnBenchBlock*' ...
// collects exactly N blocks and nothing of the set-up (the block-time pass
// is left out then).
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <time.h>
#include <vector>

struct EffectBenchOptions {
    long restartEvery = 0;  // samples per run; 0: one run for the whole benchmark
    // How the driver calls the module: Wet (blockprocessWet every 32 samples,
    // the FX bank's modules) or Block (blockprocess on the module's control
    // period, library modules that mix themselves).
    testsupport::EffectCallForm form = testsupport::EffectCallForm::Wet;
};

// Noise frames the input is read from, cycling.
constexpr long kEffectBenchNoiseFrames = 1 << 16;
// Peak level of the input noise: -12 dBFS.
constexpr float kEffectBenchNoiseAmplitude = 0.25118864f;
// Seed of the input noise.
constexpr std::uint32_t kEffectBenchNoiseSeed = 12345;

// The input of every effect benchmark: seeded noise at -12 dBFS.
inline testsupport::StereoBuffer effectBenchNoise() {
    return testsupport::makeNoise(kEffectBenchNoiseFrames, kEffectBenchNoiseSeed, kEffectBenchNoiseAmplitude);
}

// The fixed iteration count asked for by STEPCAIRN_BENCH_ITERATIONS, or 0.
inline long effectBenchFixedIterations() {
    const char* text = std::getenv("STEPCAIRN_BENCH_ITERATIONS");
    if (text == nullptr)
        return 0;
    const long n = std::strtol(text, nullptr, 10);
    return n > 0 ? n : 0;
}

// Applies the fixed iteration count, when one is asked for.
inline benchmark::internal::Benchmark* effectBenchIterations(benchmark::internal::Benchmark* b) {
    if (const long n = effectBenchFixedIterations(); n > 0)
        b->Iterations(n);
    return b;
}

// Where one iteration reads its input from: the noise, cycling, or silence.
class EffectBenchSource {
public:
    EffectBenchSource(bool silence, int hostBlock)
        : silence_(silence),
          noise_(silence ? testsupport::StereoBuffer() : effectBenchNoise()),
          zeros_(static_cast<size_t>(hostBlock)) {}

    // The next host block of input, left and right.
    const float* left() const { return silence_ ? zeros_.left.data() : noise_.left.data() + pos_; }
    const float* right() const { return silence_ ? zeros_.right.data() : noise_.right.data() + pos_; }
    void advance(int hostBlock) {
        if (silence_)
            return;
        pos_ += hostBlock;
        if (pos_ + hostBlock > kEffectBenchNoiseFrames)
            pos_ = 0;
    }

private:
    bool silence_;
    testsupport::StereoBuffer noise_;
    testsupport::StereoBuffer zeros_;
    long pos_ = 0;
};

// One iteration of an effect benchmark: a new run when one is due, the
// input block copied into the work block, the block processed. Never
// inlined, so that instruction counts can be taken over exactly these
// calls.
[[gnu::noinline]] inline void stepcairnBenchBlock(testsupport::EffectDriver& driver, const float* inL, const float* inR,
                                                  float* left, float* right, int hostBlock, long restartEvery,
                                                  double runSamples, long& inRun) {
    std::memcpy(left, inL, sizeof(float) * static_cast<size_t>(hostBlock));
    std::memcpy(right, inR, sizeof(float) * static_cast<size_t>(hostBlock));
    if (restartEvery > 0 && inRun >= restartEvery) {
        driver.start(runSamples);
        inRun = 0;
    }
    driver.process(left, right, hostBlock);
    inRun += hostBlock;
}

// The calling thread's CPU time in microseconds: unlike the wall clock it
// does not count the time the thread spends preempted, so block times on a
// busy machine show the code's own variation.
inline double threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// What one reading of threadCpuMicroseconds() adds to a measured time
// (the median of 255 empty measurements; on some virtual machines the
// clock is a system call of a microsecond). Measured once.
inline double threadCpuOverhead() {
    static const double overhead = [] {
        std::vector<double> empty(255);
        for (double& e : empty) {
            const double start = threadCpuMicroseconds();
            e = threadCpuMicroseconds() - start;
        }
        std::sort(empty.begin(), empty.end());
        return empty[empty.size() / 2];
    }();
    return overhead;
}

// Times count more calls of block() one by one (thread CPU time, less the
// clock's own cost) and
// reports the longest and the 99th-percentile time in microseconds as
// "max_block_us" and "p99_block_us" (not in fixed-iteration runs, whose
// instruction counts must hold only the timed loop).
template <class Block>
void reportBlockTimes(benchmark::State& state, long count, Block block) {
    if (effectBenchFixedIterations() > 0 || count <= 0)
        return;
    std::vector<double> times(static_cast<size_t>(count));
    const double overhead = threadCpuOverhead();
    for (double& t : times) {
        const double start = threadCpuMicroseconds();
        block();
        t = std::max(0.0, threadCpuMicroseconds() - start - overhead);
    }
    std::sort(times.begin(), times.end());
    state.counters["max_block_us"] = times.back();
    state.counters["p99_block_us"] = times[static_cast<size_t>(0.99 * static_cast<double>(times.size() - 1))];
}

// Arguments: host block, silence (0 or 1) and, optionally, the sample rate
// (default 44100).
template <class Factory>
void runEffectBench(benchmark::State& state, Factory make, EffectBenchOptions options = {}) {
    const float rate = state.range(2) > 0 ? static_cast<float>(state.range(2)) : 44100.0f;
    testsupport::EffectContext ctx(rate, 120.0);
    std::unique_ptr<ZMEffect> module = make(ctx.info);
    testsupport::EffectDriver driver(*module, options.form);
    const int hostBlock = static_cast<int>(state.range(0));
    const bool silence = state.range(1) != 0;
    EffectBenchSource source(silence, hostBlock);
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));
    const double runSamples =
        options.restartEvery > 0 ? static_cast<double>(options.restartEvery) : 3600.0 * static_cast<double>(rate);

    ZMDenormalGuard guard;
    driver.start(runSamples);
    long inRun = 0;
    auto one = [&] {
        stepcairnBenchBlock(driver, source.left(), source.right(), block.left.data(), block.right.data(), hostBlock,
                            options.restartEvery, runSamples, inRun);
        source.advance(hostBlock);
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        one();
    const double frames = static_cast<double>(state.iterations()) * hostBlock;
    // Time per stereo frame, shown with its unit (for example "8.6ns").
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    reportBlockTimes(state, static_cast<long>(5.0 * rate) / hostBlock, one);
}

// Registers "Module/NAME" at host blocks of 32 and 512, each on noise and
// on silence at 44.1 kHz, and at block 512 on noise at 96 kHz; FACTORY (and optionally an EffectBenchOptions) as for
// runEffectBench. NAME is the module's FX name with blanks written as "_".
#define STEPCAIRN_MODULE_BENCH(NAME, ...)                                                                              \
    static benchmark::internal::Benchmark* const stepcairn_module_bench_##NAME = effectBenchIterations(                \
        benchmark::RegisterBenchmark("Module/" #NAME, [](benchmark::State& s) { runEffectBench(s, __VA_ARGS__); })     \
            ->ArgNames({"block", "silence", "rate"})                                                                   \
            ->ArgsProduct({{32, 512}, {0, 1}, {44100}})                                                                \
            ->Args({512, 0, 96000}))

// Registers NAME at host blocks of 32 and 512 on noise; FACTORY (and
// optionally an EffectBenchOptions) as for runEffectBench.
#define STEPCAIRN_EFFECT_BENCH(NAME, ...)                                                                              \
    BENCHMARK_CAPTURE(runEffectBench, NAME, __VA_ARGS__)->Args({32, 0, 44100})->Args({512, 0, 44100})
