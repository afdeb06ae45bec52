#pragma once
// Cross-feedback stereo delay of the effect library: two lines whose echoes
// feed back into themselves and into each other, everything written into
// the lines passing a soft saturation a (1 - |a| / 4). One tempo-synced time
// from 16 note values (3/128 beat .. 4 beats) for the left line; the right
// line is longer by a width offset of up to 64 samples. Time changes glide
// over 32 ms of control ticks; wet and direct levels ramp once per control
// period. With the wet level at 0 and the direct level at 1 the lines are
// flushed and the audio passes. The right line is written and read first;
// the left write takes the right echo just read.
//
// Parameters: 0 "Time_Le", 1 "diff" (cross feedback x 0.19), 2 "Feedbac"
// (self feedback x 0.79), 3 "width", 4 "dry" (the direct level). Every
// value text is "todo". The module starts silent: wet 0 and, after the
// defaults, direct 0 (the input fades out over the first control period).
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7. The lines are
// allocated for four beats and 65 samples at the slowest tempo (at least six
// beats of the tempo at construction); a tempo change only uses more or less
// of them and holds every delay inside them.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>

class ZMLevelDelay : public ZMEffect {
public:
    static constexpr int kNumDivisions = 16;
    // Divisions per beat, 3/128 beat first.
    static const float kDivisions[kNumDivisions];

    // [main] Joins the tempo-client list of info; the list is kept, unused.
    ZMLevelDelay(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMLevelDelay() override;

    // [audio, main] Four beats and 65 samples of the new tempo, within the
    // lines; glides and delays held to the new length - 2.
    void onBPMChange() override;
    // [main] Sizes the lines for the rate (allocating only when they grow);
    // glides and delays jump to their targets.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Glides, per-sample delay steps, wet and direct ramps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The wet target, linear (held to 0 .. 1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] The line length at a tempo: int(samples per beat x 4) + 65.
    static int lengthFor(double samplesPerBeat);

    float time = 0.0f;               // samples per beat / division
    ZMKernels::ZMGlide timeGlide;    // towards time
    ZMSampleRamp<float> leftDelay;   // per-sample delay of the left line
    float selfFeedback = 0.0f;       // Feedbac x 0.79
    float crossFeedback = 0.0f;      // diff x 0.19
    float timeScale = 1.0f;          // 1 - 0.9 x the time value
    float widthOffset = 0.0f;        // width x 64 x timeScale
    float rightTarget = 0.0f;        // time + widthOffset
    ZMKernels::ZMGlide rightGlide;   // towards rightTarget
    ZMSampleRamp<float> rightDelay;  // per-sample delay of the right line
    ZMSampleRamp<float> wet;         // wet level
    ZMSampleRamp<float> direct;      // level of the input in the output
    float rightEcho = 0.0f;
    float leftEcho = 0.0f;
    std::uint32_t writeIndex = 0;
    int bufferLength = 0;
    int periodLeft = 0;  // samples left in the current control period
    ZMDelayLines lines;

private:
    // The delays the lines can hold: 0 .. bufferLength - 2 (NaN as 0).
    float holdDelay(float samples) const;
    void holdAll();
    void runPiece(float* left, float* right, int n);
    void restartSignal();
};
