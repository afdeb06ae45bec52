#pragma once
// GRAIN: a capture-and-stretch granular effect (FX id 7, internal name
// "Stretcher"). Every run starts a fresh recording of the stereo input (8
// beats plus a spare tail) and plays it back through up to ten overlapping
// windowed grains. A read head moves through the recording at 1 - Amount
// times real time (Amount 1 freezes it); a grain starts from the read head
// every Distance, lasts Grainsize and plays at the Pitch speed, forwards,
// backwards or alternating. While the recording runs, a grain only starts
// where it cannot overtake the write head. The output is the grains alone
// (silence while none sounds); the effect run mixes it with the dry signal.
//
// Parameters: 0 "Amount" (stretch), 1 "Grainsize" (5 ... 100 ms), 2
// "Distance" (10 ... 100 ms), 3 "Pitch" (factor 0.5 ... 1 ... 2), 4 the
// mix of the effect run (only stored here). Attributes: 0 scrub mode (no
// option list: any value above 0 sets it), 1 the grain window ("Triangle",
// or a Hann window for every other option), 2 the direction ("Forward",
// "Backward", "Ping Pong"), 4 the effect run's mixer mode; options outside
// a list are brought to the nearest option.
//
// Buffers: the recording (two registered, aligned arrays of record length
// + spare samples; record length = 8 beats, spare = 5512 samples at
// 44.1 kHz, longer than the longest grain) and two scratch arrays for the
// grains after the first. onBPMChange and onSRATEChange resize the
// recording (the only allocations after construction, made when a slower
// tempo or a higher sample rate lengthens it) and bring the write index,
// the read head and every sounding grain back inside it.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread, where onBPMChange also arrives on a host tempo change; the editor
// reads names, option lists and value texts on the main thread.
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <string>
#include <vector>

// One grain: a windowed reader of the recording at a fixed speed.
struct ZMBeatStretcherQVLOOP {
    ZMDSPWindow window{32};
    const float* left = nullptr;   // recording, left
    const float* right = nullptr;  // recording, right
    double start = 0.0;            // first source sample of the grain
    double phase = 0.0;            // source samples travelled within the grain
    double speed = 0.0;            // +pitch forwards, -pitch backwards
    unsigned int length = 0;       // grain length in source samples
    bool active = false;

    // [audio] Renders count samples of the grain into left and right (replacing
    // them): the recording at start + phase, linearly interpolated, times the
    // window at the phase. When the phase reaches the length or falls below 0
    // the grain stops, and this and every later sample of the block is 0.
    void blockProcess(float* outLeft, float* outRight, int count);
};

class ZMBeatStretcherQVSTEPCAIRN : public ZMEffect {
public:
    static constexpr int kFxId = 7;
    static constexpr int kNumParams = 5;
    static constexpr int kNumGrains = 10;

    enum Param : unsigned { kAmount = 0, kGrainsize = 1, kDistance = 2, kPitch = 3, kMix = 4 };
    enum Attribute : int { kScrubAttribute = 0, kWindowAttribute = 1, kDirectionAttribute = 2 };
    enum Window : int { kWindowTriangle = 0, kWindowHannOption = 1, kNumWindowOptions = 5 };
    enum Direction : int { kForward = 0, kBackward = 1, kPingPong = 2, kNumDirections = 3 };

    // [main] Amount 0.5, Grainsize 0.7, Distance 0.2, Pitch 0.5 (also the
    // defaults); the library's default tempo-division list when none is given;
    // sizes the buffers, points the grains at the recording with the sine
    // window and joins the tempo-client list. The recording starts with the
    // first run.
    ZMBeatStretcherQVSTEPCAIRN(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list.
    ~ZMBeatStretcherQVSTEPCAIRN() override;

    // [audio, main] The audio thread on a host tempo change, the main thread
    // under the handshake. Record length = 8 beats; when the recording's size
    // changes it is resized (contents kept, a longer one zero-filled at its
    // end), the grains get the buffers and the sine window, and the write
    // index, the read head and the sounding grains are brought inside.
    void onBPMChange() override;
    // [main, handshake] Spare length from the sample rate, grain length and
    // distance for the new rate, then as onBPMChange.
    void onSRATEChange() override;

    // [audio] Stores the value; 0 to 3 set the stretch, grain length, grain
    // distance or pitch factor from the value brought into 0 ... 1.
    void setParameter(unsigned index, float value) override;
    // [audio] The mappings of setParameter 0, 1 and 2 without storing a value.
    void setStretch(float x);
    void setGrainsize(float x);
    void setFade(float x);
    // [audio] Zero-fills both recordings.
    void nullbuffer();

    // [audio] 0 scrub mode, 1 window (puts the window into all ten grains), 2
    // direction, 4 mixer mode; 3 and others are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored values (0 or 1 for 0 and 1); 0 for 3 and others.
    int getAttribute(int index) const override;
    // [main] Options of 1, 2 and 4; none for 0 and 3.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Calls internalprepare; returns true.
    bool prepare() override;
    // [audio] Run start: read head 0, recording restarted (zero-filled), every
    // grain stopped, the first grain due at once (pitch factor up to 1) or
    // after (p - 1) / 2 grain lengths, next slot 0, ping-pong forwards. Returns
    // true.
    virtual bool internalprepare();
    // [audio] Write index 0 (recording flag and buffers unchanged).
    void reset() override;
    // [audio] Per 32-sample control period counted from the run start: a grain
    // start when due at the period's first sample, then per call recording and
    // rendering; the read head moves on from its place at the period start (a
    // scrub at the period's end). The output does not depend on how a period is
    // cut into calls.
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "%3.2f" of v x 100, "%d ms", "%d ms", "%d" semitones; nothing for
    // the mix.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [audio] Read access for owners and tests.
    const ZMBeatStretcherQVLOOP& getGrain(int slot) const { return grains[slot]; }
    int getActiveGrains() const;
    int getGrainLength() const { return grainLength; }
    double getGrainDistance() const { return grainDistance; }
    double getPitchFactor() const { return pitchFactor; }
    double getStretch() const { return stretch; }
    double getReadPosition() const { return readPosition; }
    int getWriteIndex() const { return writeIndex; }
    bool isRecording() const { return recording != 0; }
    int getRecordLength() const { return recordLength; }
    int getSpareLength() const { return spareLength; }
    unsigned long getRecordingSize() const { return recordLeft.size(); }
    int getCountdown() const { return countdown; }
    int getNextSlot() const { return nextSlot; }
    bool getPingPongState() const { return pingPong; }
    int getScratchSize() const { return static_cast<int>(scratchLeft.size()); }

private:
    // Points every grain at the recording with the sine window and a
    // window of spare length (sounding grains keep their own length).
    void setupGrains();
    // Keeps the write index, the read head and the sounding grains inside
    // the recording.
    void boundPositions();
    // One grain-start attempt after the countdown fell below 0, at the
    // start of a control period; recordingThrough: the recording runs on
    // through the whole period (the write head limits the start).
    void scheduleGrain(bool recordingThrough);
    // Part of blockprocessWet within one control period.
    void processPiece(float* left, float* right, int count);
    // Renders the sounding grains into count samples (count <= scratch).
    void renderGrains(float* left, float* right, int count);

    int mixerMode = 0;
    ZMBeatStretcherQVLOOP grains[kNumGrains];
    int windowChoice = 0;
    ZMArray<float> recordLeft;
    ZMArray<float> recordRight;
    ZMArray<float> scratchLeft;
    ZMArray<float> scratchRight;
    int countdown = 0;
    int nextSlot = 0;
    double pitchFactor = 1.0;
    double readPosition = 0.0;
    double grainDistance = 0.0;
    double stretch = 0.0;
    int grainLength = 0;
    int spareLength = 0;
    int recordLength = 0;
    int writeIndex = 0;
    int recording = 0;
    float lastAmount = 0.0f;
    int direction = kForward;
    bool pingPong = false;
    bool scrubMode = false;
    static constexpr int kPeriod = 32;  // samples per control period
    int periodDone = 0;                 // samples played in the current period
    double periodStartRead = 0.0;       // read head at the start of the current period
};
