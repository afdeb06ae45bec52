// The audio-file readers and writers against libsndfile: getData of 60 s of
// 44.1 kHz stereo (16-bit, 24-bit and float WAV, 16-bit AIFF) from the page
// cache beside sf_readf_float on the same files, and setData of 60 s.
// "per_frame" is the time per stereo frame, opening and closing included.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "bench/temp_home.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio_file_bench {

namespace {

constexpr int kFrames = 60 * 44100;

enum class Kind { Wav16, Wav24, WavFloat, Aiff16 };

struct Files {
    Files() {
        // Two channels of noise, interleaved as sf_writef_float expects, from a linear
        // congruential generator seeded with 1 so every run writes the same samples.
        std::vector<float> noise(static_cast<std::size_t>(kFrames) * 2);
        std::uint32_t state = 1;
        for (float& x : noise) {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state, 0 to 16777215, divided by 2^23 and shifted down give
            // [-1, 1): the first step turns state 1 into 1015568748, whose top bits 3967065 give
            // about -0.527.
            x = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        }
        // The constructor body runs after home is constructed, so path() can already use home.root
        // here.
        write(Kind::Wav16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, noise);
        write(Kind::Wav24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, noise);
        write(Kind::WavFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, noise);
        write(Kind::Aiff16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, noise);
    }
    std::string path(Kind k) const {
        // Indexed by the Kind enumerator's value, so this order must match the order of Kind.
        static const char* names[] = {"16.wav", "24.wav", "float.wav", "16.aif"};
        return home.root + "/" + names[static_cast<int>(k)];
    }
    // If sf_open fails nothing is written and the failure surfaces later, when a benchmark skips
    // itself with an error.
    void write(Kind k, int format, const std::vector<float>& noise) const {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format;
        SNDFILE* f = sf_open(path(k).c_str(), SFM_WRITE, &info);
        if (f) {
            sf_writef_float(f, noise.data(), kFrames);
            sf_close(f);
        }
    }
    BenchTempHome home;
};

const Files& files() {
    // Built on first use and shared by every benchmark in the process, so the four files are
    // written once, outside any timed loop.
    static const Files f;
    return f;
}

// The AIFF file gets the AIFF reader; all three WAV kinds share the WAV reader.
std::unique_ptr<ZMAudioFileBase> readerFor(Kind k) {
    if (k == Kind::Aiff16)
        return std::make_unique<ZMAudioFileAIFF>();
    return std::make_unique<ZMAudioFileWAV>();
}

void setPerFrame(benchmark::State& state) {
    // kIsRate with kInvert reports seconds per frame: 10 iterations of 2,646,000 frames in 0.5 s
    // give about 18.9 ns.
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void AudioFileGetData(benchmark::State& state, Kind kind) {
    const std::string path = files().path(kind);
    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    for (auto _ : state) {
        // A fresh reader each iteration keeps opening and closing inside the timing; openFile's
        // result is compared with the frame count.
        auto f = readerFor(kind);
        if (f->openFile(path.c_str(), nullptr, 44100.0f) != static_cast<std::uint32_t>(kFrames)
            || !f->getData(channels)) {
            state.SkipWithError("the file did not read");
            // Leaving the loop after SkipWithError stops further iterations on a file that did not
            // read.
            break;
        }
        benchmark::DoNotOptimize(left.data());
    }
    setPerFrame(state);
}

void AudioFileSndfile(benchmark::State& state, Kind kind) {
    const std::string path = files().path(kind);
    std::vector<float> interleaved(static_cast<std::size_t>(kFrames) * 2);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        // A short read counts as a failure, as does a failed open; the handle is closed before
        // leaving.
        if (!f || sf_readf_float(f, interleaved.data(), kFrames) != kFrames) {
            state.SkipWithError("libsndfile did not read the file");
            if (f)
                sf_close(f);
            break;
        }
        sf_close(f);
        benchmark::DoNotOptimize(interleaved.data());
    }
    setPerFrame(state);
}

void AudioFileSetData(benchmark::State& state, Kind kind) {
    // Both write cases reuse one output path in the temporary home, overwritten each iteration.
    const std::string path = files().home.root + (kind == Kind::Aiff16 ? "/out.aif" : "/out.wav");
    std::vector<float> left(kFrames), right(kFrames);
    // A sawtooth of period 200 frames on the left, rising from -1 to 0.99, and its mirror on the
    // right.
    for (int i = 0; i < kFrames; ++i) {
        left[static_cast<std::size_t>(i)] = static_cast<float>(i % 200) / 100.0f - 1.0f;
        right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
    }
    constexpr int kBlock = 4096;
    for (auto _ : state) {
        auto f = readerFor(kind);
        bool ok = f->writeFile(path.c_str(), kFrames, 44100, 0) == 1;
        // The 60 s go out in 4096-frame blocks: 645 full ones and a last of 4080, the only call
        // whose final flag is true.
        for (int at = 0; ok && at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            float* channels[2] = {left.data() + at, right.data() + at};
            ok = f->setData(channels, static_cast<std::uint32_t>(n), at + n == kFrames);
        }
        if (!ok) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
    setPerFrame(state);
}

}  // namespace

BENCHMARK_CAPTURE(AudioFileGetData, wav16, Kind::Wav16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileGetData, wav24, Kind::Wav24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileGetData, wavfloat, Kind::WavFloat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileGetData, aiff16, Kind::Aiff16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileSndfile, wav16, Kind::Wav16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileSndfile, wav24, Kind::Wav24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileSndfile, wavfloat, Kind::WavFloat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileSndfile, aiff16, Kind::Aiff16)->Unit(benchmark::kMillisecond);
// Writing is timed only for a 16-bit WAV and a 16-bit AIFF.
BENCHMARK_CAPTURE(AudioFileSetData, wav16, Kind::Wav16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioFileSetData, aiff16, Kind::Aiff16)->Unit(benchmark::kMillisecond);

}  // namespace audio_file_bench
