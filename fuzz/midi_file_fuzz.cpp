// The command-line host's MIDI input: Standard MIDI Files and --event texts.
// Accepted events are in time order with a status byte and data bytes below
// 128; a refused file says why.
#include "Host/HostMidiFile.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::environment();
    if (size > 1 << 18)
        return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<HostMidiEvent> events;
    std::string error;
    if (HostMidiFile::parse(bytes, &events, &error)) {
        double last = 0.0;
        for (const HostMidiEvent& e : events) {
            require(std::isfinite(e.quarter) && e.quarter >= last, "events are in time order");
            require(e.status >= 0x80, "every event has a status byte");
            require(e.data1 < 0x80 && e.data2 < 0x80, "data bytes are below 128");
            last = e.quarter;
        }
    } else {
        require(!error.empty(), "a refused file says why");
    }
    // The same bytes as an --event text.
    HostMidiEvent event;
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
    if (HostMidiFile::parseEvent(text, &event))
        require(std::isfinite(event.quarter) && event.status >= 0x80, "an accepted event has a position and a status");
    return 0;
}
