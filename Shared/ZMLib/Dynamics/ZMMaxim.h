#pragma once
// Loudness maximiser of the effect library ("maxim"): an instantaneous peak
// detector on the left channel with a linear release of an eighth of a beat
// to a beat drives a curve that lifts quiet material by up to 30 dB and
// holds peaks at 0 dBFS; "max" blends from unity gain to that curve. Both
// channels get the same gain. Tempo and rate changes take effect through
// update().
//
// Parameters: 0 "rel", 1 "max". Library conventions 3 and 4 apply
// (Effects/LibraryConventions.md).
#include "Shared/ZMLib/Effects/ZMEffect.h"

class ZMMaxim : public ZMEffect {
public:
    // [main] Does not join the tempo-client list.
    ZMMaxim(long id, ZMSystemInfo& info, ZMPowerSyncList* list);

    // [audio, main] Time base from the current tempo and rate, then both
    // stored values through setParameter.
    void update(bool);
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;

    // Gain for a detector peak at max 1. [any]
    static float curveGain(float peak);

    float unity = 1.0f;
    float timeBase = 0.0f;  // ms in an eighth of a beat
    float peak = 0.0f;
    float decrement = 0.0f;
    float reciprocal = 0.0f;  // 1 / release samples
    float kneeLimit = 2.0f;

private:
    void updateTimeBase();
};
