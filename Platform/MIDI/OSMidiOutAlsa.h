#pragma once
// The system's MIDI output on the ALSA sequencer: a non-blocking output
// client per OSMidiClient; destinations are the writable, subscribable,
// exported ports of other clients than the system's (0) and this one, named
// by their port name with the client's name as model; a port is a simple
// port of ours subscribed to the destination, and messages go out as direct
// events to the subscribers.
#include "Platform/MIDI/OSMidiOut.h"

struct snd_seq_event;

class OSMidiOutAlsa final : public OSMidiOut {
public:
    // Where the sequencer device lives; without it no client is opened.
    static constexpr const char* kSequencerDevice = "/dev/snd/seq";

    // [any] Whether the machine offers a sequencer.
    static bool sequencerPresent();
    // [any] Clears event and makes it the sequencer's form of count (1 ... 3)
    // bytes of one channel message: its type, channel and data (data bytes
    // masked to 7 bits, missing ones 0; a pitch bend as the signed value of
    // its two 7-bit halves, least significant first). False for anything
    // else (no status 0x80 ... 0xEF, a count outside 1 ... 3).
    static bool makeEvent(const std::uint8_t* bytes, std::size_t count, snd_seq_event& event);

    std::optional<std::string> hostIdentifier() override;
    OSMidiClient openClient(const char* name) override;
    void closeClient(OSMidiClient client) override;
    std::vector<OSMidiDestination> destinations(OSMidiClient client) override;
    OSMidiPort openPort(OSMidiClient client, const char* name, std::uint64_t destination) override;
    void closePort(OSMidiClient client, OSMidiPort port) override;
    bool send(OSMidiClient client, OSMidiPort port, const std::uint8_t* bytes, std::size_t count) override;
};
