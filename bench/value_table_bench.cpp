// Value-table reads as an audio user makes them, in ns per read ("per_read"):
// an interpolated getValue(float) sweeping a 192,000-entry table (each read
// takes its own reader bracket), direct reads of the buffer inside one
// AccessScope per 512 reads, and a blended read of an XY grid of 4 layers at
// a fractional Y position (a bracket on the grid and one on each of the two
// layers it blends).
#include "Shared/ZMLib/Grid/ZMTable.h"
#include "Shared/ZMLib/Grid/ZMTableXY.h"
#include "tests/support/EffectContext.h"

#include <benchmark/benchmark.h>

namespace value_table_bench {

namespace {

constexpr unsigned long kEntries = 192000;
constexpr int kReadsPerRound = 512;
// A step that visits the table in a slow, uneven sweep.
constexpr float kStep = 37.3f;

void fill(ZMTable& t) {
    for (unsigned long i = 0; i < t.size; ++i)
        t.setValue(i, static_cast<float>(i % 1000) * 1e-3f);
}

void setCounter(benchmark::State& state) {
    state.counters["per_read"] = benchmark::Counter(static_cast<double>(state.iterations()) * kReadsPerRound,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InterpolatedRead(benchmark::State& state) {
    testsupport::EffectContext ctx;
    ZMTable table(ctx.info, kEntries);
    table.maximum = 1.0f;
    fill(table);
    float position = 0.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int k = 0; k < kReadsPerRound; ++k) {
            sum += table.getValue(position);
            position += kStep;
            if (position >= static_cast<float>(kEntries))
                position -= static_cast<float>(kEntries);
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounter(state);
}

void BM_DirectReadsInOneScope(benchmark::State& state) {
    testsupport::EffectContext ctx;
    ZMTable table(ctx.info, kEntries);
    fill(table);
    float position = 0.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        ZMTable::AccessScope scope(table);
        if (scope) {
            const float* buffer = table.buffer;
            const float end = static_cast<float>(table.size);
            for (int k = 0; k < kReadsPerRound; ++k) {
                const auto i = static_cast<unsigned long>(position);
                sum += buffer[i] + (position - static_cast<float>(i)) * (buffer[i + 1] - buffer[i]);
                position += kStep;
                if (position >= end)
                    position -= end;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounter(state);
}

void BM_BlendedXYRead(benchmark::State& state) {
    testsupport::EffectContext ctx;
    ZMTableXY grid(ctx.info, 4096, 0, true);
    grid.setSizeY(4);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 4096; ++x)
            grid.setValue(x, y, static_cast<float>((x + y) % 100) * 1e-2f);
    grid.setPosY(1.25f);
    float position = 0.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int k = 0; k < kReadsPerRound; ++k) {
            sum += grid.getValue(position);
            position += kStep;
            if (position >= 4096.0f)
                position -= 4096.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    setCounter(state);
}

}  // namespace

BENCHMARK(BM_InterpolatedRead);
BENCHMARK(BM_DirectReadsInOneScope);
BENCHMARK(BM_BlendedXYRead);

}  // namespace value_table_bench
