// The effect run around a module that does nothing, with all five
// parameters moving (a bipolar sine curve, a saw curve, the envelope
// follower, a gliding stepped random and the mix on a linear curve): the
// cost of the run itself (motions, ticks, mixer) per stereo frame. Same
// setting as the module benchmarks: seeded stereo noise, 44.1 kHz, 120 BPM,
// host blocks of 32 and 512 samples, FTZ/DAZ set.
#include "bench/effect_bench.h"

#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"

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

// runSamples: length of each run; the benchmark starts a new run (with
// fade-in and fade-out) whenever one has been played whole.
void runEffectRunBench(benchmark::State& state, double runSamples) {
    testsupport::EffectContext ctx(44100.0f, 120.0);
    ZMEffect idle(0, 5, ctx.info, nullptr);
    ZM_EffectRun run(ctx.info);
    ZM_SLM_SPECIAL slot = movingSlot();
    const int hostBlock = static_cast<int>(state.range(0));
    const testsupport::StereoBuffer noise = testsupport::makeNoise(kEffectBenchNoiseFrames, 12345);
    testsupport::StereoBuffer block(static_cast<size_t>(hostBlock));

    ZMDenormalGuard guard;
    run.prepare(runSamples, &idle, &slot, false);
    long readPos = 0;
    for (auto _ : state) {
        if (readPos + hostBlock > kEffectBenchNoiseFrames)
            readPos = 0;
        std::memcpy(block.left.data(), noise.left.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
        std::memcpy(block.right.data(), noise.right.data() + readPos, sizeof(float) * static_cast<size_t>(hostBlock));
        readPos += hostBlock;
        if (run.elapsed >= run.runLength)
            run.prepare(runSamples, &idle, &slot, false);
        run.process(block.left.data(), block.right.data(), hostBlock);
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * hostBlock;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

} // namespace

// One run for the whole benchmark.
BENCHMARK_CAPTURE(runEffectRunBench, FiveMotionsOneRun, 3600.0 * 44100.0)->Arg(32)->Arg(512);
// A new run every step (a sixteenth at 120 BPM).
BENCHMARK_CAPTURE(runEffectRunBench, FiveMotionsStepRuns, 5512.5)->Arg(32)->Arg(512);
