#pragma once
// Grain reader over a captured loop: each grain reads c samples forward from
// its start e, the next grain starts amount x c further on, and the last d
// samples of a grain blend towards the d samples just before the next
// grain's start, so the next grain continues without a step. A grain that
// runs past the loop's end restarts at the loop start at once. Amount,
// grain size and crossfade are followed through pointers to the owner's
// values and taken up at every grain start.
//
// The loop covers entries a .. a + b - 1 of the buffers; with an amount of
// 0 .. 1 every read lies within the first a + b entries. [audio] A plain
// value; reads nothing outside the given buffers, allocates nothing.

struct ZMGrainRead {
    unsigned a = 0;  // first sample of the loop
    const float* left = nullptr;
    const float* right = nullptr;
    int b = 0;       // loop length
    unsigned e = 0;  // grain start
    unsigned nextStart = 0;
    unsigned n = 0;  // position in the grain
    const float* amountSource = nullptr;
    const unsigned* grainSizeSource = nullptr;
    const float* crossfadeSource = nullptr;
    float amount = 0.0f;  // of the current grain
    unsigned c = 0;       // grain length
    unsigned d = 0;       // crossfade length

    // [audio] Takes amount, grain length and crossfade length from the
    // owner's values (amount held to 0 .. 1, c to at least 4).
    void takeValues();
    // [audio] Starts over at the loop start.
    void restart();
    // [audio] Renders count samples of the grain chain into the outputs.
    void blockProcess(float* outLeft, float* outRight, int count);
};
