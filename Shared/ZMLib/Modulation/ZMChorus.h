#pragma once
// Stereo chorus of the effect library (internal name "Chorus"). Each channel
// writes its input into a ring of 512 samples and reads it back, linearly
// interpolated, 511 - p samples late, p = (shape(phase) x 0.9 + 1) x depth x
// 256: about 25 to 486 samples at depth 1, a plain 511 at depth 0. The LFO
// is one of four shapes called through a function pointer; a shape change
// moves the phase within its quadrant so that the LFO value carries on. The
// rate runs free (40 x^3 Hz) or once per note length of the flanger's note
// list (sync flag, attribute 0); the right channel reads Width x pi ahead.
//
// Parameters: 0 "Rate", 1 "Depth", 2 "Lfo Type" (sine, triangle, cubed
// triangle, second cubic at 0.25 / 0.5 / 0.75 steps), 3 "Width". Nothing is
// applied at construction: the LFO stands with depth 0 until they are set.
//
// blockprocess mixes by the base's wet gain W: on each control period of
// its grid (clock restarts the grid; without clocks a period begins every
// control-rate samples, conventions 1 and 2) the running gain moves from the
// previous period's W to the new one, the ring input fades in when the wet
// gain rises from 0 and out when it falls to 0, and each ramp ends exactly
// on its goal after one period whatever the call sizes. A period that starts
// and stays at W = 0 passes the input and feeds the rings silence with the
// LFO standing.
//
// Library conventions (LibraryConventions.md): 1, 2 (above), 3 (a broken
// output clears the rings), 4 (denormal guard), 7 (Rate, Depth and Width
// held to 0..1 where they index the rings or the note list). The rings live
// in the object and are registered with the memory manager.
#include "Shared/ZMLib/Effects/ZMEffect.h"

// LFO shapes of the chorus: a phase in radians (0 to 2 pi) to -1 .. 1.
// [any] sin(phase).
float zmbsine(float phase);
// [any] Triangle: 0 at 0, 1 at pi/2, -1 at 3 pi/2.
float zmbtri(float phase);
// [any] zmbtri cubed.
float zmbcubic(float phase);
// [any] 2 t^3 - 1 of a triangle t of the phase moved by pi/2: 1 at pi/2,
// -1 at 3 pi/2, -0.75 at 0.
float zmbcubic2(float phase);

class ZMChorus : public ZMEffect {
public:
    static constexpr int kRingLength = 512;
    using Shape = float (*)(float);

    // [main]
    ZMChorus(int id, ZMSystemInfo& info);
    // [main] Removes the rings from the memory manager.
    ~ZMChorus() override;

    // [main] The free-rate factor; the current rate stays.
    void onSRATEChange() override;
    // [audio] The chorus mixed by the wet gain, ramped per control period.
    void blockprocess(float* left, float* right, int count) override;
    // [audio] The chorus alone, no gain.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0: sync flag (1 locks the rate to the tempo); the rate
    // changes when Rate is next set.
    void setAttribute(int index, int value) override;
    // [audio] Write index, rings, phase, increment, depth and width to 0.
    void reset() override;
    // [audio] Restarts the grid of the wet-gain ramps.
    void clock() override;
    // [audio] Write index 0, rings cleared.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return false; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio, main] The per-sample increment of a Rate value.
    void setrate(float x);
    // [audio, main] The shape of a Lfo Type value; the LFO value carries on.
    void setlfostyle(float x);

    float ringLeft[kRingLength] = {};
    float ringRight[kRingLength] = {};
    float phase = 0.0f;      // radians, 0 .. 2 pi
    float increment = 0.0f;  // radians per sample
    float depth = 0.0f;
    float width = 0.0f;            // right phase offset in units of pi
    float previousWetGain = 0.0f;  // W of the previous period
    Shape shape = zmbsine;
    int syncFlag = 0;
    int writeIndex = 0;
    float rateFactor = 0.0f;  // 2 pi / (control rate x sample rate)

    // The running ramps of the current control period.
    float gain = 0.0f;  // running wet gain g
    float gainStep = 0.0f;
    float fade = 1.0f;  // ring-input fade
    float fadeStep = 0.0f;
    int rampLeft = 0;    // samples left on the ramps
    int periodLeft = 0;  // samples left in the period; 0 starts a new one
    bool idle = false;   // the period stays at W = 0

private:
    void startPeriod();
    void restartSignal();
};
