#pragma once
// One queued event of the plug-in object: nine 32-bit words. MIDI input
// arrives as kind 100 with a code 200 to 206; the delay counts samples after
// the event queued before it (the first event: after the queue's read
// position). ZMUserEvent is the same record as the MIDI input builds it.
#include <cstdint>

// Event kinds.
constexpr std::int32_t kZMEventMidiInput = 100;

// Codes of MIDI input events.
enum ZMMidiEventCode : std::int32_t {
    kZMMidiNoteOn = 200,
    kZMMidiNoteOff = 201,
    kZMMidiAllNotesOff = 202,
    kZMMidiController = 203,
    kZMMidiPitchBend = 204,
    kZMMidiProgramChange = 205,
    kZMMidiChannelPressure = 206,
};

struct ZMEvent {
    std::int32_t kind = kZMEventMidiInput;
    std::int32_t second = 1;  // always 1
    std::int32_t delay = 0;   // samples after the previous queued event
    std::int32_t code = 0;    // ZMMidiEventCode
    std::int32_t data1 = 0;   // note, controller, program or pressure value
    std::int32_t data2 = 0;   // velocity, controller value or pitch-bend MSB
    std::int32_t reserved[3] = {0, 0, 0};
};

struct ZMUserEvent : ZMEvent {
    ZMUserEvent() = default;
    // A MIDI input event at an absolute sample offset (the queue makes the
    // delay relative when it takes the event).
    ZMUserEvent(std::int32_t offset, std::int32_t eventCode, std::int32_t first, std::int32_t secondByte) {
        delay = offset;
        code = eventCode;
        data1 = first;
        data2 = secondByte;
    }
};

static_assert(sizeof(ZMEvent) == 36);
static_assert(sizeof(ZMUserEvent) == sizeof(ZMEvent));
