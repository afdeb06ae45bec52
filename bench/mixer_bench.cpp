// Dry/wet mixer against plain scalar loops, steady and ramping. The counter
// "s_per_sample" is the time per stereo sample frame.
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace mixer_bench {

namespace {

struct Buffers {
    // Constant starting values: dry at +-0.5 and wet at +-0.25, with left positive and right
    // negative.
    explicit Buffers(int n) : dL(n, 0.5f), dR(n, -0.5f), wL(n, 0.25f), wR(n, -0.25f) {}
    std::vector<float> dL, dR, wL, wR;
};

// Iterations times n, as an inverted rate, give seconds per stereo frame.
void perSample(benchmark::State& state, int n) {
    state.counters["s_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Mode 2 at mix 0.5: scale and add on every sample.
void BM_MixerSteady(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZMDenormalGuard ftz;
    ZMDryWetMixer m(2, 0.5f);
    Buffers b(n);
    for (auto _ : state) {
        m.doMix(b.dL.data(), b.dR.data(), b.wL.data(), b.wR.data(), n);
        // DoNotOptimize and ClobberMemory make each pass's stores count, so the work is not
        // dropped.
        benchmark::DoNotOptimize(b.dL.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

// Mode 0 at mix 1: the copy.
void BM_MixerCopy(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZMDenormalGuard ftz;
    ZMDryWetMixer m(0, 1.0f);
    Buffers b(n);
    for (auto _ : state) {
        m.doMix(b.dL.data(), b.dR.data(), b.wL.data(), b.wR.data(), n);
        benchmark::DoNotOptimize(b.dL.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

// Every call starts a fresh 32-sample ramp; a block longer than 32 finishes
// steady.
void BM_MixerRamping(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZMDenormalGuard ftz;
    ZMDryWetMixer m(1, 0.3f);
    Buffers b(n);
    // Alternating targets make each call ask for a mix different from the one before it.
    bool up = false;
    for (auto _ : state) {
        m.setMix(up ? 0.7f : 0.3f);
        up = !up;
        m.doMix(b.dL.data(), b.dR.data(), b.wL.data(), b.wR.data(), n);
        benchmark::DoNotOptimize(b.dL.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

// The plain per-sample loop with fixed gains.
void BM_ScalarSteady(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // wL and wR are halved in place on every pass, and 0.25 x 2^-k falls below the smallest normal
    // float, 2^-126, after about 125 passes; the guard's scope covers the whole loop.
    ZMDenormalGuard ftz;
    Buffers b(n);
    // Gains for dry left, dry right, wet left and wet right; DoNotOptimize keeps the compiler from
    // folding them into constants.
    float g[4] = {1.0f, 1.0f, 0.5f, 0.5f};
    benchmark::DoNotOptimize(g);
    // This is the per-sample loop the mixer is compared with: wet is scaled, then added to the
    // scaled dry.
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            b.wL[i] *= g[2];
            b.wR[i] *= g[3];
            b.dL[i] = b.dL[i] * g[0] + b.wL[i];
            b.dR[i] = b.dR[i] * g[1] + b.wR[i];
        }
        benchmark::DoNotOptimize(b.dL.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

// The plain per-sample loop with ramped gains a + i * g.
void BM_ScalarRamping(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZMDenormalGuard ftz;
    Buffers b(n);
    // Start gains a and per-sample steps s: over 32 samples the dry gain goes from 0.8 to 1.11 and
    // the wet gain from 0.5 to 0.19.
    float a[4] = {0.8f, 0.8f, 0.5f, 0.5f}, s[4] = {0.01f, 0.01f, -0.01f, -0.01f};
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(s);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i);
            b.wL[i] *= a[2] + fi * s[2];
            b.wR[i] *= a[3] + fi * s[3];
            b.dL[i] = b.dL[i] * (a[0] + fi * s[0]) + b.wL[i];
            b.dR[i] = b.dR[i] * (a[1] + fi * s[1]) + b.wR[i];
        }
        benchmark::DoNotOptimize(b.dL.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

}  // namespace

// 32 is the mixer's ramp length, so a ramping block of 32 is all ramp, while a block of 512 is 32
// ramped samples followed by 480 steady ones.
BENCHMARK(BM_MixerSteady)->Arg(32)->Arg(512);
BENCHMARK(BM_MixerCopy)->Arg(32)->Arg(512);
BENCHMARK(BM_MixerRamping)->Arg(32)->Arg(512);
BENCHMARK(BM_ScalarSteady)->Arg(32)->Arg(512);
// Only at 32, the length of one mixer ramp.
BENCHMARK(BM_ScalarRamping)->Arg(32);

}  // namespace mixer_bench
