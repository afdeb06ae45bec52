#pragma once
// Per-instance audio context handed by reference to every DSP object: tempo,
// sample rate and control rate with every value derived from them, the
// host's musical position, the note and semitone tables, scratch buffers and
// the instance's managers. Everything an effect needs per sample or per
// control tick is precomputed here.
//
// Threads: the main thread builds it and writes the rates; the audio thread
// writes the position fields, the playing flag, the pitch bend and, on a host
// tempo change, the tempo values at the start of a block.
#include <cstdint>
#include <vector>

#include "Shared/ZMLib/Text/ChordAnalyse.h"

class ZMMemoryManager;
class ZMBPMChangeManager;
class ZMUndoManager;
class ZMInitInterface;

class ZMSystemInfo {
public:
    static constexpr int kNumNoteFreqs = 194;
    static constexpr int kNumSemitoneRatios = 257;
    // Index of the ratio 1.0 in semitoneRatios; readers use 128 + semitones.
    static constexpr int kSemitoneCenter = 128;
    static constexpr int kNumAlignedScratch = 5;
    // Sample rates outside this range are refused.
    static constexpr float kMinSampleRate = 11050.0f;
    static constexpr float kMaxSampleRate = 196000.0f;
    // Tempo limits: below the minimum is raised to it, the maximum and above
    // are ignored.
    static constexpr double kMinTempo = 45.0;
    static constexpr double kMaxTempo = 500.0;

    // [main]
    ZMSystemInfo(int blockSize, ZMMemoryManager* memoryManager, ZMBPMChangeManager* bpmChangeManager,
                 ZMUndoManager* undoManager);
    // [main] Frees the scratch buffers and the module list; registered modules
    // and the managers are not touched.
    virtual ~ZMSystemInfo();
    ZMSystemInfo(const ZMSystemInfo&) = delete;
    ZMSystemInfo& operator=(const ZMSystemInfo&) = delete;

    // [main] Does nothing here.
    virtual void init();

    // [main] Sets the control rate in samples per tick and recomputes the
    // derived values (rate-dependent ones only for a valid sample rate). Values
    // below 1 are ignored.
    void setCRate(int samples);
    // [main] Accepts 11050 ... 196000 Hz and recomputes every derived value;
    // anything else changes nothing.
    void setSampleRate(float hz);
    // [audio, main] The audio thread on a host tempo change. Below 45 BPM
    // becomes 45; 500 or more and non-numbers are ignored. Recomputes the
    // tempo-derived values.
    void setTempo(double bpm);

    // [main] Appends a grid model for the global grid operations (not owned).
    void addInitModule(ZMInitInterface* module);
    // [main] Removes the first entry equal to the model; false when absent.
    bool removeInitModule(ZMInitInterface* module);

    std::int32_t creationTime;  // seconds since 1970 at construction
    double tempo;               // BPM
    float samplesPerBeatF;
    double samplesPerBeat;  // sampleRate * 60 / tempo
    float cRate;            // control rate: samples per control tick
    std::int32_t cRateInt;
    float cRateInv;    // 1 / cRate
    float sampleRate;  // Hz
    std::int32_t sampleRateInt;
    float blockSize;  // block size the scratch buffers were made for
    float ppqPosF;
    double ppqPos;               // quarter notes at the current block's start, never negative
    float cTicksPerBeatF;        // cRateInv * samplesPerBeatF
    double cTicksPerBeat;        // samplesPerBeat / cRate
    float midiProgramSlot;       // MIDI program slot loaded last
    float isPlaying;             // 1.0 while the transport runs
    float pitchBend;             // -1 ... +1
    float sampleRateFactor;      // sampleRate / 44100
    float time1024;              // 1024 / sampleRate
    float sampleRateFactors[4];  // 1, 2, 2 pi and pi over the sample rate
    float cPeriod;               // cRate / sampleRate: one control tick in seconds
    float cTicksPerMs;           // sampleRate / cRate / 1000
    float samplesPerMs;          // sampleRate / 1000
    float srOver2Pi;             // sampleRate / (2 pi)
    float time1024b;             // 1024 / sampleRate, also kept by tempo and control-rate updates
    float* scratch;              // blockSize floats
    // Note frequencies, entry n = MIDI note n - 36 (entry 105 = 440 Hz);
    // [n][0] the frequency, [n][1] the difference to the next entry.
    float noteFreqs[kNumNoteFreqs][2];
    // Ratios of -128 ... +128 semitones (entry 128 = 1.0); [m][1] the
    // difference to the next entry.
    float semitoneRatios[kNumSemitoneRatios][2];
    float* alignedScratch[kNumAlignedScratch];  // 16-byte aligned, blockSize floats each
    ZMMemoryManager* memoryManager;
    ZMBPMChangeManager* bpmChangeManager;
    ZMUndoManager* undoManager;   // null in the product
    ChordAnalyse chordAnalyse;    // chord recogniser of the notes held
    std::int32_t instanceNumber;  // process-wide construction count, first 0
    float randomLow;              // range of the library's random value draws
    float randomHigh;
    float lastSliceIndex;                       // slice count - 1 of the slice sampler, -100 until loaded
    std::vector<ZMInitInterface*> initModules;  // registered grid models (not owned)
    bool sliceLoaded;
    // Last period (samples) and match score of the streaming pitch detector;
    // 0 until it finds one. Only ZMYinPitchDetector writes them.
    float yinPeriod;
    float yinScore;

private:
    // Values that depend on the sample rate alone (valid rates only).
    void updateSampleRateValues();
    // Values that depend on tempo, control rate and sample rate.
    void updateTempoValues();
    bool sampleRateValid() const;
    void buildNoteTables();
};
