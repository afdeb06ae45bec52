#pragma once
// Octave reverb of the effect library ("Octaverb"). The input, summed to
// mono, feeds two four-lane networks that feed each other:
//   - the body network: an all-pass diffuser, a voice line read with linear
//     interpolation and a loss filter per lane (voices 0, 2, 4, 6);
//   - the pitch network: an all-pass diffuser in front of a long pitch line
//     per lane (voices 1, 3, 5, 7), read by a fixed tap at the window centre
//     and by two crossfaded heads that play the signal backwards, transposed
//     by up to an octave either way.
// The two networks meet through Householder reflections (rotated lane
// vectors less their half sum) joined by sum and difference; the results
// feed both networks at the next sample and make the stereo output, which
// a sine law mixes with the dry input.
//
// Voice lengths are half periods of eight notes spread over a period ratio
// of 1.4375, rounded down to primes (the all-pass lengths are golden-ratio
// shares of them); they glide over 22 ms (body) and 16 ms (pitch) of control
// ticks, and every delay reaches the audio path through a per-sample ramp.
//
// Parameters: 0 "Size" (10^((20x + 4) / 20): lengths and decay), 1 "Tail"
// (decay factor 0.5 .. 8), 2 "Oct" (s = trunc(12 (2x - 1)) semitones, shown
// as s), 3 "FX" (x^2 reversed heads, 1 - x^2 fixed tap). Texts: percent,
// "Oct" as "%d". setdrywet(x) aims the sine-law mix at x^2; a new module
// passes its input until the first setdrywet.
//
// Library conventions (Effects/LibraryConventions.md) 3, 4, 6 and 7: values
// outside 0 .. 1 are held to it where lengths, notes and table positions come
// from them. A pitch lane whose head window length D is within 1e-3 samples
// of 0 keeps its previous phase increment. onSRATEChange sizes the lines
// (one-second lines of trunc(ratio x 44100), pitch lines the power of two not
// below ratio x 192000); lines long enough keep their contents, and the
// voice lengths stay until "Size" is set again.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMOctaverb : public ZMEffect, public ZMAligned {
public:
    static constexpr int kLanes = 4;
    static constexpr float kHeadLimit = 191998.0f;  // longest head and fixed-tap delay, samples

    // One network's lane state, four lanes each.
    struct Network {
        ZMKernels::ZMGlide voiceGlide[kLanes];
        ZMKernels::ZMGlide allpassGlide[kLanes];
        alignas(16) float allpassDelay[kLanes];  // sample ramp value
        alignas(16) float allpassStep[kLanes];
        alignas(16) float tap[kLanes];  // all-pass value read for the next sample
        alignas(16) float lossA[kLanes];
        alignas(16) float lossB[kLanes];
        alignas(16) float loss[kLanes];      // loss filter state (z, h)
        alignas(16) float feedback[kLanes];  // network input of the next sample
        float allpassFactor[kLanes];
        int multiplier[kLanes];
        float gain = 0.666666f;
        float glideMs = 22.0f;
    };

    // [main]
    ZMOctaverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMOctaverb() override;

    // [main] Rate constants and line sizes; the voice lengths stay.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Nothing: lines and states keep their contents.
    void reset() override {}
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mix becomes x, its target x^2 (held to 0 .. 1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Semitones of an "Oct" value: trunc(12 (2x - 1)), x held to 0 .. 1.
    static int semitonesOf(float x);

    float sizeValue = 1.0f;
    float tailValue = 0.9899f;
    float octValue = 0.95f;
    float fxValue = 1.0f;
    float sizeGain = 1.0f;
    float tailFactor = 1.0f;
    float decayTime = 1.0f;  // seconds of a 60 dB decay
    int semitones = 0;
    float ratio = 1.0f;
    float headRate = 2.0f;
    float pitchedWeight = 1.0f;
    float plainWeight = 0.0f;
    float mixValue = 1.0f;
    float mixTarget = 0.0f;
    float mix = 0.0f;  // sample ramp of the mix
    float mixStep = 0.0f;
    float f0 = 8.1758127f;  // frequency of note 0
    float rate = 44100.0f;
    float dcScale = 1.0f;  // 1 / (1 + t) of the 10 Hz DC blocker
    float dcPole = -1.0f;  // t - 1

    Network body;
    Network pitch;
    // Body voice lines: per-sample delay ramps.
    alignas(16) float voiceDelay[kLanes] = {};
    alignas(16) float voiceStep[kLanes] = {};
    // Pitch heads.
    alignas(16) float headOffset[kLanes] = {};  // 0.001 x D
    alignas(16) float phase[kLanes] = {};
    alignas(16) float phaseStep[kLanes] = {};
    ZMKernels::ZMGlide depthGlide[kLanes];
    alignas(16) float depth[kLanes] = {};
    alignas(16) float depthStep[kLanes] = {};
    alignas(16) float fixedDelay[kLanes] = {};
    alignas(16) float fixedStep[kLanes] = {};
    alignas(16) float dcPrev[kLanes] = {};

    int lineLength = 0;   // L1
    int pitchLength = 0;  // N, a power of two
    int bodyAllpassWrite = 0;
    int voiceWrite = 0;
    int pitchAllpassWrite = 0;
    int pitchWrite = 0;
    ZMArray<float> bodyAllpassLines[kLanes];
    ZMArray<float> voiceLines[kLanes];
    ZMArray<float> pitchAllpassLines[kLanes];
    ZMArray<float> pitchLines[kLanes];

private:
    void applySize();
    void clockNetworkLengths(Network& n);
    void lossCoefficients(Network& n, float g);
    void runSamples(float* left, float* right, int count);
    void restartSignal();
};
