#pragma once
// Rotating-head pitch delay of the effect library (internal name
// "Delay16"): each channel writes into a ring of one thirty-second note;
// two read heads half a ring apart move through it at a set rate, so the
// material comes out faster or slower than it went in. Each head is weighted
// (x 0.77) by a window over its distance from the write position, so its jump
// from one end of the ring to the other is silent. The heads' output is fed
// back through a 70 Hz .. 5 kHz band-pass and the soft fold u (1 - |u| / 4).
//
// Parameters: 0 "Delay_Left" (head rate: the heads replay at 0.1 + 1.9 x
// times the input speed; 0.47368 is unity), 1 "Delay_Right" (window: Tukey,
// sine, Hann, triangle by trunc(4 x); 1 keeps the previous one), 2
// "Feedback" (0.97 x). Every value text is "todo". Dry until setdrywet.
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7: the rings hold
// a thirty-second note at the slowest tempo; a tempo change only uses more
// or less of them and puts the heads back at N - 1 and N / 2.
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMPitchDelay : public ZMEffect {
public:
    static constexpr int kNumParams = 3;

    // [main] Joins the tempo-client list of info; the list is not used.
    ZMPitchDelay(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMPitchDelay() override;

    // [audio, main] Ring length N = trunc(samples per beat / 8) within the
    // rings; rate, window and filters again; heads at N - 1 and N / 2.
    void onBPMChange() override;
    // [main, handshake] Rings for the rate (allocated when they grow), then
    // onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] The mix ramp.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mix target.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // One-pole low-pass: out += coefficient (x - out).
    struct OnePole {
        float coefficient = 0.0f;
        float previous = 0.0f;
        float out = 0.0f;
        float run(float x) {
            previous = out;
            out = out + coefficient * (x - out);
            return out;
        }
    };
    // [any] The one-pole coefficient for 2 pi f (radians per second) at a rate:
    // 1 - p with p = t - sqrt(t^2 - 1), t = 2 - cos(2 pi f / rate); 0 when p
    // exceeds 1, 1 when it is below 0.
    static float onePoleCoefficient(float twoPiF, float sampleRate);

    double rate = 0.0;  // d: each head moves by d per sample
    double windowChoice = 0.0;
    float feedback = 0.0f;
    float mixTarget = 0.0f;
    int writeIndex = 0;
    int ringLength = 0;  // N
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    double mixCurrent = 0.0;
    double mixStep = 0.0;
    float headA = 0.0f;
    float headB = 0.0f;
    ZMDelayLines rings;
    ZMDSPWindow window;
    OnePole high[2];  // 5 kHz, left and right
    OnePole low[2];   // 70 Hz

private:
    void runPiece(float* left, float* right, int n);
    void restartSignal();
    int periodLeft = 0;
};
