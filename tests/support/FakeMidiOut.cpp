/*
 * Implements the fake backend. Construction installs it and keeps the backend it replaced, and the
 * destructor puts that one back, so fakes nest when destroyed in reverse order. Client and port
 * handles are 1-based positions in clientNames and ports, so 0 means failure.
 */
#include "tests/support/FakeMidiOut.h"

#include <algorithm>

namespace testsupport {

FakeMidiOut::FakeMidiOut() : previous_(osInstallMidiOut(this)) {}

FakeMidiOut::~FakeMidiOut() {
    osInstallMidiOut(previous_);
}

// The handle is the list size after the push, so the first client is 1. A failing open records
// nothing.
OSMidiClient FakeMidiOut::openClient(const char* name) {
    if (failClient)
        return 0;
    clientNames.emplace_back(name != nullptr ? name : "");
    return clientNames.size();
}

void FakeMidiOut::closeClient(OSMidiClient client) {
    closedClients.push_back(client);
}

std::vector<OSMidiDestination> FakeMidiOut::destinations(OSMidiClient client) {
    return client != 0 ? scripted : std::vector<OSMidiDestination>{};
}

// Returns 0 for client 0 or a destination listed in failPortsTo.
OSMidiPort FakeMidiOut::openPort(OSMidiClient client, const char* name, std::uint64_t destination) {
    if (client == 0 || failPortsTo.count(destination) != 0)
        return 0;
    ports.push_back({client, name != nullptr ? name : "", destination, true});
    return ports.size();
}

void FakeMidiOut::closePort(OSMidiClient /*client*/, OSMidiPort port) {
    if (port >= 1 && port <= ports.size())
        ports[port - 1].open = false;
}

// Rejects port 0, an unknown or closed port, a count outside 1 to 3, or a full buffer of 4096
// packets, and records nothing in those cases.
bool FakeMidiOut::send(OSMidiClient /*client*/, OSMidiPort port, const std::uint8_t* bytes, std::size_t count) {
    if (port == 0 || port > ports.size() || !ports[port - 1].open || count < 1 || count > 3
        || packetCount == kMaxPackets)
        return false;
    Packet& p = packets[packetCount++];
    p.port = port;
    p.count = count;
    std::copy(bytes, bytes + count, p.bytes);
    return true;
}

std::size_t FakeMidiOut::openPorts() const {
    return static_cast<std::size_t>(std::count_if(ports.begin(), ports.end(), [](const Port& p) { return p.open; }));
}

std::vector<std::vector<std::uint8_t>> FakeMidiOut::sentBytes() const {
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::size_t i = 0; i < packetCount; ++i)
        sent.emplace_back(packets[i].bytes, packets[i].bytes + packets[i].count);
    return sent;
}

}  // namespace testsupport
