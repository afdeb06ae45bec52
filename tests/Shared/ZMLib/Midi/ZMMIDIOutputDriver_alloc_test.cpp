/*
 * Connects the driver to a fake destination named "Synth" and sends a three-event block (note on,
 * program change, pitch bend) 100 times inside an AllocationGuard, expecting no allocations and
 * one packet per event, 300 in all.
 */
#include "Shared/ZMLib/Midi/ZMMIDIOutputDriver.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/FakeMidiOut.h"

#include <gtest/gtest.h>

TEST(MidiOutputDriverAlloc, SendingAllocatesNothing) {
    testsupport::FakeMidiOut fake;
    OSMidiDestination synth;
    synth.id = 3;
    synth.name = "Synth";
    fake.scripted = {synth};
    ZMMIDIOutputDriver driver;
    // The port is opened before the guard is made, so only the sending is counted.
    driver.loadByString("Synth");
    VstMidiEvent events[3] = {};
    const int statuses[3] = {0x90, 0xC0, 0xE0};
    VstEvents list{};
    for (int i = 0; i < 3; ++i) {
        events[i].type = kVstMidiType;
        events[i].midiData[0] = static_cast<char>(statuses[i]);
        list.events[list.numEvents++] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    ZMMidiOutBlock block{&list};
    testsupport::AllocationGuard guard;
    for (int i = 0; i < 100; ++i)
        driver.sendMidi(&block);
    EXPECT_EQ(0, guard.count());
    EXPECT_EQ(300u, fake.packetCount);
}
