/*
 * Defines the note list and the wave-rate table. ZMWaveRateFrequency turns a Rate value into Hz
 * through the table. ZMWaveTableRead interpolates the shared wave tables.
 */
#include "Shared/ZMLib/Modulation/ZMModulationLists.h"

#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/Effects/ZMListIndex.h"

const ZMModulationNote kZMModulationNotes[kZMModulationNoteCount] = {
    {"OFF", 0.0f},     {"4/1", 16.0f},  {"3/1", 12.0f},      {"2/1", 8.0f},   {"3/2", 6.0f},    {"1/1", 4.0f},
    {"1/1 T", 3.0f},   {"1/2", 2.0f},   {"1/2 T", 1.5f},     {"1/4", 1.0f},   {"1/4 T", 0.75f}, {"1/8", 0.5f},
    {"1/8 T", 0.375f}, {"1/16", 0.25f}, {"1/16 T", 0.1875f}, {"1/32", 0.125f}};

const float kZMWaveRates[kZMWaveRateCount] = {0.25f, 0.3f,  0.5f,  1.0f,  2.0f,  3.0f,  4.0f,  6.0f,
                                              8.0f,  12.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 128.0f};

float ZMWaveRateFrequency(float x, double bpm) {
    // The table value 2.0 at 120 BPM gives 2 x 120 / 240 = 1 Hz.
    return static_cast<float>(kZMWaveRates[ZMListIndex(x, kZMWaveRateCount)] * bpm / 240.0);
}

float ZMWaveTableRead(int row, float phase) {
    const float p = phase * 1024.0f;
    const int j = static_cast<int>(p);
    const int i = j & 1023;
    // Phase 0.25 reads point 256 with no fraction; phase 1 gives point 1024, which is masked to 0.
    return audiotable[row][i] + (p - static_cast<float>(j)) * audiotablestep[row][i];
}
