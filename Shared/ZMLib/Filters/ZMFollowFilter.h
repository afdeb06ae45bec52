#pragma once
// Envelope-follower filter: an auto-filter whose cutoff rises with the
// input. A peak detector with a linear release on the signed sum of both
// inputs (scaled by the amount ramp, 4 x "amt"), smoothed by a one-pole
// low-pass, raises the note of the saturating core (ZMSaturatingCore.h)
// shared by both channels: note = 100 (cutoff + e) + 26, e the smoothed
// envelope held to 0 ... 1, at control rate. The output is an equal-power
// crossfade of the tapped core output and the dry input by the mix ramp.
//
// Parameters (0 ... 1; anything else is clamped, NaN gives 0): 0 "cutoff", 1
// "res" (a and the input gain c from sDataList241table / sDataList246table;
// the damping follows at the next clock), 2 "amt" (shown as 400 v %), 3
// "rate" (release time 10^((60 (1 - v) + 24) / 20) ms, smoothing 40 v - 12
// Hz held to 0.000040690105 ... 0.46382192 of the sample rate), 4
// "AFiltertype" (stored only). Attribute 0: the tap, as the stereo filter.
// Until setdrywet is called the output is practically dry.
//
// The module lives on a 32-byte boundary when made with new (ZMAligned); its
// four-lane ramp block (steps, then currents: amount, mix, 0, 0) is 16-byte
// aligned and advanced lane-wise every sample.
//
// Driving: parameters, clock() once per control period, blockprocess on
// stereo blocks in place. The module registers for no sample-rate change:
// its owner calls onSRATEChange. States that go non-finite (or beyond 1e30)
// in a block start again from rest at its end.
//
// Threads: construction, destruction and onSRATEChange on the main thread
// while the owner does not process; the rest on the owner's audio thread,
// where nothing allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Filters/ZMSaturatingCore.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <string>
#include <vector>

class ZMFollowFilter : public ZMEffect, public ZMAligned {
public:
    using Glide = ZMKernels::ZMGlide;
    static constexpr float kMixGlideMs = 22.0f;
    static constexpr int kAmountLane = 0;
    static constexpr int kMixLane = 1;

    // [main] Parameters at their defaults (cutoff 0, res 0.81, amt 0.17, rate
    // 0.06, type 0), the low-pass tap.
    ZMFollowFilter(long id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);

    // [main] Smoothing limits and scale, highest frequency and angle scale;
    // the release rate and smoothing follow from the current rate.
    void onSRATEChange() override;
    // [audio, main] Stores the value clamped to 0 ... 1 and acts on it; an
    // index of 5 or more is ignored.
    void setParameter(unsigned index, float value) override;
    // [audio, main] Index 0: the tap (options above 2 act as 2, negative ones
    // change nothing).
    void setAttribute(int index, int type) override;
    // [main] Index 0: "Lowpass", "Bandpass", "Highpass".
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio, main] The mix, clamped to 0 ... 1, glides towards it over 22 ms.
    void setdrywet(float mix) override;
    // [audio] One control tick: amount ramp, cutoff from the envelope, core
    // coefficients, mix glide and ramp.
    void clock() override;
    // [any] True.
    bool needsClock() const override;
    // [audio] Filters count samples of both channels in place; nothing for
    // count <= 0 or a null buffer.
    void blockprocess(float* left, float* right, int count) override;
    // [main] "amt": 400 v in percent (sign kept for the choice), others 100 v.
    void getParameterValueString(unsigned index, float value, char* text) override;
    using ZMEffect::getParameterValueString;

    // [any] Read access for owners and tests.
    float getPeak() const { return peak; }
    float getReleaseRate() const { return releaseRate; }
    float getReleaseMs() const { return releaseMs; }
    float getSmoothingHz() const { return smoothingHz; }
    float getSmoothed() const { return smoothed; }
    float getNote() const { return note; }
    float getA() const { return a; }
    const ZMSaturating::Coefficients& getCoefficients() const { return coefficients; }
    const float* getRampBlock() const { return ramp; }
    int getTap() const { return tapAttribute.tap; }

private:
    void updateRate();
    void updateCore();
    template <ZMSaturating::Tap T>
    void run(float* left, float* right, int count);

    float cutoff = 0.0f;
    float resonance = 0.0f;
    float amount = 0.0f;
    float rate = 0.0f;
    ZMSaturating::TypeAttribute tapAttribute;  // attribute 0: the tap
    float mix = 1.0f;
    float releaseMs = 0.0f;
    float amountTarget = 0.0f;
    alignas(16) float ramp[8] = {};  // steps of lanes 0 ... 3, then their currents
    float peak = 0.0f;
    float releaseStep = 0.0f;
    float releaseRate = 0.0f;
    float smoothingHighest = 0.0f;
    float smoothingLowest = 0.0f;
    float smoothingHz = 0.0f;
    float smoothingScale = 0.0f;
    float feedback = 0.0f;  // (1 - K) / (1 + K)
    float feed = 0.0f;      // K / (1 + K)
    float previousPeak = 0.0f;
    float smoothed = 0.0f;
    float a = 0.0f;
    float oneMinusA = 1.0f;
    float twoOneMinusA = 2.0f;
    float highest = 0.0f;
    float angleScale = 0.0f;
    float note = 26.0f;
    ZMSaturating::Coefficients coefficients;
    ZMSaturating::Channel channels[2];
    Glide mixGlide;
    float quarterTurn = 1.57079637f;
};
