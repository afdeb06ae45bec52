// Samples and ROM files: saveZMRom and loadZMRom of 64 zones of 2 s of 44.1
// kHz stereo (about 22.6 MB of samples), and the sample data's load of a
// 60 s 44.1 kHz stereo 16-bit WAV, all from the page cache. "MB_per_s" is
// the sample bytes moved per second of wall-clock time (10^6 bytes; saving
// includes the flush of the temporary file and its rename).
#include "Shared/ZMLib/Sampler/ZMRompler.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "bench/temp_home.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rompler_bench {

namespace {

// Builds a ROM file and a WAV file once, in a private temporary home, then times three operations
// on them: saving the ROM to a second path, loading it back, and loading the WAV. The shared files
// object is created on the first call of files(), before any timed loop runs. Each benchmark
// reuses one object across all of its iterations and reports its own byte count as a rate.
constexpr int kZones = 64;
constexpr int kZoneFrames = 2 * 44100;
constexpr int kWavFrames = 60 * 44100;

// A linear congruential generator: unsigned arithmetic wraps modulo 2^32, and each sample is the
// top 16 bits of the state. Seeds 1 and 2 give the left and right zones different noise, and the
// same seed always gives the same samples.
std::vector<short> noise(int n, std::uint32_t seed) {
    std::vector<short> v(static_cast<std::size_t>(n));
    for (short& s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<short>(seed >> 16);
    }
    return v;
}

struct Files {
    Files() {
        const std::vector<short> l = noise(kZoneFrames, 1), r = noise(kZoneFrames, 2);
        for (int z = 0; z < kZones; ++z)
            rompler.addZone(z * 2, z * 2 + 1, nullptr)->sample.load(l.data(), r.data(), kZoneFrames, 44100.0f);
        rompler.saveZMRom(romPath().c_str());

        // Holds kWavFrames*2 shorts because sf_writef_short counts interleaved stereo frames, each
        // of which is two shorts.
        const std::vector<short> n = noise(kWavFrames * 2, 3);
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        if (SNDFILE* f = sf_open(wavPath().c_str(), SFM_WRITE, &info)) {
            sf_writef_short(f, n.data(), kWavFrames);
            sf_close(f);
        }
    }
    std::string romPath() const { return home.root + "/bench.zmr"; }
    std::string wavPath() const { return home.root + "/bench.wav"; }
    BenchTempHome home;
    ZMRompler rompler;
};

// A function-local static, so both files are written once and shared. Member order matters at
// teardown: rompler is destroyed first, and then home removes the folder.
Files& files() {
    static Files f;
    return f;
}

// kIsRate divides the MB total by the elapsed time. For example, 10 saves of 22,579,200 bytes
// taking 1 s gives 225.8.
void setRate(benchmark::State& state, double bytesPerIteration) {
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * bytesPerIteration * 1e-6,
                                                    benchmark::Counter::kIsRate);
}

// Each frame is two channels of two bytes, so 64 × 88,200 × 4 = 22,579,200 bytes.
constexpr double kRomBytes = double(kZones) * kZoneFrames * 2 * 2;

void RomSave(benchmark::State& state) {
    Files& f = files();
    const std::string path = f.home.root + "/saved.zmr";
    for (auto _ : state) {
        if (!f.rompler.saveZMRom(path.c_str())) {
            state.SkipWithError("the ROM file was not written");
            break;
        }
    }
    setRate(state, kRomBytes);
}

void RomLoad(benchmark::State& state) {
    Files& f = files();
    const std::string path = f.romPath();
    ZMRompler r;
    for (auto _ : state) {
        // The same ZMRompler is reused, and a load only counts if it yields exactly kZones zones.
        if (!r.loadZMRom(path.c_str()) || r.zones.size() != kZones) {
            state.SkipWithError("the ROM file did not load");
            break;
        }
    }
    setRate(state, kRomBytes);
}

void SampleLoadWav(benchmark::State& state) {
    Files& f = files();
    const std::string path = f.wavPath();
    ZMSampleData s;
    for (auto _ : state) {
        if (!s.load(path.c_str()) || s.length != kWavFrames) {
            state.SkipWithError("the WAV file did not load");
            break;
        }
    }
    // 2,646,000 frames × 4 bytes = 10,584,000 bytes per load.
    setRate(state, double(kWavFrames) * 2 * 2);
}

}  // namespace

// UseRealTime makes the rate use wall-clock time, so time spent waiting on I/O is counted.
BENCHMARK(RomSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RomLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SampleLoadWav)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace rompler_bench
