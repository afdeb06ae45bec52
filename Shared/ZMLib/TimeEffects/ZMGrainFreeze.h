#pragma once
// Grain freeze of the effect library (internal name "GFreez"). A loud input
// sample (the channel mean above -12 dBFS, positive excursions only) starts
// a hold of about 200 s during which further transients are ignored; the
// next 5119 samples of the stereo input are recorded into a short buffer
// and, while the freeze holds, the input is replaced by a cloud of 16 grain
// lanes that loop over that buffer, each with its own speed and loop length
// drawn from two random sets, each windowed by a half sine over its loop.
// Once the hold has run out the freeze fades with the release time of
// "dec".
//
// Parameters: 0 "spd" (lane speed 2x + 0.001 plus jitter), 1 "jttr" (speed
// and length jitter; a new value above 0 redraws the random sets from the
// seed word of the system information), 2 "siz" (loop length 5119x plus 64k
// for lane k, plus jitter), 3 "dec" (release 10^((60x - 40)/20) s). The mix
// (setdrywet) ramps within one control period: without a freeze the output
// is (1 - mix) x input, with a full freeze and mix 1 only the grains. Value
// texts are "todo".
//
// Each lane adds 0.33 of its windowed reading. Lanes that read at nearly the
// same speed over nearly the same loop (little jitter with the loops at the
// buffer's length) play in step and add up in amplitude: 16 lanes in unison
// gave 5.3 times the input. Where the speeds and lengths let lanes play in
// step (pairs whose reads drift apart slowly), the module measures how far
// they do: the heard spread is the sum's power over the sum of the lanes'
// powers, both smoothed over 50 ms (1 for lanes out of step, 16 in unison),
// and where it exceeds 1.2 the sum is scaled by sqrt(1.2 / spread), so the
// frozen level stays near that of lanes out of step whatever the input.
// Settings whose lanes drift apart fast (the defaults among them) keep the
// scale 1 and their output.
//
// The 16 lanes run as four groups of four, their values side by side in
// 16-byte aligned storage of the aligned object; the window uses a four-lane
// sine within 2e-7 of the C library's.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears the
// buffers, the lane readings and the measured spread), 4 (denormal guard),
// 7 (values stored as given; the mappings read them held to 0..1, NaN as 0).
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMAligned.h"

#include <emmintrin.h>

class ZMGrainFreeze : public ZMEffect, public ZMAligned {
public:
    static constexpr int kLanes = 16;
    static constexpr int kBufferLength = 5120;
    static constexpr float kMaxLength = 5119.0f;
    static constexpr float kThreshold = 0.25118864f;
    // Two lanes whose reads drift apart by this many samples a second are
    // half in step (their likeness is kInStepDrift / (kInStepDrift + drift));
    // the summed likeness of the pairs decides whether the spread is measured.
    static constexpr double kInStepDrift = 30.0;
    // The lanes' spread (1 out of step, 16 in unison) the sum may reach
    // before it is scaled down: about 0.8 dB above lanes out of step.
    static constexpr double kSpreadHeadroom = 1.2;
    // Smoothing time of the powers the heard spread is measured from, and
    // the time a fresh measure runs before it scales the sum.
    static constexpr double kSpreadSeconds = 0.05;
    static constexpr double kSpreadWarmUpSeconds = 0.01;

    // [main] Draws both random sets, then applies the four defaults (jttr
    // draws them again: the seed word moves by 64 draws).
    ZMGrainFreeze(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMGrainFreeze() override = default;

    // [main] Threshold, attack, freeze and spread-smoothing coefficients
    // for the rate; whether lanes may play in step is decided anew at the
    // next block.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main] 0 to 3; other indices do nothing.
    void setParameter(unsigned index, float x) override;
    // [audio] The mix step.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Mix target.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "todo".
    void getParameterValueString(unsigned index, float x, char* text) override;

    // sin(x) of four lanes for x in 0 .. 3.1415930. [any]
    static void sineOfHalfTurn(const float* x, float* out);
    static __m128 sineOfHalfTurn(__m128 x);

    float spd = 1.0f;
    float jttr = 0.9899f;
    float siz = 0.42f;
    float dec = 0.25f;
    ZMSampleRamp<float> wet;
    float threshold = kThreshold;
    float level = 0.0f;  // trigger level, 0 or 1
    float lastGate = 0.0f;
    float holdCountdown = 0.0f;
    float holdStep = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
    float freezeCoefficient = 0.0f;
    float freezeAmount = 0.0f;
    float speedBase = 0.0f;
    float seenJitterA = 0.0f;
    float seenJitterB = 0.0f;
    float jitterSquared = 0.0f;
    float lengthJitterFactor = 0.0f;
    float baseLength = 0.0f;
    float quarterBaseLength = 0.0f;
    float lengthJitter = 0.0f;
    alignas(16) float setA[kLanes] = {};
    alignas(16) float setB[kLanes] = {};
    alignas(16) float magnitudeB[kLanes] = {};
    alignas(16) float speedJitter[kLanes] = {};
    alignas(16) float increment[kLanes] = {};
    alignas(16) float limit[kLanes] = {};
    alignas(16) float phase[kLanes] = {};
    alignas(16) float laneLevel[kLanes] = {};
    alignas(16) float bufferLeft[kBufferLength] = {};
    alignas(16) float bufferRight[kBufferLength] = {};
    float recordCounter = 0.0f;
    float recordLevel = 0.0f;
    // The lanes may play in step (decided at the next block once the speeds
    // or lengths changed): the heard spread is then measured (while the gain
    // is below 1 too) and the sum scaled by laneGain.
    bool mayBeInStep = false;
    bool inStepStale = true;
    float sumPower = 0.0f;   // smoothed power of the lanes' sum, both channels
    float lanePower = 0.0f;  // smoothed sum of the lanes' powers, both channels
    float powerCoefficient = 0.0f;
    float laneGain = 1.0f;
    int spreadWarmUp = 0;  // samples until a fresh measure may scale

private:
    void drawSet(float* set);
    void updateIncrements();
    void updateLimits();
    void updateInStep();
    void restartSignal();
};
