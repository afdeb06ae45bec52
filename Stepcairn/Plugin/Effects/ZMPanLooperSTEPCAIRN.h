#pragma once
// LOOPER: the beat-repeat module (FX id 0, internal name "PanLooper"). At
// the start of a run it passes the input through while recording it; after
// the first repeat length it replays the recorded beginning again and again
// until the next run. The repeat length follows the step length, the run
// length or a free time; a pitch shift, a level, a rhythm that gates or
// stretches repeats, and a pan that attenuates one side, alternating from
// repeat to repeat, shape the repeats.
//
// Parameters: 0 "Repeats", 1 "Pan", 2 "Pitch", 3 "Amp", 4 the mix of the
// effect run (only stored here). Attributes: 0 the sync mode, 2 the pitch
// mode, 3 the rhythm, 4 the effect run's mixer mode.
//
// The recording holds four beats and one sample; it is resized in
// onBPMChange (the only allocation after construction, made when a tempo
// change lengthens the beats). Repeat lengths are kept within the
// recording, and every position is re-bounded when it shrinks. Input samples
// that are not finite are recorded as silence, so that they are heard at
// most once (in the first pass) and never replayed.
//
// Threads: built and destroyed on the main thread; driven on the audio
// thread (the editor reads names and value texts on the main thread).
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <string>
#include <vector>

class QXSystemInfo;

// [any] Repeat length in samples before the rhythm, for sync mode 0 (step
// length / n), 1 (run length / n) or 2 (a free time from 80 samples at 44.1 kHz
// up to half a step), with n = int(value x 6 + 0.5) + 2 repeats; 0 for any
// other mode.
unsigned getSamplesForSyncModeGW(unsigned mode, const QXSystemInfo& info, float value, double runSamples);

class ZMPanLooperSTEPCAIRN : public ZMEffect {
public:
    static constexpr int kFxId = 0;
    static constexpr int kNumParams = 5;
    // Length of the fades at the ends of the first pass and of each repeat.
    static constexpr int kFadeLength = 64;

    enum Param : unsigned { kRepeats = 0, kPan = 1, kPitch = 2, kAmp = 3, kMix = 4 };
    enum Attribute : int { kSyncAttribute = 0, kPitchModeAttribute = 2, kRhythmAttribute = 3 };
    enum Sync : int { kSyncRelative = 0, kSyncAbsolute = 1, kSyncFree = 2 };
    enum Rhythm : int {
        kRhythmOff = 0,
        kRhythm2nd = 1,
        kRhythm3rdOff = 2,
        kRhythm3rdOn = 3,
        kRhythm1 = 4,
        kRhythmShuffle = 5,
        kRhythmSwingSoft = 6,
        kRhythmSwingHard = 7
    };

    // [main] Repeats 0.5, Pan 0.5, Pitch 0.5, Amp 1; Sync Absolute, Free pitch,
    // rhythm Off; sizes the recording and registers for tempo changes.
    ZMPanLooperSTEPCAIRN(long id, QXSystemInfo& info, ZMPowerSyncList* list);
    // [main] Leaves the tempo-client list.
    ~ZMPanLooperSTEPCAIRN() override;

    // [audio, main] The audio thread on a host tempo change, the main thread
    // under the handshake. Resizes the recording to four beats and one sample
    // when the beat length changed, and brings every position inside it.
    void onBPMChange() override;
    void onSRATEChange() override;

    // [audio] Stores the value; Pan and Amp set their smoother's target, Pitch
    // the playback rate of the Free pitch mode.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Attributes 0 (0 to 2), 2 (0 Free, 1 Tone), 3 (0 to 7) and 4
    // (0 to 6): a value outside its list is brought to the nearest option; then
    // the parameter of the same index is re-sent. Other indices are ignored.
    void setAttribute(int index, int value) override;
    int getAttribute(int index) const override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Starts a run: recording and pass-through from the start, the
    // first repeat length with the rhythm's first step.
    bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious) override;
    // [audio] Recomputes the smoothers' steps.
    void clock() override;
    // [audio] Records, passes the first repeat through, then replays.
    void blockprocessWet(float* left, float* right, int count) override;

    // [main] Value texts of the parameters (nothing for the mix).
    using ZMEffect::getParameterValueString;
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Repeats per length unit, n = int(v x 6 + 0.5) + 2 (2 to 8), v
    // clamped to 0 ... 1.
    static int repeatsForValue(float value);

    // [audio] Read access for owners and tests.
    int getRecordLength() const { return recordLength; }
    int getRepeatLength() const { return repeatLength; }
    int getRepeatPos() const { return repeatPos; }
    int getRecordPos() const { return recordPos; }
    double getReadPos() const { return readPos; }
    float getRate() const { return rate; }
    float getGate() const { return gate; }
    bool getPanFlip() const { return panFlip; }
    bool isRecording() const { return recording; }
    bool isFirstPass() const { return firstPass; }
    unsigned long getRecordingSize() const { return recordSize; }

private:
    // Pitch in semitones, -24 ... 24.
    float pitchSemitones() const;
    // 2^(int(s) / 12) for the current pitch s.
    float wholeSemitoneRate() const;
    // Computes the next repeat length with the rhythm's step (its first
    // step at a run start) and keeps it inside the recording.
    void nextRepeat(bool atRunStart);
    void boundPositions();
    // Leaves the first pass: repeats start with the current sample.
    void endFirstPass();

    QXSystemInfo* qxInfo;
    int mixMode = 0;
    ZMParamSmoother ampSmoother;
    ZMParamSmoother panSmoother;
    ZMArray<float> recordL;
    ZMArray<float> recordR;
    unsigned long recordSize = 0;  // samples both recordings hold
    int rhythmToggle = 0;
    int rhythm = kRhythmOff;
    int rhythmCount = 0;
    int recordLength = 0;
    int repeatLength = 1;
    int repeatPos = 0;
    int repeatSync = kSyncAbsolute;
    int recordPos = 0;
    double readPos = 0.0;
    double runSamples = 0.0;
    float gate = 1.0f;
    float rate = 1.0f;
    float freeRate = 1.0f;  // rate of the Free pitch mode for the current pitch
    bool recording = false;
    bool firstPass = false;
    bool panFlip = false;
    bool toneMode = false;
};
