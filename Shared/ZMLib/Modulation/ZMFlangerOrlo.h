#pragma once
// Stereo flanger on the wave-table LFO (internal name "flanger"). Each
// channel runs a one-second delay line with feedback and a fractional read;
// the delay swings around an offset of 0.4 to 4.4 ms by up to 0.9 x the
// offset, driven by the band-limited triangle (wave-table row 3) read once
// per control period, and each control period ramps delay and feedback
// linearly to their new values. The right delay is longer by Width x 0.5 ms.
// The output crossfades linearly from the input (mix 0, the state after
// construction) to the line output (mix 1).
//
// Parameters: 0 "dpth" sets the feedback (x 0.97), 1 "feed" the sweep depth,
// 2 "rate" an entry of the rate table (LFO periods per four beats: entry x
// tempo / 240 Hz, re-applied on every tempo change), 3 "offs", 4 "wide".
// The value texts are left as they come.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears the
// lines), 4 (denormal guard), 6 (a failed allocation sets playState 1 and
// leaves blocks untouched), 7 (every parameter and the mix held to 0..1,
// NaN as 0, where they index the lines or the rate table). The lines are
// registered with the memory manager; onSRATEChange allocates.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMFlangerOrlo : public ZMEffect {
public:
    // [main] Joins the tempo-change list of info.
    ZMFlangerOrlo(int id, ZMSystemInfo& info);
    // [main]
    ~ZMFlangerOrlo() override;

    // [audio, main] Re-applies Rate at the new tempo.
    void onBPMChange() override;
    // [main] Sizes the lines to one second and re-applies Offset and Width.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] LFO step and the ramps of the next control period.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Crossfade position: 0 input, 1 line output.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] Leaves the text untouched.
    void getParameterValueString(unsigned index, float x, char* text) override;

    float depth = 0.7798f;
    float feedbackValue = 0.5198f;
    float rate = 0.5198f;
    float offsetValue = 0.32f;
    float widthValue = 0.4899f;
    float mix = 0.0f;
    float fourMs = 0.0f;         // samples in 4 ms
    float offsetSamples = 0.0f;  // (offset + 0.1) x 4 ms
    float frequency = 0.0f;      // LFO, Hz
    float amplitude = 0.0f;      // depth x 0.9 x offsetSamples
    float lfo = 0.0f;            // last LFO output
    float phase = 0.0f;          // cycles, 0 .. 1
    float feedbackTarget = 0.0f;
    float oneMs = 0.0f;       // samples in 1 ms
    float extraRight = 0.0f;  // right extra delay, samples
    ZMSampleRamp<float> delayLeft;
    ZMSampleRamp<float> delayRight;
    ZMSampleRamp<float> feedback;
    float lastLeft = 0.0f;  // line outputs, fed back
    float lastRight = 0.0f;
    int writeLeft = 0;
    int writeRight = 0;
    int length = 44100;  // samples per line
    // Crossfade: a + weight (b - a) over (input, line, line).
    bool aIsLine = false;
    bool bIsLine = true;
    float weight = 0.0f;
    ZMArray<float> lineLeft;
    ZMArray<float> lineRight;

private:
    void restartSignal();
};
