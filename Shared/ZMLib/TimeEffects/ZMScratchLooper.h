#pragma once
// Scratch looper of the effect library (internal name "ScratchLooper"). The
// input is recorded without pause into a ring of N = two beats (at least
// 1024 samples). A trigger copies the ring into a play buffer in time order
// (its last 800 samples faded out) and scratches its newest stretch of T
// samples (a sync-list length): a phase oscillator moves the read position
// from the newest sample back to the oldest end of the stretch and forward
// again. Each half has its own speed (Spin: 0.5 normal, 0 half, 1 up to
// 4.25 times) and curve (Slope: 0 the polynomial sine, 0.5 a triangle, 1
// sharper). Changes while playing take effect at the next control period
// in which no crossfade runs, crossfading over 1024 samples from the last
// output. The oldest end is faded by an edge gain over 512 samples. Gate 0
// or unprepare stops at once. Mix as ZMLoopMix.h.
//
// Parameters: 0 "Size" (entry trunc((count - 1) (1 - x) + 0.5) of the list
// of the sync mode, default getDefaultPowerSyncListOneQuarterNoP; held to
// N), 1 "Fwd Spin", 2 "Fwd Slope", 3 "Bwd Spin", 4 "Bwd Slope", 5 "Gate".
// Another index posts "unknown parameter called in
// ZMScratchLooper::setParameter" to ZMNoticeQueue::shared().
//
// Library conventions (LibraryConventions.md): 1 and 2 (ramps and re-arm
// per control period), 3 (a broken output clears the buffers), 4, 5 (ring
// and play buffers for two beats at 45 BPM), 6, 7 (spins and slopes held to
// 0..1, NaN as 0).
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"
#include "Shared/ZMLib/TimeEffects/ZMLoopMix.h"

class ZMScratchLooper : public ZMEffect {
public:
    // [main] A null list takes getDefaultPowerSyncListOneQuarterNoP. Joins
    // the tempo-change list of info.
    ZMScratchLooper(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMScratchLooper() override;

    // [audio, main] New ring length within the buffers; re-applies Size.
    void onBPMChange() override;
    // [main] Allocates the buffers for the new rate, then as onBPMChange.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void clock() override;
    // [audio]
    bool prepare() override;
    // [audio]
    void unprepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Target of the mix amount (wet gain field) and 1 - x.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main]
    bool getBipolarDisplay(unsigned index) override { return index == 1 || index == 3; }
    // [main]
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main]
    float getNumSteps(unsigned index) const override;

    // [audio] Start, or while running a refill of the play buffer and a
    // re-arm request.
    bool internalprepare();
    // [audio] Ring recording of a block.
    void recordAlwaysBuffer(const float* left, const float* right, int count);
    // [audio, main] Uses N + 2 entries of each buffer.
    void alloc();

    // [any] Increment of a half from its spin: h x spin + h / 2 up to spin
    // 0.5, h x spin x k + h / 2 above, h = (pi / 2) / trunc(T / 2).
    static float increment(unsigned T, float spin, float k);

    ZMLoopers::ZMLoopMixRamp mix;
    ZMArray<float> ringL, ringR, playL, playR;
    int w = 0;
    int N = 1024;
    int capacityN = 0;  // the ring length the buffers hold
    unsigned T = 0;
    unsigned pendingT = 0;
    float phase = 0.0f;
    float lastGate = 0.0f;
    float fwdSpin = 0.0f, fwdSlope = 0.0f, bwdSpin = 0.0f, bwdSlope = 0.0f;
    float pFwdSpin = 0.0f, pFwdSlope = 0.0f, pBwdSpin = 0.0f, pBwdSlope = 0.0f;
    float fwdInc = 0.0f, bwdInc = 0.0f;
    float heldL = 0.0f, heldR = 0.0f;
    int xfadeCounter = 0;
    bool running = false;
    bool changePending = false;

private:
    void arm(float k);
    void run(float* left, float* right, int n);
    void setPending(float& pending, float x);
};
