#pragma once
// Sixteenth-note stereo delay of the effect library: left and right times
// of one to sixteen sixteenth notes each (a quarter beat to four beats), a
// shared feedback and a soft saturation a (1 - |a| / 4) on everything
// written into the lines. The wet level and both delays ramp linearly over
// each control period, advanced together with the left line's input as one
// four-lane addition per sample. The read weights the later sample by
// 1 - f, so a whole read position reads the sample after it.
//
// Parameters: 0 "Delay_Left", 1 "Delay_Right" ((int(x x 15 + 0.5) + 1)
// sixteenths), 2 "Feedback" (x 0.99). Every value text is "todo". The wet
// level stays 0 (the input passes while the lines record) until setdrywet.
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7. The lines are
// allocated for four beats and 4 samples at the slowest tempo; a tempo
// change only uses more or less of them.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>

class ZMDelay16 : public ZMEffect {
public:
    // Lanes of the ramp vectors.
    enum Lane { kWet = 0, kLeftDelay = 1, kRightDelay = 2, kScratch = 3 };

    // [main] Joins the tempo-client list of info; the list is kept, unused.
    ZMDelay16(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMDelay16() override;

    // [audio, main] Four beats and 4 samples of the new tempo, within the
    // lines; the delays move to their new lengths within a control period.
    void onBPMChange() override;
    // [main] Sizes the lines for the rate (allocating only when they grow).
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] The steps of the wet level and both delays.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The wet target, linear (held to 0 .. 1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] The line length at a tempo: int(samples per beat x 4 + 4).
    static int lengthFor(double samplesPerBeat);
    // [any] Sixteenths (1 .. 16) of a Delay value, x held to 0 .. 1 (NaN as 0).
    static int sixteenths(float x);

    double leftTarget = 0.0;   // samples
    double rightTarget = 0.0;  // samples
    float feedback = 0.0f;     // Feedback x 0.99
    float wetTarget = 0.0f;
    std::uint32_t writeIndex = 0;
    int bufferLength = 0;
    float leftEcho = 0.0f;
    float rightEcho = 0.0f;
    alignas(16) float state[4] = {};  // wet level, left delay, right delay, scratch
    alignas(16) float steps[4] = {};  // their steps per sample
    int periodLeft = 0;               // samples left in the current control period
    ZMDelayLines lines;

private:
    void runPiece(float* left, float* right, int n);
    void restartSignal();
};
