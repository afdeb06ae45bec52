#pragma once
// Classic stereo reverb of the effect library ("Reverb"), Freeverb design:
// the two inputs summed into one feed (gain 0.015) drive, per channel, the
// comb-and-all-pass network of ZMCombAllpassNetwork; a width matrix mixes
// the two reverberated channels and each wet channel passes its own
// state-variable high-pass (ZMBsmallfilter) whose corner Cutoff sets. The
// delays are fixed numbers of samples at every rate; the module neither
// follows the tempo nor the rate.
//
// Parameters (defaults 0.5, 0.5, 0.5, 1.0, 0.0, not sent at construction:
// the fresh module plays feedback 0.84, wet 1/3, width 1, no damping and
// no filtering): 0 "Size" (feedback 0.28 v + 0.7), 1 "Strength" (wet 3 v),
// 2 "Damp" (0.4 v), 3 "Width", 4 "Cutoff" (coefficient v^4; above 1 or NaN
// the filters keep theirs). Values are stored as given; Size, Strength,
// Damp and Width take them held to 0 .. 1 (NaN as 0), so that no setting
// makes the loops grow.
//
// Three paths: process (one pair, positions advanced after the access,
// zero and denormal values flushed, the input kept at unity), blockprocess
// (dry gain x input + wet gain x filtered wet; while the dry gain is exactly
// 1 the block stays untouched and the lines are cleared step by step) and
// blockprocessWet (the filtered wet alone, or the width matrix output while
// the left filter's coefficient is 0).
//
// Library conventions (Effects/LibraryConventions.md) 1 to 4, 6 and 7: the
// clearing countdown and its zero-input filter step run once per control
// period (clock restarts the grid); an index of 5 or more posts "unknown
// parameter called in ZMBreverb".
#include "Shared/ZMLib/Reverbs/ZMCombReverbBase.h"

class ZMReverb : public ZMCombReverbBase {
public:
    static constexpr int kNumParams = 5;
    static constexpr int kFlushLength = 1617;  // the longest left comb

    // [main]
    ZMReverb(int id, ZMSystemInfo& info);
    // [main] The form the library's factories call (no sync list is kept).
    ZMReverb(long id, ZMSystemInfo& info, ZMPowerSyncList*) : ZMReverb(static_cast<int>(id), info) {}

    // [audio]
    void blockprocess(float* left, float* right, int count) override;
    // [audio] The wet signal alone.
    void blockprocessWet(float* left, float* right, int count) override;
    // [audio, main]
    void setParameter(unsigned index, float x) override;
    // [audio] wet1, wet2, damp2; restarts the control grid.
    void clock() override;
    // [audio, main] Linear: wet gain x, dry gain 1 - x, mix value x^3.
    void setdrywet(float x) override;

    int flushCountdown = 0;
    int periodPosition = 0;  // samples since the control grid's last tick

private:
    void runBlock(float* left, float* right, int count, bool wetOnly);
};
