#pragma once
// Stereo filter: a resonant low-, band- or high-pass whose two channels
// split one cutoff value: the stereo parameter gives the left channel
// (1 - split) and the right channel split of it, split = 0.25 stereo + 0.375
// (0.375 ... 0.625). Each channel runs the saturating core
// (ZMSaturatingCore.h) and is blended with the dry input by an equal-power
// crossfade, sin(M pi/2) wet and sin((1 - M) pi/2) dry, M being a per-sample
// ramp after two chained 22 ms glides of the mix.
//
// Parameters (0 ... 1; anything else is clamped, NaN gives 0): 0 "cutoff"
// (channel note 200 share + 26, at most 0.330033 x the sample rate), 1 "res"
// (a = sDataList145table[trunc(4054.05 v)], the input gain c from
// sDataList150table at 4095 a, damping q = min(2 - f, 2 (1 - a))), 2
// "stereo", 3 "AFiltertype" (stored only). Attribute 0: the tap, "Lowpass",
// "Bandpass", "Highpass" (larger options act as high-pass, negative ones
// keep the tap). Until setdrywet is called the output is practically dry.
//
// Driving: parameters, clock() once per control period, blockprocess on
// stereo blocks in place. The module registers for no sample-rate change:
// its owner calls onSRATEChange. Channel states that go non-finite (or
// beyond 1e30) in a block start again from rest at its end.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Filters/ZMSaturatingCore.h"

#include <string>
#include <vector>

class ZMStereoFilter : public ZMEffect {
public:
    using Glide = ZMKernels::ZMGlide;
    static constexpr float kMixGlideMs = 22.0f;

    // [main] Parameters at their defaults (cutoff 0.5399, res 0.81, stereo
    // 0.58, type 0), the low-pass tap.
    ZMStereoFilter(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] Highest frequency and angle scale for the sample rate, and the
    // channel coefficients for them.
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an
    // index of 4 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Index 0: the tap (options above 2 act as 2, negative ones
    // change nothing); other indexes nothing.
    void setAttribute(int index, int type) override;
    // [main] Index 0: "Lowpass", "Bandpass", "Highpass".
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio, main] The mix, clamped to 0 ... 1, starts the mix glides.
    void setdrywet(float mix) override;
    // [audio] One control tick: the mix glides and the per-sample ramp.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Filters count samples of both channels in place; nothing for
    // count <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [main] The value in percent.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests (channel 0 left, 1 right).
    float getShare(int channel) const { return share[channel]; }
    float getNote(int channel) const { return note[channel]; }
    float getHz(int channel) const { return hz[channel]; }
    const ZMSaturating::Coefficients& getCoefficients(int channel) const { return coefficients[channel]; }
    const ZMSaturating::Channel& getChannel(int channel) const { return channels[channel]; }
    float getA() const { return a; }
    float getHighest() const { return highest; }
    int getTap() const { return tapAttribute.tap; }
    float getRampMix() const { return rampMix; }
    const Glide& getMixGlide(int g) const { return g == 0 ? mixGlide1 : mixGlide2; }

private:
    void updateShares();
    void updateChannel(int c);
    template <ZMSaturating::Tap T, bool Moving>
    void run(float* left, float* right, int count);

    float cutoff = 0.0f;
    float resonance = 0.0f;
    float spread = 0.0f;
    float stereo = 0.0f;
    ZMSaturating::TypeAttribute tapAttribute;  // attribute 0: the tap
    float mix = 0.0f;
    Glide mixGlide1;
    float split = 0.0f;
    float share[2] = {0.0f, 0.0f};
    float a = 0.0f;
    float highest = 0.0f;
    float angleScale = 0.0f;
    float note[2] = {0.0f, 0.0f};
    float hz[2] = {0.0f, 0.0f};
    float omega[2] = {0.0f, 0.0f};
    float oneMinusA = 1.0f;
    float twoOneMinusA = 2.0f;
    ZMSaturating::Coefficients coefficients[2];
    ZMSaturating::Channel channels[2];
    Glide mixGlide2;
    float rampMix = 0.0f;
    float rampStep = 0.0f;
    float quarterTurn = 1.57079637f;
};
