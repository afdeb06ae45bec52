#pragma once
// Tape finger of the effect library (internal name "Tapefinger"): a trigger
// starts recording the input into a long tape and plays it back with a read
// speed that falls from 1 to 0 along the curve ratio^exponent over a
// tempo-synced time, through a state-variable low-pass (damping 0.73,
// coefficient 0.9 m^2 + 0.1 for the speed m) that closes as the tape slows,
// at a level that fades out once the curve passes 2/3. A retrigger during a
// run fades from the last output over four control periods. A finished run
// outputs only the dry share (attribute 0 at 0) or the unchanged input.
//
// Parameters: 0 "Time" (the list entry at 1 - x; the run is held to the
// tape's length), 1 "Slope" (exponent 0.3 .. 2.5), 2 the trigger (a changed
// non-zero value starts a run; 0 lets a run go on but makes the next start
// one without smoothing). setdrywet(x) sets the wet target x; the input
// passes unchanged until a wet amount above 0 is set.
//
// Library conventions (LibraryConventions.md): 3, 4, 5 (the tape follows
// the rate only), 6, 7.
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMTapeFingerX : public ZMEffect {
public:
    // [main]
    ZMTapeFingerX(int id, ZMSystemInfo& info, ZMPowerSyncList* list);
    // [main]
    ~ZMTapeFingerX() override;

    // [audio, main] Run time for the new tempo.
    void onBPMChange() override;
    // [main, handshake] Tape for the new rate, cleared.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main]
    void setAttribute(int index, int value) override;
    // [any]
    int getAttribute(int index) const override;
    // [audio] Wet ramp, curve and level.
    void clock() override;
    // [audio]
    void unprepare() override { active = false; }
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main]
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main]
    bool getBipolarDisplay(unsigned index) override { return index == 1; }
    // [main] The sync list's names, last entry first.
    void fillParamMenu(unsigned index, std::vector<std::string>& out) const override;
    // [main]
    float getNumSteps(unsigned index) const override;

    // [audio] Starts a run. Returns 1.
    int internalprepare();

    float cStep = 0.0f;
    float c = 0.0f;  // wet amount
    float holdStep = 0.0f;
    float hold = 0.0f;
    float levelStep = 0.0f;
    float level = 1.0f;
    float endMode = 0.0f;
    float runMs = 0.0f;
    unsigned w = 0;
    float readPos = 0.0f;
    unsigned ticks = 0;
    float ratio = 0.0f;
    float curve = 0.0f;
    float exponent = 1.0f;
    bool finished = false;
    ZMArray<float> tapeLeft;
    ZMArray<float> tapeRight;
    float hpL = 0.0f, bpL = 0.0f, lpL = 0.0f;
    float hpR = 0.0f, bpR = 0.0f, lpR = 0.0f;
    float lastL = 0.0f;
    float lastR = 0.0f;
    float runTicks = 0.0f;
    float lastTrig = 0.0f;
    bool active = false;

private:
    const ZMSyncList* currentList() const;
    void clearState();
};
