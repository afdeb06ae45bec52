#pragma once
// Wah pedal (internal name "ZMCryBaby"): a two-pole resonator driven by the
// first difference of the input. Its centre rises from 450 Hz (wah 0) to
// 2216.06 Hz (wah 1) as 450 x 2^(2.3 wah), its pole radius r = 1 - theta /
// 2^(2 - wah) (theta = pi centre / sample rate) widening the peak and its
// input gain 0.08 x 2^(2 wah) rising as it goes. The output is the filter
// alone, one sample late; the mix has no effect. Mono: the left input
// drives both outputs.
//
// Parameter: 0 "wah". The coefficients change only when wah is set (a
// sample-rate change only renews the angular factor). Joins the tempo-change
// list.
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// the resonator), 4 (denormal guard), 7 (wah held to 0..1, NaN as 0).
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMCryBaby : public ZMEffect {
public:
    // [main] wah 1.
    ZMCryBaby(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main] Leaves the tempo-change list.
    ~ZMCryBaby() override;

    // [main] Angular factor only.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Nothing.
    void clock() override {}
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Nothing: the output is the filter alone.
    void setdrywet(float) override {}
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    float angular = 0.0f;  // 3.141593 / sample rate
    float inputGain = 0.32f;
    float feedback2 = 0.0f;  // -r^2
    float feedback1 = 0.0f;  // 2 r cos(2 theta)
    float previousInput = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float delayed = 0.0f;
};
