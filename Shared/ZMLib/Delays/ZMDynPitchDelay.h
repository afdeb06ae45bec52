#pragma once
// Dynamic pitch delay of the effect library (internal name
// "Dyn_Pitch_Delay"): a stereo feedback delay whose time stretches with the
// input level. A peak follower with a linear release tracks k x max(left,
// right) (signed), a bilinear smoother turns it into the control e, and the
// delay becomes (1 + e) times the set time, so a rising level bends the
// echoes down and a falling one bends them back up. What goes into the lines
// passes a 60 Hz high-pass and the saturator x / (1 + |x|^2.5)^0.4. The right
// output is one sample later than the left.
//
// Parameters: 0 "Time" (4 x + 0.0125 beats), 1 "Feedback", 2 "Amount"
// (follower gain 8 x), 3 "Rate" (smoother frequency and release time). Every
// value text is "todo". The mix fades in over the first control period.
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7: the lines
// (2^21 samples at 44.1 kHz) follow the sample rate and are allocated only by
// onSRATEChange.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMLevelLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMDynPitchDelay : public ZMEffect {
public:
    static constexpr int kNumParams = 4;

    // [main] Joins the tempo-client list of info; the list is not used.
    ZMDynPitchDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMDynPitchDelay() override;

    // [audio, main] The delay target for the tempo.
    void onBPMChange() override;
    // [main, handshake] Constants and lines for the rate, then onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Mix, delay and follower-gain ramps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mix target.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    float beats = 0.0f;        // 4 x Time + 0.0125
    float delayTarget = 0.0f;  // in samples
    float feedback = 0.0f;
    float gainTarget = 0.0f;  // follower gain 8 x Amount
    float mixTarget = 1.0f;
    float releaseCoeff = 0.0f;
    float smootherHz = 0.0f;
    ZMLevelLines::ZMSmootherCoefficients smoother;
    ZMLevelLines::ZMSmootherCoefficients highPass;  // the 60 Hz smoother
    float exponent = 0.4f;
    ZMSampleRamp<float> mix;
    ZMSampleRamp<float> gain;
    ZMSampleRamp<float> delay;
    ZMLevelLines::ZMLinearPeak follower;
    ZMKernels::ZMBilinearSmoother level;
    ZMLevelLines::ZMPowerLines lines;
    float lastLeft = 0.0f;  // the last reads, the feedback sources
    float lastRight = 0.0f;
    float previousRight = 0.0f;  // the right read of the sample before
    std::uint32_t writeIndex = 0;

private:
    void runPiece(float* left, float* right, int n);
    void restartSignal();

    ZMKernels::ZMBilinearSmoother lowLeft;  // 60 Hz state
    ZMKernels::ZMBilinearSmoother lowRight;
    int periodLeft = 0;
};
