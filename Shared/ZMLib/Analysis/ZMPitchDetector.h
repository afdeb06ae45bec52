#pragma once
// Band pitch detector: follows the pitch of a monophonic signal sample by
// sample. A bank of 64 resonant band-pass filters (Chamberlin state-variable
// filters) sits on 64 consecutive semitones from a base note; a peak follower
// with a linear fall tracks each band, and every 32 samples the strongest band
// becomes the current note, with hysteresis: the new band must be louder than
// the held level, at least 0.1 above the current band and come more than 60
// analysis steps (1,952 samples) after the last change.
//
// The band work runs as 16 groups of four lanes (8 groups of eight where the
// processor has AVX); the same rule one band at a time (analyseWith) gives
// the same bits. Nothing is allocated;
// one thread drives an object, and parameters are plain stores read by the
// next analyse.
#include "Shared/ZMLib/Analysis/ZMAbsDiffSums.h"

#include <array>

class ZMSystemInfo;

// Filter coefficients over 11 resonance rows by 11 frequency columns (column c
// stands for c x sample rate / 20), row-major, stored as value-and-difference
// pairs: element 2i holds entry i, element 2i + 1 the difference to entry
// i + 1 (0 after the last). sftable146table gives the frequency coefficient f,
// sftable183table the damping q; row 10 is the plain filter's 2 sin(pi c / 20)
// and 0.
constexpr int kPitchTableSize = 11;
using ZMPitchTable = std::array<float, 2 * kPitchTableSize * kPitchTableSize>;
extern const ZMPitchTable sftable146table;
extern const ZMPitchTable sftable183table;

class ZMPitchDetector {
public:
    static constexpr int kBands = 64;
    static constexpr int kStepSamples = 32;
    // Selection modes: which band above the threshold is picked.
    static constexpr int kPickLowest = 0;
    static constexpr int kPickHighest = 1;
    static constexpr int kPickLoudest = 2;

    // [main] Bands for the notes baseNote to baseNote + 63 (note 69 = 440 Hz),
    // at the sample rate info has now; resonance 0.9964, decay 0.05 (109.5 ms),
    // threshold 1.0, hold decay 0, loudest-band selection; the current note is
    // baseNote.
    ZMPitchDetector(ZMSystemInfo& info, int baseNote);

    // [main] Band frequencies from info's note table and their places in the
    // coefficient tables (at the sample rate taken at construction). The
    // coefficients follow with the next setParameter(0, ...).
    void calcinit(ZMSystemInfo& info);
    // [audio, main] 0 resonance (recomputes the coefficients), 1 decay (10 to
    // 2,000 ms), 2 threshold, 3 hold decay. Values are clamped to 0 ... 1; a
    // value that is not finite and any other index change nothing.
    void setParameter(int index, float value);
    // [audio] Runs count samples through the detector; count below 1 does
    // nothing. Allocates nothing.
    void analyse(const float* samples, int count);
    // [audio] The same in a chosen form: One band at a time (the reference
    // the lane forms are held to), Four or Eight lanes (Eight falls back to
    // Four without AVX), or Best (what analyse uses).
    void analyseWith(const float* samples, int count, ZMSumLanes lanes);
    // [audio, main] Held level and smoothed levels 0, current note = base note,
    // steps since change 0. Filters and levels stay.
    void reset();
    // [main] Parameters back to their defaults and every band value cleared,
    // coefficients and decay constants included, without recomputing them: the
    // detector detects nothing until calcinit and setParameter(0 and 1) ran.
    void init();

    // Per band.
    float note[kBands];
    float frequency[kBands];  // Hz
    int columnIndex[kBands];  // 0 to 10
    float columnWeight[kBands];
    float f[kBands];  // frequency coefficient
    float q[kBands];  // damping
    float bandPass[kBands];
    float lowPass[kBands];
    float highPass[kBands];
    float level[kBands];           // peak follower of the band-pass output
    float levelDecrement[kBands];  // subtracted per sample
    float decayConstant[kBands];   // 1 / (samples per ms x decay time)
    float smoothedLevel[kBands];   // averaged at each analysis step

    int currentNote;       // base note + the held band
    int sampleCounter;     // samples since the last analysis step
    int stepsSinceChange;  // analysis steps since the current note changed
    float holdDecay;       // parameter 3: the held level falls by 0.8 + 0.199 x this per step
    float heldLevel;       // smoothed level of the current note when chosen, decayed per step
    int baseNote;
    int selectionMode;  // kPickLoudest, kPickHighest, kPickLowest; others pick band 0
    float samplesPerMs;
    float sampleRate;
    float decayTime;  // ms
    float decay;      // parameter 1
    float resonance;  // parameter 0
    int rowIndex;
    float rowWeight;
    float threshold;  // parameter 2

private:
    void runBandsScalar(const float* samples, int count);
    void runBandsFour(const float* samples, int count);
    void runBandsEight(const float* samples, int count);
    void analysisStep();
    void updateCoefficients();
    void updateDecayConstants();
};
