#pragma once
// Gated repeater of the effect library (internal name "ZMRepeater"). A
// start (a changed non-zero Gate, or prepare, while idle) captures a stretch
// of a sync-list length (held to the one-bar capture); from the control
// period after the capture completes the stretch is added to the input
// again and again without a gap, each repeat Feedback times the last, for
// Repeats repeats. While running the input passes at the linear Dry gain. A
// trigger while running only restores the repeat gain to 1; Gate 0 or
// unprepare stops at once and blocks pass unchanged.
//
// Parameters: 0 "Size" (entry trunc((count - 1) x + 0.5) of the list of the
// sync mode, default getDefaultPowerSyncListOneBeatNoP: 0 the longest), 1
// "Repeats" (trunc(15 x + 0.5) + 1: 1 to 16), 2 "Feedback", 3 "Dry", 4
// "Gate". Value texts are left untouched.
//
// Library conventions (LibraryConventions.md): 1 and 2 (the period in which
// the capture completes carries only the dry input), 3, 4, 5 (the capture
// holds a bar at 45 BPM), 6, 7 (Repeats, Feedback and Dry held to 0..1, NaN
// as 0).
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/SystemInfo/ZMArray.h"

class ZMRepeater : public ZMEffect {
public:
    // [main] A null list takes getDefaultPowerSyncListOneBeatNoP. Joins the
    // tempo-change list of info.
    ZMRepeater(int id, ZMSystemInfo& info, ZMPowerSyncList* list = nullptr);
    // [main]
    ~ZMRepeater() override;

    // [audio, main] The capture length follows the bar within the arrays;
    // the loop length and indices are held to it.
    void onBPMChange() override;
    // [main] Allocates for the new rate, then as onBPMChange; clears.
    void onSRATEChange() override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio, main] Nothing.
    void setAttribute(int index, int value) override;
    // [audio] Clears the capture.
    void reset() override;
    // [audio] Restarts the control-period grid.
    void clock() override;
    // [audio]
    bool prepare() override;
    // [audio]
    void unprepare() override;
    // [any]
    bool needsClock() const override { return true; }
    // [audio, main] Stored; the processing uses its own Dry gain.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] Leaves the text untouched.
    void getParameterValueString(unsigned index, float x, char* text) override;
    // [main]
    bool getBipolarDisplay(unsigned index) override { return index == 1; }

    // [audio] Start (capture) while idle; restores the repeat gain to 1.
    bool internalprepare();
    // [audio] Clears both arrays.
    void nullbuffer();
    // [any] Loop length that Size x picks at the current tempo, held to
    // the capture length.
    unsigned loopLengthFor(float x) const;

    ZMArray<float> captureL, captureR;
    float lastGate = 0.0f;
    float repeatGain = 1.0f;
    unsigned captureIndex = 0;
    unsigned loopLength = 1;
    int repeatsLeft = 0;
    int playIndex = 0;
    float dry = 0.0f;
    bool running = false;
    bool capturing = false;
    int repeatCount = 1;  // repeats of a start
    unsigned captureLength = 0;
    unsigned capacityLength = 0;
    int periodLeft = 0;
    bool heldThisPeriod = false;  // the capture completed in this period
};
