#pragma once
// Stereo LFO phaser (internal name "Phaser"): per channel a chain of 1 to 7
// first-order all-pass stages sharing one coefficient, the chain's output
// fed back to its input. A polynomial-sine LFO, stepped once per control
// tick, sweeps the coefficient between 880 Hz and 3200 Hz of w (about 0.961
// down to 0.865 at 44.1 kHz); the right LFO runs up to half a period ahead.
// Wet = Depth x chain output + 0.75 x input; blockprocess crossfades the
// input to it by a mix ramped over one control period (0 after
// construction: the module passes the signal until setdrywet).
//
// Parameters: 0 "Rate" (free 1 / (1.0001 - x) Hz, capped at half the tick
// rate; or, with attribute 0 set to 1, one LFO period per sync-list entry,
// the 0-beat entry standing still), 1 "Feedback" (x 0.85), 2 "Depth",
// 3 "Stages" (trunc(6 x + 1.5); a new count clears the chain), 4 "Width".
// Attribute 0: 1 locks the rate to the tempo.
//
// Library conventions (LibraryConventions.md): 3 (a broken output clears the
// chain), 4 (denormal guard), 7 (values held to 0..1, NaN as 0, where they
// index the sync list or set a count). States are registered with the
// memory manager; the module joins the tempo-change list. Nothing is
// allocated after construction.
#include "Shared/ZMLib/DSP/ZMSampleRamp.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMSyncList;

class ZMPhaser : public ZMEffect {
public:
    static constexpr int kMaxStages = 8;

    // [main] Rate 0.2, Feedback 0.7, Depth 0.7, Stages 0.7 (5 stages), Width
    // 0.5 stored with the right LFO in phase until Width is set again; mix 0.
    // A null list selects the default power list.
    ZMPhaser(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main] Leaves the memory manager and the tempo-change list.
    ~ZMPhaser() override;

    // [audio, main] Re-applies Rate.
    void onBPMChange() override;
    // [main] Sweep limits, Rate, then reset.
    void onSRATEChange() override;
    // [audio] Chain and mix in place; a silent mix without a ramp leaves the
    // block untouched, the first block of a fade-in starts from a cleared
    // chain and phase 0.
    void blockprocess(float* left, float* right, int count) override;
    // [audio] The wet signal only (no mix).
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] Attribute 0: the sync flag (Rate follows at its next set).
    void setAttribute(int index, int value) override;
    // [audio] Clears states, feedback memories and coefficients (the stages
    // pass their input one sample late until the next clock).
    void reset() override;
    // [audio] LFO step, coefficients and the mix ramp; nothing while the mix
    // rests at 0.
    void clock() override;
    // [audio] Phase 0, reset, one clock.
    bool prepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Target of the mix ramp (held to 0..1, NaN as 0).
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main] "1 Stage" .. "7 Stage" for Stages, the sync list's names for Rate.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main] The sync list's count for Rate, 7 for Stages.
    float getNumSteps(unsigned index) const override;

    // [any] The sub-list of the current sync mode.
    const ZMSyncList* currentList() const;

    float coefLeft[kMaxStages] = {};
    float stateLeft[kMaxStages] = {};
    float coefRight[kMaxStages] = {};
    float stateRight[kMaxStages] = {};
    float sweepLow = 0.0f;   // 880 / sample rate
    float sweepHigh = 0.0f;  // 3200 / sample rate
    float feedback = 0.595f;
    float phase = 0.0f;      // radians, -pi .. pi
    float increment = 0.0f;  // radians per control tick
    float depth = 0.7f;
    float width = 0.0f;  // 0.5 x Width
    float memoryLeft = 0.0f;
    float memoryRight = 0.0f;
    int syncFlag = 0;
    int stages = 5;
    ZMSampleRamp<float> mix;  // target: the setdrywet value

private:
    void runChain(float& left, float& right);
    void clearChain();
};
