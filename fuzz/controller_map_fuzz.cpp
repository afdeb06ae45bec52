// MIDI controller maps, as the state chunk and controller-map files carry
// them (read from a chunk and from a ".zmm" file on disk). A refused map
// leaves the learned lists as they were; an accepted one drives parameters
// from notes and controllers without a fault.
#include "Platform/VST2/VstEvents.h"
#include "Stepcairn/Plugin/UniClient/ZMUniClient.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using fuzzsupport::require;

namespace {

testsupport::UniClientPtr& client() {
    static testsupport::UniClientPtr c = [] {
        auto made = testsupport::makeUniClient();
        made->setSampleRate(44100.0f);
        made->setBlockSize(128);
        made->resume();
        return made;
    }();
    return c;
}

std::vector<std::uint32_t> exported(ZMUniClient& c) {
    return fuzzsupport::writtenWords([&](ZMChunk& chunk) { c.exportMidiCCMap(chunk); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    ZMUniClient& c = *client();
    const auto before = exported(c);
    // As a controller-map file: the file's header, then the map.
    {
        std::string path = fuzzsupport::writeScratchFile("Fuzzed.zmm", data, size);
        c.importMidiCCMap(path.data());
        require(c.playRemoteNote >= -2 && c.playRemoteNote < ZMUniClient::kNumLearnLists,
                "the play-remote note is valid after a file");
        ZMChunk restore;
        restore.adoptBlock(new std::uint32_t[before.size()], static_cast<std::uint32_t>(before.size()));
        std::copy(before.begin(), before.end(), restore.getWords());
        require(c.importMidiCCMap(restore) == 1 && exported(c) == before, "the previous map loads again");
    }

    ZMChunk chunk;
    fuzzsupport::fillChunk(chunk, data, size);
    if (c.importMidiCCMap(chunk) != 1) {
        require(exported(c) == before, "a refused map changes nothing");
        return 0;
    }
    require(c.playRemoteNote >= -2 && c.playRemoteNote < ZMUniClient::kNumLearnLists, "the play-remote note is valid");
    // Every note and controller once, through the MIDI input.
    std::vector<VstMidiEvent> midi(256);
    std::vector<VstEvent*> pointers(256);
    for (int i = 0; i < 256; ++i) {
        VstMidiEvent& e = midi[i];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = i / 2;
        e.midiData[0] = static_cast<char>(i < 128 ? 0xB0 : 0x90);
        e.midiData[1] = static_cast<char>(i % 128);
        e.midiData[2] = static_cast<char>(i % 2 ? 100 : 0);
        pointers[i] = reinterpret_cast<VstEvent*>(&e);
    }
    static VstEvents events{};
    events.numEvents = 256;
    for (int i = 0; i < 256; ++i)
        events.events[i] = pointers[i];
    c.processEvents(&events);
    std::vector<float> left(128, 0.1f), right(128, -0.1f);
    float* io[] = {left.data(), right.data()};
    c.processReplacing(io, io, 128);
    for (int i = 0; i < ZMUniClient::kNumParams; ++i) {
        const float v = c.getParameter(i);
        require(v >= 0.0f && v <= 1.0f, "learned parameters stay within 0 to 1");
    }
    return 0;
}
