// The classic reader against libsndfile: the whole-file readfloat of 60 s of
// 44.1 kHz stereo 16- and 24-bit WAV from the page cache beside
// sf_readf_float on the same files, and the preview's grain renderer.
// "per_frame" is the time per stereo frame (opening and closing included);
// "per_sample" the time per output frame of processgrain.
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"
#include "Shared/ZMLib/AudioFiles/ZMPreview.h"
#include "bench/temp_home.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace classic_audio_file_bench {

namespace {

constexpr int kFrames = 60 * 44100;

struct Files {
    Files() {
        std::vector<float> noise(static_cast<std::size_t>(kFrames) * 2);
        std::uint32_t state = 1;
        for (float& x : noise) {
            state = state * 1664525u + 1013904223u;
            x = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        }
        write(path(16), SF_FORMAT_WAV | SF_FORMAT_PCM_16, noise);
        write(path(24), SF_FORMAT_WAV | SF_FORMAT_PCM_24, noise);
    }
    std::string path(int bits) const { return home.root + (bits == 24 ? "/24.wav" : "/16.wav"); }
    static void write(const std::string& path, int format, const std::vector<float>& noise) {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (f) {
            sf_writef_float(f, noise.data(), kFrames);
            sf_close(f);
        }
    }
    BenchTempHome home;
};

const Files& files() {
    static const Files f;
    return f;
}

void setPerFrame(benchmark::State& state, double framesPerIteration, const char* name) {
    state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * framesPerIteration,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ClassicReadfloat(benchmark::State& state, int bits) {
    std::string path = files().path(bits);
    std::vector<float> left(kFrames), right(kFrames);
    ZMAudiofile f(44100);
    for (auto _ : state) {
        if (f.openafread(path.data()) != 1 || f.numSamples != kFrames || f.readfloat(left.data(), right.data()) != 1) {
            state.SkipWithError("the file did not read");
            break;
        }
        f.close();
        benchmark::DoNotOptimize(left.data());
    }
    setPerFrame(state, kFrames, "per_frame");
}

void ClassicSndfile(benchmark::State& state, int bits) {
    const std::string path = files().path(bits);
    std::vector<float> interleaved(static_cast<std::size_t>(kFrames) * 2);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f || sf_readf_float(f, interleaved.data(), kFrames) != kFrames) {
            state.SkipWithError("libsndfile did not read the file");
            if (f)
                sf_close(f);
            break;
        }
        sf_close(f);
        benchmark::DoNotOptimize(interleaved.data());
    }
    setPerFrame(state, kFrames, "per_frame");
}

// Grains of the 60 s file in blocks of 512, added to the output; the file is
// loaded again whenever it has played through (outside the timing).
void PreviewProcessgrain(benchmark::State& state) {
    std::string path = files().path(16);
    ZMPreview preview;
    preview.synced = true;
    std::vector<float> left(512), right(512);
    for (auto _ : state) {
        if (!preview.playing) {
            state.PauseTiming();
            const int loaded = preview.play(path.data());
            state.ResumeTiming();
            if (loaded != 1) {
                state.SkipWithError("the file did not load");
                break;
            }
        }
        preview.processgrain(left.data(), right.data(), 512);
        benchmark::DoNotOptimize(left.data());
    }
    setPerFrame(state, 512, "per_sample");
}

}  // namespace

BENCHMARK_CAPTURE(ClassicReadfloat, wav16, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassicReadfloat, wav24, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassicSndfile, wav16, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassicSndfile, wav24, 24)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewProcessgrain);

}  // namespace classic_audio_file_bench
