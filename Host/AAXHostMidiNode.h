#pragma once
// The MIDI node the host hands a process procedure: room for a fixed number of
// packets, reserved at construction, so that adding and clearing never
// allocate. The host fills it before a block and clears it after.
#include "Platform/AAX/AAX_MidiNode.h"

#include <vector>

class AAXHostMidiNode final : public AAX_IMidiNode {
public:
    static constexpr std::uint32_t kCapacity = 1024;

    AAXHostMidiNode();

    // Real-time thread.
    const AAX_MidiStream* Packets() const override { return &stream_; }

    // Appends a packet; false (nothing stored) when the node is full. The
    // caller keeps the block's packets in time order. Thread that drives the
    // instance.
    bool add(const AAX_MidiPacket& packet);
    // A three-byte channel message at a sample offset.
    bool add(std::uint32_t timestamp, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Thread that drives the instance.
    void clear() { stream_.packetCount = 0; }
    std::uint32_t count() const { return stream_.packetCount; }

private:
    std::vector<AAX_MidiPacket> packets_;
    AAX_MidiStream stream_;
};
