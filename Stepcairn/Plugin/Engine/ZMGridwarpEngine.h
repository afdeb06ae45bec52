#pragma once
// The step-sequencer engine: six effect lanes of 16 steps each that process
// the plug-in's stereo signal in place. The plug-in object holds one engine
// by value for its whole life and hands it every audio piece through
// PreProcessReplacing.
//
// Lanes (the index of every per-lane array, of the lane order and of host
// parameters 10 + lane):
//   0 Slice     replays one of the 16 steps of audio recorded at its input
//   1 Loop      beat-repeats its input (20 loop types) or runs the LOOPER
//               on a user slot
//   2 Envelope  AMP module with envelope presets or user slots
//   3 Filter    multimode or vowel filter, presets or user slots
//   4 FX1, 5 FX2  one module of the lane's FX bank
// Step values: Slice 0 off, 1 to 16 the recording of step 0 to 15, 17 a
// random slice; other lanes 0 off, 1 to 20 preset, 21 to 24 user slot U1 to
// U4, 25 random, 26 tie. A value that is not finite or lies outside its
// lane's range plays as off.
//
// Threads. The audio thread runs PreProcessReplacing, the lanes, the fades,
// the step random and, for a MIDI program slot, read. The main thread runs
// construction, destruction, write and read (the caller holds the plug-in
// object's lock-flag handshake), setTempoMode through the plug-in object's
// handshake, and every editor write. The editor's values (step cells,
// random settings, the lane order, the audition lane and value) are atomics
// or relaxed atomic cells; the audio thread reads them at its next step
// start. The lane order is published as one word, so a step start never
// sees half of a new order.
#include "Shared/ZMLib/DSP/ZMDryWetMixer.h"
#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Stepcairn/Plugin/Effects/ZMAmperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZMPanLooperSTEPCAIRN.h"
#include "Stepcairn/Plugin/Effects/ZM_EffectRun.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "Stepcairn/Plugin/Effects/ZM_SpecialEffects.h"
#include "Stepcairn/Plugin/Engine/ZMEngineOwner.h"

#include <atomic>
#include <cstdint>
#include <memory>

class QXSystemInfo;
class ZMChunk;
class ZMEffect;
class ZMMultiModeFilter;
class ZMVowelFilter;

class ZMGridwarpEngine final {
public:
    // ---- Lanes and step values.
    enum Lane : int { kSlice = 0, kLoop = 1, kEnvelope = 2, kFilter = 3, kFX1 = 4, kFX2 = 5 };
    static constexpr int kNumLanes = 6;
    static constexpr int kSliceLane = kSlice;
    static constexpr int kNumFadedLanes = 4;  // Slice, Loop, Envelope and Filter fade out
    static constexpr int kNumSlotLanes = 5;   // lanes with user slots: Loop ... FX2 (lane - 1)
    static constexpr int kNumUserSlots = 4;   // U1 to U4
    static constexpr int kStepsPerBar = 16;
    static constexpr int kStepOff = 0;
    static constexpr int kSliceRandom = 17;  // Slice: a random slice
    static constexpr int kMaxSliceValue = 17;
    static constexpr int kFirstUserValue = 21;  // other lanes: user slot U1
    static constexpr int kLastUserValue = 24;
    static constexpr int kStepRandom = 25;
    static constexpr int kStepTie = 26;
    static constexpr int kMaxStepValue = 26;
    static constexpr int kSliceListSize = 17;
    static constexpr int kLaneListSize = 26;
    static constexpr float kLoopRandomProbability = 0.5f;

    // ---- Buffers, fades and display.
    static constexpr int kSliceRingPad = 8;         // samples the slice rings hold beyond a bar
    static constexpr int kCapturePad = 16;          // samples the loop captures hold beyond 16 runs steps
    static constexpr int kWorkSamples = 512;        // work buffer length at construction
    static constexpr int kFadeLength = 32;          // samples of a lane fade and of the restart lead
    static constexpr int kMaxBoundarySamples = 20;  // samples added when rounding keeps the old step
    static constexpr int kDisplayPoints = 640;
    static constexpr int kPointsPerStep = 40;
    static constexpr float kDisplayPeakLimit = 0.97f;
    static constexpr int kSliceFade = 40;     // samples of a slice fade
    static constexpr int kLoopFade = 80;      // samples of a loop segment fade
    static constexpr int kLoopEndZone = 100;  // samples of a loop run's crossfade back to the input

    // ---- Tempo modes and settings.
    static constexpr int kNumTempoModes = 5;
    // Steps per quarter note of the tempo modes 0 to 4.
    static constexpr float kTempoFactors[kNumTempoModes] = {0.5f, 1.0f, 2.0f, 3.0f, 0.75f};
    static constexpr int kNumRandomSettings = 13;
    static constexpr int kMainRandomSetting = 0;
    static constexpr int kFirstTrackRandomSetting = 1;  // 1 to 6: Slice ... FX2
    static constexpr int kFirstStepRandomSetting = 7;   // 7 to 12: Slice ... FX2
    // Which step-change flags a lane sets.
    enum ChangeFlag : int { kChangeLoop = 0, kChangeFX1 = 1, kChangeFX2 = 2, kNumChangeFlags = 3 };

    // ---- Engine section of the state chunk.
    static constexpr int kSectionVersion = 9;
    static constexpr int kOldestSectionVersion = 7;
    static constexpr int kReadOk = 1;
    static constexpr int kReadTooOld = 2;  // the version is below 7; nothing was read
    static constexpr int kReadFailed = 0;  // overrun or refused block; nothing changed
    // The order in which the section holds the six step lists.
    static constexpr int kSectionListOrder[kNumLanes] = {kSlice, kLoop, kFX2, kEnvelope, kFilter, kFX1};

    using LaneProcessor = void (ZMGridwarpEngine::*)(float* left, float* right, int samples);

    // [main] Builds every lane, list, module, run and buffer for the system
    // information's current step length; tempo mode 1; the lane order 0 to 5;
    // only the Slice lane active. client may be null (the engine then uses its
    // own lane mixers for the lane mixes and no preferences).
    ZMGridwarpEngine(QXSystemInfo& info, ZMEngineOwner* client);
    // [main] The two filter modules go first, then the members in reverse
    // order.
    ~ZMGridwarpEngine();
    ZMGridwarpEngine(const ZMGridwarpEngine&) = delete;
    ZMGridwarpEngine& operator=(const ZMGridwarpEngine&) = delete;

    // ---- Block processing.
    // [audio] Processes one piece in place (samples may be 0): cuts it at step
    // boundaries and calls processReplacing for every part.
    void PreProcessReplacing(float* left, float* right, int samples);
    // Processes one part that does not cross a step boundary; toBoundary is
    // the number of samples from the part's start to the next boundary.
    // Starts a step when one is due, then runs the lane chain.
    void processReplacing(float* left, float* right, int samples, unsigned toBoundary);

    // ---- Lane fades.
    // [audio] Unless the Slice lane's mixer is bypassed already, bypasses the
    // mixers of Slice, Loop, Envelope and Filter (each ramps to its dry signal
    // over 32 samples) and ends both FX runs early (tails stop being fed; other
    // modules crossfade to dry within 33 samples). Answers the samples left of
    // the Slice mixer's ramp: 32 when the fade starts now, then the remaining
    // count, 0 once the lanes are out.
    int doFadeOut();
    // When the Slice lane's mixer is bypassed: takes all six lane mixers out
    // of bypass, their gains ramping back over 32 samples or, when
    // immediately is set, jumping there at once; answers 32. Otherwise
    // changes nothing and answers 0.
    int doFadeIn(bool immediately);
    // [any] True from a doFadeOut until the next doFadeIn.
    bool isFadedOut() const { return laneMixers[kSliceLane].isBypassed(); }
    // [audio] True once a fade-out has ended: bypassed and no ramp left.
    bool isFadeComplete() const { return isFadedOut() && laneMixers[kSliceLane].getRampCount() == 0; }

    // ---- Engine section of the state chunk.
    // [audio, main] The main thread under the plug-in object's handshake, or
    // the audio thread for a MIDI program slot (which allocates only when the
    // tempo mode lengthens the steps). Reads a section at the cursor: version
    // (below 7 answers kReadTooOld after that one word), the six step lists, 13
    // random settings, the lane order (from version 8), six lane mixes (from
    // version 9), the tempo mode and 20 user slots. The whole section is read
    // into scratch held by the engine and applied only when complete; an
    // overrun or a refused block answers kReadFailed with nothing changed.
    // Values are brought into range: a lane order that is not a permutation of
    // 0 to 5 is ignored, non-finite random settings, mixes and tempo modes
    // become their defaults, mixes are kept within 0 to 1, the tempo mode goes
    // through setTempoMode. The mixes reach the lanes through the plug-in
    // object's parameters 10 to 15 (1.0 for versions 7 and 8); with
    // fromMidiProgram and the plug-in object's MIDIIgnoresTempo set the tempo
    // word is read and dropped. The second argument has no effect.
    virtual int read(ZMChunk& chunk, bool unused, bool fromMidiProgram);
    // The two halves of read, for a caller that must check what follows the
    // section before anything changes: readSection reads into the scratch
    // only and answers as read does; applySection then applies what the
    // last readSection answered kReadOk for. Same threads as read, with no
    // other read in between.
    int readSection(ZMChunk& chunk, bool fromMidiProgram);
    void applySection();
    // [main] Appends the section (version 9); the lane mixes are the plug-in
    // object's parameters 10 to 15.
    virtual void write(ZMChunk& chunk);

    // ---- Randomisers.
    // [audio, main] The audio thread for a MIDI-learned randomise parameter.
    // Each replaces the current row of its lane's step list by a pattern of the
    // lane's track-random mode (randomSettings 1 to 6), drawn from the shared
    // random table; the row is complete when the call returns and nothing else
    // of the engine changes.
    void randomizeSlice();
    void randomizeLoop();
    void randomizeEnvelope();
    void randomizeFilter();
    void randomizeCustom1();
    void randomizeCustom2();
    // Rewrites all six rows by the main random mode (randomSettings 0) in
    // the variant monophonicMode selects (0 polyphonic, else monophonic).
    // Same threads as the lane randomisers.
    void allRand();
    // [main] Turns all six rows off; draws nothing.
    void allInit();

    // ---- Step random:
    // [audio] Any thread in tests. the value a random step plays, by the lane's
    // step-random mode (randomSettings 7 to 12). Each listed mode takes one
    // draw from the shared random table; a mode outside its list takes none and
    // gives 1 (Slice) or 0.
    float getStepRndSlice(int step);
    float getStepRndLoop();
    float getStepRndEnv();
    float getStepRndFilter();
    float getStepRndFX1();
    float getStepRndFX2();

    // ---- Tempo.
    // Stores the mode (not finite: 1; otherwise kept within 0 to 4) and
    // applies its factor: the system information's tempo factor and step
    // length, every tempo client's onBPMChange, then the step buffers.
    // Re-sizes buffers the audio thread reads: main-thread callers go
    // through ZMUniClient::setTempoMode (under the handshake); the audio
    // thread calls it directly for a MIDI program slot.
    void setTempoMode(float mode);
    // Sizes the step buffers for the system information's step length L
    // (integer) and S (double) and the run step length H: sliceRingSize
    // 16 L + 8, samplesPerBar int(16 S), slice rings of sliceRingSize, loop
    // captures of at least int(16 H) + 16 samples (buffers never shrink;
    // only their size changes), displayScale 40 / S. Thread of the tempo
    // change (the audio thread for a host tempo change).
    void onBPMChange();

    // [main] Gives every user slot its factory contents, fills the FX preset
    // tables the first time in the process and points the banks at them.
    // Construction calls it once.
    void initalizeMultiFX();

    // ---- Idle work.
    // [audio] A lane that would leave the signal and its own state as they are
    // is skipped without copying or mixing the signal: an FX lane whose run has
    // no module left, whose tails are silent and whose mixer only copies, and
    // the Slice lane while the transport is stopped outside a fade-out and its
    // mixer leaves a block mixed with itself as it is. While the transport is
    // stopped and every lane of the chain is skipped, a piece that repeats the
    // previous one (same position, length and step) is not cut at step
    // boundaries again: no step starts in it. The result is the same to the bit
    // as running everything, except that a bypassed Slice mixer passes an
    // infinite sample on instead of turning it into NaN. True when the chain
    // skips FX lane lane (kFX1 or kFX2) now.
    bool fxLaneIdle(int lane) const;
    // Test seam: false runs every lane and mixer in full, for comparisons.
    // Set while no audio runs.
    bool idleShortcuts = true;

    // ---- Queries.
    // [audio] The largest number of samples still to run among the current
    // slice, the Loop, Envelope and Filter runs (while active) and the FX1 run;
    // 0 when that is below 3.
    int getRunningTime() const;
    // [any] Always true.
    bool AnythingRunning() const { return true; }
    // [any] The step list of lane 0 to 5; null otherwise.
    ZMListLine* getListLineDCO(int lane);
    // [any] The step list of the lane at lane-order position 0 to 5; null
    // otherwise.
    ZMListLine* getListLine(int position);
    // [any] User slot slot (0 to 3 for U1 to U4) of slot lane lane (lane - 1: 0
    // Loop, 1 Envelope, 2 Filter, 3 FX1, 4 FX2); null for any other pair.
    ZM_SLM_SPECIAL* getUserSlot(int lane, int slot);

    // ---- Lane order.
    // [any] Publishes a new order as one value; false (and nothing changed)
    // when it is not a permutation of 0 to 5.
    bool setLaneOrder(const int (&order)[kNumLanes]);
    // [any] The current order.
    void getLaneOrder(int (&order)[kNumLanes]) const;
    // [any] The lane at a position of the order; -1 outside 0 to 5.
    int getLaneAt(int position) const;

    // ---- Sequencer state shared with the plug-in object and the editor.
    ZMDryWetMixer laneMixers[kNumLanes];  // mode 0, mix 1.0: host parameters 10 to 15
    QXSystemInfo* systemInfo;             // not owned
    ZMEngineOwner* client;                // not owned; may be null
    float tempoMode;                      // 0 to 4, index into kTempoFactors
    // One step list per lane: 1 row x 16 columns, size-locked; list size 17
    // for Slice, 26 for the others; randomise probability 0.5 for Loop.
    ZMListLine stepLists[kNumLanes];
    double stepPosition;                // tempo factor x quarter-note position of the piece
    int lastStep;                       // step last started, 0 to 15; -1 starts one at the next piece
    std::atomic<float> monophonicMode;  // 1: the main randomiser's monophonic variant
    // Main random mode, track-random modes and step-random modes of Slice,
    // Loop, Envelope, Filter, FX1, FX2 (used truncated).
    std::atomic<float> randomSettings[kNumRandomSettings];
    std::atomic<int> customViewLane;  // lane - 1 the user-edit panel shows; -1 none
    std::atomic<int> auditionValue;   // step value 21 to 24 the panel shows
    bool restartAtNextStep;           // restart every lane at the next step boundary
    bool restartFaded;                // the lanes have faded out for the pending restart
    bool reorderFaded;                // the lanes have faded out for a new lane order
    bool laneActive[kNumLanes];       // lanes of the current step's chain; Slice always
    bool wasPlaying;                  // the play flag of the previous part
    int loadCountSeen;                // the plug-in object's load counter last seen
    bool presetLoaded;                // a state was loaded since the previous part
    // Set to 1 (both of a pair) when a step start changes the Loop, FX1 or
    // FX2 value; cleared by their readers.
    std::atomic<unsigned char> stepChangeFlags[kNumChangeFlags][2];
    // Peak picture of the Slice lane's input over the bar: 40 points per
    // step, 0 to 0.97. Written by the audio thread as relaxed stores.
    float slicePeakDisplay[kDisplayPoints];

    // ---- Chain and work buffers.
    LaneProcessor processors[kNumLanes];  // doSlicing ... doSpecial2, by lane
    // The lanes of the chain in lane order, fixed at a step start: the
    // active lanes; chainLanes[0] to chainLanes[chainLength - 1] hold them.
    int chainLanes[kNumLanes];
    int chainLength;           // 0 to kNumLanes
    ZMArray<float> workLeft;   // each chain lane's copy of the signal;
    ZMArray<float> workRight;  // grown to the block size by the plug-in object

    // ---- Loop lane.
    ZMArray<float> loopCaptureLeft;
    ZMArray<float> loopCaptureRight;
    int loopType;     // resolved value of the run, 1 to 24
    int loopLength1;  // first and second loop lengths (0: none)
    int loopLength2;
    int loopLength;               // loop length in force
    int loopMode;                 // 0 forward; above 0 alternating, odd = backward
    int loopRunLength;            // samples of the run
    int loopElapsed;              // samples captured since the run start
    int loopReadPos;              // capture index of the next repeated sample
    bool capturing;               // the run still records its input
    bool repeating;               // the run plays from the capture
    ZMPanLooperSTEPCAIRN looper;  // FX id 0, for the Loop user slots
    ZM_EffectRun loopRun;
    ZM_SLM_SPECIAL loopSlots[kNumUserSlots];

    // ---- Slice lane.
    ZMArray<float> sliceRingLeft;
    ZMArray<float> sliceRingRight;
    int sliceRingSize;       // 16 x integer step length + 8
    int samplesPerBar;       // int(16 x step length): the write position wraps here
    int sliceWritePos;       // ring index of the next recorded sample
    bool sliceRecordPaused;  // the transport stopped the recording since its last sample
    int sliceJoinFade;       // recorded samples still to fade in after a pause
    int sliceStopWritten;    // samples recorded under a stop's fade-out past the write position
    bool slicePlaying;
    int sliceReadPos;      // ring index of the next slice sample
    int sliceEnd;          // ring index after which playback wraps to 0
    int sliceLength;       // integer step length at the slice start
    int sliceElapsed;      // samples of the slice played so far
    int sliceStartFade;    // 0 none, 1 crossfade with the input, 2 from silence
    int sliceEndFade;      // 0 none, 1 crossfade with the input, 2 to silence
    double displayScale;   // 40 / step length: display points per ring sample
    int lastDisplayIndex;  // slicePeakDisplay point written last
    double peakLevel;      // peak follower
    double peakRise;       // coefficient while the level rises (5 ms to 99 %)
    double peakFall;       // ... and falls (55 ms)

    // ---- Envelope lane.
    ZMAmperSTEPCAIRN amp;  // FX id 10
    ZM_EffectRun envRun;
    ZM_SLM_SPECIAL envSlots[kNumUserSlots];

    // ---- Filter lane.
    int lastFilterSlot;  // index 20 to 23 of the previous step's user slot; -1 none
    ZM_EffectRun filterRun;
    ZM_SLM_SPECIAL filterSlots[kNumUserSlots];
    ZMEffect* currentFilter;    // the module of the current run (one of the two below)
    int filterIndex;            // 0 to 23
    double filterPosition;      // 0 to 1
    double filterPositionStep;  // 1 / run length
    int filterCountdown;        // samples to the next control update
    int filterElapsed;
    int filterRunLength;
    int filterEntryFade;
    int filterExitFade;
    alignas(16) float filterScratchLeft[ZM_EffectRun::kControlPeriod];
    alignas(16) float filterScratchRight[ZM_EffectRun::kControlPeriod];

    // ---- FX lanes: the banks hold the lanes' modules, runs and user slots.
    ZM_SpecialEffects fx1Bank;  // preset table s_SpecialData
    ZM_SpecialEffects fx2Bank;  // preset table s_SpecialData2
    int fx1LastIndex;           // index of the previous FX1 step; -1 none
    int fx2LastIndex;

    // ---- Filter modules, owned; declared last so that they go first.
    std::unique_ptr<ZMMultiModeFilter> multiModeFilter;  // FX id 1, on the heap
    std::unique_ptr<ZMVowelFilter> vowelFilter;          // FX id 2, in a 32-byte aligned block

private:
    // ---- Step clock.
    // The step start of processReplacing for column v.
    void startStep(int v);
    // The chain: the processors and mixers of the active lanes in lane
    // order. A published order that would move lanes of the chain against
    // each other is taken only when lanesOut says the lanes are faded out;
    // otherwise the chain keeps the order it was built with.
    void rebuildChain(bool lanesOut);
    // True when the published lane order puts the lanes of the current
    // chain in another sequence.
    bool orderMovesChain() const;
    // The lanes of a packed order word, position 0 first.
    static void unpackLaneOrder(std::uint32_t word, int (&order)[kNumLanes]);
    // [audio] orderMovesChain's last answer, for the order word and the chain
    // build it was found for: while both stay, the answer does.
    unsigned chainBuilds = 0;  // counts rebuildChain calls
    mutable std::uint32_t orderCheckWord = 0;
    mutable unsigned orderCheckBuild = 0;
    mutable bool orderChecked = false;
    mutable bool orderCheckMoves = false;
    // Runs a part while the transport is stopped and a new lane order
    // waits: the chain takes it, through one fade out and in unless no lane
    // of the chain changes the signal.
    void takeOrderWhileStopped(float* left, float* right, int samples);
    // Runs the chain over count samples (in pieces of the work buffers).
    void runChain(float* left, float* right, int count);
    // The pieces of PreProcessReplacing from the position on, cut at step
    // boundaries.
    void runParts(float* left, float* right, int samples);
    // A state load since the previous part is noted for the next step start.
    void noteLoads();
    // The Slice lane is stopped outside a fade-out: it records and plays
    // nothing, and restSliceLane is all it does.
    bool sliceLaneRests() const;
    void restSliceLane();
    // True when every lane of the chain is skipped (see idle work).
    bool chainIsIdle() const;
    // True when this piece repeats the last one that ran while stopped
    // without a step start, and the chain is idle: it may be left out.
    bool repeatsIdlePiece(int samples) const;
    // The run step length H: sample rate / (F x tempo / 60).
    double runStepLength() const;
    // Raw cell of a lane's play row, or 0 for a value that is not finite or
    // outside 0 to maxValue.
    int stepValue(int lane, int column) const;
    // Consecutive ties after column v, no further than column 15.
    int countTies(int lane, int v) const;
    bool autoSoloUser() const;
    int clientLoadCount() const;
    void noteStepChange(ChangeFlag flag, int value);

    // ---- Lanes.
    // late: samples the step started after its boundary.
    void startSlice(int v, bool muted, int late);
    void startLoop(int value, double runLength);
    void stopLoop();
    // The Envelope, Filter, FX1 and FX2 lanes' step start at column v for a
    // value 1 to 25 (25 resolved by the lane's step random): a run of
    // runLength samples, or the off action for an index the lane cannot
    // play. muted and auditionLane as the step start decided them.
    void startEffectLane(int lane, int value, int v, double runLength, bool muted, int auditionLane);
    void startEnvelope(int index, double runLength, bool fadeOutAtEnd);
    void startFilter(int index, double runLength, int nextValue);
    void startFX(int lane, int value, double runLength, int nextValue);
    // What column plays on a lane: the audition value or off while muted,
    // else the step value.
    int playedValue(int lane, int column, bool muted, int auditionLane) const;
    // Next-step scans from column v: the Envelope's "the next played value
    // is off" (wrapping, ties skipped), the Filter's next value (wrapping,
    // ties skipped; kNextEndOfBar when v is 15) and the FX lanes' next value
    // (within the bar, else column 0).
    static constexpr int kNextEndOfBar = -1;
    bool envelopeNextIsOff(int v, bool muted, int auditionLane) const;
    int filterNextValue(int v, bool muted, int auditionLane) const;
    int fxNextValue(int lane, int v, bool muted, int auditionLane) const;
    void stopEnvelope();
    void stopFilter();
    void stopFX(int lane);
    // Sends the Filter preset's moving parameters for the current position.
    void moveFilterPreset();
    // Every tail module of a bank that is still fed stops being fed.
    static void endTailFeeds(ZM_SpecialEffects& bank);
    // True while the transport is stopped and the lane's mixer is not
    // fading it out: the Slice, Loop, Envelope and Filter lanes then end
    // what they play and pass their input.
    bool stoppedPastFade(int lane) const;
    void doSlicing(float* left, float* right, int samples);
    void recordSlice(const float* left, const float* right, int samples);
    void recordUnderStopFade(const float* left, const float* right, int samples);
    // At a step start that moves the write position to position: ring
    // samples a step left unwritten just short of it hold the last one
    // recorded.
    void holdRingUpTo(int position);
    void fadeRingBeforeJoin();
    void runPeakFollower(const float* left, int from, int to);
    void doLooping(float* left, float* right, int samples);
    void doEnveloping(float* left, float* right, int samples);
    void doFiltering(float* left, float* right, int samples);
    void doSpecial1(float* left, float* right, int samples);
    void doSpecial2(float* left, float* right, int samples);

    // ---- Chunk section.
    void applyLaneMix(int lane, float mix);
    float laneMixForSection(int lane) const;

    std::atomic<std::uint32_t> laneOrderWord;  // 4 bits per position, position 0 lowest
    unsigned stepStarts = 0;                   // step starts so far (wrapping)
    // The last piece that ran while stopped without a step start: what its
    // cuts depend on, and the position it ended at.
    struct IdlePiece {
        bool valid = false;
        int samples = 0;
        int lastStep = 0;
        float factor = 0.0f;
        double ppqPos = 0.0;
        double samplesPerBeat = 0.0;
        double samplesPerStep = 0.0;
        double endPosition = 0.0;
    };
    IdlePiece idlePiece;
    int chainOrder[kNumLanes];     // the order the chain was last built with
    int lastLaneValue[kNumLanes];  // value of each lane's previous step start

    // Scratch of read: the section is read here in full before it is
    // applied, so that a failed read changes nothing and a program-slot load
    // allocates nothing.
    struct SectionScratch;
    std::unique_ptr<SectionScratch> scratch;
};
