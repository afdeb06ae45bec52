/*
 * A client handle is the sequencer pointer itself, and a port handle is the port number plus one,
 * so that 0 always means none. A destination id packs the client above an 8-bit port; destinations
 * builds these ids while it walks every client and port, and openPort unpacks one to subscribe to
 * it. send turns the bytes into an event with makeEvent and writes it out directly, without a
 * queue.
 */
#include "Platform/MIDI/OSMidiOutAlsa.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

snd_seq_t* sequencerOf(OSMidiClient client) {
    return reinterpret_cast<snd_seq_t*>(client);
}

// The sequencer's configuration is cached process-wide by the library: free
// it at exit, once a client was opened.
void freeConfigurationAtExit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { snd_config_update_free_global(); }); });
}

// Only the low 8 bits of the port are kept. For example, client 20 and port 1 give (20 << 8) | 1 =
// 5121.
constexpr std::uint64_t addressOf(int client, int port) {
    return (static_cast<std::uint64_t>(client) << 8) | static_cast<std::uint64_t>(port & 0xFF);
}

}  // namespace

bool OSMidiOutAlsa::sequencerPresent() {
    std::error_code error;
    // With the error_code overload, a failed check counts as no sequencer instead of throwing.
    return std::filesystem::exists(kSequencerDevice, error);
}

std::optional<std::string> OSMidiOutAlsa::hostIdentifier() {
    std::error_code error;
    // /proc/self/exe links to the running executable; a failed read or an empty file name gives
    // none.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.filename().empty())
        return std::nullopt;
    return exe.filename().string();
}

OSMidiClient OSMidiOutAlsa::openClient(const char* name) {
    if (!sequencerPresent())
        return 0;
    snd_seq_t* seq = nullptr;
    // The client is opened for output only and non-blocking, which is what lets send return at
    // once when the system is full.
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0)
        return 0;
    // The exit-time free is registered only after an open has succeeded.
    freeConfigurationAtExit();
    snd_seq_set_client_name(seq, name != nullptr ? name : "");
    return reinterpret_cast<OSMidiClient>(seq);
}

void OSMidiOutAlsa::closeClient(OSMidiClient client) {
    if (client != 0)
        snd_seq_close(sequencerOf(client));
}

std::vector<OSMidiDestination> OSMidiOutAlsa::destinations(OSMidiClient client) {
    std::vector<OSMidiDestination> found;
    if (client == 0)
        return found;
    snd_seq_t* seq = sequencerOf(client);
    // This client's own id, so that its own ports are not listed.
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_client_info_malloc(&clientInfo);
    snd_seq_port_info_malloc(&portInfo);
    // Starting from -1 makes the first query return the first client.
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(seq, clientInfo) >= 0) {
        const int other = snd_seq_client_info_get_client(clientInfo);
        // Client 0 is the system's.
        if (other == 0 || other == self)
            continue;
        snd_seq_port_info_set_client(portInfo, other);
        // As with clients, -1 makes the query start at the first port.
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(seq, portInfo) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(portInfo);
            const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            // A port must be writable and open to subscription; ports marked as not exported are
            // left out.
            if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0)
                continue;
            OSMidiDestination d;
            d.id = addressOf(other, snd_seq_port_info_get_port(portInfo));
            const char* portName = snd_seq_port_info_get_name(portInfo);
            const char* clientName = snd_seq_client_info_get_name(clientInfo);
            // A missing or empty port name is reported as NoText, with the name left empty.
            if (portName == nullptr || *portName == '\0')
                d.nameState = OSMidiDestination::Name::NoText;
            else
                d.name = portName;
            if (clientName != nullptr && *clientName != '\0')
                d.model = clientName;
            found.push_back(std::move(d));
        }
    }
    snd_seq_port_info_free(portInfo);
    snd_seq_client_info_free(clientInfo);
    return found;
}

OSMidiPort OSMidiOutAlsa::openPort(OSMidiClient client, const char* name, std::uint64_t destination) {
    if (client == 0)
        return 0;
    snd_seq_t* seq = sequencerOf(client);
    const int port =
        snd_seq_create_simple_port(seq, name != nullptr ? name : "", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0)
        return 0;
    // This unpacks the id that addressOf built; 5121 gives client 20 and port 1.
    const int destClient = static_cast<int>(destination >> 8);
    const int destPort = static_cast<int>(destination & 0xFF);
    if (snd_seq_connect_to(seq, port, destClient, destPort) < 0) {
        // The new port is deleted when the connection fails, so a failed call leaves no port
        // behind.
        snd_seq_delete_simple_port(seq, port);
        return 0;
    }
    // The +1 keeps port 0 from coming back as the handle 0 (none); closePort and send subtract it
    // again.
    return static_cast<OSMidiPort>(port) + 1;
}

void OSMidiOutAlsa::closePort(OSMidiClient client, OSMidiPort port) {
    if (client != 0 && port != 0)
        snd_seq_delete_simple_port(sequencerOf(client), static_cast<int>(port - 1));
}

bool OSMidiOutAlsa::makeEvent(const std::uint8_t* bytes, std::size_t count, snd_seq_event& event) {
    if (bytes == nullptr || count < 1 || count > 3)
        return false;
    snd_seq_event_t* ev = &event;
    snd_seq_ev_clear(ev);
    // The low nibble of the status byte is the channel and the high nibble is the type; 0x93 gives
    // a note-on on channel 3.
    const int channel = bytes[0] & 0x0F;
    const int d1 = count > 1 ? bytes[1] & 0x7F : 0;
    const int d2 = count > 2 ? bytes[2] & 0x7F : 0;
    switch (bytes[0] & 0xF0) {
    case 0x80:
        snd_seq_ev_set_noteoff(ev, channel, d1, d2);
        return true;
    case 0x90:
        snd_seq_ev_set_noteon(ev, channel, d1, d2);
        return true;
    case 0xA0:
        snd_seq_ev_set_keypress(ev, channel, d1, d2);
        return true;
    case 0xB0:
        snd_seq_ev_set_controller(ev, channel, d1, d2);
        return true;
    case 0xC0:
        snd_seq_ev_set_pgmchange(ev, channel, d1);
        return true;
    case 0xD0:
        snd_seq_ev_set_chanpress(ev, channel, d1);
        return true;
    case 0xE0:
        // d1 is the low 7 bits and d2 the high 7 bits. The bytes 0x00 0x40 give 8192 - 8192 = 0
        // (centre), and 0x7F 0x7F give 16383 - 8192 = 8191.
        snd_seq_ev_set_pitchbend(ev, channel, ((d2 << 7) | d1) - 8192);
        return true;
    default:
        return false;
    }
}

bool OSMidiOutAlsa::send(OSMidiClient client, OSMidiPort port, const std::uint8_t* bytes, std::size_t count) {
    snd_seq_event_t ev;
    // ev is filled only by makeEvent, and it is reached only after the handle checks pass.
    if (client == 0 || port == 0 || !makeEvent(bytes, count, ev))
        return false;
    // The source is our sequencer port, so the event goes out through the subscription that
    // openPort made.
    snd_seq_ev_set_source(&ev, static_cast<int>(port - 1));
    // The event goes to every subscriber of the source port, which is the destination connected in
    // openPort.
    snd_seq_ev_set_subs(&ev);
    // Direct delivery skips the sequencer's scheduling queue.
    snd_seq_ev_set_direct(&ev);
    // Non-blocking: a full queue answers -EAGAIN and the message is dropped.
    return snd_seq_event_output_direct(sequencerOf(client), &ev) >= 0;
}
