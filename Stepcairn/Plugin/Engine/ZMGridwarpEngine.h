#pragma once
// The step-sequencer engine as the plug-in object holds it: its tempo mode
// and the step-length buffers that follow it, the block work buffers, the
// lane flags and run counters the plug-in object reads, the step index, the
// six lane mixers with the lane fades, and the user slots of the five effect
// lanes. The lanes themselves are not built yet: every lane is off, so
// PreProcessReplacing only passes the audio through the Slice lane's mixer
// (where a fade ramps), and the randomisers have no step lists to rewrite.
// The step lists, modules and FX banks are added at their places by the
// code that builds the lanes.
//
// Threads: construction, destruction and setTempoMode on the main thread
// (setTempoMode while the audio thread is held off); PreProcessReplacing,
// the fades and the step fields on the audio thread; onBPMChange on the
// thread of the tempo change. Other threads hand lane mixes over through the
// mixers' post operations and write user-slot start values as atomic stores.
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

class QXSystemInfo;
class ZMUniClient;

class ZMGridwarpEngine {
public:
    static constexpr int kNumLanes = 6;        // Slice, Loop, Envelope, Filter, FX1, FX2
    static constexpr int kSliceLane = 0;
    static constexpr int kNumFadedLanes = 4;   // Slice, Loop, Envelope and Filter fade out
    static constexpr int kNumSlotLanes = 5;    // lanes with user slots: Loop, Envelope, Filter, FX1, FX2
    static constexpr int kNumUserSlots = 4;    // U1 to U4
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
    // passes through the Slice lane's mixer only (unchanged outside a fade;
    // a running fade ramp advances by the samples). Audio thread.
    void PreProcessReplacing(float* left, float* right, int samples);

    // Unless the Slice lane's mixer is bypassed already, bypasses the mixers
    // of Slice, Loop, Envelope and Filter (each ramps to its dry signal over
    // 32 samples). Answers the samples left of the Slice mixer's ramp: 32
    // when the fade starts now, then the remaining count, 0 once the lanes
    // are out. Audio thread.
    int doFadeOut();
    // When the Slice lane's mixer is bypassed: takes all six lane mixers out
    // of bypass, their gains ramping back over 32 samples or, when
    // immediately is set, jumping there at once; answers the ramp length
    // (32). Otherwise changes nothing and answers 0. Audio thread.
    int doFadeIn(bool immediately);
    // True from a doFadeOut until the next doFadeIn (the Slice lane's mixer
    // is bypassed). Any thread.
    bool isFadedOut() const { return laneMixers[kSliceLane].isBypassed(); }
    // True once a fade-out has ended: bypassed and no ramp left. Audio thread.
    bool isFadeComplete() const { return isFadedOut() && laneMixers[kSliceLane].getRampCount() == 0; }

    // Rewrite the whole pattern or one lane's step list by the random
    // settings. The lanes' step lists come with the lanes; until then these
    // change nothing. Main thread, or the audio thread for a MIDI-learned
    // randomise parameter.
    void allRand() {}
    void randomizeSlice() {}
    void randomizeLoop() {}
    void randomizeEnvelope() {}
    void randomizeFilter() {}
    void randomizeCustom1() {}
    void randomizeCustom2() {}

    // User slot slot (0 to 3 for U1 to U4) of effect lane lane (0 Loop,
    // 1 Envelope, 2 Filter, 3 FX1, 4 FX2); null for any other pair. Any thread.
    ZM_SLM_SPECIAL* getUserSlot(int lane, int slot);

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

    // Mixers of the lanes in lane order: each blends its lane's output into
    // the lane's input. Mode 0, mix 1.0 (host parameters 10 to 15).
    ZMDryWetMixer laneMixers[kNumLanes];
    // The user slots U1 to U4 of the lanes Loop, Envelope, Filter, FX1 and
    // FX2; host parameters 16 to 115 write their motions' start values.
    ZM_SLM_SPECIAL userSlots[kNumSlotLanes][kNumUserSlots];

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
};
