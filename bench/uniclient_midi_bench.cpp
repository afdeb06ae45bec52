// The plug-in object's MIDI input: one host list of 256 note events whose
// offsets run backwards in time (the worst order for the time-ordered
// queue), turned into queued events by processEvents. Each iteration ends by
// emptying the queue (a few stores, part of the measured time).
#include "Platform/VST2/VstEvents.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"

#include "bench/temp_home.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace uniclient_midi_bench {

namespace {

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

// The plug-in library names its preferences after the application.
struct PrivateFolders : BenchTempHome {
    PrivateFolders() {
        ZMLIB::setApplicationName("Stepcairn");
        ZMLIB::setPresetVersion(15);
    }
};

void BM_ProcessEventsReverseOrder(benchmark::State& state) {
    static PrivateFolders folders;
    std::unique_ptr<ZMUniClient> client(new ZMUniClient(&silentHost, 0, false));

    std::vector<VstMidiEvent> midi(kVstMaxEvents);
    VstEvents list{};
    list.numEvents = kVstMaxEvents;
    for (int i = 0; i < kVstMaxEvents; ++i) {
        VstMidiEvent& e = midi[static_cast<std::size_t>(i)];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = kVstMaxEvents - 1 - i;
        e.midiData[0] = static_cast<char>(0x90);
        e.midiData[1] = static_cast<char>(i & 0x7F);
        e.midiData[2] = 100;
        list.events[i] = reinterpret_cast<VstEvent*>(&e);
    }

    for (auto _ : state) {
        client->processEvents(&list);
        benchmark::DoNotOptimize(client->eventQueue.front());
        client->eventQueue.clear();
    }
    state.counters["events"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kVstMaxEvents, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProcessEventsReverseOrder);

}  // namespace

}  // namespace uniclient_midi_bench
