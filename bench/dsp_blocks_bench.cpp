// ZMDirectFilter per type with the cutoff changing every 32 samples, and a
// pair of ZMBsmallfilter, on seeded stereo noise at -12 dBFS and 44.1 kHz
// under the FTZ/DAZ guard; host blocks of 32 and 512 samples, "per_frame" =
// time per stereo frame. The filters are not effect modules, so they are driven
// directly on the effect bench's context and noise rather than through
// runEffectBench.
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"
#include "bench/effect_bench.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace dsp_blocks_bench {

namespace {

template <class Process>
void runFilterBench(benchmark::State& state, Process process) {
    const int hostBlock = static_cast<int>(state.range(0));
    const testsupport::StereoBuffer noise = effectBenchNoise();
    testsupport::StereoBuffer block(static_cast<std::size_t>(hostBlock));
    ZMDenormalGuard guard;
    long readPos = 0;
    for (auto _ : state) {
        if (readPos + hostBlock > kEffectBenchNoiseFrames)
            readPos = 0;
        std::memcpy(block.left.data(), noise.left.data() + readPos,
                    sizeof(float) * static_cast<std::size_t>(hostBlock));
        std::memcpy(block.right.data(), noise.right.data() + readPos,
                    sizeof(float) * static_cast<std::size_t>(hostBlock));
        readPos += hostBlock;
        for (int done = 0; done < hostBlock; done += 32)
            process(block.left.data() + done, block.right.data() + done, std::min(32, hostBlock - done));
        benchmark::DoNotOptimize(block.left.data());
        benchmark::DoNotOptimize(block.right.data());
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * hostBlock;
    state.counters["per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(frames));
}

void DirectFilter(benchmark::State& state, int type) {
    testsupport::EffectContext ctx;
    ZMDirectFilter filter(ctx.info);
    filter.prepare(type, 0.3f, 0.6f);
    int tick = 0;
    runFilterBench(state, [&](float* l, float* r, int n) {
        // A new cutoff at every control tick: a slow sweep up and down.
        const int phase = tick++ % 256;
        const float cutoff = 0.2f + 0.6f * static_cast<float>(phase < 128 ? phase : 256 - phase) / 128.0f;
        filter.clock(type, cutoff, 0.6f, 32);
        filter.blockprocessReal(l, r, n);
    });
}

void SmallFilter(benchmark::State& state) {
    testsupport::EffectContext ctx;
    ZMBsmallfilter left(1, 0.11f, ctx.info), right(1, 0.11f, ctx.info);
    left.f = right.f = 0.05;
    runFilterBench(state, [&](float* l, float* r, int n) {
        left.blockprocess(l, n);
        right.blockprocess(r, n);
    });
}

}  // namespace

BENCHMARK_CAPTURE(DirectFilter, type0_svf_highpass, 0)->Arg(32)->Arg(512);
BENCHMARK_CAPTURE(DirectFilter, type1_two_pole, 1)->Arg(32)->Arg(512);
BENCHMARK_CAPTURE(DirectFilter, type2_svf_lowpass4, 2)->Arg(32)->Arg(512);
BENCHMARK_CAPTURE(DirectFilter, type3_comb, 3)->Arg(32)->Arg(512);
BENCHMARK_CAPTURE(DirectFilter, type4_ladder, 4)->Arg(32)->Arg(512);
BENCHMARK(SmallFilter)->Arg(32)->Arg(512);

}  // namespace dsp_blocks_bench
