// Pitch analysis:
//   PitchAnalysis/YinAnalyse/sums:S  doYinAnalyse over one minute of a
//       44.1 kHz tone with vibrato (110 Hz +- 3 %, three harmonics), with
//       the difference sums as one running sum (One), four lanes (Four) or
//       the best the processor has (Best: eight lanes with AVX);
//       "s_per_min" = seconds per minute of audio.
//   PitchAnalysis/YinDetector/block:B and PitchAnalysis/BandDetector/block:B
//       the streaming detectors on the same tone, B samples per call;
//       "per_sample" = seconds per sample.
//   PitchAnalysis/Repeat{SSE,Plain,Fast}/n:N  one repeat search over a
//       buffer of 2N - 1 samples of periodic noise with hiss; "per_search".
// With STEPCAIRN_PITCH_BENCH_WAV set to a path, the program first writes
// the minute of tone there as a 16-bit WAV file, so that bench/aubio_compare.sh
// can time Debian's aubiopitch on the same signal.
#include "Shared/ZMLib/Analysis/ZMPitchDetector.h"
#include "Shared/ZMLib/Analysis/ZMSampleAnalysis.h"
#include "Shared/ZMLib/Analysis/ZMYinAnalyse.h"
#include "Shared/ZMLib/Analysis/ZMYinPitchDetector.h"
#include "Shared/ZMLib/DSP/ZMDenormalGuard.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/PitchSignals.h"

#include <benchmark/benchmark.h>

#if __has_include("Host/HostAudioFile.h") && __has_include(<sndfile.h>)
#include "Host/HostAudioFile.h"
#include <sndfile.h>
// Set to 1 only when both the host audio-file header and libsndfile are present; otherwise the WAV
// writing is left out and the environment variable is ignored.
#define PITCH_BENCH_WAV 1
#else
#define PITCH_BENCH_WAV 0
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pitch_analysis_bench {

namespace {

constexpr double kRate = 44100.0;
constexpr std::size_t kMinute = 60 * 44100;

// Built once on first call and shared by every benchmark and the WAV writer; that first call falls
// outside the timed loops.
const std::vector<float>& minuteOfTone() {
    static const std::vector<float> tone = testsupport::makeVibratoTone(kMinute, 110.0, kRate, 5.0, 0.03, 0.5f);
    return tone;
}

#if PITCH_BENCH_WAV
// Returns false when the variable is unset or empty, or when open, write or commit fails; a
// failure prints the writer's message to stderr.
bool writeToneIfAsked() {
    const char* path = std::getenv("STEPCAIRN_PITCH_BENCH_WAV");
    if (!path || !*path)
        return false;
    HostAudioFormat format;
    format.sampleRate = static_cast<int>(kRate);
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    format.frames = static_cast<std::int64_t>(kMinute);
    HostAudioFileWriter writer;
    std::string error;
    const std::vector<float>& tone = minuteOfTone();
    if (!writer.open(path, format, &error) || !writer.write(tone.data(), static_cast<std::int64_t>(tone.size()), &error)
        || !writer.commit(&error)) {
        std::fprintf(stderr, "pitch_analysis_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}
// Evaluated during static initialization, before the benchmarks run, so the file is complete
// before any timing; the value itself is never read.
[[maybe_unused]] const bool s_toneWritten = writeToneIfAsked();
#endif

void YinAnalyse(benchmark::State& state, ZMSumLanes lanes) {
    const std::vector<float>& tone = minuteOfTone();
    // One entry per sample plus one, allocated before the loop so that only the analysis is timed;
    // the same buffer is reused on every pass.
    std::vector<std::uint32_t> starts(tone.size() + 1);
    for (auto _ : state) {
        doYinAnalyse(tone.data(), starts.data(), tone.size(), 0, static_cast<float>(kRate), lanes);
        benchmark::DoNotOptimize(starts.data());
        benchmark::ClobberMemory();
    }
    // Each iteration analyses the whole minute, so seconds per iteration read as seconds per
    // minute of audio.
    state.counters["s_per_min"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Process>
void runDetector(benchmark::State& state, Process process) {
    const int block = static_cast<int>(state.range(0));
    const std::vector<float>& tone = minuteOfTone();
    ZMDenormalGuard guard;
    std::size_t pos = 0;
    for (auto _ : state) {
        // Wraps to the start when the next block would run past the end: with 64-sample blocks,
        // 41,343 blocks cover 2,645,952 samples, the last 48 are skipped and play resumes at 0;
        // with 1-sample blocks every sample is used.
        if (pos + static_cast<std::size_t>(block) > tone.size())
            pos = 0;
        process(tone.data() + pos, block);
        pos += static_cast<std::size_t>(block);
    }
    // Counted per sample, so the 1- and 64-sample blocks compare directly despite their different
    // call counts.
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void YinDetector(benchmark::State& state) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMYinPitchDetector detector;
    detector.init(&info);
    runDetector(
        state, [&](const float* x, int n) { benchmark::DoNotOptimize(detector.process(x, static_cast<unsigned>(n))); });
}

void BandDetector(benchmark::State& state) {
    ZMSystemInfo info(64, nullptr, nullptr, nullptr);
    ZMPitchDetector detector(info, 24);
    runDetector(state, [&](const float* x, int n) {
        // currentNote, read after each call, stands as the result that keeps the analysis from
        // being dropped.
        detector.analyse(x, n);
        benchmark::DoNotOptimize(detector.currentNote);
    });
}

template <class Search>
void runRepeat(benchmark::State& state, Search search) {
    const int n = static_cast<int>(state.range(0));
    // 2n - 1 samples is the buffer each search is handed with length n, and hiss from a separate
    // noise is added to the periodic signal.
    std::vector<float> x = testsupport::makePeriodicNoise(static_cast<std::size_t>(2 * n - 1), 300, 5);
    const std::vector<float> hiss = testsupport::makeMonoNoise(x.size(), 6, 0.02f);
    // The sum goes into a buffer from ZMAlocAlignedFloat, freed with ZMDeAlocAligned once the
    // counter is set; work holds n floats of scratch, which the SSE search does not take.
    float* aligned = ZMAlocAlignedFloat(static_cast<unsigned long>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
        aligned[i] = x[i] + hiss[i];
    std::vector<float> work(static_cast<std::size_t>(n));
    for (auto _ : state)
        benchmark::DoNotOptimize(search(aligned, work.data(), n));
    state.counters["per_search"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ZMDeAlocAligned(aligned);
}

void RepeatSSE(benchmark::State& state) {
    // All three searches get the same buffer, the same 30 and the same n; this result is cast to
    // int to match the others.
    runRepeat(state, [](float* x, float*, int n) { return static_cast<int>(getRepeatPositionSSE(x, 30, n)); });
}
void RepeatPlain(benchmark::State& state) {
    runRepeat(state, [](float* x, float* work, int n) { return getRepeatposition(x, work, 30, n); });
}
void RepeatFast(benchmark::State& state) {
    runRepeat(state, [](float* x, float* work, int n) { return getRepeatpositionFast(x, work, 30, n); });
}

}  // namespace

// Name() replaces the capture's generated name, so the three read
// PitchAnalysis/YinAnalyse/sums:One, Four and Best; times are in milliseconds since each pass
// covers a minute.
BENCHMARK_CAPTURE(YinAnalyse, sums
                  : One, ZMSumLanes::One)
    ->Name("PitchAnalysis/YinAnalyse/sums:One")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(YinAnalyse, sums
                  : Four, ZMSumLanes::Four)
    ->Name("PitchAnalysis/YinAnalyse/sums:Four")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(YinAnalyse, sums
                  : Best, ZMSumLanes::Best)
    ->Name("PitchAnalysis/YinAnalyse/sums:Best")
    ->Unit(benchmark::kMillisecond);
// Block sizes 1 and 64 set per-call overhead against the work done per sample.
BENCHMARK(YinDetector)->Name("PitchAnalysis/YinDetector")->ArgName("block")->Arg(1)->Arg(64);
BENCHMARK(BandDetector)->Name("PitchAnalysis/BandDetector")->ArgName("block")->Arg(1)->Arg(64);
// n of 1024 and 4096 give buffers of 2047 and 8191 samples.
BENCHMARK(RepeatSSE)->Name("PitchAnalysis/RepeatSSE")->ArgName("n")->Arg(1024)->Arg(4096);
BENCHMARK(RepeatPlain)->Name("PitchAnalysis/RepeatPlain")->ArgName("n")->Arg(1024)->Arg(4096);
BENCHMARK(RepeatFast)->Name("PitchAnalysis/RepeatFast")->ArgName("n")->Arg(1024)->Arg(4096);

}  // namespace pitch_analysis_bench
