#pragma once
// Streaming period detector for monophonic audio, fed sample by sample. It
// keeps the last 16 upward zero crossings of the signal; while a comparison
// window is open it sums, for every earlier crossing, how far the signal since
// the window's start crossing differs from the signal that followed the
// earlier crossing. At each crossing that closes a window of 33 samples or
// more, the best-matching earlier crossing (score below 0.05) at a distance of
// 201 samples or more gives the new period. Periods run from 201 samples to
// half the ring (0.1 s of signal): about 219 Hz down to 20 Hz at 44.1 kHz. The
// estimate persists across silence and unmatched stretches.
//
// Each period found is also published as the system information's yinPeriod
// and yinScore. The detector counts on one upward crossing per period: a tone
// whose strong formants cross zero several times per period over a low
// fundamental may be estimated at a part of its period.
class ZMSystemInfo;

class ZMYinPitchDetector {
public:
    static constexpr int kSlots = 16;

    // [main] No ring and no system information until init.
    ZMYinPitchDetector() = default;
    // [main] Frees the ring.
    ~ZMYinPitchDetector();
    ZMYinPitchDetector(const ZMYinPitchDetector&) = delete;
    ZMYinPitchDetector& operator=(const ZMYinPitchDetector&) = delete;

    // [main] Keeps info (not owned); with one, sizes and allocates a zeroed
    // ring for 0.1 s at its sample rate. Then resets. Without one (or when the
    // ring cannot be allocated) process analyses nothing.
    void init(ZMSystemInfo* info);
    // [main] With a system information, replaces the ring by a zeroed one sized
    // for its current sample rate (none when that fails); the analysis state
    // stays, so a caller that changed the rate resets afterwards. Returns the
    // system information (null when none is set).
    ZMSystemInfo* alloc();
    // [audio, main] Empties every slot and clears levels, fractions, counters,
    // the previous sample and the period; the ring and the mismatch sums stay.
    void reset();
    // [audio] Analyses count samples in order and returns the period estimate
    // in samples (0 until the first). Without a ring it only returns it.
    // Allocates nothing.
    float process(const float* samples, unsigned count);

    float* ring = nullptr;            // ringLength + 1 floats; the last holds a copy of the one before it
    int ringLength = 0;               // trunc(sample rate x 0.1)
    int crossingPos[kSlots] = {};     // ring position of the last negative sample before a crossing; -1 empty
    float crossingFrac[kSlots] = {};  // where between that sample and the next the crossing lies (0 to 1)
    float mismatch[kSlots] = {};      // summed |difference| in the open window; 1000 marks a penalised slot
    // While a slot's segment is open: its summed |x|; once closed, 1 - mean |x|.
    float segmentLevel[kSlots] = {};
    unsigned currentSlot = 0;      // slot of the most recent crossing
    unsigned windowStartSlot = 0;  // slot of the crossing that opened the window
    unsigned writePos = 0;         // ring position of the next sample
    unsigned windowSamples = 0;    // samples since the window opened
    unsigned segmentSamples = 0;   // samples since the most recent crossing
    ZMSystemInfo* systemInfo = nullptr;
    float previousSample = 0.0f;
    float period = 0.0f;  // the estimate in samples; 0 until the first

private:
    // The evaluation at a crossing that closes a window.
    void evaluate();
    // Ring distance between two recorded positions.
    int ringDistance(int a, int b) const;
};
