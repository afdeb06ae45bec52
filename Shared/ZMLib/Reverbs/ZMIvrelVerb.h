#pragma once
// Modulated tank reverb of the effect library ("Macro"): a figure-eight
// tank. The input, summed to mono, enters each half of the tank through its
// own chain of three all-pass diffusers; each half holds a low shelf, a high
// shelf, three all-passes whose delays swing with a 0.33 Hz sine in three
// phases (sine, its quadrature from a first-order all-pass, and their
// combinations; opposite in the two halves) and a long final delay whose
// decayed output enters the other half. Each output channel blends its
// diffused input with its tank signal; the dry input is not heard.
//
// All times follow the room time s = 10^((16.8 SZ + 17) / 20) / 334 seconds
// and the sample rate; the decay gains follow a decay time from both
// parameters. Parameters: 0 "SZ", 1 "tail_el" (decay factor 0.125 .. 1 and
// the blend of tank signal, 0.25 .. 1). Every value text is "todo".
// setdrywet sets the input level, ramped over the next control period.
//
// The shelves, the high cut and the quadrature LFO are the kernels of
// DSP/ZMKernels.h (shelfCoefficients, ZMQuadratureAllpass) and read the sine
// row of the wave tables, so the other tank reverbs share them.
//
// Library conventions (Effects/LibraryConventions.md) 3, 4, 6 and 7: values
// outside 0 .. 1 are held to it where times, gains and table positions come
// from them. onSRATEChange sizes the fourteen buffers (22000 samples at
// 44.1 kHz): the twelve all-pass buffers fall silent, the final delays keep
// their contents; write positions are held inside the new lengths.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMIvrelVerb : public ZMEffect, public ZMAligned {
public:
    static constexpr int kCells = 12;
    static constexpr float kBaseLength = 22000.0f;  // buffer length at 44.1 kHz
    // Slots of the ramp bank.
    enum Slot { kInput, kFinalLeft, kFinalRight, kTank1Left, kTank2Left, kTank1Right, kTank2Right, kUnused };
    // The glides, in the order clock runs them.
    enum GlideIndex {
        kGlideTank2Left,
        kGlideTank1Left,
        kGlideTank2Right,
        kGlideTank1Right,
        kGlideFinalL,
        kGlideFinalR
    };

    // An all-pass cell: a delay read with linear interpolation.
    struct Cell {
        explicit Cell(ZMMemoryManager* m) : buffer(m, true, true) {}
        float delay = 0.0f;
        float read = 0.0f;
        unsigned write = 0;
        int length = 0;
        ZMArray<float> buffer;
    };
    struct FinalDelay {
        explicit FinalDelay(ZMMemoryManager* m) : buffer(m, true, true) {}
        int write = 0;
        int length = 0;
        ZMArray<float> buffer;
    };
    // Direct-form histories of the low shelf (x, y) and the high shelf (w).
    struct ShelfState {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float w1 = 0.0f, w2 = 0.0f;
    };

    // [main]
    ZMIvrelVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMIvrelVerb() override;

    // [main] Shelves, LFO coefficient and buffer sizes for the rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Times, decay gains and glides.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The input level (held to 0 .. 1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Buffer length at a sample-rate factor (rate / 44100).
    static int bufferLength(float sampleRateFactor);

    float szValue = 0.5998f;
    float tailValue = 0.4497f;
    float sizeGain = 1.0f;
    float tailFactor = 1.0f;
    float decayTime = 1.0f;
    float spreadSamples = 0.0f;
    float modDepth = 8.0f;
    float tankBlend = 0.25f;
    float inputLevel = 1.0f;
    float p36 = 8.1758127f;
    float roomTime = 0.0f;  // s, seconds
    float baseDelayLeft = 0.0f;
    float baseDelayRight = 0.0f;
    float decayGainLeft = 0.0f;
    float decayGainRight = 0.0f;
    float wetWeight = 1.0f;
    float rate = 44100.0f;
    alignas(16) float rampSteps[8] = {};
    alignas(16) float rampValues[8] = {0.0f, 2257.0f, 802.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ZMKernels::ZMGlide glides[6];
    ZMKernels::ZMBiquadCoefficients lowShelf{};
    ZMKernels::ZMBiquadCoefficients highShelf{};
    ShelfState shelfLeft, shelfRight;
    float lfoPhase = 0.0f;
    float quadratureCoef = 0.0f;
    ZMKernels::ZMQuadratureAllpass quadrature;
    float quadratureValue = 0.0f;  // O, held between ticks
    float feedbackLeft = 0.0f;
    float feedbackRight = 0.0f;
    // Diffusers 1 .. 6, then tank all-passes 1 .. 3 left and 1 .. 3 right.
    Cell cells[kCells];
    FinalDelay finalLeft, finalRight;

private:
    void runSamples(float* left, float* right, int count);
    void restartSignal();
};
