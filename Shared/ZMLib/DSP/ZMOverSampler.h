#pragma once
// Two-times oversampler: an interpolating upsampler (the input samples are
// kept at the odd outputs, the even outputs are interpolated) and two
// decimators, both normalised to unity gain at DC: a cascade of four
// second-order sections for one channel (state held by the caller) and an
// 11-tap half-band FIR for two channels (history held by the object).
//
// Threads: construction, checkBufferSize, init and deinit on the main
// thread; the resample functions on the audio thread (no allocation).

class ZMOverSampler {
public:
    // Floats of caller state for the one-channel decimator: four sections,
    // each x1, x2, y1, y2.
    static constexpr int kDecimatorStateSize = 16;
    // History of the two-channel half-band decimator, per channel.
    static constexpr int kHalfBandTaps = 11;

    // [main] Capacity 0, no buffers.
    ZMOverSampler();
    // [main] Frees the buffers.
    ~ZMOverSampler();
    ZMOverSampler(const ZMOverSampler&) = delete;
    ZMOverSampler& operator=(const ZMOverSampler&) = delete;

    // [main] When capacity / 2 < n: frees the old buffers and allocates two of
    // 2n floats; capacity becomes 2n.
    void checkBufferSize(unsigned n);
    // [audio, main] Clears both decimator states.
    void init(unsigned);
    // [main] Frees the buffers.
    void deinit();

    // [audio] n samples of src to 2n samples of dst; state holds two floats
    // carried from block to block (cleared when capacity / 2 < n).
    void resampleNto2N(float* src, float* dst, unsigned n, float* state);
    // [audio] 2n samples of src to n samples of dst through the section
    // cascade; state holds kDecimatorStateSize floats.
    void resample2NtoN(float* src, float* dst, unsigned n, float* state);
    // [audio] Two channels, 2n samples each to n samples each, through the
    // half-band FIR with the object's history.
    void resample2NtoN(float** src, float** dst, unsigned n);

    float* getBuffer(int i) const { return (i == 0 || i == 1) ? buffers[i] : nullptr; }
    unsigned getCapacity() const { return capacity; }
    // [audio] Decimator state of the object (kDecimatorStateSize floats), for
    // callers that keep none of their own.
    float* getDecimatorState() { return decimatorState; }

private:
    void freeBuffers();

    float* buffers[2];
    unsigned capacity;
    float decimatorState[kDecimatorStateSize];
    float halfBandHistory[2][kHalfBandTaps];
};
