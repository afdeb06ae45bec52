#pragma once
// Body resonator of the effect library (internal name "corpus"): the mono
// sum of the input, DC-blocked and shelved, excites a ring of four tuned
// delay loops; the sum of the four loop outputs goes equally to both
// channels, crossfaded with the dry input by an equal-power sine law. Lane k
// sits k x spacing semitones above the lowest note; every loop holds a
// second-order all-pass whose frequency follows the material and the lane's
// note, and the loop's delay is corrected for that all-pass's phase, so that
// delay, one sample of feedback and all-pass make one period of the lane's
// frequency. Each lane is fed by the previous lane's output, minus half the
// sum of all four, plus a share of the shelved input: the four-lane
// Householder reflection, which mixes the lanes without loss, so that the
// loop gains alone, and through them "tail", set how long the ring lasts.
// Each pass through lane k multiplies by 2.718^(-6.2831 / (1.9 ringPeriods)):
// a ring of four dispersive loops loses level faster than one loop of the
// lane's period would, and the factor 1.9 brings its heard 60 dB decay to
// 43.98 x tail ratio / lowest frequency (2.13 s with the defaults). The
// input share, 0.25 x the root of the lanes' mean power loss per pass
// (0.043 with the defaults), keeps a steady sound's level about the same
// at every "tail".
//
// Parameters (defaults 1): 0 "size" (lowest note 65 (1 - x) + 28), 1 "tail"
// (decay time factor 2^((36x - 24)/12)), 2 "shape" (spacing 18.75x + 0.75
// semitones), 3 "materia" (dispersion curve). size, shape and materia glide
// over 22 ms of clock calls, each retuning through its own entry of the
// tuning pass while it moves; the loop delays glide over 16 ms. A fresh
// instance passes its input unchanged until the first clock and is fully
// wet one control period later (setdrywet sets the mix target). Value
// texts: 100 x value as "%3.0f %%", "%2.1f %%" or "%1.2f %%" by size.
//
// The tuning keeps its own polynomial sine and arctangent. The four lanes'
// values lie side by side in 16-byte aligned storage of the aligned object;
// every lane runs the same scalar arithmetic.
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

class ZMCorpus : public ZMEffect, public ZMAligned {
public:
    static constexpr float kLongestLoop = 44097.0f;
    static constexpr float kShortestLoop = 8.0f;

    // Shelf state {x1, x2, y1, y2}.
    struct Shelf {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    // [main] Lines for the current rate, then every parameter at its
    // default 1 (each starts its glide).
    ZMCorpus(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMCorpus() override;

    // [main] Rate constants and line length (memory grown only); no tuning
    // value is recomputed.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] 0 to 3; other indices do nothing.
    void setParameter(unsigned index, float x) override;
    // [audio] Glides (retuning while they move), per-sample steps, loop
    // gains and the mix step.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;

    // Polynomial sine and cosine of 2 pi x, and the arctangent, of the
    // tuning. [any]
    static float sin2Pi(float x);
    static float cos2Pi(float x);
    static float arctangent(float y);

    // The tuning entries.
    void tuneFromSize();
    void tuneFromShape();
    void tuneFromMateria();

    // Glides of 1 - size, shape and materia, and of each loop delay.
    ZMKernels::ZMGlide sizeRamp;
    ZMKernels::ZMGlide shapeRamp;
    ZMKernels::ZMGlide materiaRamp;
    ZMKernels::ZMGlide delayRamp[4];
    ZMSampleRamp<float> delayFollower[4];
    ZMSampleRamp<float> mixFollower;
    float mixTarget = 1.0f;

    // Tuning values.
    float baseNote = 0.0f;
    float noteSpacing = 0.0f;
    float baseFrequency = 0.0f;
    float tailRatio = 0.0f;
    float decayFactor = 0.0f;
    float dispersionBase = 0.0f;
    float dispersionSlope = 0.0f;
    alignas(16) float laneNote[4] = {};
    alignas(16) float laneNoteLess20[4] = {};
    alignas(16) float laneFrequency[4] = {};
    alignas(16) float lanePeriod[4] = {};
    alignas(16) float laneSin1[4] = {};
    alignas(16) float laneCos1[4] = {};
    alignas(16) float laneSin2[4] = {};
    alignas(16) float laneCos2[4] = {};
    alignas(16) float dispersionExponent[4] = {};
    alignas(16) float dispersionFrequency[4] = {};
    alignas(16) float K1[4] = {};
    alignas(16) float K2[4] = {};
    alignas(16) float K3[4] = {};
    alignas(16) float loopPhase[4] = {};
    alignas(16) float loopDelay[4] = {};
    alignas(16) float ringPeriods[4] = {};
    alignas(16) float loopGain[4] = {};
    float feedGain = 0.25f;  // the lanes' share of the shelved input
    float shelfB0 = 0.0f, shelfB1 = 0.0f, shelfB2 = 0.0f, shelfC1 = 0.0f, shelfC2 = 0.0f;
    float shelfFrequency = 0.0f;

    // Rate constants.
    float noteZeroFrequency = 0.0f;
    float rateOver2Pi = 0.0f;
    float dcPole = 0.0f;
    float dcGain = 0.0f;
    float upperLimit = 0.0f;
    float lowerLimit = 0.0f;
    float anglePerHz = 0.0f;
    float lowestLaneFrequency = 0.0f;
    float inverseRate = 0.0f;

    // Signal state.
    float dcPrevious = 0.0f, dcOut1 = 0.0f, dcOut2 = 0.0f;
    Shelf inputShelf;
    alignas(16) float apX1[4] = {};
    alignas(16) float apX2[4] = {};
    alignas(16) float apY1[4] = {};
    alignas(16) float apY2[4] = {};
    alignas(16) float readValue[4] = {};
    alignas(16) float feedback[4] = {};
    int lineLength = 0;  // N, a power of two
    int lineMask = 0;
    int writeIndex = 0;
    ZMArray<float> lines[4];

private:
    void step1();
    void step2();
    void steps3to7();
    void step8();
    void step9();
    void steps10to15();
    void step16();
    float shelfStep(Shelf& s, float in) const;
    void restartSignal();
};
