#pragma once
// Endless (Shepard-tone) phaser, internal name "ZMShepherdPhaser_". The
// left input passes four all-pass stages at 900 Hz and then two parallel
// chains of six all-pass stages whose break frequencies interleave, so the
// chain outputs A and B stay about 90 degrees apart over the audio band. A
// quadrature oscillator forms cos(theta) B -+ sin(theta) A, which moves
// every frequency by the oscillator rate (up for Dir 0, down for Dir 1);
// that shifted signal, averaged over two samples and high-passed at 120 Hz
// (held to -2..2), is fed back to the input, so the notches glide without
// end. Both outputs carry dry gain x input + wet gain x shifted signal, the
// sine-law gains of sqrt(mix / 4); both are 0 until setdrywet.
// Parameters: 0 "F" (shift 2 x + 0.05 Hz), 1 "Dir" (trunc(x + 0.500001)).
// Value texts are "todo". F is not re-applied after a sample-rate change.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// every stage and the feedback), 4 (denormal guard), 7 (both values held to
// 0..1, NaN as 0).
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMShepherdPhaser : public ZMEffect {
public:
    // [main] The sync list is kept in the base and not used.
    ZMShepherdPhaser(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main] Coefficients and feedback smoothing for the sample rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void clock() override {}
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] a = sqrt(x / 4) quarter turns: dry sin(pi/2 - a), wet sin(a).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    float feedbackGain = 0.6929647f;
    float previousFeedback = 0.0f;
    float smoothing = 0.0f;  // 1 - pole of the 120 Hz low-pass
    float lowPart = 0.0f;
    float nyquist = 0.0f;
    float angular = 0.0f;
    float inputCoefficient = 0.0f;
    ZMKernels::ZMQuadratureAllpass inputStages[4];
    float chainA[6] = {};
    ZMKernels::ZMQuadratureAllpass stagesA[6];
    float chainB[6] = {};
    ZMKernels::ZMQuadratureAllpass stagesB[6];
    float phase = 0.0f;
    float increment = 0.0f;
    float quadrature = 0.0f;
    float quadratureArgument = -1234.1234f;
    int direction = 0;
    float shifted = 0.0f;
    float dry = 0.0f;
    float wet = 0.0f;

private:
    void restartSignal();
};
