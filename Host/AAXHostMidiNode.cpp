/*
 * Stores MIDI packets in a vector sized once at construction; the stream record points at its data
 * and its packet count doubles as the write index, so a full node refuses further packets.
 */
#include "Host/AAXHostMidiNode.h"

AAXHostMidiNode::AAXHostMidiNode() : packets_(kCapacity) {
    stream_.packets = packets_.data();
    stream_.packetCount = 0;
}

bool AAXHostMidiNode::add(const AAX_MidiPacket& packet) {
    if (stream_.packetCount >= kCapacity)
        return false;
    packets_[stream_.packetCount++] = packet;
    return true;
}

bool AAXHostMidiNode::add(std::uint32_t timestamp, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    AAX_MidiPacket p;
    p.timestamp = timestamp;
    p.length = 3;
    p.data[0] = status;
    p.data[1] = data1;
    p.data[2] = data2;
    return add(p);
}
