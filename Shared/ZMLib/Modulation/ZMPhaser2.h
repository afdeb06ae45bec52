#pragma once
// Note-swept phasers: eight first-order all-pass stages in two groups of
// four whose break frequencies follow a sine LFO (wave-table row 1) in MIDI
// notes, from the base note (46 + 36 color) up by the range (12 + 48
// depth), with a feedback path from the chain's end through a 160 Hz
// high-pass (held to +-2) back to the negated input. The second group breaks
// 3.50995 semitones lower. Notes are held to 4 .. 127 and their frequencies
// to half the sample rate.
//
// ZMPhaser2 (internal name "ZMPhaser2") is mono: it reads the left input,
// steps the LFO (8 F^3 Hz) and the coefficients once per control tick and
// writes one output to both channels; setdrywet sets sine-law gains at once
// (both 0 after construction: silence until then).
//
// ZMStereoPhaser (internal name "Phaser") runs both channels with shared
// coefficients computed every sample (LFO 0.65 F + 0.05 Hz), ramps the sweep
// (amplitude, centre) and the gains over a control period, and crossfades
// the mix over 22 ms (target 0.5 x mix, sine-law gains).
//
// Parameters: 0 "F", 1 "color", 2 "depth". No attributes, no reset.
// Library conventions (LibraryConventions.md): 3 (a broken output clears the
// stages and the feedback paths), 4 (denormal guard), 7 (values held to
// 0..1, NaN as 0). Neither registers memory nor joins the tempo-change list.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

// The feedback smoothing and the coefficients both modules compute.
struct ZMNoteSweep {
    float feedbackGain = 0.70710677f;
    float smoothing = 0.0f;  // 1 - pole of a 160 Hz one-pole low-pass
    float nyquist = 22050.0f;
    float angular = 0.0f;  // 3.141593 / sample rate
    // [any]
    void setSampleRate(float sampleRate);
    // [any] Coefficients of the two stage groups at a note (held to 4 .. 127).
    void coefficients(const ZMSystemInfo& info, float note, float& a, float& b) const;
};

// One channel's chain: feedback low part, eight stages.
struct ZMNoteSweepChain {
    float low = 0.0f;
    ZMKernels::ZMQuadratureAllpass stages[8];
    // [audio] One sample through the feedback path and the chain.
    float run(float i, float a, float b, const ZMNoteSweep& sweep) {
        const float s = sweep.feedbackGain * stages[7].previousOut;
        low = low + (s - low) * sweep.smoothing;
        float fb = s - low;
        fb = fb < -2.0f ? -2.0f : (fb > 2.0f ? 2.0f : fb);
        float x = -(fb + i);
        for (int k = 0; k < 4; ++k)
            x = stages[k].run(x, a);
        for (int k = 4; k < 8; ++k)
            x = stages[k].run(x, b);
        return x;
    }
    // [audio]
    void clear() { *this = ZMNoteSweepChain{}; }
};

class ZMPhaser2 : public ZMEffect {
public:
    // [main] F 0.6299, color 0.4499, depth 0.49; gains 0.
    ZMPhaser2(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] Feedback smoothing, Nyquist and angular factor.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] LFO step and coefficients.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Sine-law gains of 0.785398 x (held to 0..1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    float baseNote = 62.1964f;
    float range = 35.52f;
    float amplitude = 17.76f;
    float rate = 1.9994234f;  // Hz
    float lfoPhase = 0.0f;    // cycles
    float center = 79.9564f;
    float note = 0.0f;  // last clock's note, 4 .. 127
    ZMNoteSweep sweep;
    float coefA = 0.0f;
    float coefB = 0.0f;
    ZMNoteSweepChain chain;
    float dry = 0.0f;
    float wet = 0.0f;
};

class ZMStereoPhaser : public ZMEffect {
public:
    // [main] F 0.249692, color 0.5, depth 0.51; sweep in use amplitude 6,
    // centre 52; gains 0; crossfade at 0.000321 heading for 0.000123.
    ZMStereoPhaser(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] Feedback smoothing, Nyquist and angular factor.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Sweep and gain ramps, crossfade step.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Crossfade target 0.5 x mix (held to 0..1) over 22 ms; the
    // same target does not restart it.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] 100 x, "%3.0f %%", "%2.1f %%" or "%1.2f %%" by size.
    void getParameterValueString(unsigned index, float x, char* text) override;

    float baseNote = 64.0f;
    float rate = 0.2123f;  // Hz
    float lfoPhase = 0.0f;
    ZMNoteSweep sweep;
    ZMSampleRamp<float> amplitude;
    ZMSampleRamp<float> center;
    ZMSampleRamp<float> dry;
    ZMSampleRamp<float> wet;
    ZMKernels::ZMGlide crossfade;  // position 0 .. 0.5
    ZMNoteSweepChain chainLeft;
    ZMNoteSweepChain chainRight;

private:
    void gainTargets();
};
