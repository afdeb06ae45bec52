// The step-sequencer engine on its own, as the plug-in object drives it:
// every step a random slice (step random "ANY") and Loop type 15, the
// transport playing with positions from the sample count, under the FTZ/DAZ
// guard of the audio path.
//   BM_EngineSlicesAndLoops/<rate>/<block>: 120 BPM, tempo mode 1.
//   BM_EngineStepStarts/<block>: 499 BPM, tempo mode 3 (about 1767 samples
//   per step), so that step starts come often.
// Counters: "ns_per_sample" (mean time per stereo sample frame inside
// PreProcessReplacing) and "max_block_us" (the longest single block; on a
// loaded machine it includes the time the thread was preempted).
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EngineDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace engine_bench {

namespace {

constexpr long kNoiseFrames = 1 << 16;

void runEngine(benchmark::State& state, float sampleRate, double tempo, float tempoMode, int block) {
    testsupport::EngineDriver drive(sampleRate, tempo, tempoMode);
    ZMGridwarpEngine& engine = drive.engine;
    engine.workLeft.alloc(static_cast<unsigned long>(block));
    engine.workRight.alloc(static_cast<unsigned long>(block));
    for (int c = 0; c < ZMGridwarpEngine::kStepsPerBar; ++c) {
        drive.setStep(ZMGridwarpEngine::kSlice, c, 17.0f);
        drive.setStep(ZMGridwarpEngine::kLoop, c, 15.0f);
    }
    const testsupport::StereoBuffer noise = testsupport::makeNoise(kNoiseFrames, 4321);
    testsupport::StereoBuffer buffer(static_cast<std::size_t>(block));
    QXSystemInfo& info = drive.ctx.info;
    info.isPlaying = 1.0f;

    ZMDenormalGuard guard;
    long readPos = 0;
    double longest = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        if (readPos + block > kNoiseFrames)
            readPos = 0;
        std::memcpy(buffer.left.data(), noise.left.data() + readPos, sizeof(float) * static_cast<std::size_t>(block));
        std::memcpy(buffer.right.data(), noise.right.data() + readPos, sizeof(float) * static_cast<std::size_t>(block));
        readPos += block;
        info.ppqPos = static_cast<double>(drive.position) / info.samplesPerBeat;
        info.ppqPosF = static_cast<float>(info.ppqPos);
        const auto start = std::chrono::steady_clock::now();
        engine.PreProcessReplacing(buffer.left.data(), buffer.right.data(), block);
        const auto stop = std::chrono::steady_clock::now();
        const double took = std::chrono::duration<double, std::nano>(stop - start).count();
        total += took;
        longest = std::max(longest, took);
        drive.position += block;
        benchmark::DoNotOptimize(buffer.left.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_sample"] = frames > 0.0 ? total / frames : 0.0;
    state.counters["max_block_us"] = longest * 1e-3;
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void BM_EngineSlicesAndLoops(benchmark::State& state) {
    runEngine(state, static_cast<float>(state.range(0)), 120.0, 1.0f, static_cast<int>(state.range(1)));
}

void BM_EngineStepStarts(benchmark::State& state) {
    runEngine(state, 44100.0f, 499.0, 3.0f, static_cast<int>(state.range(0)));
}

}  // namespace

BENCHMARK(BM_EngineSlicesAndLoops)->ArgsProduct({{44100, 96000}, {32, 64, 128, 256, 512, 1024}});
BENCHMARK(BM_EngineStepStarts)->Arg(32);

}  // namespace engine_bench
