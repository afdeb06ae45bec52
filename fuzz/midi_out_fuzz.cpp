// An event block made from the input (a count, then 32-byte records whose
// type and MIDI bytes come from the input) sent through a driver to the
// recording backend: every message is 2 or 3 bytes of a channel message.
#include "Shared/ZMLib/Midi/ZMMIDIOutputDriver.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/FakeMidiOut.h"

#include <cstring>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 16)
        return 0;
    testsupport::FakeMidiOut fake;
    OSMidiDestination synth;
    synth.id = 1;
    synth.name = "Synth";
    fake.scripted = {synth};
    ZMMIDIOutputDriver driver;
    driver.loadByString("Synth");

    std::vector<VstEvent> records((size / sizeof(VstEvent)) + 1);
    VstEvents events{};
    events.numEvents = static_cast<VstInt32>(fuzzsupport::wordAt(data, size, 0));
    for (std::size_t i = 0; i < records.size() && i < static_cast<std::size_t>(kVstMaxEvents); ++i) {
        const std::size_t from = 4 + i * sizeof(VstEvent);
        if (from + sizeof(VstEvent) <= size)
            std::memcpy(&records[i], data + from, sizeof(VstEvent));
        events.events[i] = &records[i];
    }
    ZMMidiOutBlock block{&events};
    driver.sendMidi(&block);
    for (std::size_t i = 0; i < fake.packetCount; ++i) {
        const auto& p = fake.packets[i];
        require(p.count == 2 || p.count == 3, "messages are 2 or 3 bytes");
        require(p.bytes[0] >= 0x80 && p.bytes[0] <= 0xEF, "only channel messages go out");
        for (std::size_t b = 1; b < p.count; ++b)
            require(p.bytes[b] < 0x80, "data bytes are below 0x80");
    }
    return 0;
}
