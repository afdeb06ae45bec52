#pragma once
// MIDI as a process procedure receives it: the context's MIDI node field
// points at an AAX_IMidiNode, whose buffer holds the block's packets in time
// order. The host fills the buffer before the call and empties it after.
#include "Platform/AAX/AAX_Types.h"

struct AAX_MidiPacket {
    std::uint32_t timestamp = 0;  // sample offset in the block
    std::uint32_t length = 0;     // bytes of data used (1 to 4)
    std::uint8_t data[4] = {0, 0, 0, 0};
    bool immediate = false;  // to be acted on at once, regardless of timestamp
};

struct AAX_MidiStream {
    std::uint32_t packetCount = 0;
    const AAX_MidiPacket* packets = nullptr;
};

class AAX_IMidiNode {
public:
    virtual ~AAX_IMidiNode() = default;
    // The block's packets; never null. Real-time thread.
    virtual const AAX_MidiStream* Packets() const = 0;
};
