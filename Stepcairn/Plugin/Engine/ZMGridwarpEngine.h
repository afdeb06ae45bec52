#pragma once
// The step-sequencer engine as the plug-in object holds it: its tempo mode
// and the step-length buffers that follow it, the block work buffers, the
// lane flags and run counters the plug-in object reads, the step index, and
// the lane fades. The lanes themselves are not built yet: every lane is
// off, so PreProcessReplacing passes the audio through unchanged, and the
// fades only count their 32-sample ramp down against the processed samples.
// The lane mixers, user slots, step lists, modules and tables are added at
// their places by the code that builds the lanes.
//
// Threads: construction, destruction and setTempoMode on the main thread
// (setTempoMode while the audio thread is held off); PreProcessReplacing,
// the fades and the step fields on the audio thread; onBPMChange on the
// thread of the tempo change.
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class QXSystemInfo;
class ZMUniClient;

class ZMGridwarpEngine {
public:
    static constexpr int kNumLanes = 6;        // Slice, Loop, Envelope, Filter, FX1, FX2
    static constexpr int kStepsPerBar = 16;
    static constexpr int kSliceRingPad = 8;    // samples the slice rings hold beyond a bar
    static constexpr int kWorkSamples = 512;   // work buffer length at construction
    static constexpr int kFadeLength = 32;     // samples of a lane fade
    static constexpr int kNumTempoModes = 5;
    // Steps per quarter note of the tempo modes 0 to 4.
    static constexpr float kTempoFactors[kNumTempoModes] = {0.5f, 1.0f, 2.0f, 3.0f, 0.75f};

    // Keeps both (not owned); tempo mode 1; step buffers sized for the
    // system information's step length; work buffers of 512 samples.
    // Main thread.
    ZMGridwarpEngine(QXSystemInfo& info, ZMUniClient* client);
    // Reports "engine" to the teardown trace; the buffers go with it.
    // Main thread.
    ~ZMGridwarpEngine();
    ZMGridwarpEngine(const ZMGridwarpEngine&) = delete;
    ZMGridwarpEngine& operator=(const ZMGridwarpEngine&) = delete;

    // Processes one piece of a block in place. With every lane off the audio
    // is left as it is; a running fade ramp advances by the samples.
    // Audio thread.
    void PreProcessReplacing(float* left, float* right, int samples);

    // Starts the lane fade-out unless the lanes are already faded: answers
    // 32 when it starts now, otherwise the samples left of the ramp (0 once
    // the lanes are out). Audio thread.
    int doFadeOut();
    // Ends a fade-out: the ramp length (32) when the lanes were faded, with
    // the ramp skipped when immediately is set; 0 when nothing was faded.
    // Audio thread.
    int doFadeIn(bool immediately);
    // True from a doFadeOut until the next doFadeIn. Any thread.
    bool isFadedOut() const { return fadedOut; }

    // Stores the mode (non-numbers become 1, the rest is kept within 0 to 4)
    // and applies its factor: the system information's tempo factor and step
    // length, every tempo client's onBPMChange, then the step buffers.
    // Main thread, while the audio thread is held off.
    void setTempoMode(float mode);

    // Sizes the step buffers for the system information's step length L
    // (integer) and S (double): sliceRingSize 16 L + 8, samplesPerBar
    // int(16 S), slice rings of sliceRingSize and loop captures of 16 L
    // samples (buffers never shrink; only their size changes), displayScale
    // 40 / S. Thread of the tempo change.
    void onBPMChange();

    // ---- Sequencer state shared with the plug-in object and the editor.
    bool laneActive[kNumLanes];  // lanes taking part in the current step; all off
    float tempoMode;             // 0 to 4, index into kTempoFactors
    int lastStep;                // step last started, 0 to 15; -1 starts a step at the next piece
    bool restartAtNextStep;      // restart every lane at the next step boundary

    // ---- Block work buffers: grown to the plug-in object's block size.
    ZMArray<float> workLeft;
    ZMArray<float> workRight;

    QXSystemInfo* systemInfo;    // not owned
    ZMUniClient* client;         // not owned

    // ---- Slice lane: recording rings and the current slice.
    ZMArray<float> sliceRingLeft;
    ZMArray<float> sliceRingRight;
    int sliceRingSize;           // 16 x integer step length + 8
    int samplesPerBar;           // int(16 x step length)
    double displayScale;         // 40 / step length
    bool slicePlaying;
    int sliceLength;             // samples of the current slice
    int sliceElapsed;            // samples of it played so far

    // ---- Loop lane: capture buffers and the current run.
    ZMArray<float> loopCaptureLeft;
    ZMArray<float> loopCaptureRight;
    int loopRunLength;
    int loopElapsed;

    // ---- Filter lane: the current run of its own filters.
    int filterRunLength;
    int filterElapsed;

private:
    bool fadedOut;               // the lanes are faded out (or fading)
    int fadeRemaining;           // samples left of the running ramp
};
