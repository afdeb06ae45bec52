#pragma once
// Reversers of the effect library (internal name "Reverser"). The input is
// always recorded into a stereo ring of one 4/4 bar; while the trigger holds
// a non-zero value, slices of a tempo-synced length are read backwards from
// that ring and added to the dry input: each slice plays the L samples
// recorded just before it starts, with a fade-in and fade-out of the share
// "XFade" of the slice and a level that decays with "dec".
//
// Parameters: 0 "Size" (the list entry at 1 - x, so 1 is the longest), 1
// "XFade", 2 "dec" (d = 0.97x + 0.03; the level falls from 1 to 0 in
// 1500 d ms, not at all from x = 0.98969 on), 3 "trig" (a changed
// non-zero value starts or retriggers, 0 stops at once). The mix target is
// the wet gain field, stored as given by setdrywet; dry and wet follow
// square-root gains of the ramped wet amount.
//
// ZMReverserX starts at once with the audio recorded before the trigger and
// lets its level decay across slices until a retrigger. ZMReverserX2 waits
// one slice (recording only), then plays; its level restarts at every slice.
//
// Library conventions (LibraryConventions.md): 1 (the wet ramp and the fade
// points per control period), 3, 4, 5 (rings sized for the lowest tempo),
// 6, 7.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMReverserX : public ZMEffect {
public:
    // [main]
    ZMReverserX(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMReverserX() override;

    // [audio, main] Ring length from the tempo; the Size value again.
    void onBPMChange() override;
    // [main, handshake] Rings for the new rate, cleared.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio]
    void reset() override;
    // [audio] Wet amount step; restarts the control grid.
    void clock() override;
    // [audio]
    void unprepare() override { active = false; }
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Stores the wet amount target as given.
    void setdrywet(float x) override { wetGain = x; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main] The sync list's names, last entry first.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main]
    float getNumSteps(unsigned index) const override;

    // [main, audio] Zero-fills both rings.
    void nullbuffer();
    // [audio] What a new non-zero trig value does: a start when inactive, a
    // level restart at the next boundary when active. Returns 1.
    int internalprepare();

    ZMArray<float> ringLeft;
    ZMArray<float> ringRight;
    float g = 0.0f;      // wet amount
    float gStep = 0.0f;  // its per-sample step
    bool retriggerPending = false;
    float fadeAmount = 0.0f;  // crossfade in effect for the slice
    unsigned n = 0;           // ring length
    unsigned w = 0;           // write index
    unsigned r = 0;           // read index
    unsigned p = 0;           // position in the slice
    unsigned sliceLength = 100;
    unsigned pendingLength = 100;
    float lastTrig = 0.0f;
    float fadeParameter = 0.0f;
    float d = 1.0f;
    float level = 1.0f;
    float levelStep = 0.0f;
    bool active = false;
    bool pendingFlag = false;

protected:
    ZMReverserX(int id, ZMSystemInfo& info, ZMPowerSyncList* list, bool waits);
    const bool waitsFirst;  // the second reverser's behaviour
    bool waiting = false;

private:
    void computeLevelStep();
    void beginPeriod();
    bool periodLive = false;
    void recordAlways(const float* left, const float* right, int count);
    const ZMSyncList* currentList() const;
    // Per control period: position in the grid and the period's gains.
    int gridPos = 0;
    float dryNow = 1.0f;
    float dryInc = 0.0f;
    float wetNow = 0.0f;
    float wetInc = 0.0f;
    unsigned fadeA = 0;
    unsigned fadeB = 0;
    float fadeK = 0.0f;
};

class ZMReverserX2 : public ZMReverserX {
public:
    // [main]
    ZMReverserX2(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
};
