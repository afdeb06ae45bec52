/*
 * Tests ZMMIDIOutputDriver against FakeMidiOut, which scripts the destinations the system reports
 * and records client names, opened and failed ports and the bytes sent. The tests cover how the
 * choice list is named, choosing by name with one open port at a time, falling back when a port
 * cannot be opened, hosts on which the driver stays inert, which events go out and with how many
 * bytes, and device containers closing their virtual devices. The fixture scripts two
 * destinations, "Bus 1" with model "Router" and "Synth"; tests add to or replace that list before
 * building a driver.
 */
#include "Shared/ZMLib/Midi/ZMMIDIOutputDriver.h"

#include "Shared/ZMLib/Midi/ZMDeviceContainer.h"
#include "tests/support/FakeMidiOut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::FakeMidiOut;
using Name = OSMidiDestination::Name;

namespace {

// Builds one scripted destination; nameState tells the driver whether the name is text, absent or
// unreadable.
OSMidiDestination destination(std::uint64_t id, const std::string& name, std::optional<std::string> model = {},
                              Name state = Name::Text) {
    OSMidiDestination d;
    d.id = id;
    d.name = name;
    d.model = std::move(model);
    d.nameState = state;
    return d;
}

// The list entry names in order, starting with "Host".
std::vector<std::string> names(const ZMMIDIOutputDriver& driver) {
    std::vector<std::string> result;
    for (const auto& e : driver.getList().getEntries())
        result.emplace_back(e.name);
    return result;
}

VstMidiEvent midi(int status, int data1, int data2 = 0) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    // byteSize is set here but not in the allocation test, so the driver's output does not rest on
    // it.
    e.byteSize = sizeof(VstMidiEvent);
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    return e;
}

class MidiOutputDriverTest : public testing::Test {
protected:
    MidiOutputDriverTest() { fake.scripted = {destination(11, "Bus 1", "Router"), destination(12, "Synth")}; }
    FakeMidiOut fake;
};

}  // namespace

TEST_F(MidiOutputDriverTest, TheListNamesHostThenEveryReadableDestination) {
    fake.scripted.push_back(destination(13, "", {}, Name::NoText));
    fake.scripted.push_back(destination(14, "", {}, Name::Unreadable));
    fake.scripted.push_back(destination(15, "Bus 2", "Router"));
    ZMMIDIOutputDriver driver;
    // "Host" comes first, a model is put before the name, a destination with no name text is
    // listed as "unknown", and the unreadable one is left out; building the driver creates one
    // client.
    EXPECT_EQ((std::vector<std::string>{"Host", "Router Bus 1", "Synth", "unknown", "Router Bus 2"}), names(driver));
    EXPECT_EQ((std::vector<std::string>{"ZMMidiClient"}), fake.clientNames);
    EXPECT_STREQ("Host", driver.getDriverName());
    EXPECT_FALSE(driver.isConnected());

    // The entry after the unreadable one opens its own destination.
    driver.loadByString("Router Bus 2");
    ASSERT_EQ(1u, fake.ports.size());
    EXPECT_EQ(15u, fake.ports[0].destination);
    // The index counts list entries, not scripted destinations: Host 0, Router Bus 1, Synth,
    // unknown, then Router Bus 2 at 4, because the unreadable destination has no entry.
    EXPECT_EQ(4.0f, driver.getSelectedIndex());
}

TEST_F(MidiOutputDriverTest, ChoosingByNameOpensOnePortAtATime) {
    ZMMIDIOutputDriver driver;
    driver.loadByString("Synth");
    ASSERT_EQ(1u, fake.ports.size());
    // The port is named after the destination with a "ZM2" prefix.
    EXPECT_EQ("ZM2Synth", fake.ports[0].name);
    EXPECT_TRUE(driver.isConnected());
    EXPECT_EQ(2.0f, driver.getSelectedIndex());
    EXPECT_STREQ("Synth", driver.getDriverName());

    driver.loadByString("Synth");  // the current name: nothing
    EXPECT_EQ(1u, fake.ports.size());

    driver.loadByString("Host");
    EXPECT_STREQ("Host", driver.getDriverName());
    EXPECT_FALSE(driver.isConnected());
    EXPECT_EQ(0.0f, driver.getSelectedIndex());
    // ports records every port ever opened, so it still holds one while the count of open ports
    // falls to 0.
    EXPECT_EQ(0u, fake.openPorts());  // the old port disposed of
    EXPECT_EQ(1u, fake.ports.size());

    driver.loadByString("Router Bus 1");
    // A name not in the list leaves the driver at "Host".
    driver.loadByString("Nowhere");
    EXPECT_STREQ("Host", driver.getDriverName());
    for (const char* name : {"Synth", "Router Bus 1", "Synth"})
        driver.loadByString(name);
    // Switching among named destinations leaves only the latest port open.
    EXPECT_EQ(1u, fake.openPorts());
    driver.disconnectCurrentDriver();
    EXPECT_EQ(0u, fake.openPorts());
    // Disconnecting closes the port but keeps the chosen name.
    EXPECT_STREQ("Synth", driver.getDriverName());
    driver.loadByString(nullptr);
    EXPECT_STREQ("Synth", driver.getDriverName());
}

TEST_F(MidiOutputDriverTest, APortFailureTriesTheNextEntryOfTheSameName) {
    fake.scripted = {destination(21, "Twin"), destination(22, "Twin")};
    fake.failPortsTo = {21};
    ZMMIDIOutputDriver driver;
    driver.loadByString("Twin");
    EXPECT_TRUE(driver.isConnected());
    // The first "Twin" cannot be opened, so the second is used; it is entry 2 after Host and the
    // first Twin.
    EXPECT_EQ(2.0f, driver.getSelectedIndex());
    ASSERT_EQ(1u, fake.ports.size());
    EXPECT_EQ(22u, fake.ports[0].destination);

    fake.failPortsTo = {21, 22};
    driver.loadByString("Host");
    driver.loadByString("Twin");
    // When every entry with the name fails, the driver falls back to "Host" unconnected.
    EXPECT_STREQ("Host", driver.getDriverName());
    EXPECT_FALSE(driver.isConnected());
}

TEST_F(MidiOutputDriverTest, DisabledHostsAndHostsWithoutIdentifierStayInert) {
    // Both identifiers contain the disabled-host text in different letter cases, so the match
    // ignores case, as the last check confirms.
    for (const char* identifier : {"fxPANSION Geist", "BigFXpansionHost"}) {
        fake.identifier = identifier;
        ZMMIDIOutputDriver driver;
        EXPECT_TRUE(driver.isDisabled());
        EXPECT_TRUE(driver.getList().getEntries().empty());
        driver.loadByString("Synth");
        auto on = midi(0x90, 60, 100);
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&on);
        ZMMidiOutBlock block{&events};
        driver.sendMidi(&block);
    }
    // With no host identifier the driver is not disabled but still lists nothing.
    fake.identifier.reset();
    {
        ZMMIDIOutputDriver driver;
        EXPECT_FALSE(driver.isDisabled());
        EXPECT_TRUE(driver.getList().getEntries().empty());
    }
    // None of the three drivers created a client, opened a port or sent a packet.
    EXPECT_TRUE(fake.clientNames.empty());
    EXPECT_TRUE(fake.ports.empty());
    EXPECT_EQ(0u, fake.packetCount);
    EXPECT_TRUE(zmContainsNoCase("Host FXPANSION", kDisabledHostText));
}

TEST_F(MidiOutputDriverTest, ChannelMessagesGoOutWithTheirOwnLength) {
    ZMMIDIOutputDriver driver;
    std::vector<VstMidiEvent> midiEvents = {midi(0x90, 60, 100), midi(0xB1, 7, 99),      midi(0xC2, 5, 77),
                                            midi(0xD3, 40, 1),   midi(0xE4, 0x12, 0x34), midi(0xF8, 0, 0),
                                            midi(0x85, 200, 255)};
    VstEvent other{};
    other.type = 6;  // not a MIDI event
    VstEvents events{};
    for (auto& e : midiEvents)
        events.events[events.numEvents++] = reinterpret_cast<VstEvent*>(&e);
    events.events[events.numEvents++] = &other;
    ZMMidiOutBlock block{&events};

    driver.sendMidi(&block);  // at "Host": nothing
    EXPECT_EQ(0u, fake.packetCount);
    driver.loadByString("Synth");
    driver.sendMidi(&block);
    using B = std::vector<std::uint8_t>;
    // Program change and channel pressure go out as two bytes, other channel messages as three;
    // data bytes keep only their low 7 bits, and the 0xF8 message and the non-MIDI event send
    // nothing.
    EXPECT_EQ(
        (std::vector<B>{
            {0x90, 60, 100}, {0xB1, 7, 99}, {0xC2, 5}, {0xD3, 40}, {0xE4, 0x12, 0x34}, {0x85, 200 & 0x7F, 255 & 0x7F}}),
        fake.sentBytes());
    events.numEvents = 100000;  // read at most the list's capacity
    for (auto& slot : events.events)
        if (slot == nullptr)
            slot = reinterpret_cast<VstEvent*>(&midiEvents[0]);
    fake.packetCount = 0;
    driver.sendMidi(&block);
    // The block holds kVstMaxEvents slots; the empty ones were filled with note-ons, and the two
    // skipped events account for the difference.
    EXPECT_EQ(static_cast<std::size_t>(kVstMaxEvents - 2), fake.packetCount);  // the 0xF8 and the other skipped
}

TEST(MidiDeviceContainers, DestructionClosesEveryVirtualDevice) {
    // Static so the capture-free lambda given to closeObserver can reach it.
    static std::vector<unsigned> closed;
    closed.clear();
    ZMDeviceContainer::closeObserver = [](const ZMDeviceContainer*, unsigned index) { closed.push_back(index); };
    {
        ZMMidiOutDeviceContainer out;
        out.setNumVirtualDevice(3);
        EXPECT_EQ(3u, out.getNumVirtualDevices());
        EXPECT_EQ(0, out.open(0));
        EXPECT_EQ(0u, out.getNumRealDevices());
    }
    // Destroying the container closed each of its three virtual devices, in index order.
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2}), closed);
    {
        ZMMidiInDeviceContainer in;
        in.setNumVirtualDevice(2);
    }
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 0, 1}), closed);
    // Cleared so later tests do not write into this vector.
    ZMDeviceContainer::closeObserver = nullptr;
    EXPECT_EQ(0u, getNumMidiInDevices());
    EXPECT_EQ(0u, getNumMidiOutDevices());
    char name[8] = "keep";
    getMidiOutDeviceName(0, name);
    // With no devices, asking for device 0's name leaves the buffer as it was.
    EXPECT_STREQ("keep", name);
}
