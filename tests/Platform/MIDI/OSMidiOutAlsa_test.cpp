/*
 * Tests the ALSA MIDI output. makeEvent, which turns one channel message into a sequencer event,
 * is checked byte by byte without a sequencer. The output driver is checked both ways: on a
 * machine without a sequencer it lists only "Host"; with one, the test opens its own receiving
 * client, has the driver choose that port by name, sends three messages and reads back what
 * arrives. Tests that need a sequencer, or need it absent, skip themselves according to
 * sequencerPresent().
 */
#include "Platform/MIDI/OSMidiOutAlsa.h"

#include "Shared/ZMLib/Midi/ZMMIDIOutputDriver.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a receiver reads of a sequencer event: its type, channel and the two
// data fields (note and velocity, or parameter and value).
struct Heard {
    // Compared field by field with the defaulted operator==.
    int type, channel, first, second;
    bool operator==(const Heard&) const = default;
};

// Note events are read from the note member and all others from the control member, so program
// change and channel pressure report param 0 as their first field.
Heard heard(const snd_seq_event_t& ev) {
    if (snd_seq_ev_is_note_type(&ev))
        return {ev.type, ev.data.note.channel, ev.data.note.note, ev.data.note.velocity};
    return {ev.type, ev.data.control.channel, static_cast<int>(ev.data.control.param), ev.data.control.value};
}

// Lets gtest print a Heard as readable fields in failure messages.
void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{type " << h.type << ", channel " << h.channel << ", " << h.first << ", " << h.second << "}";
}

}  // namespace

// Every channel message becomes the sequencer event of its kind, on its
// channel, with its data.
TEST(MidiOutAlsa, ChannelMessagesBecomeTheirOwnSequencerEvents) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        Heard event;
    };
    // The low nibble of the status byte is the channel (0x93 is note-on on channel 3). A pitch
    // bend joins LSB 0x12 and MSB 0x34 into 6674 and subtracts the centre 8192, giving -1518; 0x7F
    // 0x7F gives 16383 - 8192 = 8191.
    const Case cases[] = {
        {{0x93, 60, 100}, {SND_SEQ_EVENT_NOTEON, 3, 60, 100}},
        {{0x85, 61, 40}, {SND_SEQ_EVENT_NOTEOFF, 5, 61, 40}},
        {{0xA2, 62, 33}, {SND_SEQ_EVENT_KEYPRESS, 2, 62, 33}},
        {{0xB1, 7, 99}, {SND_SEQ_EVENT_CONTROLLER, 1, 7, 99}},
        {{0xCA, 5}, {SND_SEQ_EVENT_PGMCHANGE, 10, 0, 5}},
        {{0xDF, 40}, {SND_SEQ_EVENT_CHANPRESS, 15, 0, 40}},
        {{0xE4, 0x12, 0x34}, {SND_SEQ_EVENT_PITCHBEND, 4, 0, (0x34 << 7 | 0x12) - 8192}},
        {{0xE0, 0x7F, 0x7F}, {SND_SEQ_EVENT_PITCHBEND, 0, 0, 8191}},
        {{0x90, 0xBC, 0xFF}, {SND_SEQ_EVENT_NOTEON, 0, 0x3C, 0x7F}},  // data masked to 7 bits
    };
    for (const Case& c : cases) {
        snd_seq_event_t ev;
        // Filling with 0xA5 means every field read by heard must have been set by makeEvent
        // itself, for example param = 0 on a program change.
        std::memset(&ev, 0xA5, sizeof ev);
        ASSERT_TRUE(OSMidiOutAlsa::makeEvent(c.bytes.data(), c.bytes.size(), ev)) << int(c.bytes[0]);
        EXPECT_EQ(c.event, heard(ev)) << int(c.bytes[0]);
    }
    // Refused inputs: a clock byte, which is not a channel message; a data byte in the status
    // position; length 0; length 4 for a three-byte note-on; and a null pointer.
    const std::uint8_t clock[3] = {0xF8, 0, 0}, data[3] = {0x40, 1, 2}, note[4] = {0x90, 60, 100, 0};
    snd_seq_event_t ev;
    EXPECT_FALSE(OSMidiOutAlsa::makeEvent(clock, 1, ev));
    EXPECT_FALSE(OSMidiOutAlsa::makeEvent(data, 3, ev));
    EXPECT_FALSE(OSMidiOutAlsa::makeEvent(note, 0, ev));
    EXPECT_FALSE(OSMidiOutAlsa::makeEvent(note, 4, ev));
    EXPECT_FALSE(OSMidiOutAlsa::makeEvent(nullptr, 3, ev));
}

TEST(MidiOutAlsa, TheDriverListsOnlyHostWithoutASequencer) {
    // This test only holds when no sequencer exists.
    if (OSMidiOutAlsa::sequencerPresent())
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    ZMMIDIOutputDriver driver;
    // Only one output, "Host", is listed, and the driver's client is 0.
    ASSERT_EQ(1u, driver.getList().getEntries().size());
    EXPECT_STREQ("Host", driver.getList().getEntries()[0].name);
    EXPECT_EQ(0u, driver.getClient());
}

TEST(MidiOutAlsa, HostIdentifierIsTheProgramsFileName) {
    OSMidiOutAlsa alsa;
    // The identifier is expected to contain part of the test program's file name.
    const auto id = alsa.hostIdentifier();
    ASSERT_TRUE(id.has_value());
    EXPECT_NE(std::string::npos, id->find("t_Platform_MIDI"));
}

// A client of the test's own with a writable port: the driver lists it,
// chooses it and sends it a note-on, a program change and a pitch bend,
// which arrive with their channels and data.
TEST(MidiOutAlsa, ASequencerPortIsListedChosenAndReceivesMessages) {
    if (!OSMidiOutAlsa::sequencerPresent())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq missing)";
    snd_seq_t* receiver = nullptr;
    // Non-blocking input, so the polling loop below can sleep between tries instead of blocking
    // forever.
    ASSERT_GE(snd_seq_open(&receiver, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK), 0);
    snd_seq_set_client_name(receiver, "StepcairnProbe");
    // The port must accept writes and write subscriptions so the driver can connect to it and
    // send.
    const int port = snd_seq_create_simple_port(receiver, "In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    {
        // The driver lives in its own block, so it is destroyed before the receiving client is
        // closed.
        ZMMIDIOutputDriver driver;
        bool listed = false;
        for (const auto& e : driver.getList().getEntries())
            listed = listed || std::string(e.name) == "StepcairnProbe In";
        EXPECT_TRUE(listed);
        // Ports are listed and chosen by client name and port name joined with a space.
        driver.loadByString("StepcairnProbe In");
        EXPECT_TRUE(driver.isConnected());
        // Note-on on channel 2, program change on channel 7 (its third byte is not part of the
        // message), pitch bend on channel 9.
        const std::uint8_t messages[3][3] = {{0x92, 60, 100}, {0xC7, 5, 0}, {0xE9, 0x12, 0x34}};
        VstMidiEvent events[3] = {};
        VstEvents list{};
        for (int i = 0; i < 3; ++i) {
            events[i].type = kVstMidiType;
            for (int b = 0; b < 3; ++b)
                events[i].midiData[b] = static_cast<char>(messages[i][b]);
            list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&events[i]);
        }
        ZMMidiOutBlock block{&list};
        driver.sendMidi(&block);

        std::vector<Heard> received;
        // Up to 200 tries with 5 ms sleeps, about one second, stopping once three events have
        // arrived.
        for (int tries = 0; tries < 200 && received.size() < 3; ++tries) {
            snd_seq_event_t* ev = nullptr;
            if (snd_seq_event_input(receiver, &ev) >= 0 && ev != nullptr)
                received.push_back(heard(*ev));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ((std::vector<Heard>{{SND_SEQ_EVENT_NOTEON, 2, 60, 100},
                                      {SND_SEQ_EVENT_PGMCHANGE, 7, 0, 5},
                                      {SND_SEQ_EVENT_PITCHBEND, 9, 0, (0x34 << 7 | 0x12) - 8192}}),
                  received);
    }
    snd_seq_close(receiver);
}
