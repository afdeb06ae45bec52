#pragma once
// The system's MIDI output on the ALSA sequencer: a non-blocking output
// client per OSMidiClient; destinations are the writable, subscribable,
// exported ports of other clients than the system's (0) and this one, named
// by their port name with the client's name as model; a port is a simple
// port of ours subscribed to the destination, and messages go out as direct
// events to the subscribers.
#include "Platform/MIDI/OSMidiOut.h"

class OSMidiOutAlsa final : public OSMidiOut {
public:
    // Where the sequencer device lives; without it no client is opened.
    static constexpr const char* kSequencerDevice = "/dev/snd/seq";

    // [any] Whether the machine offers a sequencer.
    static bool sequencerPresent();

    std::optional<std::string> hostIdentifier() override;
    OSMidiClient openClient(const char* name) override;
    void closeClient(OSMidiClient client) override;
    std::vector<OSMidiDestination> destinations(OSMidiClient client) override;
    OSMidiPort openPort(OSMidiClient client, const char* name, std::uint64_t destination) override;
    void closePort(OSMidiClient client, OSMidiPort port) override;
    bool send(OSMidiClient client, OSMidiPort port, const std::uint8_t* bytes, std::size_t count) override;
};
