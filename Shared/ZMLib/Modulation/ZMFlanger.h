#pragma once
// Stereo flanger of the effect library (internal name "Flanger"). Each
// channel feeds its input into a recirculating ring of 256 samples; the
// feedback is read from a tap that an LFO sweeps between the offset and 256
// samples behind the write position, and the output is the ring's oldest
// sample averaged with the one before, so the flanging comes through the
// feedback path (with feedback 0 the wet signal is the input 255 and 256
// samples late). The LFO is the polynomial sine, evaluated every 16 samples
// with whole-sample delays; it runs free (0 to 16 Hz) or once per note
// length of the note list (sync flag, attribute 0); the right LFO runs at
// the Width offset from the left one.
//
// Parameters: 0 "Rate", 1 "Feedback" (x 0.99), 2 "Depth", 3 "Offset" (8 to
// 255 samples), 4 "Width" (0 to pi). The constructor stores 0.2, 0.7, 0.7,
// 0.7, 0.5 and applies only Feedback, Depth and Offset: the LFO stands until
// Rate is set and both channels run in phase until Width is set. A change of
// tempo or sample rate reaches the rate when Rate is set again.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// the rings), 4 (denormal guard), 7 (every parameter held to 0..1, NaN as
// 0, where it indexes the rings or the note list or feeds the rings back). The LFO keeps its own
// 16-sample countdown across calls, so calls of any size sound the same.
// The rings live in the object and are registered with the memory manager.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMFlanger : public ZMEffect {
public:
    static constexpr int kRingLength = 256;
    static constexpr int kUpdatePeriod = 16;

    // [main]
    ZMFlanger(int id, ZMSystemInfo& info);
    // [main] Removes the rings from the memory manager.
    ~ZMFlanger() override;

    // [main] The free-rate factor; the current rate stays.
    void onSRATEChange() override;
    // [audio] The rings' output mixed with the input by the base's gains.
    void blockprocess(float* left, float* right, int count) override;
    // [audio] The rings' output alone, scaled by the wet gain.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0: sync flag (1 locks the rate to the tempo); the rate
    // changes when Rate is next set.
    void setAttribute(int index, int value) override;
    // [audio] Clears rings, phases, taps and delays.
    void reset() override;
    // [audio] Phases 0, delays at the offset; the rings keep their contents.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return false; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio, main] The LFO increment of a Rate value.
    void setrate(float x);
    // [audio] One LFO update of both channels.
    void internalUpdate();

    float phaseLeft = 0.0f;  // radians, (-pi, pi]
    float phaseRight = 0.0f;
    float incrementLeft = 0.0f;  // radians per LFO update
    float incrementRight = 0.0f;
    float previousTapLeft = 0.0f;
    float previousTapRight = 0.0f;
    float ringLeft[kRingLength] = {};
    float ringRight[kRingLength] = {};
    int delayLeft = 0;  // samples behind the write position, 8 .. 256
    int delayRight = 0;
    int countdown = kUpdatePeriod;
    float depth = 0.7f;
    float feedback = 0.693f;
    int writeIndex = 0;
    int offset = 180;
    int syncFlag = 0;
    float freeRateFactor = 0.0f;  // 32 pi / sample rate

private:
    template <bool kMixDry>
    void run(float* left, float* right, int count);
    int sweptDelay(float phase) const;
    void restartSignal();
};
