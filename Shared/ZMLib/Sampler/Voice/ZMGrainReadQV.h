#pragma once
// One grain of the grain sampler: a window reader over the shared sine window
// that replays grainEnd sample frames from start at speed frames per output
// sample, linearly interpolated, under the window. The data object keeps the
// readers of every voice; a voice starts them and renders them.
//
// Threads: a reader is set up by the data object while no voice plays
// (editing thread, under the data's ready / inUse handshake) and started and
// rendered by its voice on the audio thread.
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"

#include <cstdint>

class ZMGrainReadQV : public ZMDSPWindow {
public:
    // [main] Inactive, no sample, a window of size 32 over the triangle table.
    ZMGrainReadQV() : ZMDSPWindow(32) {}

    // [audio] Renders count output samples into the buffers, overwriting them.
    // Output i reads the sample at start + position (linear interpolation),
    // times the window at position; position then advances by speed. When
    // position reaches grainEnd (or falls below 0) the reader stops: it clears
    // active and writes zeros after its last sample. A reader that is not
    // active, or whose position lies outside 0 to grainEnd, writes zeros.
    // A block that cannot reach the end runs without the per-sample end test;
    // both forms give the same samples.
    void blockProcess(float* left, float* right, int count);

    const float* left = nullptr;    // first channel of the sample
    const float* right = nullptr;   // second channel (may be left)
    std::int32_t sampleFrames = 0;  // frames of the sample; a grain ends before the last one
    double start = 0.0;             // sample frame where the grain begins
    double position = 0.0;          // read position within the grain, 0 to grainEnd
    double speed = 0.0;             // increment per output sample
    std::int32_t grainEnd = 0;      // grain length in frames
    std::uint8_t active = 0;

private:
    template <bool CheckEnd>
    int render(float* left, float* right, int count);
};
