#pragma once
// Small room reverb of the effect library ("ZMRoomVerb"). The input, summed
// to mono, passes a fixed low shelf and a one-pole high cut and feeds three
// parallel feedback combs with a one-pole damping in each loop. The combs'
// fed-back values, averaged, feed two branches, each a plain delay followed
// by a nested all-pass (an outer all-pass on a power-of-two ring read with a
// four-point cubic, around an inner all-pass). Each output channel is its
// branch less a share of the comb sum, mixed with the dry input by a
// sine-law pair.
//
// All delays follow the room time s = 10^((11 SZ_c + 9.5) / 20) / 334
// seconds and the sample rate; the comb gains follow a decay time of
// 0.04 x 334 s x the tail factor, so they do not depend on the size.
// Parameters: 0 "SZ_c", 1 "tail_el_c" (decay factor 0.354 .. 1), 2 "thr"
// (high cut, note 86 .. 135), 3 "len" (stored only). Every value text is
// "todo". The module is silent until setdrywet is called.
//
// Library conventions (Effects/LibraryConventions.md) 3, 4, 6 and 7: values
// outside 0 .. 1 are held to it where times, gains and table positions come
// from them. onSRATEChange sizes the buffers (seven of 22000 samples at
// 44.1 kHz fall silent, the two rings keep their contents); the high-cut
// coefficients follow a new rate when "thr" is next set.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMRoomVerb : public ZMEffect, public ZMAligned {
public:
    static constexpr float kBaseLength = 22000.0f;
    static constexpr float kCombRatios[3] = {0.0404535122f, 0.0388208628f, 0.0336054415f};

    // A plain delay with its time.
    struct Line {
        explicit Line(ZMMemoryManager* m) : buffer(m, true, true) {}
        float time = 0.0f;
        int write = 0;
        int length = 0;
        ZMArray<float> buffer;
    };
    struct Comb {
        explicit Comb(ZMMemoryManager* m) : line(m) {}
        Line line;
        float gain = 0.0f;
        float fed = 0.0f;  // fed-back value of the previous sample
        float dampIn = 0.0f;
        float dampOut = 0.0f;
    };
    // One output branch: plain delay, outer ring, inner delay and the
    // one-sample stores of the nested all-pass.
    struct Branch {
        explicit Branch(ZMMemoryManager* m) : plain(m), inner(m), ring(m, true, true) {}
        Line plain;
        Line inner;
        ZMArray<float> ring;
        int ringPosition = 0;
        int ringMask = 0;
        float readOffset = 0.0f;
        float outerStore = 0.0f;
        float innerStore = 0.0f;
        float innerPrev = 0.0f;    // inner delay output of the previous sample
        float allpassPrev = 0.0f;  // inner all-pass output of the previous sample
        float outputPrev = 0.0f;   // branch output of the previous sample
    };

    // [main]
    ZMRoomVerb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMRoomVerb() override;

    // [main] Low shelf and buffer sizes for the rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Delay times, comb gains and the mix ramps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Sine-law wet and dry targets of x^2 (x held to 0 .. 1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] High-cut frequency of a "thr" value at a rate (held to the
    // filter's range).
    static float highCutFrequency(float thr, float sampleRate);

    float sizeGain = 1.0f;
    float tailFactor = 1.0f;
    float decayTime = 1.0f;
    float highCut = 1000.0f;  // Hz
    float p36 = 8.1758127f;
    float rate = 44100.0f;
    float wetTarget = 0.0f;
    float dryTarget = 0.0f;
    ZMKernels::ZMBiquadCoefficients shelf{};
    float shelfX1 = 0.0f, shelfX2 = 0.0f, shelfY1 = 0.0f, shelfY2 = 0.0f;
    // Input high cut: lp = (y + previous in) b + a previous out.
    float cutA = 0.0f, cutB = 1.0f, cutIn = 0.0f, cutOut = 0.0f;
    // Comb damping, shared by the three combs.
    float dampA = 0.0f, dampB = 1.0f;
    // Wet, dry and two unused slots.
    alignas(16) float mixSteps[4] = {};
    alignas(16) float mixValues[4] = {};
    Comb combs[3];
    Branch branches[2];

private:
    void runSamples(float* left, float* right, int count);
    void restartSignal();
};
