#pragma once
// EZQ2: a stereo equaliser of two peaking bands in series (band 2 runs on
// band 1's output). Each band is a tangent-prewarped second-order band-pass
// y added back to the signal as x + (V^2 - 1) m y, so its peak gain is V^2
// (about +-17.9 dB at the ends of the level range, 0 dB at level 0.5).
//
// Parameters (0 ... 1; anything else is clamped, NaN gives 0): 0 "F1" band 1
// frequency (MIDI note 24 + 96 x), 1 "LvL1" band 1 level (V = 1.059^(36 x -
// 18)), 2 "F2", 3 "lvl2". Attributes 1 and 3: the bandwidth of band 1 and 2
// in octaves ("1 Oct" ... "6 Oct"; option 0 gives w 0.1, options 1 ... 5 give
// w 1 ... 5, larger ones act as 5). Every parameter and the mix glide to a
// new value over 8 ms of control ticks; the mix also ramps per sample and
// mixes by its square: out = eq x H + in x (1 - H), H = mix^2. Until
// setdrywet is called the mix stays near 0 and the output is the input.
//
// Driving: the owner sets parameters, calls clock() once per control period
// and filters stereo blocks in place with blockprocess. The module registers
// for no sample-rate change: its owner calls onSRATEChange. Band states that
// go non-finite (or beyond 1e30) in a block start again from rest at its end.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMEZQ2 : public ZMEffect {
public:
    using Glide = ZMKernels::ZMGlide;
    static constexpr float kGlideMs = 8.0f;

    // One peaking band: frequency, level and width terms, coefficients and
    // per-channel histories.
    struct Band {
        float note = 0.0f;
        float hz = 0.0f;
        float angle = 0.0f;
        float K = 0.0f;
        float exponent = 0.0f;
        float V = 0.0f;
        float V2 = 0.0f;
        float V2m1 = 0.0f;
        int widthOption = 2;
        float w = 0.0f;
        float f = 0.0f;
        float f2 = 0.0f;
        float f2m1 = 0.0f;
        float fV = 0.0f;
        float m = 0.0f;
        float K2 = 0.0f;
        float mK = 0.0f;
        float onePlusK2 = 0.0f;
        float a0 = 0.0f;
        float invA0 = 0.0f;
        float K2m1 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        float x1[2] = {0.0f, 0.0f};
        float x2[2] = {0.0f, 0.0f};
        float y1[2] = {0.0f, 0.0f};
        float y2[2] = {0.0f, 0.0f};
    };

    // [main] Four parameters at their defaults (0.19, 1.0, 0.8297, 0.6799),
    // both widths at option 2; the glides start towards the defaults.
    ZMEZQ2(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] pi / sample rate, and the bands' frequency terms for it.
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and glides towards it
    // (an unchanged target changes nothing); an index of 4 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Index 1: width of band 1, index 3: of band 2; others nothing.
    void setAttribute(int index, int option) override;
    // [main] Indexes 1 and 3: "1 Oct" ... "6 Oct".
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio, main] The mix, clamped to 0 ... 1, glides towards it.
    void setdrywet(float mix) override;
    // [audio] One control tick: glides, coefficients, the per-sample mix step.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Equalises count samples of both channels in place; nothing for
    // count <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [main] Levels: "-100 %" below 0.0001, "100 %" above 0.99999, else 200 v -
    // 100 with "%2.1f %%"; frequencies in percent.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests. Glides: 0 level 1, 1 level 2,
    // 2 frequency 1, 3 frequency 2, 4 mix.
    const Band& getBand(int b) const { return bands[b]; }
    const Glide& getGlide(int g) const { return glides[g]; }
    float getRampMix() const { return rampMix; }
    float getRampStep() const { return rampStep; }

private:
    void updateLevel(Band& b, float x);
    void updateFrequency(Band& b, float x);
    void updateWidth(Band& b, int option);
    static void updateSection(Band& b);

    float raw[4] = {0.19f, 1.0f, 0.8297f, 0.6799f};
    float mix = 1.0f;
    Glide glides[5];
    Band bands[2];
    float piOverRate = 0.0f;
    float rampMix = 0.0f;
    float rampStep = 0.0f;
};
