#pragma once
// Step looper of the effect library (internal name "Looper"). Each trigger
// captures one bar of the input; the start of the capture is replayed in
// steps: a note (41-sample fade-in, sustain, 40-sample fade-out) then
// silence until the step length L is over. After each step L changes by
// S.Chng (factor 0.5 .. 1.5; below 1 a step of at most 1931 samples shrinks
// by 1 - (1 - factor)^2 instead) and the playback rate by P.Chng (factor
// 0.85 .. 1.15, held to 0.1 .. 4); Env sets how much of a step the note
// fills. Steps stay within 322 samples and the bar. The module runs from
// construction on: the first note sounds at once. A re-trigger fades the
// note out over 40 samples and restarts at the new capture (at once while
// the step waits); Gate 0 leaves the steps running. Nothing is captured
// while the mix amount and its step are 0. Mix as ZMLoopMix.h; the wet gain
// advances only on samples that sound.
//
// Parameters: 0 "Size" (first step length, entry trunc((count - 1) (1 - x)
// + 0.5) of the list of the sync mode, default
// getDefaultPowerSyncListOneBeatNoP; held to the bar), 1 "Env", 2 "S.Chng",
// 3 "P.Chng" (0.5, or within 0.01 of it: no change), 4 "Gate".
//
// Library conventions (LibraryConventions.md): 1 and 2, 3 (a broken output
// clears the buffers), 4, 5 (buffers for the bar at 45 BPM plus 170
// samples, so that a fade-out at rate 4 reads inside them), 6, 7.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/TimeEffects/ZMLoopMix.h"

class ZMLooperX2 : public ZMEffect {
public:
    // Samples of margin behind the bar in each buffer.
    static constexpr int kMargin = 170;

    // [main] A null list takes getDefaultPowerSyncListOneBeatNoP. Joins the
    // tempo-change list of info; starts running.
    ZMLooperX2(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMLooperX2() override;

    // [audio, main]
    void onBPMChange() override;
    // [main] Allocates for the new rate, as onBPMChange, clears the buffers.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] Nothing.
    void setAttribute(int index, int value) override;
    // [audio] Clears the buffers; read position 0; mix amount 0.
    void reset() override;
    // [audio]
    void clock() override;
    // [audio]
    bool prepare() override;
    // [audio] The next trigger starts from rest; the steps go on.
    void unprepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Target of the mix amount.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main]
    bool getBipolarDisplay(unsigned index) override { return index == 2 || index == 3; }
    // [main]
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main]
    float getNumSteps(unsigned index) const override;

    // [audio] Start or re-trigger.
    bool internalprepare();
    // [audio] Clears bar + 1 entries of each buffer.
    void nullbuffer();

    ZMLoopers::ZMLoopMixRamp mix;
    unsigned C = 0;      // step counter
    unsigned E = 0;      // sustain end
    unsigned saved = 0;  // C at the last re-trigger
    ZMArray<float> bufL, bufR;
    bool fadingOut = false;
    float fadeOutGain = 0.0f;
    bool fadingIn = false;
    float fadeInGain = 0.0f;
    bool sustaining = false;
    bool waiting = false;
    float envShare = 0.0f;
    float pitchFactor = 1.0f;
    float stepFactor = 1.0f;
    int bar = 0;
    int barCapacity = 0;
    unsigned L = 500;
    unsigned S = 0;
    int capturing = 0;
    unsigned captureIndex = 0;
    float readPos = 0.0f;
    float rate = 1.0f;
    bool running = false;
    bool retriggerPending = false;
    float lastGate = 0.0f;

private:
    void run(float* left, float* right, int n);
    void stepEnd();
    void restart();
    float lastL = 0.0f, lastR = 0.0f;  // value read last in the block
    bool readThisBlock = false;
};
