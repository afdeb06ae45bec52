/*
 * Implements the output list and the driver. Both constructors ask the backend for the host
 * identifier through checkHost, so a host without one, or a disabled host, leaves the list empty
 * and the client 0. The driver's client is declared before its list, so it is made first and
 * handed to the list, whose disabled flag the driver then copies. loadByString turns the name of a
 * list entry into an open port. sendMidi then repacks each channel event into the driver's
 * three-byte packet and hands it to the backend.
 */
#include "Shared/ZMLib/Midi/ZMMIDIOutputDriver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Both strings are lowered into copies first, so the search is a plain find. The lambda takes
// unsigned char because tolower on a negative char is undefined. An empty part is found in any
// text: ("abc", "") answers true.
bool zmContainsNoCase(const std::string& text, const std::string& part) {
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    std::string t(text.size(), '\0'), p(part.size(), '\0');
    std::transform(text.begin(), text.end(), t.begin(), lower);
    std::transform(part.begin(), part.end(), p.begin(), lower);
    return t.find(p) != std::string::npos;
}

namespace {

// Whether the host's identifier exists and names a disabled host.
struct HostCheck {
    bool hasIdentifier;
    bool disabled;
};

// Called by the list's constructor and again by makeClient, so building one driver asks the
// backend twice.
HostCheck checkHost() {
    const std::optional<std::string> id = osMidiOut().hostIdentifier();
    if (!id)
        return {false, false};
    return {true, zmContainsNoCase(*id, kDisabledHostText)};
}

}  // namespace

MIDIOutputList::MIDIOutputList(OSMidiClient clientArg) : client(clientArg) {
    const HostCheck host = checkHost();
    // Without an identifier the list returns before BuildList and keeps disabled false, so it
    // stays empty yet not disabled.
    if (!host.hasIdentifier)
        return;
    disabled = host.disabled;
    BuildList();
}

void MIDIOutputList::append(const char* name, std::uint8_t host, std::uint64_t destination) {
    Entry entry{};
    // snprintf cuts a longer name to 127 characters and always ends it with a zero; "%s" keeps any
    // percent sign in the name literal.
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.host = host;
    entry.destination = destination;
    entries.push_back(entry);
}

void MIDIOutputList::BuildList() {
    if (disabled)
        return;
    // Clearing first lets BuildList run again without duplicates. The "Host" entry always lands at
    // index 0, with destination 0.
    entries.clear();
    append(ZMMIDIOutputDriver::kHostName, 1, 0);
    for (const OSMidiDestination& d : osMidiOut().destinations(client)) {
        switch (d.nameState) {
        case OSMidiDestination::Name::Unreadable:
            continue;
        case OSMidiDestination::Name::NoText:
            append("unknown", 0, d.id);
            break;
        case OSMidiDestination::Name::Text:
            // The joined temporary string lives until append returns, and append copies it into
            // the entry.
            append(d.model ? (*d.model + " " + d.name).c_str() : d.name.c_str(), 0, d.id);
            break;
        }
    }
}

OSMidiClient ZMMIDIOutputDriver::makeClient() {
    const HostCheck host = checkHost();
    if (!host.hasIdentifier || host.disabled)
        return 0;
    return osMidiOut().openClient(kClientName);
}

ZMMIDIOutputDriver::ZMMIDIOutputDriver() : client(makeClient()), list(client), driverName(kHostName) {
    disabled = list.isDisabled();
}

ZMMIDIOutputDriver::~ZMMIDIOutputDriver() {
    disposePort();
    if (client != 0)
        osMidiOut().closeClient(client);
}

void ZMMIDIOutputDriver::disposePort() {
    if (port != 0)
        osMidiOut().closePort(client, port);
    port = 0;
}

void ZMMIDIOutputDriver::loadByString(const char* name) {
    // Returning on the current name means choosing it again keeps the open port.
    if (name == nullptr || disabled || driverName == name)
        return;
    disposePort();
    connected = false;
    selectedIndex = 0.0f;
    driverName = kHostName;
    if (std::strcmp(name, kHostName) == 0)
        return;
    const auto& entries = list.getEntries();
    // Index 0 is the "Host" entry and is skipped. The matching index becomes selectedIndex, so an
    // entry at list position 2 gives 2.0.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (std::strcmp(entries[i].name, name) != 0)
            continue;
        const std::string portName = std::string(kPortPrefix) + entries[i].name;
        const OSMidiPort opened = osMidiOut().openPort(client, portName.c_str(), entries[i].destination);
        // A failed open moves on to a later entry of the same name. If none opens, the driver
        // stays at "Host", unconnected.
        if (opened == 0)
            continue;
        port = opened;
        driverName = entries[i].name;
        connected = true;
        selectedIndex = static_cast<float>(i);
        return;
    }
}

void ZMMIDIOutputDriver::disconnectCurrentDriver() {
    if (!disabled && connected)
        disposePort();
}

void ZMMIDIOutputDriver::sendMidi(ZMMidiOutBlock* block) {
    if (disabled || port == 0 || block == nullptr || block->events == nullptr)
        return;
    const VstEvents& events = *block->events;
    // Clamping means a negative count sends nothing and no more than kVstMaxEvents pointers are
    // read.
    const int count = std::clamp<VstInt32>(events.numEvents, 0, kVstMaxEvents);
    for (int i = 0; i < count; ++i) {
        const VstEvent* event = events.events[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const auto status = static_cast<std::uint8_t>(midi->midiData[0]);
        if (status < 0x80 || status > 0xEF)
            continue;
        const int kind = status & 0xF0;
        // Status 0xC3 gives kind 0xC0 and 2 bytes; 0x93 gives kind 0x90 and 3 bytes.
        const std::size_t bytes = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
        packet[0] = status;
        packet[1] = static_cast<std::uint8_t>(midi->midiData[1]) & 0x7F;
        // The third byte is filled even for two-byte messages; only the first bytes count go out.
        packet[2] = static_cast<std::uint8_t>(midi->midiData[2]) & 0x7F;
        osMidiOut().send(client, port, packet, bytes);
    }
}
