#pragma once
// Tuned mid/side flanger, internal name "Macro". The mid (L + R) and side
// (L - R) signals run through their own line with negative feedback; the
// base delay is one period of the note Pitch picks (MIDI 48 to 108), so the
// comb is tuned, and a triangle LFO (0.03 to 5 Hz) swings the mid delay up
// and the side delay down by period x Amt^2. Q sets the feedback
// -exp(-4.1447 / (20 + 20 q)) (-0.813 to -0.902). The line outputs are
// decoded back to left and right with a gain of -0.5 and crossfaded with
// the input. Parameters glide over 8 ms; the mix over 8 ms and its square
// over a further 22 ms; every control value also ramps per sample. The mix
// stays near 0 (the input passes) until setdrywet. Value texts are
// percentages.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// both lines), 4 (denormal guard), 6 (a failed allocation sets playState 1
// and leaves blocks untouched), 7 (values held to 0..1, NaN as 0, before
// they reach the note table or the lines; reads stay inside the lines). The
// lines are registered with the memory manager; onSRATEChange allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMStereoFlanger : public ZMEffect {
public:
    enum Lane { kFeedback = 0, kSweep = 1, kBase = 2, kMix = 3 };

    // [main] The sync list is kept in the base and not used.
    ZMStereoFlanger(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMStereoFlanger() override;

    // [main] Line lengths for the new rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] One control period: glides and ramp steps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix glide towards x; its square follows over 22 ms.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] 100 x as a percentage.
    void getParameterValueString(unsigned index, float x, char* text) override;

    ZMKernels::ZMGlide amt;
    ZMKernels::ZMGlide rate;
    ZMKernels::ZMGlide mix;
    ZMKernels::ZMGlide pitch;
    ZMKernels::ZMGlide mixSquare;
    float amt2 = 0.0f;
    float lfoRate = 0.0f;
    float mix2 = 0.0f;
    float q = 0.0f;
    float frequency = 0.0f;  // of the tuned note, Hz
    float feedbackTarget = 0.0f;
    ZMSampleRamp<float> ramps[4];  // feedback, sweep, base delay, mix
    float period = 0.0f;           // samples
    float increment = 0.0f;        // LFO phase per sample
    float lfoPhase = 0.0f;
    float sweepTarget = 0.0f;
    float midOut = 0.0f;
    float sideOut = 0.0f;
    int midWrite = 0;
    int sideWrite = 0;
    int length = 0;
    ZMArray<float> midLine;
    ZMArray<float> sideLine;

private:
    void applyAmt();
    void applyRate();
    void applyPitch();
    void applyMix();
    void restartSignal();
};
