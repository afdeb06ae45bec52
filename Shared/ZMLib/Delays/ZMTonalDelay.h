#pragma once
// Note-tuned stereo delay of the effect library: the delay is always the
// period of a MIDI note 0 .. 126, so its feedback rings at that pitch. The
// read side, glide steering, width crossing and high-pass echo filters are
// those of ZMDelay; the lines do not follow the tempo (at least 21576
// samples, more above 44.1 kHz so that note 0 fits at any rate); wet and
// direct levels ramp once per control period, the wet level sits inside the
// feedback loop, and the output is clipped softly to +-1.
//
// Parameters: 0 "Delay" (the note), 1 "Feedback" (x 0.97), 2 "Width",
// 3 "Cutoff" (x^4), 4 "Level" (of the direct signal). setdrywet sets the wet
// gain linearly. Until the first clock after construction the module passes
// its input untouched.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMTonalDelay : public ZMEffect {
public:
    static constexpr unsigned kBaseLength = 21576;  // four periods of note 0 at 44.1 kHz

    // [main] Does not join the tempo-client list.
    ZMTonalDelay(int id, ZMSystemInfo& info);
    // [main]
    ~ZMTonalDelay() override;

    // [main] Sizes the lines for the new rate, then resets.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] -1: smooth flag; other indices change nothing.
    void setAttribute(int index, int value) override;
    // [audio]
    void reset() override;
    // [audio] Ramps the wet and direct levels, steers the delay.
    void clock() override;
    // [audio] Clears the lines; the read side starts delayLength behind.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Wet gain = mix (0 .. 1, NaN as 0), linear.
    void setdrywet(float mix) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main] 127 for the Delay parameter, else 0.
    float getNumSteps(unsigned index) const override;

    // [any] Line length at a sample rate: max(21576, trunc(21576 x rate / 44100) + 1).
    static double lengthForRate(float sampleRate);

    ZMSampleRamp<float> wetRamp;     // current wet level and its step
    ZMSampleRamp<float> directRamp;  // current direct level and its step
    unsigned bufferLength = kBaseLength;
    int smoothResize = 1;
    float levelTarget = 1.0f;
    ZMDelaySteering steer;
    ZMDelayLines lines;
    ZMEchoSide echo;  // width, feedback and the echo filters
};
