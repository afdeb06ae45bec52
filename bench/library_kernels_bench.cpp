// The library's shared kernels, in nanoseconds per call: each benchmark runs
// one kernel over a 1024-value buffer of seeded noise, so the figure is the
// time per item.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectSignals.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace library_kernels_bench {

namespace {

using namespace ZMKernels;

// Built once on the first call and shared, so every benchmark sees the same 1024 values: the left
// channel of seed-11 noise at level 1.
const std::vector<float>& input() {
    static const std::vector<float> noise = testsupport::makeNoise(1024, 11, 1.0f).left;
    return noise;
}

template <class Kernel>
void runKernel(benchmark::State& state, Kernel kernel) {
    const std::vector<float>& x = input();
    // Every result is summed into sink, and sink goes to DoNotOptimize, so the compiler cannot
    // drop the kernel calls.
    float sink = 0.0f;
    for (auto _ : state) {
        for (float v : x)
            sink += kernel(v);
        benchmark::DoNotOptimize(sink);
    }
    // Items are counted per value, so the rate is per kernel call: 1000 iterations give 1,024,000
    // items.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(x.size()));
}

void BM_PolySine(benchmark::State& s) {
    runKernel(s, [](float v) { return polySine(v * 3.0f); });
}
void BM_Shape(benchmark::State& s) {
    runKernel(s, [](float v) { return shape(v * 4.0f, 0.4f); });
}
void BM_Sat(benchmark::State& s) {
    runKernel(s, [](float v) { return sat(v * 2.0f); });
}
void BM_SineLawGains(benchmark::State& s) {
    runKernel(s, [](float v) { return sineLawGains(v).wet; });
}
void BM_TangentWarp(benchmark::State& s) {
    // With noise within ±1 the frequency spans 100 to 1900 Hz; the other offset kernels here
    // spread their arguments the same way around a centre.
    runKernel(s, [](float v) { return tangentWarp(1000.0f + 900.0f * v, 44100.0f, 1.33333302f); });
}
void BM_PoleOfFrequency(benchmark::State& s) {
    runKernel(s, [](float v) { return poleOfFrequency(137.0f + 100.0f * v, 44100.0f); });
}
void BM_NoteOfFrequency(benchmark::State& s) {
    runKernel(s, [](float v) { return noteOfFrequency(440.0f + 400.0f * v); });
}
void BM_NoteFrequency(benchmark::State& s) {
    // Static, so the capture-less lambda can use it; the context is built on the first run only.
    static testsupport::EffectContext ctx;
    runKernel(s, [](float v) { return noteFrequency(ctx.info, 64.0f + 60.0f * v); });
}
void BM_AllpassStage(benchmark::State& s) {
    // The stage keeps its state from call to call and across iterations, so it is timed as a
    // running filter; the follower and quadrature pair below do the same.
    ZMAllpassStage stage;
    runKernel(s, [&stage](float v) { return stage.run(v, 0.6f); });
}
void BM_PeakFollower(benchmark::State& s) {
    ZMPeakFollower follower;
    runKernel(s, [&follower](float v) { return follower.run(v, 1e-4f); });
}
void BM_RotateReflect(benchmark::State& s) {
    float lanes[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    runKernel(s, [&lanes](float v) {
        // Adding the input to lane 0 keeps the lanes changing, and returning lane 2 makes the
        // result depend on the shuffle.
        lanes[0] += v;
        rotateReflect(lanes);
        return lanes[2];
    });
}
void BM_RotateReflectVector(benchmark::State& s) {
    __m128 lanes = _mm_setr_ps(0.1f, 0.2f, 0.3f, 0.4f);
    runKernel(s, [&lanes](float v) {
        // _mm_set_ss puts v in lane 0 with zeros in the other lanes, and lane 0 of the result is
        // returned.
        lanes = rotateReflect(_mm_add_ps(lanes, _mm_set_ss(v)));
        return _mm_cvtss_f32(lanes);
    });
}
void BM_QuadratureAllpass(benchmark::State& s) {
    ZMQuadratureAllpass q;
    const float c = quadratureCoefficient(44100.0f);
    runKernel(s, [&q, c](float v) { return q.run(v, c); });
}
void BM_RoundToPrime(benchmark::State& s) {
    runKernel(s, [](float v) { return static_cast<float>(roundToPrime(static_cast<int>(22050.0f + 22000.0f * v))); });
}
void BM_SeedDraw(benchmark::State& s) {
    std::int32_t word = 1;
    // The noise value is ignored; the draw is made from word, which starts at 1.
    runKernel(s, [&word](float) { return seedDraw(word); });
}
void BM_Glide(benchmark::State& s) {
    static testsupport::EffectContext ctx;
    ZMGlide glide;
    long n = 0;
    runKernel(s, [&glide, &n](float v) {
        // A new target is set on every 64th call (n = 64, 128, ...) while the glide is clocked on
        // each call, so the other 63 calls in each group time the clock alone.
        if ((++n & 63) == 0)
            glide.setTarget(v, 35.0f, ctx.info);
        glide.clock();
        return glide.current;
    });
}

}  // namespace

BENCHMARK(BM_PolySine);
BENCHMARK(BM_Shape);
BENCHMARK(BM_Sat);
BENCHMARK(BM_SineLawGains);
BENCHMARK(BM_TangentWarp);
BENCHMARK(BM_PoleOfFrequency);
BENCHMARK(BM_NoteOfFrequency);
BENCHMARK(BM_NoteFrequency);
BENCHMARK(BM_AllpassStage);
BENCHMARK(BM_PeakFollower);
BENCHMARK(BM_RotateReflect);
BENCHMARK(BM_RotateReflectVector);
BENCHMARK(BM_QuadratureAllpass);
BENCHMARK(BM_RoundToPrime);
BENCHMARK(BM_SeedDraw);
BENCHMARK(BM_Glide);

}  // namespace library_kernels_bench
