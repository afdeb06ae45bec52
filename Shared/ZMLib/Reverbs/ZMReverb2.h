#pragma once
// ZMReverb with ramped gains ("Reverb"): the same comb-and-all-pass network,
// width matrix, output high-passes and parameter mappings, plus a sixth
// parameter "Dry" (the dry gain). The wet gain, the width and the dry gain
// move linearly over one control period from each clock (a step below
// 1e-7 snaps onto its target); the ramped wet gain scales both the feed into
// the network and its output. While fully dry with no ramp running the lines
// are cleared once and blocks pass untouched. There is no wet-only path.
//
// Parameters (defaults 0.5, 0.5, 0.5, 1.0, 0.0, 1.0, not sent at
// construction): 0 to 4 as ZMReverb, 5 "Dry". setdrywet sets the wet gain
// only. An index of 6 or more posts "unknown parameter called in ZMBreverb".
// Library conventions 2 to 4, 6 and 7 (Effects/LibraryConventions.md).
#include "Shared/ZMLib/Reverbs/ZMCombReverbBase.h"

class ZMReverb2 : public ZMCombReverbBase {
public:
    static constexpr int kNumParams = 6;

    // [main]
    ZMReverb2(int id, ZMSystemInfo& info);
    // [main] The form the library's factories call (no sync list is kept).
    ZMReverb2(long id, ZMSystemInfo& info, ZMPowerSyncList*) : ZMReverb2(static_cast<int>(id), info) {}

    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio] Nothing: both channels keep their input.
    void blockprocessWet(float*, float*, int) override {}
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] wet1, wet2, damp2, then aims the three ramps.
    void clock() override;
    // [audio, main] The wet gain only.
    void setdrywet(float x) override;

    float smoothWet = 0.0f;
    float wetStep = 0.0f;
    float smoothWidth = 0.0f;
    float widthStep = 0.0f;
    float smoothDry = 1.0f;
    float dryStep = 0.0f;
    int muted = 0;
};
