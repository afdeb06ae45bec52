#pragma once
// Two-tap stereo chorus with its own control clock (internal name
// "chorus"). Each channel high-passes its input at 100 Hz (the tangent
// one-pole, fed back from its output two samples back), adds 0.45 x
// feedback of its own wet signal and reads the result at two distances: a
// main delay swinging around 2 D (D = 1 to 13 ms by Depth) by D times the
// band-limited triangle (wave-table row 3), and the main delay plus up to
// 128 samples. The taps are summed, held to -3..3 and crossfaded with the
// input by the square of the mix. The right channel swings in antiphase and
// is Width x 0.5 ms later. Every delay change passes a 240 ms glide and a
// per-sample ramp.
//
// The module counts its control periods inside blockprocess (the first
// sample after construction runs one), so it needs no clock and any call
// size sounds the same. Parameters: 0 "rat" (an entry of the rate table:
// LFO periods per four beats, entry x tempo / 240 Hz, re-applied on every
// tempo change), 1 "dpth", 2 "feed", 3 "wide". Value texts are "todo". The
// mix is 0 until setdrywet; a base wet gain of exactly 0 leaves blocks
// untouched.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears
// lines, filters and feedback), 4 (denormal guard), 6 (a failed allocation
// sets playState 1 and leaves blocks untouched), 7 (every parameter held
// to 0..1, NaN as 0, where it indexes the lines or the rate table or feeds
// the lines back; a read beyond
// the line reads its point 0). The lines are registered with the memory
// manager; onSRATEChange allocates.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMChorusOrlo : public ZMEffect {
public:
    // One channel: its delay with glide and ramp, its filter and its lines.
    struct Channel {
        // [main]
        explicit Channel(ZMSystemInfo& info);
        ZMKernels::ZMGlide glide;
        ZMSampleRamp<float> delay;  // samples; goal = the glide's value
        ZMKernels::ZMBilinearSmoother lowPass;
        float tapA = 0.0f;  // line outputs
        float tapB = 0.0f;
        float wet = 0.0f;  // after the limit; fed back
        int write = 0;
        ZMArray<float> lineA;
        ZMArray<float> lineB;
    };

    // [main] Joins the tempo-change list of info.
    ZMChorusOrlo(int id, ZMSystemInfo& info);
    // [main]
    ~ZMChorusOrlo() override;

    // [audio, main] Re-applies Rate at the new tempo.
    void onBPMChange() override;
    // [main] Filter coefficients and line lengths for the new rate.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [any]
    bool needsClock() const override { return false; }
    // [audio, main] Mix target = x^2.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio] One control period: mix ramp, LFO, glides and delay ramps.
    void internalclock();

    int counter = 0;  // samples since the last internal clock
    float depth = 1.0f;
    float feedbackValue = 0.16f;
    float widthValue = 1.0f;
    ZMSampleRamp<float> mix;
    float D = 0.0f;          // base time, ms
    float frequency = 0.0f;  // LFO, Hz
    float lfo = 0.0f;        // last LFO output, ms
    float phase = 0.0f;      // cycles, 0 .. 1
    float samplesPerMs = 0.0f;
    float feedbackGain = 0.0f;  // 0.45 x feedback
    float a1 = 0.0f;            // high-pass: fed-back and input coefficients
    float b0 = 0.0f;
    float tapOffset = 0.0f;   // second tap, samples
    float extraRight = 0.0f;  // right extra delay, samples
    int length = 2000;        // samples per line
    Channel left;
    Channel right;

private:
    float runChannel(Channel& c, float x);
    void restartSignal();
};
