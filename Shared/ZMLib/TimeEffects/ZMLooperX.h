#pragma once
// Gated synced looper of the effect library (internal name "Looper"). The
// input is recorded without pause into a one-bar ring. A trigger (a changed
// non-zero Gate, or prepare) copies the last bar before it into a pre-roll
// and captures up to 2 x bar - 2 samples from then on; the capture plays as
// a loop of a sync-list length at speed Direction (0..1, samples repeated
// below 1). Over the last crossfade-length samples of each pass the loop
// fades into the pre-roll, the audio that leads into its first sample. The
// loop runs through a low-pass state-variable filter (damping 0.73,
// coefficient 0.1 + 0.9 speed^2 per control period), a level that falls
// from 1 to 0 in 1500 x d ms (d = 0.97 Decay + 0.03; d >= 0.99 holds), and
// the shared equal-power dry/wet ramp (ZMLoopMix.h). A re-trigger while
// running restarts from a new capture, fading over 64 samples from the last
// output; Gate 0 or unprepare stops at once and blocks pass unchanged.
//
// Parameters: 0 "Size" (entry trunc((count - 1) (1 - x) + 0.5) of the list
// of the sync mode, default getDefaultPowerSyncListOneBeatNoP; a new size
// waits for the next wrap or start, and one within 32 samples of the size
// in use is ignored), 1 "Direction", 2 "XFade" (share of the loop), 3
// "Decay", 4 "Gate". Loop sizes are held to 1 .. bar - 1 where they are set.
//
// Library conventions (LibraryConventions.md): 1 and 2 (ramps and the
// filter coefficient per control period), 3 (a broken output clears the
// buffers and filters), 4, 5 (buffers for the bar at 45 BPM; onBPMChange
// only uses more or less of them, onSRATEChange allocates), 6, 7 (Direction,
// XFade and Decay held to 0..1, NaN as 0).
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/TimeEffects/ZMLoopMix.h"

class ZMLooperX : public ZMEffect {
public:
    // [main] A null list takes getDefaultPowerSyncListOneBeatNoP. Joins the
    // tempo-change list of info.
    ZMLooperX(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMLooperX() override;

    // [audio, main] New bar length within the buffers; clips the loop.
    void onBPMChange() override;
    // [main] Allocates the buffers for the new rate, then as onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] Nothing.
    void setAttribute(int index, int value) override;
    // [audio] Clears the buffers and filters; the fade counter becomes 1.
    void reset() override;
    // [audio]
    void clock() override;
    // [audio] Starts or re-triggers.
    bool prepare() override;
    // [audio] Stops.
    void unprepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Target of the mix amount.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main]
    bool getBipolarDisplay(unsigned index) override { return index == 1; }
    // [main]
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main]
    float getNumSteps(unsigned index) const override;

    // [audio] Start or re-trigger.
    bool internalprepare();
    // [audio] Clears the six buffers.
    void nullbuffer();
    // [audio] Capture and ring recording of a block, no output.
    void blockcontinuescall(float* left, float* right, int count);

    ZMLoopers::ZMLoopMixRamp mix;
    float filterL[3] = {};  // high, band, low
    float filterR[3] = {};
    ZMArray<float> captureL, captureR, ringL, ringR, preL, preR;
    float fadeCounter = 0.0f;
    float heldL = 0.0f, heldR = 0.0f;
    float decay = 0.0f;
    float level = 0.0f;
    float levelStep = 0.0f;
    int bar = 0;
    int barCapacity = 0;  // the bar the buffers hold
    int loopSize = 0;
    int pendingSize = 0;
    int ringIndex = 0;
    int captureIndex = 0;
    int capturing = 0;
    float readPos = 0.0f;
    float speed = 0.0f;
    float xfadeLength = 0.0f;
    float xfadeAmount = 0.0f;
    bool running = false;
    float lastGate = 0.0f;

private:
    void applySize(float x);
    void record(const float* left, const float* right, int count);
    void run(float* left, float* right, int n);
    bool allocBuffers(int barSamples);
};
