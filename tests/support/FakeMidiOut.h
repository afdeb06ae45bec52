#pragma once
// A MIDI-out backend for tests, installed while alive: it answers a scripted
// host identifier and scripted destinations, records the clients and ports
// it made and every message sent, and fails where told. Sending records into
// a fixed buffer, so that it allocates nothing.
#include "Platform/MIDI/OSMidiOut.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class FakeMidiOut final : public OSMidiOut {
public:
    struct Port {
        OSMidiClient client;
        std::string name;
        std::uint64_t destination;
        bool open;
    };
    struct Packet {
        OSMidiPort port;
        std::size_t count;
        std::uint8_t bytes[3];
    };
    static constexpr std::size_t kMaxPackets = 4096;

    FakeMidiOut();
    ~FakeMidiOut() override;
    FakeMidiOut(const FakeMidiOut&) = delete;
    FakeMidiOut& operator=(const FakeMidiOut&) = delete;

    std::optional<std::string> hostIdentifier() override { return identifier; }
    OSMidiClient openClient(const char* name) override;
    void closeClient(OSMidiClient client) override;
    std::vector<OSMidiDestination> destinations(OSMidiClient client) override;
    OSMidiPort openPort(OSMidiClient client, const char* name, std::uint64_t destination) override;
    void closePort(OSMidiClient client, OSMidiPort port) override;
    bool send(OSMidiClient client, OSMidiPort port, const std::uint8_t* bytes, std::size_t count) override;

    // Ports open now.
    std::size_t openPorts() const;
    // Recorded messages as byte vectors, in order.
    std::vector<std::vector<std::uint8_t>> sentBytes() const;

    // Script.
    std::optional<std::string> identifier = std::string("stepcairn");
    std::vector<OSMidiDestination> scripted;
    bool failClient = false;
    std::set<std::uint64_t> failPortsTo;  // destinations whose ports fail to open

    // Record.
    std::vector<std::string> clientNames;  // every client opened, in order
    std::vector<OSMidiClient> closedClients;
    std::vector<Port> ports;  // index + 1 is the port handle
    std::array<Packet, kMaxPackets> packets{};
    std::size_t packetCount = 0;

private:
    OSMidiOut* previous_;
};

}  // namespace testsupport
