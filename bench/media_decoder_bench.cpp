// The media decoder against libsndfile: a 60 s 44.1 kHz stereo FLAC file and
// MP3 file (written by libsndfile at set-up), opened and decoded whole
// through ZMAudioFiles at 44.1 and 48 kHz, beside sf_readf_float on the same
// files. "per_minute" is the time per minute of audio, open and close
// included.
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "bench/temp_home.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace media_decoder_bench {

namespace {

// 2,646,000 frames: one minute at 44.1 kHz.
constexpr int kFrames = 60 * 44100;

enum class Kind { Flac, Mp3 };

struct Files {
    Files() {
        // Two detuned tones over quiet noise: something a codec has to work on.
        std::vector<float> audio(static_cast<std::size_t>(kFrames) * 2);
        // A fixed seed makes the noise, and so both files, the same on every run.
        std::uint32_t state = 1;
        for (int i = 0; i < kFrames; ++i) {
            for (int c = 0; c < 2; ++c) {
                state = state * 1664525u + 1013904223u;
                // The top 24 bits of the state divided by 2^23 give 0 ... 2, shifted here to -1
                // ... 1.
                const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
                // Left (c = 0) is 220 Hz and right 223 Hz, each with a half-level 1375 Hz tone;
                // scaled by 0.3 and 0.1, the peak stays within 0.3 x 1.5 + 0.1 = 0.55.
                const double tone = std::sin(6.283185307179586 * (220.0 + 3.0 * c) * i / 44100.0)
                                    + 0.5 * std::sin(6.283185307179586 * 1375.0 * i / 44100.0);
                audio[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(c)] =
                    static_cast<float>(0.3 * tone + 0.1 * noise);
            }
        }
        // If libsndfile cannot open a file for writing, nothing is written, and the benchmarks
        // that read it later report an error rather than time it.
        write(Kind::Flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, audio);
        write(Kind::Mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, audio);
    }
    std::string path(Kind k) const { return home.root + (k == Kind::Flac ? "/a.flac" : "/a.mp3"); }
    void write(Kind k, int format, const std::vector<float>& audio) const {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = format;
        SNDFILE* f = sf_open(path(k).c_str(), SFM_WRITE, &info);
        if (f) {
            sf_writef_float(f, audio.data(), kFrames);
            sf_close(f);
        }
    }
    // The only data member, so it is built before the constructor body calls write() and path(),
    // which read its root.
    BenchTempHome home;
};

// The files are made once, during the first benchmark's setup outside any timed loop, and they
// stay until the program ends.
const Files& files() {
    static const Files f;
    return f;
}

// Iterations as an inverted rate give seconds per iteration, and each iteration covers the whole
// minute of audio.
void setPerMinute(benchmark::State& state) {
    state.counters["per_minute"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MediaDecoderRead(benchmark::State& state, Kind kind, float rate) {
    const std::string path = files().path(kind);
    std::vector<float> left, right;
    for (auto _ : state) {
        // Built inside the loop, so each iteration times the open, the whole decode and the close.
        ZMAudioFiles holder;
        // The returned frame count sizes both channel buffers, and zero means the open failed. The
        // 48 kHz cases ask for a rate other than the files' 44.1 kHz.
        const std::uint32_t count = holder.openFile(path.c_str(), nullptr, rate);
        if (count == 0) {
            state.SkipWithError("the file did not open");
            break;
        }
        left.resize(count);
        right.resize(count);
        float* channels[2] = {left.data(), right.data()};
        if (!holder.audioFile->getData(channels)) {
            state.SkipWithError("the file did not decode");
            break;
        }
        benchmark::DoNotOptimize(left.data());
    }
    setPerMinute(state);
}

void MediaSndfile(benchmark::State& state, Kind kind) {
    const std::string path = files().path(kind);
    // The read asks for kFrames frames and accepts up to 4096 fewer; the buffer has 4096 floats of
    // slack past the interleaved minute.
    std::vector<float> interleaved(static_cast<std::size_t>(kFrames) * 2 + 4096);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f || sf_readf_float(f, interleaved.data(), kFrames) < kFrames - 4096) {
            state.SkipWithError("libsndfile did not read the file");
            if (f)
                sf_close(f);
            break;
        }
        sf_close(f);
        benchmark::DoNotOptimize(interleaved.data());
    }
    setPerMinute(state);
}

}  // namespace

BENCHMARK_CAPTURE(MediaDecoderRead, flac44, Kind::Flac, 44100.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MediaDecoderRead, flac48, Kind::Flac, 48000.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MediaDecoderRead, mp344, Kind::Mp3, 44100.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MediaDecoderRead, mp348, Kind::Mp3, 48000.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MediaSndfile, flac, Kind::Flac)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MediaSndfile, mp3, Kind::Mp3)->Unit(benchmark::kMillisecond);

}  // namespace media_decoder_bench
