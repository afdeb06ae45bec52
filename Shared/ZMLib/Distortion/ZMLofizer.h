#pragma once
// Lofizer of the effect library ("ZMLofizer"): a stereo lo-fi effect. A
// sample-rate reducer captures the input once per cycle of its phase (0 to
// 2, capturing when the phase's integer part turns 1); each capture runs
// through a drive and the cubic soft clip a - a^3 / 3 (a = min(|x| drive,
// 1), so within 2/3) and is quantised to a number of levels (truncation
// toward zero). Then a 33 Hz high-pass, an optional ring modulation by
// 0.5 sine + 0.5, the output compensation, a second 33 Hz high-pass, and the
// module's own constant-power mix: out = y sin(m pi/2) + x sin((1 - m) pi/2).
//
// Parameters (values brought into 0 ... 1, NaN as 0):
//   0 "reduct" (0)       phase step (1 - x)^2 + 0.01 per sample
//   1 "crush" (0)        levels 10^((1 - x)^2 R / 20) + 5, R = 80 at 0 and
//                        40 above; both held values are quantised anew
//   2 "sinize" (0.4398)  oscillator (x^3 + 0.0001) fs / 2; ring modulation
//                        while x > 0
//   3 "distort" (0.7798) drive 12 x + 1, compensation (1 - x)^2 0.666 + 0.3333
// The mix (setdrywet) glides to a new value over 22 ms in control steps,
// each ramped per sample; until the first setdrywet the output is
// practically dry. Library conventions 3 and 4 apply.
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMLofizer : public ZMEffect {
public:
    // [main] The list is kept by the base.
    ZMLofizer(long id, ZMSystemInfo& info, ZMPowerSyncList* list);

    // [main, handshake] The 33 Hz sections for the sample rate (the
    // oscillator keeps its frequency until "sinize" is sent again).
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] Stores the value and sets its stage.
    void setParameter(unsigned index, float value) override;
    // [audio] The mix glide's control step and the per-sample ramp.
    void clock() override;
    // [any] True.
    bool needsClock() const override { return true; }
    // [audio, main] A new mix starts a 22 ms glide.
    void setdrywet(float mix) override;
    using ZMEffect::getParameterValueString;
    // [main] 100 x as "%3.0f %%", "%2.1f %%" or "%1.2f %%" by its size.
    void getParameterValueString(unsigned index, float value, char* out) override;

    // [any] Read access for tests.
    float levelCount() const { return levels; }
    float driveGain() const { return drive; }
    float compensation() const { return outputCompensation; }
    float phaseStep() const { return increment; }
    float currentMix() const { return mix; }
    float heldValue(int channel) const { return channels[channel & 1].held; }

private:
    struct Channel {
        float shaped = 0.0f;  // the last capture after the clip
        int previousK = 0;
        float held = 0.0f;  // shaped, quantised
        float highPass1 = 0.0f, highPass2 = 0.0f;
    };
    float quantised(float shaped) const;
    void restartSignal();

    float reduct = 0.0f, crush = 0.0f, sinize = 0.4398f, distort = 0.7798f;
    float requestedMix = 1.0f;
    float increment = 0.01f;
    float phase = 0.0f;
    float levels = 10005.0f;
    float drive = 1.0f;
    float oscillatorHz = 0.0f;
    float oscillatorPhase = 0.0f;
    float outputCompensation = 1.0f;
    Channel channels[2];
    float invTp1 = 0.0f, tm1 = 0.0f;  // the 33 Hz sections
    float glide = 0.000321f, glideStep = 0.0f, glideTarget = 0.000123f;
    float glideCountdown = 0.0f;
    float mix = 0.0f, mixStep = 0.0f;
};
