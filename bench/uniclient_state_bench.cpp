// The plug-in object's state chunk: getChunk with all 128 program slots
// filled (each with a file-form state), and a program-slot load on the audio
// thread: a 64-sample block at 48 kHz that loads a slot at its start (the
// block's deadline is 1333 us).
#include "Platform/VST2/VstEvents.h"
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

namespace uniclient_state_bench {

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

std::unique_ptr<ZMUniClient> makeClient() {
    static PrivateFolders folders;
    s_time = VstTimeInfo{};
    s_time.sampleRate = 48000.0;
    s_time.tempo = 120.0;
    s_time.flags = kVstTransportPlaying;
    std::unique_ptr<ZMUniClient> client(new ZMUniClient(&timeHost, 0, false));
    client->setSampleRate(48000.0f);
    client->setBlockSize(64);
    client->programChanges = 1.0f;
    return client;
}

void fillSlots(ZMUniClient& client) {
    ZMChunk state;
    client.save(state, false);
    for (int slot = 0; slot < ZMMidiPrgList::kNumSlots; ++slot)
        client.programList.storeWords(slot, state.getWords(), state.getBlockWords());
}

void BM_GetChunkWith128FilledSlots(benchmark::State& state) {
    auto client = makeClient();
    fillSlots(*client);
    VstInt32 bytes = 0;
    for (auto _ : state) {
        void* data = nullptr;
        bytes = client->getChunk(&data, false);
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_SlotLoadIn64SampleBlock(benchmark::State& state) {
    auto client = makeClient();
    fillSlots(*client);
    std::vector<float> left(64, 0.1f), right(64, 0.1f);
    float* channels[2] = {left.data(), right.data()};
    VstMidiEvent change{};
    change.type = kVstMidiType;
    change.byteSize = sizeof(VstMidiEvent);
    change.midiData[0] = static_cast<char>(0xC0);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&change);
    int slot = 0;
    const int loadsBefore = client->loadCounter;
    for (auto _ : state) {
        change.midiData[1] = static_cast<char>(slot);
        slot = (slot + 1) % ZMMidiPrgList::kNumSlots;
        client->processEvents(&list);
        client->processReplacing(channels, channels, 64);
        s_time.ppqPos += 64.0 / 24000.0;
    }
    state.counters["deadline_us"] = 64.0 / 48000.0 * 1.0e6;
    // Loads per block: 1 when every block loaded its slot.
    state.counters["loads_per_block"] =
        static_cast<double>(client->loadCounter - loadsBefore) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_GetChunkWith128FilledSlots)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlotLoadIn64SampleBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace uniclient_state_bench
