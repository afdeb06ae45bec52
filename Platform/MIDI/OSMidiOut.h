#pragma once
// MIDI output to the system's destinations, behind a small neutral interface:
// the host program's identifier, a client, the destinations the client can
// reach, output ports connected to one destination each, and sending one
// channel message (1 to 3 bytes) at once.
//
// The system backend is the ALSA sequencer when the machine offers one
// (/dev/snd/seq); without it no client can be opened. Tests install their own
// backend with osInstallMidiOut.
//
// Threads: clients, lists and ports on the main thread; send on any thread
// (the audio thread included): it allocates nothing and never waits, and a
// message the system cannot take at once is dropped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One destination as the system names it.
struct OSMidiDestination {
    enum class Name {
        Text,        // name holds the destination's name
        NoText,      // the name exists but has no text in the system's encoding
        Unreadable,  // the name could not be read
    };
    std::uint64_t id = 0;  // the backend's address of the destination
    Name nameState = Name::Text;
    std::string name;
    std::optional<std::string> model;  // the model or device name, when known
};

// Handles of a backend; 0 is none.
using OSMidiClient = std::uintptr_t;
using OSMidiPort = std::uintptr_t;

class OSMidiOut {
public:
    virtual ~OSMidiOut() = default;

    // [main] The identifier of the program hosting the library (for the
    // system backend the executable's file name); none when it has none.
    virtual std::optional<std::string> hostIdentifier() = 0;
    // [main] A client under the name; 0 when the system offers none.
    virtual OSMidiClient openClient(const char* name) = 0;
    // [main] Closes the client and every port it still has.
    virtual void closeClient(OSMidiClient client) = 0;
    // [main] The destinations the client can send to, in the system's order
    // (none for client 0).
    virtual std::vector<OSMidiDestination> destinations(OSMidiClient client) = 0;
    // [main] An output port of the client named name, connected to the
    // destination; 0 on failure.
    virtual OSMidiPort openPort(OSMidiClient client, const char* name, std::uint64_t destination) = 0;
    // [main]
    virtual void closePort(OSMidiClient client, OSMidiPort port) = 0;
    // [any] Sends count (1 to 3) bytes of one channel message through the port
    // now. False when it was dropped.
    virtual bool send(OSMidiClient client, OSMidiPort port, const std::uint8_t* bytes, std::size_t count) = 0;
};

// [main] The backend in use: an installed one, else the system's.
OSMidiOut& osMidiOut();
// [main] Installs a backend (null: the system's again) and returns the one
// installed before (null for the system's). It must outlive its installation.
OSMidiOut* osInstallMidiOut(OSMidiOut* backend);
