#pragma once
// MIDI output of the library to the system's MIDI destinations. The output
// list names the choices: "Host" first (the plug-in host's own MIDI output),
// then every destination the system offers. The driver owns such a list, a
// client and, once an entry is chosen by name, an output port connected to
// that entry's destination, and sends blocks of MIDI events there at once.
//
// In a host whose identifier contains kDisabledHostText (in any letter case)
// both stay inert: no list, no client, nothing sent. Without a host
// identifier the list stays empty and no client is made.
//
// Each entry keeps the address of its own destination, so a destination
// whose name cannot be read (and gets no entry) shifts no later entry.
//
// Threads: construction, the list and the choice on the main thread;
// sendMidi on any one thread at a time (the audio thread included): it
// allocates nothing.
#include "Platform/MIDI/OSMidiOut.h"
#include "Platform/VST2/VstEvents.h"

#include <cstdint>
#include <string>
#include <vector>

// Hosts in which the MIDI output stays inert.
inline constexpr const char* kDisabledHostText = "FXpansion";

// [any] Whether text contains part, compared without regard to ASCII case.
bool zmContainsNoCase(const std::string& text, const std::string& part);

class MIDIOutputList {
public:
    struct Entry {
        char name[128];             // at most 127 characters and a zero
        std::uint8_t host;          // 1 for the "Host" entry
        std::uint64_t destination;  // the system's address (destinations only)
    };

    // [main] The list as the backend's host identifier allows: empty without
    // one, empty and disabled in a disabled host, else built through client.
    explicit MIDIOutputList(OSMidiClient client);

    // [main] "Host", then one entry per destination with a readable name:
    // "<model> <name>" when the model is known, the name alone otherwise,
    // "unknown" for a name without text. Nothing while disabled.
    void BuildList();

    const std::vector<Entry>& getEntries() const { return entries; }
    bool isDisabled() const { return disabled; }

private:
    void append(const char* name, std::uint8_t host, std::uint64_t destination);

    std::vector<Entry> entries;
    bool disabled = false;
    OSMidiClient client;
};

// The block handed to sendMidi.
struct ZMMidiOutBlock {
    VstEvents* events;
};

class ZMMIDIOutputDriver {
public:
    static constexpr const char* kClientName = "ZMMidiClient";
    static constexpr const char* kHostName = "Host";
    static constexpr const char* kPortPrefix = "ZM2";

    // [main] "Host", not connected; a client unless the host has no
    // identifier or is disabled.
    ZMMIDIOutputDriver();
    // [main] Disposes of the port and closes the client.
    ~ZMMIDIOutputDriver();
    ZMMIDIOutputDriver(const ZMMIDIOutputDriver&) = delete;
    ZMMIDIOutputDriver& operator=(const ZMMIDIOutputDriver&) = delete;

    // [main] Chooses the output by entry name. Nothing for null, while
    // disabled, or for the current name. Otherwise the previous port is
    // disposed of and the driver returns to "Host"; for another name the first
    // entry of that name whose port opens is taken (a failure tries the next
    // entry of the same name); an unknown name stays at "Host".
    void loadByString(const char* name);
    // [main]
    const char* getDriverName() const { return driverName.c_str(); }
    std::string* getDriverNamePtr() { return &driverName; }
    // [main] Disposes of the output port; the name and the connected flag stay.
    void disconnectCurrentDriver();
    // [any] Sends each MIDI event of the block (at most kVstMaxEvents) with a
    // channel status (0x80 ... 0xEF) as one message, its data bytes masked to
    // 7 bits: 3 bytes, or 2 for program change and channel pressure. Other
    // events are skipped; nothing is sent while disabled or without a port.
    void sendMidi(ZMMidiOutBlock* block);

    const MIDIOutputList& getList() const { return list; }
    bool isConnected() const { return connected; }
    float getSelectedIndex() const { return selectedIndex; }
    bool isDisabled() const { return disabled; }
    OSMidiClient getClient() const { return client; }
    OSMidiPort getPort() const { return port; }

private:
    static OSMidiClient makeClient();
    void disposePort();

    OSMidiClient client;
    MIDIOutputList list;
    OSMidiPort port = 0;
    std::string driverName;
    bool connected = false;
    float selectedIndex = 0.0f;
    bool disabled = false;
    std::uint8_t packet[3] = {};  // this driver's own message buffer
};
