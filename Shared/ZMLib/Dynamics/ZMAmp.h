#pragma once
// Amp of the effect library ("Amp"): a ramped gain, a constant-power pan and
// a gate that opens and closes on an outside level value, mixed with the
// dry signal through the base's dry and wet gains. Its owner sends every
// parameter once per control period and then calls clock: the gain ramp is
// recomputed by setParameter(0), the pan moves half-way per
// setParameter(1), the gate advances per setParameter(2), and the pan gains
// follow at clock. The gate opens at the first update whose follower reaches
// the threshold and closes after four updates in a row below it; an update
// at the threshold arms that hold again, so a level hovering about the
// threshold does not make the gate chatter.
//
// Parameters: 0 "Amp" (-96 .. +6 dB), 1 "Pan", 2 "Gate". The module holds
// no signal state, so a broken input sample cannot outlive its call; library
// convention 4 applies (Effects/LibraryConventions.md).
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMAmp : public ZMEffect {
public:
    // The level source of modules built without one: 1.0, never written.
    static float _eflevel;
    // Gate updates the gate stays open after the last one at the threshold.
    static constexpr int kGateHold = 4;

    // [main] The gate reads level whenever parameter 2 is set.
    ZMAmp(int id, float& level, ZMSystemInfo& info);
    // [main] The gate reads _eflevel.
    ZMAmp(int id, ZMSystemInfo& info);

    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Back to the initial state.
    void reset() override;
    // [audio] Pan gains from the smoothed pan and the wet gain.
    void clock() override;
    // [any]
    bool needsClock() const override { return true; }
    using ZMEffect::getParameterValueString;
    // [main]
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [any] True for "Pan".
    bool getBipolarDisplay(unsigned index) override { return index == 1; }

    float leftGain = 0.0f;
    float rightGain = 0.0f;
    float currentGain = 0.0f;
    float increment = 0.0f;
    float pan = 0.5f;
    float gateGain = 1.0f;
    int gateOpen = 1;
    int holdCounter = 0;
    float follower = 1.0f;
    float* levelSource;

private:
    void setNames();
    void gateStep(float x);
};
