// The effect run around a module that does nothing, with all five
// parameters moving (a bipolar sine curve, a saw curve, the envelope
// follower, a gliding stepped random and the mix on a linear curve): the
// cost of the run itself (motions, ticks, mixer) per stereo frame. Same
// setting as the module benchmarks: seeded stereo noise at -12 dBFS or
// silence, 44.1 kHz, 120 BPM, host blocks of 32 and 512 samples, FTZ/DAZ
// set; the work of one iteration lies in stepcairnBenchBlockRun, so that
// `make bench` can count its instructions.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

namespace effect_run_bench {

namespace {

ZM_SLM_SPECIAL movingSlot() {
    ZM_SLM_SPECIAL slot;
    slot.motions[0] = {0.5f, 0.9f, 0.25f, 0.25f, 7};
    slot.motions[1] = {0.1f, 0.8f, 0.25f, 0.25f, 14};
    slot.motions[2] = {0.2f, 0.9f, 0.1f, 0.3f, kMotionEnvelopeFollower};
    slot.motions[3] = {0.1f, 0.9f, 0.6f, 0.8f, kMotionSteppedRandom};
    slot.motions[4] = {1.0f, 0.3f, 0.25f, 0.25f, 1};
    return slot;
}

// One iteration: a new run (with fade-in and fade-out) when the last one
// has been played whole, then one host block.
[[gnu::noinline]] void stepcairnBenchBlockRun(ZM_EffectRun& run, ZMEffect& idle, ZM_SLM_SPECIAL& slot,
                                              double runSamples, const float* inL, const float* inR, float* left,
                                              float* right, int hostBlock) {
    std::memcpy(left, inL, sizeof(float) * static_cast<size_t>(hostBlock));
    std::memcpy(right, inR, sizeof(float) * static_cast<size_t>(hostBlock));
    if (run.elapsed >= run.runLength)
        run.prepare(runSamples, &idle, &slot, false);
    run.process(left, right, hostBlock);
}

// runSamples: length of each run at 44.1 kHz (scaled to the rate given
// as the third argument, if any).
void runEffectRunBench(benchmark::State& state, double runSamples) {
    const float rate = state.range(2) > 0 ? static_cast<float>(state.range(2)) : 44100.0f;
    runSamples *= static_cast<double>(rate) / 44100.0;
    testsupport::EffectContext ctx(rate, 120.0);
    ZMEffect idle(0, 5, ctx.info, nullptr);
    ZM_EffectRun run(ctx.info);
    ZM_SLM_SPECIAL slot = movingSlot();
    const int hostBlock = static_cast<int>(state.range(0));
    EffectBenchSource source(state.range(1) != 0, hostBlock);
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));

    ZMDenormalGuard guard;
    run.prepare(runSamples, &idle, &slot, false);
    auto one = [&] {
        stepcairnBenchBlockRun(run, idle, slot, runSamples, source.left(), source.right(), block.left.data(),
                               block.right.data(), hostBlock);
        source.advance(hostBlock);
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        one();
    const double frames = static_cast<double>(state.iterations()) * hostBlock;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    reportBlockTimes(state, static_cast<long>(5.0 * rate) / hostBlock, one);
}

}  // namespace

// A new run every step (a sixteenth at 120 BPM): the figure `make bench`
// summarises.
static benchmark::internal::Benchmark* const stepRuns =
    effectBenchIterations(benchmark::RegisterBenchmark("EffectRun/FiveMotionsStepRuns",
                                                       [](benchmark::State& s) { runEffectRunBench(s, 5512.5); })
                              ->ArgNames({"block", "silence", "rate"})
                              ->ArgsProduct({{32, 512}, {0, 1}, {44100}})
                              ->Args({512, 0, 96000}));
// One run for the whole benchmark.
BENCHMARK_CAPTURE(runEffectRunBench, FiveMotionsOneRun, 3600.0 * 44100.0)->Args({32, 0, 44100})->Args({512, 0, 44100});

}  // namespace effect_run_bench
