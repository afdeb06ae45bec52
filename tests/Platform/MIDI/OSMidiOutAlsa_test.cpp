#include "Platform/MIDI/OSMidiOutAlsa.h"

#include "Shared/ZMLib/Midi/ZMMIDIOutputDriver.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

TEST(MidiOutAlsa, TheDriverListsOnlyHostWithoutASequencer) {
    if (OSMidiOutAlsa::sequencerPresent())
        GTEST_SKIP() << "this machine has an ALSA sequencer";
    ZMMIDIOutputDriver driver;
    ASSERT_EQ(1u, driver.getList().getEntries().size());
    EXPECT_STREQ("Host", driver.getList().getEntries()[0].name);
    EXPECT_EQ(0u, driver.getClient());
}

TEST(MidiOutAlsa, HostIdentifierIsTheProgramsFileName) {
    OSMidiOutAlsa alsa;
    const auto id = alsa.hostIdentifier();
    ASSERT_TRUE(id.has_value());
    EXPECT_NE(std::string::npos, id->find("t_Platform_MIDI"));
}

// A client of the test's own with a writable port: the driver lists it,
// chooses it and sends it a note-on and a program change.
TEST(MidiOutAlsa, ASequencerPortIsListedChosenAndReceivesMessages) {
    if (!OSMidiOutAlsa::sequencerPresent())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq missing)";
    snd_seq_t* receiver = nullptr;
    ASSERT_GE(snd_seq_open(&receiver, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK), 0);
    snd_seq_set_client_name(receiver, "StepcairnProbe");
    const int port = snd_seq_create_simple_port(receiver, "In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    {
        ZMMIDIOutputDriver driver;
        bool listed = false;
        for (const auto& e : driver.getList().getEntries())
            listed = listed || std::string(e.name) == "StepcairnProbe In";
        EXPECT_TRUE(listed);
        driver.loadByString("StepcairnProbe In");
        EXPECT_TRUE(driver.isConnected());
        VstMidiEvent events[2] = {};
        events[0].type = events[1].type = kVstMidiType;
        events[0].midiData[0] = static_cast<char>(0x90);
        events[0].midiData[1] = 60;
        events[0].midiData[2] = 100;
        events[1].midiData[0] = static_cast<char>(0xC0);
        events[1].midiData[1] = 5;
        VstEvents list{};
        list.numEvents = 2;
        list.events[0] = reinterpret_cast<VstEvent*>(&events[0]);
        list.events[1] = reinterpret_cast<VstEvent*>(&events[1]);
        ZMMidiOutBlock block{&list};
        driver.sendMidi(&block);

        std::vector<int> types;
        for (int tries = 0; tries < 200 && types.size() < 2; ++tries) {
            snd_seq_event_t* ev = nullptr;
            if (snd_seq_event_input(receiver, &ev) >= 0 && ev != nullptr)
                types.push_back(ev->type);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ((std::vector<int>{SND_SEQ_EVENT_NOTEON, SND_SEQ_EVENT_PGMCHANGE}), types);
    }
    snd_seq_close(receiver);
}
