#pragma once
// Event records that travel between host and plug-in: a list of up to 256
// event pointers, and the 32-byte MIDI event. Only what the product uses; the
// field order is this model's own.
#include "Platform/VST2/AEffect.h"

enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
};

enum VstMidiEventFlags : VstInt32 {
    kVstMidiEventIsRealtime = 1,  // to be played at once, not part of a recorded sequence
};

// Any event: its kind and size, the offset into the current block, flags and
// the kind's own data.
struct VstEvent {
    VstInt32 type;         // VstEventTypes
    VstInt32 byteSize;     // size of the whole record
    VstInt32 deltaFrames;  // sample offset into the current block
    VstInt32 flags;
    char data[16];
};

// A MIDI message: status and two data bytes (the fourth byte is 0).
struct VstMidiEvent {
    VstInt32 type;      // kVstMidiType
    VstInt32 byteSize;  // sizeof(VstMidiEvent)
    VstInt32 deltaFrames;
    VstInt32 flags;  // VstMidiEventFlags
    char midiData[4];
    char reserved[12];
};

static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);

// Capacity of an event list.
constexpr VstInt32 kVstMaxEvents = 256;

// A list of events (not owned). Readers take at most kVstMaxEvents of them
// whatever numEvents says.
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[kVstMaxEvents];
};
