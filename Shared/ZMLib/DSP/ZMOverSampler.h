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

    // Capacity 0, no buffers. Main thread.
    ZMOverSampler();
    // Frees the buffers. Main thread.
    ~ZMOverSampler();
    ZMOverSampler(const ZMOverSampler&) = delete;
    ZMOverSampler& operator=(const ZMOverSampler&) = delete;

    // When capacity / 2 < n: frees the old buffers and allocates two of 2n
    // floats; capacity becomes 2n. Main thread.
    void checkBufferSize(unsigned n);
    // Clears both decimator states. Main thread or audio thread.
    void init(unsigned);
    // Frees the buffers. Main thread.
    void deinit();

    // n samples of src to 2n samples of dst; state holds two floats carried
    // from block to block (cleared when capacity / 2 < n). Audio thread.
    void resampleNto2N(float* src, float* dst, unsigned n, float* state);
    // 2n samples of src to n samples of dst through the section cascade;
    // state holds kDecimatorStateSize floats. Audio thread.
    void resample2NtoN(float* src, float* dst, unsigned n, float* state);
    // Two channels, 2n samples each to n samples each, through the half-band
    // FIR with the object's history. Audio thread.
    void resample2NtoN(float** src, float** dst, unsigned n);

    float* getBuffer(int i) const { return (i == 0 || i == 1) ? buffers[i] : nullptr; }
    unsigned getCapacity() const { return capacity; }
    // Decimator state of the object (kDecimatorStateSize floats), for callers
    // that keep none of their own. Audio thread.
    float* getDecimatorState() { return decimatorState; }

private:
    void freeBuffers();

    float* buffers[2];
    unsigned capacity;
    float decimatorState[kDecimatorStateSize];
    float halfBandHistory[2][kHalfBandTaps];
};
