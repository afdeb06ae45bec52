#pragma once
// Groove delay of the effect library (internal name "Macro"): two lines, one
// per channel, each with a loop tap at a note value (1/32 ... 1/1) whose
// output is fed back and a listening tap at a multiple (0.5 ... 2) of the
// loop time, which is what is heard. The fed-back reads are quantised to
// 1/2048 with dither from the seed word, rotated between the lines (from
// crossed with one side inverted at "rotate" 0 to straight at 1) and pass a
// low-shelf tone filter and a 35 Hz high-pass on their way back in. "echoes"
// sets the loop gain against the longer loop time; "stereo" the width of the
// heard taps; the dry/wet blend is an equal-power crossfade. Every delay is
// held to 1 .. sample rate - 3 samples and glides over 16 ms.
//
// Parameters: 0 "echoes" (text 1 .. 1000), 1 "rotate", 2 "tone" (0.5 flat),
// 3 "stereo". Attributes: 0 and 1 the loop note values, 2 and 3 the
// listening multipliers. Dry until setdrywet.
//
// Library conventions (Effects/LibraryConventions.md) 1 to 7: the lines
// follow the sample rate (one second of it), allocated only by
// onSRATEChange.
#include "Shared/ZMLib/DSP/ZMKernels.h"
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Delays/ZMDelayLines.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMGrooveDelay : public ZMEffect {
public:
    static constexpr int kNumParams = 4;
    static constexpr int kNumNotes = 15;
    static constexpr int kNumMultipliers = 10;
    // Note lengths in sixteenths (triplets as the truncated decimals).
    static const float kNoteSixteenths[kNumNotes];
    static const char* const kNoteNames[kNumNotes];
    static const float kMultipliers[kNumMultipliers];
    static const char* const kMultiplierNames[kNumMultipliers];

    // Ramp lanes.
    enum Lane { kMix = 0, kLeftLoop, kLeftListen, kRightLoop, kRightListen, kWidth, kNumLanes };
    // Delays in the order of their glides.
    enum Delay { kDelayLeftLoop = 0, kDelayLeftListen, kDelayRightLoop, kDelayRightListen, kNumDelays };

    // [main] Joins the tempo-client list of info; the list is not used.
    ZMGrooveDelay(long id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMGrooveDelay() override;

    // [audio, main] Loop and listening delays and the loop gain for the tempo.
    void onBPMChange() override;
    // [main, handshake] Constants, lines of one second (allocated when they
    // grow, cleared), then onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] 0, 1 note options (above 14 as 14), 2, 3 multipliers
    // (above 9 as 9); a negative option keeps the length.
    void setAttribute(int index, int value) override;
    // [main]
    void getAttributeOptions(int index, std::vector<std::string>& out) override;
    // [audio] Glides and ramps.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] The mix; its square is the ramp target.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] 0 "%d" of trunc(999 x) + 1, others a percentage.
    void getParameterValueString(unsigned index, float x, char* text) override;

    float echoGain = 0.0f;  // E = 10^((58 x + 2) / 20)
    float loopGain = 0.0f;  // G, both lines
    float angleSin = 0.0f;
    float angleCos = 1.0f;
    float toneGain = 1.0f;  // loop output gain
    ZMKernels::ZMBiquadCoefficients shelf{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float lowT = 0.0f;  // 35 Hz smoother
    float lowV = 0.0f;
    int noteOption[2] = {6, 6};
    int multiplierOption[2] = {5, 5};
    float loopSeconds[2] = {0.0f, 0.0f};
    float loopSamples[2] = {0.0f, 0.0f};
    float delayTarget[kNumDelays] = {};  // in samples, held to 1 .. rate - 3
    ZMKernels::ZMGlide glide[kNumDelays];
    ZMSampleRamp<float> lane[kNumLanes];
    ZMDelayLines lines;
    int lineLength = 0;

private:
    struct Side {
        float u1 = 0.0f, u2 = 0.0f, y1 = 0.0f, y2 = 0.0f;  // shelf state
        ZMKernels::ZMBilinearSmoother low;
        float loopRead = 0.0f;
        float loopReadBefore = 0.0f;  // the loop read of the sample before
        float listenRead = 0.0f;
    };
    void computeLoop(int side);
    void computeListen(int side);
    void computeLoopGain();
    void setDelay(int delay, float samples);
    void runPiece(float* left, float* right, int n);
    void restartSignal();

    Side sides[2];
    float rightFeedback = 0.0f;  // carried to the next sample's right line
    int writeIndex = 0;
    int periodLeft = 0;
};
