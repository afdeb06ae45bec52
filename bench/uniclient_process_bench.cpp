// The plug-in object's block loop with the lanes-off engine: host blocks of
// 32, 64, 512 and 4096 samples carrying 0, 16 or 256 queued events each,
// spread evenly over the block. The counter "s_per_sample" is the time per
// stereo sample frame.
#include "Platform/VST2/VstTimeInfo.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "bench/temp_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uniclient_process_bench {

namespace {

VstTimeInfo s_time{};

VstIntPtr timeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetTime ? reinterpret_cast<VstIntPtr>(&s_time) : 0;
}

// The plug-in library names its preferences after the application.
struct PrivateFolders : BenchTempHome {
    PrivateFolders() {
        ZMLIB::setApplicationName("Stepcairn");
        ZMLIB::setPresetVersion(15);
    }
};

void BM_ProcessReplacing(benchmark::State& state) {
    static PrivateFolders folders;
    const int n = static_cast<int>(state.range(0));
    const int events = static_cast<int>(state.range(1));

    s_time = VstTimeInfo{};
    s_time.tempo = 120.0;
    s_time.sampleRate = 44100.0;
    s_time.flags = kVstTransportPlaying;
    std::unique_ptr<ZMUniClient> client(new ZMUniClient(&timeHost, 0, false));
    client->setBlockSize(n);

    std::vector<float> inL(n, 0.25f), inR(n, -0.25f), outL(n), outR(n);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    const double quarterNotes = n / client->systemInfo.samplesPerBeat;

    for (auto _ : state) {
        for (int e = 0; e < events; ++e)
            client->eventQueue.addEvent(ZMUserEvent(e * n / events, kZMMidiController, 20, 64));
        client->processReplacing(inputs, outputs, n);
        s_time.ppqPos += quarterNotes;
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["s_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ProcessReplacing)->ArgsProduct({{32, 64, 512, 4096}, {0, 16, 256}});

}  // namespace

}  // namespace uniclient_process_bench
