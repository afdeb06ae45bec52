#pragma once
// Double delay of the effect library: one line per channel, each with its
// own tempo-synced time from 16 note values (3/128 beat .. 4 beats), a
// feedback shared by both and a width that lengthens the left line by up to
// 32 samples. A time change glides over 32 ms of control ticks and is then
// interpolated per sample (the left line in double precision). The dry/wet
// control fades the feed of the lines in and out over a control period; with
// the wet level at 0 the lines are flushed and the audio passes untouched.
//
// Parameters: 0 "Time_Left" (sets the right line), 1 "Time_Right" (sets the
// left line), 2 "Diff" (kept, read by nothing), 3 "Feedback" (x 0.8),
// 4 "Width" (x 32 samples). Every value text is "todo".
//
// Library conventions (Effects/LibraryConventions.md): 1 and 2 (the feed
// gate and the ramps run per control period; a longer call ends them at the
// period's end), 3, 4, 6 and 7. The lines are sized by the sample rate
// (250000 samples at 44.1 kHz), not by the tempo.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <cstdint>

class ZMDoubleDelay : public ZMEffect {
public:
    static constexpr int kBaseLength = 250000;  // line length at 44.1 kHz
    static constexpr int kNumDivisions = 16;
    // Divisions per beat, 3/128 beat first.
    static const float kDivisions[kNumDivisions];

    // [main] Joins the tempo-client list of info; the list is kept, unused.
    ZMDoubleDelay(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMDoubleDelay() override;

    // [audio, main] Both times follow the new tempo (they glide there).
    void onBPMChange() override;
    // [main] Sizes the lines for the rate (allocating only when they grow)
    // and clears them.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Wet ramp, feed gate, glides and per-sample delay steps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The wet target, linear.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [any] Division index of a time value: int((1 - x) x 15 + 0.5), x held
    // to 0 .. 1 (NaN as 0).
    static int divisionIndex(float x);

    ZMSampleRamp<float> wet;         // wetTarget, wetLevel, wetStep (snap +-1e-10)
    float rightTime = 0.0f;          // samples per beat / division (Time_Left)
    ZMKernels::ZMGlide rightGlide;   // towards rightTime
    ZMSampleRamp<float> rightDelay;  // per-sample delay of the right line
    float feedback = 0.0f;           // Feedback x 0.8
    float leftTime = 0.0f;           // samples per beat / division (Time_Right)
    float widthOffset = 0.0f;        // Width x 32
    float leftTarget = 0.0f;         // leftTime + widthOffset
    ZMKernels::ZMGlide leftGlide;    // towards leftTarget
    ZMSampleRamp<double> leftDelay;  // per-sample delay of the left line
    float gate = 0.0f;               // feed gate g of the current period
    float gateStep = 0.0f;           // its change per sample
    int periodLeft = 0;              // samples left in the current control period
    float leftEcho = 0.0f;
    float rightEcho = 0.0f;
    std::uint32_t writeIndex = 0;
    int bufferLength = kBaseLength;
    ZMDelayLines lines;

private:
    // The delays a line can hold: 0 .. bufferLength - 2 (NaN as 0).
    float holdDelay(float samples) const;
    // Starts a control period: feed gate and its change from the wet ramp.
    void startPeriod();
    // A call running past its period: the ramps land and the gate stops.
    void endPeriod();
    void runPiece(float* left, float* right, int n);
    void restartSignal();
};
