#pragma once
// Resonant stereo reverb of the effect library (internal name
// "Piano_Verb"). The mono sum of the input, raised around the Color
// frequency by a band-pass boost, feeds four feedback delay lines tuned to
// four neighbouring semitones, so the reverberation rings at those pitches.
// Each loop holds a cubic (Catmull-Rom) delay read, a fractional-delay
// all-pass, a two-point average and a decay gain; the loops are coupled by
// subtracting 0.125 x a low-passed sum of the four. The lanes are panned to
// fixed positions and an equal-power mix joins them with the dry input.
//
// Parameters: 0 "Size" (lanes at notes n .. n + 3, n = 76 (1 - x) + 8),
// 1 "Tail" (time of a 26 dB decay, 10^((48x - 12)/20) s), 2 "Color"
// (band-pass centre at note 66x + 60, held to at most 0.45 x the sample
// rate), 3 "Reso" (peak boost 1.059^(36x) and width). The mix comes only
// through setdrywet and reaches the sound through clock, within one control
// period; the delays glide to new Size values over 16 ms of clock calls.
// A fresh instance passes its input unchanged until the first clock.
// Value texts: 100 x value as "%3.0f %%", "%2.1f %%" or "%1.2f %%" by size.
//
// The four lanes' values lie side by side in 16-byte aligned storage of the
// aligned object; every lane runs the same scalar arithmetic, so the result
// does not depend on how many lanes a step handles at once.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// lines and filters), 4 (denormal guard), 6 (a line that cannot be
// allocated sets playState 1 and leaves blocks untouched), 7 (values stored
// as given; the mappings read them held to 0..1, NaN as 0).
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMPianoverb : public ZMEffect, public ZMAligned {
public:
    // [main] Lines for the current rate, then the four defaults (Size
    // before Tail, so the loop gains are only right once Tail has run).
    ZMPianoverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMPianoverb() override;

    // [main] Line length (memory grown only), pans and rate constants; the
    // parameter results keep their values.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] 0 to 3; other indices do nothing.
    void setParameter(unsigned index, float x) override;
    // [audio] Delay glides and the per-sample steps of delays and mix.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target; heard after the next clock.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // Last values given (stored as given).
    float size = 0.4899f;
    float tail = 0.47f;
    float color = 0.0398f;
    float reso = 0.5999f;
    float mix = 0.8599f;
    // Size results.
    float baseNote = 0.0f;
    alignas(16) float laneFrequency[4] = {};
    alignas(16) float period[4] = {};  // samples
    alignas(16) float newDelay[4] = {};
    alignas(16) float fracDelay[4] = {};  // F
    alignas(16) float allpassCoefficient[4] = {};
    float offsetMs = 0.0f;
    float samplesPerMs = 0.0f;
    // Tail results.
    float tailLevel = 0.0f;
    float tailTime = 0.0f;
    float decayScale = 0.0f;
    float decayRate = 0.0f;
    alignas(16) float loopGain[4] = {};
    alignas(16) float halfLoopGain[4] = {};
    // Delay glides (current starts at 8) and per-sample delays.
    ZMKernels::ZMGlide glide[4];
    ZMSampleRamp<float> delayNow[4];
    // Input band-pass.
    float inputGain = 0.03125f;
    float colorNote = 0.0f;
    float colorFrequency = 0.0f;
    float resoRatio = 0.0f;
    float resoQ = 0.0f;
    float bandDamping = 0.0f;  // d
    float resoRatioSquared = 0.0f;
    float bandK = 0.0f;
    float bandNorm = 0.0f;
    float bandPole1 = 0.0f;
    float bandPole2 = 0.0f;
    float bandMix = 0.0f;
    float bandX1 = 0.0f, bandX2 = 0.0f, bandY1 = 0.0f, bandY2 = 0.0f;
    float piOverRate = 0.0f;
    // Sum filter.
    float sumCutoffMax = 0.0f;
    float sumCutoffMin = 0.0f;
    float sumCutoff = 0.0f;
    float sumFeedback = 0.0f;
    float sumGain = 0.0f;
    float sumOutOlder = 0.0f, sumIn1 = 0.0f, sumOut = 0.0f;
    float matrixGain = 0.125f;
    // Lanes.
    alignas(16) float lineOut[4] = {};
    alignas(16) float allpassIn[4] = {};
    alignas(16) float allpassOut[4] = {};
    alignas(16) float averagePrev[4] = {};
    alignas(16) float laneFeedback[4] = {};
    alignas(16) float panLeft[4] = {};
    alignas(16) float panRight[4] = {};
    ZMSampleRamp<float> mixNow;
    float halfPi = 1.5707964f;
    int writePos = 0;
    int lineSize = 44100;
    int lineMask = 0;
    ZMArray<float> lines[4];

private:
    void applySize(float x);
    void applyTail(float x);
    void applyBand();
    void restartSignal();
};
