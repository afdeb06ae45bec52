#pragma once
// Mono spring-style reverb of the effect library (internal name
// "springtime"). One feedback loop carries the sound: three Schroeder
// all-passes (gain 0.61803) whose lengths are primes in the ratios 1,
// 0.723607^2 and 0.723607^3 of a base length, a plain delay of 0.623607 x
// the base length, a dispersion chain of 128 first-order all-pass sections
// each stretched over four samples (the chirp of a spring), a one-pole low
// cut and a two-stage one-pole high cut. The loop gain follows the decay
// time (-60 dB within it, with the base 2.718). The left input enters the
// loop after the first all-pass; the left output is an equal-power mix of
// the left input and the signal between the two high-cut stages; the right
// output is always 0.
//
// Parameters: 0 "decay" (0.3162 .. 2.9854 s), 1 "Len" (base length 25.12 ..
// 63.10 ms rounded down to a prime), 2 "LoCut" (note 52x + 2), 3 "HiCut"
// (note 15x + 100); index 4 (unnamed, beyond the parameter count) is the
// mix, the same as setdrywet. The constructor applies no mix: both outputs
// stay silent until the mix is set. Value texts are "todo". The prime
// rounding reads the shared prime tables.
//
// Four consecutive samples use the four rows of the chain state, so the
// chain runs on four samples (one per row) at once wherever the block
// allows; the plain delay is long enough (at least 172 samples at any rate
// the effect runs at) that their chain inputs are all written before.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// lines, chain and filters), 4 (denormal guard), 6 (a line that cannot be
// allocated sets playState 1 and leaves blocks untouched), 7 (values stored
// as given; the mappings read them held to 0..1, NaN as 0).
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMSpringTime : public ZMEffect {
public:
    static constexpr int kChainSections = 128;
    static constexpr float kAllpassGain = 0.61803f;

    // One line of the loop: an all-pass (lines 0 to 2) or the plain delay
    // (line 3).
    struct Line {
        float node = 0.0f;  // all-pass output v
        float read = 0.0f;  // value read last
        int writePos = 0;
        int lineLength = 0;
        float older = 0.0f;  // history of the values read
        float newer = 0.0f;
    };

    // [main] Builds the lines for the current rate and applies the four
    // parameter defaults; the mix stays unapplied.
    ZMSpringTime(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMSpringTime() override;

    // [main] Line lengths for the rate (memory grown only) and the chain
    // coefficient; the parameter results keep their values.
    void onSRATEChange() override;
    // [audio] Left in, mixed left out; right out 0.
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] 0 to 3 as the table says, 4 the mix; others nothing.
    void setParameter(unsigned index, float x) override;
    // [audio] Nothing.
    void clock() override {}
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] setParameter(4, x).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // Last values given (stored as given).
    float decay = 0.8499f;
    float len = 0.0f;
    float loCut = 0.8999f;
    float hiCut = 0.9099f;
    float mix = 0.2599f;
    // Parameter results.
    float decayLevel = 0.0f;
    float decayTime = 0.0f;
    float lenLevel = 0.0f;
    float lenTime = 0.0f;
    float hiCutNote = 0.0f;
    float hiCutFrequency = 0.0f;
    float loCutNote = 0.0f;
    float loCutFrequency = 0.0f;
    float lenSamples = 0.0f;
    float invSampleRate = 0.0f;
    float length0Seconds = 0.0f;
    float decayExponentBase = 0.0f;
    float invDecayTime = 0.0f;
    float decayExponent = 0.0f;
    float decayGain = 0.0f;
    int length0 = 2;
    int length1 = 2;
    int length2 = 2;
    float length3 = 0.0f;
    float chainCoefficient = 0.0f;
    float twoPiOverRate = 0.0f;
    float loCutCoefficient = 0.0f;
    float hiCutCoefficient = 0.0f;
    float mixDryGain = 0.0f;
    float mixWetGain = 0.0f;
    // Signal state.
    float loCutState = 0.0f;
    float loCutOutput = 0.0f;
    float hiCutState1 = 0.0f;
    float hiCutState2 = 0.0f;
    float output = 0.0f;
    int chainRow = 0;
    Line lines[4];
    ZMArray<float> buffers[4];  // of lines 0..3
    // Chain states, section-major: chainState[e][row], so that the four rows
    // of one section lie side by side.
    alignas(16) float chainState[kChainSections][4];

private:
    // [main] Lines 0..3 sized for the rate; false when one failed.
    bool sizeLines();
    // [audio] Loop and output of one sample whose chain output is y.
    void restartSignal();
};
