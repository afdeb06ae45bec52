#pragma once
// Two-band compressor with maximiser of the effect library ("Compressor"):
// a parabolic input saturation, a two-band compressor split at 500 Hz (each
// band's gain from the band level of the channel sum, soft knee, attack and
// release), a two-band maximiser pulling each band towards 0 dBFS, and a
// constant-power dry/wet mix with ramped gains. Silent until setdrywet.
//
// Parameters: 0 "Comp", 1 "Max", 2 "Attack" (1 .. 100 ms), 3 "Release"
// (about 45 ms .. 1 s). Library conventions 3 and 4 apply
// (Effects/LibraryConventions.md).
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

class ZMQCompMax : public ZMEffect, public ZMAligned {
public:
    // Per-channel split into a low band lp (DC gain 0.5) and hp = u - lp.
    struct Splitter {
        float lp[2] = {0.0f, 0.0f};
    };
    // Per-band (high, low) envelopes in dB.
    struct BandEnvelope {
        float high = 0.0f;
        float low = 0.0f;
    };

    // [main]
    ZMQCompMax(long id, ZMSystemInfo& info, ZMPowerSyncList* list);

    // [main] Splitter and stage-2 attack for the new rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Constant-power dry and wet targets for both channels.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo" for every parameter.
    void getParameterValueString(unsigned index, float x, char* text) override;

    // The soft knee: C below C - H, the level above C + H, quadratic
    // between. [any]
    static float knee(float level, float centre, float halfWidth);
    // The same with the half-width's reciprocal given. [any]
    static float knee(float level, float centre, float halfWidth, float inverseHalfWidth);
    // Input saturation x (2 - |x|). [any]
    static float saturate(float x) { return x * (2.0f - (x < 0.0f ? -x : x)); }

    float mix = 1.0f;
    float s = 0.0f;        // sqrt(Comp + 0.081)
    float T = 0.0f;        // stage-1 knee centre, dB
    float Wh = 0.0f;       // stage-1 knee half-width
    float WhInv = 0.0f;    // its reciprocal
    float T2 = 0.0f;       // stage-2 knee centre
    float W2h = 0.00001f;  // stage-2 knee half-width
    float W2hInv = 1e5f;   // its reciprocal
    float maxAmount = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float attack2Coef = 0.0f;
    float splitA = 0.0f;  // t / (1 + t)
    float splitB = 0.0f;  // (1 - t) / (1 + t)

    ZMSampleRamp<float> g0Ramp;  // G0, dB
    ZMSampleRamp<float> rRamp;   // ratio, from 0.2
    ZMSampleRamp<float> wetLeft, dryLeft, wetRight, dryRight;

    Splitter stage1, stage2;
    BandEnvelope env1, env2;
    float g2High = 1.0f, g2Low = 1.0f;  // stage-2 gains

private:
    static float halfTimeCoefficient(float seconds, float sampleRate);
    void restartSignalState();
};
