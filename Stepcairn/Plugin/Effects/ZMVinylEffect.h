#pragma once
// The three vinyl modules of the FX bank, which play the lane's own signal
// back at a changing speed, as a turntable or tape machine slows down,
// scratches or runs backwards:
//   FX 11 VINYLSTOP    ZMVinylStop      speed in up to three stages per run
//                                       (a turntable stop and restart);
//   FX 12 VINYLSCRATCH ZMVinylScratch   the speed follows one of five fixed
//                                       scratch motions (sVinylMotions);
//   FX 13 VINYL        ZMVinylStopUser  separate left and right speeds in
//                                       four play modes, smoothed, with a
//                                       sine wobble (internal name "TapeStop").
//
// Shared core (ZMVinylEffect): from the start of a run every input pair is
// recorded into two recording buffers at the write index, and the output is
// read back at a fractional read position that advances by the speed
// (samples per sample: 1 normal, 0 standstill, negative backwards). Reads
// interpolate linearly and never leave the part recorded in this run (since
// the last wrap): a position at or past the newest sample plays the newest
// sample, so at speed 1 the output equals the input. Input samples that are
// not finite are played as they come but kept in the recording as silence
// from the end of their block on. When the write index
// reaches the buffers' capacity it wraps to 0 and the read positions move
// back by the capacity (held at 0).
//
// The recording buffers belong to the FX bank (vinylBuffer1 left,
// vinylBuffer2 right); its three vinyl modules share them, and only the
// module of the bank's current run uses them. The modules are tempo clients:
// onBPMChange (and onSRATEChange) size the buffers for sixteen sequencer
// steps, rounded up, plus kGuardSamples, so a run of up to sixteen tied steps
// never makes prepareWithTotalRunTime allocate; growing there is only the
// fallback for a longer run (up to kMaxRecordingSamples; beyond that the
// recording wraps).
//
// Parameters 0 to 3 per module (below); parameter 4 is the effect run's mix
// and attribute 4 its mixer mode (seven options), both only stored. Options
// outside a list are brought into it.
//
// Threads: construction and destruction on the main thread. onBPMChange and
// onSRATEChange may reallocate the shared buffers: on the main thread only
// under the plug-in object's lock-flag handshake (while no block is
// processed), or on the audio thread for a host tempo change, where growing
// is the one allocation allowed. Everything else on the audio thread, except
// names, option lists and value texts, which the editor reads on the main
// thread.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Effects/ZMParamSmoother.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <string>
#include <vector>

class QXSystemInfo;

// One row of the scratch motions: the speed is offset + depth x the
// waveform at phase x rate + phase offset.
struct ZMVinylMotion {
    float offset;
    float depth;
    float rate;
    float phase;
    int waveform;  // 0 triangle, 1 sine (two cycles per unit), 2 saw, 3 square, 4 the phase itself
};

constexpr int kZMNumVinylMotions = 5;
// The five scratch motions "1 " to "5 ".
extern const ZMVinylMotion sVinylMotions[kZMNumVinylMotions];

// Play modes of the VINYL module: speed = value x s_SpeedMult[m] +
// s_SpeedBase[m]: "Stop Play" 0 to 1, "Stop Playx2" 0 to 2, "Reverse Play"
// -1 to 1, "Reverse Playx2" -1 to 2.
constexpr int kZMNumVinylPlayModes = 4;
extern const float s_SpeedMult[kZMNumVinylPlayModes];
extern const float s_SpeedBase[kZMNumVinylPlayModes];

// [any] Scratch speed at a time (the motion phase): before rampTime a ramp by
// rampMode (0: 1.5 (time / rampTime)^2, 2: 1 - time / rampTime, others 1);
// afterwards offset + depth x v, with t = time x rate + phase and v by
// waveform: 0 zmtri__(t), 1 sin(4 pi t), 2 zmpowi__(t), 3 zmsqri__(t), 4 t,
// others 0.
float zmScratchAlgo1(float time, float rampTime, int rampMode, float phase, float rate, float offset, float depth,
                     int waveform);

// The shared core of the three modules: the recording buffers, the write
// index, the mixer-mode attribute and the tempo-client membership.
class ZMVinylEffect : public ZMEffect {
public:
    static constexpr int kNumParams = 5;
    // Steps the buffers hold ahead, and the samples added to them: a run of
    // sixteen tied steps may be a few samples longer than sixteen steps.
    static constexpr int kBufferSteps = 16;
    static constexpr unsigned kGuardSamples = 64;
    // Largest recording a run may grow the buffers to (32 beats at 45 BPM
    // and 196 kHz fit); a longer run wraps.
    static constexpr unsigned long kMaxRecordingSamples = 1ul << 23;

    // [main] Joins the tempo-client list and sizes the shared buffers (through
    // onSRATEChange).
    ZMVinylEffect(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right);
    // [main] Leaves the tempo-client list; the buffers are the bank's.
    ~ZMVinylEffect() override;

    // Both buffers grow (keeping their contents) to sixteen steps of the
    // current step length, rounded up, plus kGuardSamples; a smaller need
    // only sets their size. See the header comment for threads.
    void onBPMChange() override;
    // [main, handshake] onBPMChange.
    void onSRATEChange() override;
    // [any] True.
    bool needsClock() const override { return true; }

    // [audio] Samples the recording can hold: the smaller of the two buffers'
    // capacities (0 when either has none).
    unsigned long recordingCapacity() const;
    // [audio] Read access for owners and tests.
    unsigned getWriteIndex() const { return writeIndex; }
    const ZMArray<float>& getBuffer(int channel) const { return channel == 0 ? bufferLeft : bufferRight; }

protected:
    // Run start common to the modules: write index 0; buffers grown to the
    // run (fallback, bounded by kMaxRecordingSamples) when they are shorter.
    void startRecording(double runSamples);
    // Wraps the write index to 0 once it reached the capacity; the caller
    // moves its read positions back by the capacity. True when it wrapped.
    bool wrapWriteIndex(unsigned long capacity) {
        if (writeIndex < capacity)
            return false;
        writeIndex = 0;
        return true;
    }
    // Both channels into the buffers at the write index.
    void record(float left, float right) {
        bufferLeft[writeIndex] = left;
        bufferRight[writeIndex] = right;
    }
    // Channel sample at read position p (0 or more, finite), interpolated
    // within the written part 0 ... newest.
    static float readAt(const float* buffer, double p, unsigned newest) {
        const unsigned j = static_cast<unsigned>(p);
        if (j >= newest)
            return buffer[newest];
        const float f = static_cast<float>(p - static_cast<double>(j));
        return buffer[j] + (buffer[j + 1] - buffer[j]) * f;
    }
    // Sets the NaN and infinities among the last count samples recorded
    // (those just before the write index, wrapping at capacity, which is
    // the capacity the call recorded with) to 0, so that a read position
    // moving back over them never plays them again. Called at the end of a
    // block whose input held such a sample.
    void clearRecordedNonFinite(unsigned long count, unsigned long capacity);
    // p moved back by a wrap of the given capacity, held at 0.
    static double wrapPosition(double p, unsigned long capacity) {
        const double moved = p - static_cast<double>(capacity);
        return moved > 0.0 ? moved : 0.0;
    }

    int mixerMode = 0;
    QXSystemInfo* qxInfo;
    ZMArray<float>& bufferLeft;   // the bank's vinylBuffer1
    ZMArray<float>& bufferRight;  // the bank's vinylBuffer2
    unsigned writeIndex = 0;
};

// VINYLSTOP (FX 11): parameter k is the speed of stage k, stage 0 at the
// value (0 to 1), stages 1 to 3 at twice the value (0 to 2); attribute 0
// cuts the run into 1, 2 or 3 equal stages. Speed changes glide over each
// 32-sample control period (the run's last period may be shorter), the same
// however the period is cut into calls; below speed 0.2 the output fades
// with (5 speed)^2.
class ZMVinylStop : public ZMVinylEffect {
public:
    static constexpr int kFxId = 11;
    static constexpr int kNumStageOptions = 3;
    static constexpr float kFadeSpeed = 0.2f;

    enum Param : unsigned { kSpeedStage0 = 0, kSpeedStage1 = 1, kSpeedStage2 = 2, kSpeedStage3 = 3, kMix = kMixParam };
    enum Attribute : int { kStagesAttribute = 0 };

    // [main] Parameters keep the base's names and defaults; every attribute 0.
    ZMVinylStop(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right);

    // [audio, main] Attribute 0 (0 to 2) and 4 (0 to 6), brought into their
    // lists; other indexes are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored option of 0 and 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0 and 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Run start: recording from index 0, stage 0, stage length = run /
    // the number of stages, speed 1. Returns true.
    bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious) override;
    // [audio]
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] "%3.2f%%" of the speed in percent: value x 100 for 0, value x 200
    // for 1 to 3; other indexes leave the text unchanged.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [audio] Read access for tests.
    unsigned getStage() const { return stage; }
    unsigned getStageLength() const { return stageLength; }
    float getRate() const { return rate; }
    double getReadPosition() const { return readPosition; }

private:
    float stageSpeed(unsigned s) const;

    static constexpr unsigned long kPeriod = 32;  // samples per control period

    int stageOption = 0;
    float rate = 1.0f;  // speed the current period glides to
    double readPosition = 0.0;
    unsigned stage = 0;            // 0 to 3
    unsigned stageLength = 0;      // samples per stage
    unsigned stageCounter = 0;     // samples played in the current stage
    unsigned long runLength = 1;   // samples of the run
    unsigned long runElapsed = 0;  // samples played since the run started
    float glide = 1.0f;            // speed of the glide at the last sample played
    float glideStep = 0.0f;        // change per sample in the current period
    unsigned glideLeft = 0;        // samples of the current glide still to come
};

// VINYLSCRATCH (FX 12): the speed follows the scratch motion of attribute 0
// ("1 " to "5 ", rows of sVinylMotions), whose phase counts three units per
// second of the run. A read position that falls below 0 or runs past the
// recording restarts at 0. Parameters 0 to 3 only carry value texts.
class ZMVinylScratch : public ZMVinylEffect {
public:
    static constexpr int kFxId = 12;

    // Parameters 0 to 3 read as ZMVinylStop's stage speeds.
    enum Attribute : int { kMotionAttribute = 0 };

    // [main] Parameters keep the base's names and defaults; motion "1 ".
    ZMVinylScratch(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right);

    // [audio, main] Attribute 0 (0 to 4) and 4 (0 to 6), brought into their
    // lists; other indexes are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored option of 0 and 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0 and 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Run start: recording from index 0, read position and motion phase
    // 0, phase increment 3 / sample rate. Returns true.
    bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious) override;
    // [audio]
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] As ZMVinylStop's.
    void getParameterValueString(unsigned index, float value, char* text) override;

    // [audio] Read access for tests.
    int getMotion() const { return motion; }
    double getReadPosition() const { return readPosition; }
    double getPhase() const { return phase; }

private:
    int motion = 0;  // row of sVinylMotions
    double readPosition = 0.0;
    float phaseIncrement = 0.0f;  // 3 / sample rate
    double phase = 0.0;
};

// VINYL (FX 13, "TapeStop"): parameters 0 "Speed Left", 1 "Speed Right",
// 2 "Lfo Amount", 3 "Lfo Speed" (0.1 to 30.1 Hz); attributes 0 and 1 the
// play modes of the left and right channel, 2 a stored value without
// options. The speed values and the LFO amount glide over each control
// period; the LFO adds amount x sin to both read positions; below speed 0.2
// a channel fades with 5 |speed| (the previous sample's speed).
class ZMVinylStopUser : public ZMVinylEffect {
public:
    static constexpr int kFxId = 13;
    static constexpr float kFadeSpeed = 0.2f;

    enum Param : unsigned { kSpeedLeft = 0, kSpeedRight = 1, kLfoAmount = 2, kLfoSpeed = 3, kMix = kMixParam };
    enum Attribute : int { kPlayModeLeftAttribute = 0, kPlayModeRightAttribute = 1, kStoredAttribute = 2 };

    // [main] Internal name "TapeStop", the four parameter names, values 0;
    // ramps at 0.
    ZMVinylStopUser(long id, QXSystemInfo& info, ZMArray<float>& left, ZMArray<float>& right);

    // [audio] Stores the value; 0, 1 and 2 become the targets (brought into 0
    // to 1) of the left speed, right speed and LFO amount ramps.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Attributes 0 and 1 (0 to 3) and 4 (0 to 6), brought into
    // their lists; 2 stored as given; other indexes are ignored.
    void setAttribute(int index, int value) override;
    // [any] The stored value of 0, 1, 2 and 4, else 0.
    int getAttribute(int index) const override;
    // [main] Appends the options of 0, 1 and 4.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;

    // [audio] Run start: recording from index 0, read positions 0, speeds 1,
    // LFO phase 0; the ramps' current values become the parameter values (their
    // steps stay until the next clock). Returns true.
    bool prepareWithTotalRunTime(double runSamples, bool continuesPrevious) override;
    // [audio] Control tick: the three ramps' steps towards their targets.
    void clock() override;
    // [audio]
    void blockprocessWet(float* left, float* right, int count) override;

    using ZMEffect::getParameterValueString;
    // [main] 0 and 1: "%3.2f%%" of the channel's speed in percent; 2: "%3.2f%%"
    // of value x 100; 3: "%3.2f%% hz" of the LFO rate value x 30 + 0.1; other
    // indexes leave the text unchanged.
    void getParameterValueString(unsigned index, float value, char* text) override;
    // [main] "%3.2f%%" of the speed in percent of a value in a play mode
    // (brought into 0 to 3).
    void getParameterValueStringSpeed(int mode, float value, char* text) const;

    // [audio] Read access for tests.
    double getReadPosition(int channel) const { return channel == 0 ? readLeft : readRight; }
    double getSpeed(int channel) const { return channel == 0 ? speedLeft : speedRight; }
    float getLfoPhase() const { return lfoPhase; }
    const ZMParamSmoother& getRamp(int which) const {
        return which == 0 ? leftRamp : (which == 1 ? rightRamp : amountRamp);
    }

private:
    int leftMode = 0;
    int rightMode = 0;
    int attribute2 = 0;
    ZMParamSmoother amountRamp;
    ZMParamSmoother leftRamp;
    ZMParamSmoother rightRamp;
    double readLeft = 0.0;
    double readRight = 0.0;
    double speedLeft = 1.0;
    double speedRight = 1.0;
    float lfoPhase = 0.0f;  // radians, kept within 0 ... 2 pi
};
