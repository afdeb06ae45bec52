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
#include "Shared/ZMLib/DSP/ZMBsmallfilter.h"
#include "Shared/ZMLib/Effects/ZMEffect.h"
#include "Shared/ZMLib/Reverbs/ZMCombAllpassNetwork.h"

#include <memory>

class ZMReverb2 : public ZMEffect {
public:
    static constexpr int kNumParams = 6;

    // [main]
    ZMReverb2(int id, ZMSystemInfo& info);
    // [main] The form the library's factories call (no sync list is kept).
    ZMReverb2(long id, ZMSystemInfo& info, ZMPowerSyncList*) : ZMReverb2(static_cast<int>(id), info) {}
    // [main]
    ~ZMReverb2() override;

    // [audio] One sample pair in place, as ZMReverb::process (unramped gains).
    void process(float* left, float* right) override;
    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio] Nothing: both channels keep their input.
    void blockprocessWet(float*, float*, int) override {}
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] Zeroes both filters (coefficient included), then mute.
    void reset() override;
    // [audio] wet1, wet2, damp2, then aims the three ramps.
    void clock() override;
    // [audio] 1.
    bool prepare() override { return true; }
    // [any] True.
    bool needsClock() const override { return true; }
    // [audio, main] The wet gain only.
    void setdrywet(float x) override;
    using ZMEffect::getParameterValueString;
    // [main] "%3.2f %%" of x 100 for 0 to 4; otherwise nothing.
    void getParameterValueString(unsigned index, float x, char* text) override;

    // [audio]
    float processleft(float x);
    float processright(float x);
    void mute() { network.mute(); }

    float inputGain = 0.015f;
    float feedback = 0.84f;
    float wet = 1.0f / 3.0f;
    float wet1 = 0.0f;
    float wet2 = 0.0f;
    float width = 0.0f;
    float damp = 0.2f;
    float damp2 = 0.0f;
    float smoothWet = 0.0f;
    float wetStep = 0.0f;
    float smoothWidth = 0.0f;
    float widthStep = 0.0f;
    float smoothDry = 1.0f;
    float dryStep = 0.0f;
    ZMCombAllpassNetwork network;
    std::unique_ptr<ZMBsmallfilter> filterL;
    std::unique_ptr<ZMBsmallfilter> filterR;
    int muted = 0;

private:
    void restartSignal();
};
