#pragma once
// Tables the modulation family shares: the note list of the flanger and the
// chorus (an LFO period per note length, "OFF" stopping the LFO), and the
// rate table of the two wave-table modules (LFO periods per four beats).
// Constant data, readable from any thread.

// One note length of the note list.
struct ZMModulationNote {
    const char* text;
    float beats;  // beats per LFO period; 0 for "OFF"
};

constexpr unsigned kZMModulationNoteCount = 16;
// "OFF", "4/1" ... "1/32"; each T entry lasts 3/4 of the plain entry before
// it. Entry k = trunc(15 x + 0.5) of a Rate value x.
extern const ZMModulationNote kZMModulationNotes[kZMModulationNoteCount];

constexpr unsigned kZMWaveRateCount = 16;
// 0.25, 0.3, 0.5, 1 ... 128: LFO periods per four beats (0.3, not 1/3).
extern const float kZMWaveRates[kZMWaveRateCount];

// [any] LFO frequency of a rate-table entry at a tempo: entry x bpm / 240 Hz
// (entry 1 at 120 BPM is 0.5 Hz). A Rate value x picks the entry through
// ZMListIndex (held to the table, NaN as the first entry).
float ZMWaveRateFrequency(float x, double bpm);

// [any] Row row of the shared wave tables at phase (cycles, 0 to 1): point
// trunc(1024 phase) masked to 0..1023, read linearly with its step table.
float ZMWaveTableRead(int row, float phase);
