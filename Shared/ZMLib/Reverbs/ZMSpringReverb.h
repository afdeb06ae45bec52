#pragma once
// Spring reverb of the effect library ("Spring_Reverb"): two springs as
// loops of delay lines. Spring A, fed by the input, and spring B, which gives
// the output, each have a forward path (a three-lane all-pass dispersion
// stage and an interpolated line) and a return path (three all-passes, an
// interpolated line and a loop filter: a bilinear one-pole high-pass at the
// low cut, a bilinear one-pole low-pass at the colour frequency and the loop
// gain). The input end of spring A reflects the returning wave, inverted,
// into the mono input; a scattering junction couples the springs. The wet
// pair is spring B's arriving wave less (left) and plus (right) its
// returning wave, through a peaking emphasis filter, then an equal-power
// crossfade with the dry input computed per sample.
//
// Parameters: 0 "Size" (glides over 32 ms: spring lengths and loop gain),
// 1 "Tail" (decay ratio 0.25 .. 4), 2 "Color" (830.6 Hz .. 14.9 kHz),
// 3 "Emph" (emphasis boost 3 .. 21 dB with the matching attenuation). Value
// texts are percent for every index. Attributes: 0 dispersion pitch "Low",
// "Medium", "High", "Higher" (default 3); 2 low cut "32Hz", "68Hz", "140Hz",
// "300Hz" (default 2). getAttributeOptions appends to the list as it is.
//
// Library conventions (Effects/LibraryConventions.md) 3, 4, 6 and 7: an
// attribute choice below 0 counts as 0 and above 3 as 3; parameter values
// are held to 0 .. 1 where lengths, gains, notes and table positions come
// from them. onSRATEChange sizes the lines (reallocated, silent, where they
// must grow) and keeps every length and coefficient until its input changes.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

#include <string>
#include <vector>

class ZMSpringReverb : public ZMEffect, public ZMAligned {
public:
    // Per-sample ramps, advanced together.
    enum Ramp {
        kLane1A,
        kLane2A,
        kLane3A,
        kReturn1A,
        kReturn2A,
        kReturn3A,
        kLineA,
        kReturn1B,
        kReturn2B,
        kReturn3B,
        kLineB,
        kMix,
        kOutputGain,
        kNumRamps
    };

    // A delay buffer with its write index and used length.
    struct Line {
        explicit Line(ZMMemoryManager* m) : buffer(m, true, true) {}
        ZMArray<float> buffer;
        int write = 0;
        int length = 0;
    };
    // One all-pass section: a line and the value read for the next sample.
    struct Allpass {
        explicit Allpass(ZMMemoryManager* m) : line(m) {}
        Line line;
        float read = 0.0f;
    };
    // Three all-pass lanes sharing one write index.
    struct Dispersion {
        explicit Dispersion(ZMMemoryManager* m)
            : lanes{ZMArray<float>(m, true, true), ZMArray<float>(m, true, true), ZMArray<float>(m, true, true)} {}
        ZMArray<float> lanes[3];
        float read[3] = {};
        float previous[3] = {};  // lane outputs of the previous sample
        int write = 0;
        int length = 0;
    };
    // Bilinear one-pole coefficients: K, 1 / (K + 1), K - 1.
    struct OnePole {
        float k = 1.0f;
        float scale = 0.5f;
        float pole = 0.0f;
    };
    struct LoopFilter {
        float hPrev = 0.0f;
        float vPrev = 0.0f;
    };
    struct Emphasis {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    // [main]
    ZMSpringReverb(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMSpringReverb() override;

    // [main] Line sizes for the rate; lengths and coefficients stay.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0: dispersion pitch, 2: low cut; choices held to 0 .. 3.
    void setAttribute(int index, int value) override;
    // [main] Appends the option texts of attribute 0 or 2.
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Nothing: lines and states keep their contents.
    void reset() override {}
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mix glides there over 22 ms (held to 0 .. 1).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] Percent of the value.
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Low-cut frequency of a choice (held to 0 .. 3).
    static float lowCutFrequency(int choice);

    float sizeParam = 0.6398f;
    float tailParam = 0.6599f;
    float colorParam = 1.0f;
    float emphParam = 1.0f;
    float dryWetAmount = 1.0f;
    ZMKernels::ZMGlide sizeGlide;
    float sizeScale = 0.0115273f;  // S
    float tailRatio = 1.0f;        // r
    float loopGain = 0.0f;         // g
    int dispersionChoice = 3;
    int lowCutChoice = 2;
    OnePole lowCut;
    OnePole color;
    ZMKernels::ZMGlide laneGlidesA[3];
    ZMKernels::ZMGlide laneGlidesB[3];
    ZMKernels::ZMGlide lengthGlideA, allpassGlide2A, allpassGlide3A;
    ZMKernels::ZMGlide lengthGlideB, allpassGlide2B, allpassGlide3B;
    ZMKernels::ZMGlide mixGlide;
    float mixGoal = 0.0f;
    float outputGainTarget = 0.089125f;
    // Emphasis: K_e, 1 / a0, a1, a2, E and the band's 1 / Q.
    float emphK = 0.0f;
    float emphScale = 1.0f;
    float emphA1 = 0.0f;
    float emphA2 = 1.0f;
    float emphE = 0.0f;
    float emphD = 0.0f;
    alignas(16) float ramp[16] = {};
    alignas(16) float rampStep[16] = {};

    Dispersion dispersionA, dispersionB;
    Line forwardLineA, returnLineA, forwardLineB, returnLineB;
    Allpass returnAllpass1A, returnAllpass2A, returnAllpass3A;
    Allpass returnAllpass1B, returnAllpass2B, returnAllpass3B;
    LoopFilter loopA, loopB;
    Emphasis emphasisL, emphasisR;
    float aPrev = 0.0f;
    float toA = 0.0f;
    float bPrev = 0.0f;
    float fbA = 0.0f;
    float fbB = 0.0f;

private:
    bool aimGlide(ZMKernels::ZMGlide& g, float target, float ms);
    void aimRamp(Ramp r, float goal);
    void sizeChain(float s);
    void reaimAllpasses(const ZMKernels::ZMGlide& length, ZMKernels::ZMGlide& second, ZMKernels::ZMGlide& third);
    void updateLoopGain();
    void updateEmphasis();
    void runSamples(float* left, float* right, int count);
    void restartSignal();
};
