#pragma once
// Base of the three tail modules of an FX bank (DELAY, REVERB, REVERB 2):
// modules whose output keeps sounding after their run has ended. The effect
// run drives the tail through three values:
//   - the feed flag: while set the module takes input; a run of the module
//     sets it, any other run of the bank (and a forced stop) clears it;
//   - the silence counter: quiet samples counted since the output was last
//     louder than the threshold;
//   - the silent flag: set once the counter reaches the hold length; while
//     the feed flag is clear and the silent flag set, the run stops
//     processing the module.
// A module calls trackSilence() after each block it renders with the sums of
// the magnitudes it added (or whenever its own rules say so); it decides
// itself whether the test runs while feeding, and may change the hold
// length (a change should clear the counter).
//
// Threads: the feed and silence values belong to the audio thread (the
// effect run and the engine read and write them there).
#include "Shared/ZMLib/Effects/ZMEffect.h"

#include <string>
#include <vector>

class ZMTailEffect : public ZMEffect {
public:
    static constexpr int kDefaultSilenceHold = 44100;          // samples
    static constexpr float kDefaultSilenceThreshold = 0.001f;  // mean magnitude per sample

    // Output modes of the tail modules (their attribute 4): the modules mix
    // themselves, the dry signal staying in the buffers.
    //   0 "Wet": the added output at the level x (parameter 4);
    //   1 to 4 "Wet(100%) Panned" ... "Wet(25%) Panned": x is a pan position,
    //     both sides at h = 1, 0.75, 0.5, 0.25 in the middle, the far side
    //     falling to 0 towards either end;
    //   5 "Dry + Feed": while fed, the dry signal and the input feed are
    //     scaled by x and the output plays at full level.
    enum OutputMode : int {
        kOutputWet = 0,
        kOutputWet100Panned = 1,
        kOutputWet25Panned = 4,
        kOutputDryFeed = 5,
    };
    static constexpr int kNumOutputModes = 6;
    // The attribute that holds the output mode.
    static constexpr int kOutputModeAttribute = kMixModeAttribute;
    static constexpr const char* kOutputModeNames[kNumOutputModes] = {
        "Wet", "Wet(100%) Panned", "Wet(75%) Panned", "Wet(50%) Panned", "Wet(25%) Panned", "Dry + Feed"};

    // [any] An output mode brought into 0 to 5.
    static int clampOutputMode(int mode) {
        return mode < 0 ? 0 : (mode >= kNumOutputModes ? kNumOutputModes - 1 : mode);
    }
    // [any] Output gains of a mode at x (0 to 1; NaN counts as 0): in the
    // panned modes, with h as above, left = 2h(1 - x) for x above 0.5, else h,
    // and right = 2hx for x below 0.5, else h; in the other modes both are x.
    static void outputGains(int mode, float x, double& gainLeft, double& gainRight);
    // [main] Appends the six mode names in order.
    static void appendOutputModeNames(std::vector<std::string>& out);

    // [main] A module that is silent, with the hold length and threshold above
    // and the given feed flag.
    ZMTailEffect(int id, int numParams, ZMSystemInfo& info, ZMPowerSyncList* list, bool feedingAtStart);

    // [audio] The tail decays from now on: feed flag, silence counter and
    // silent flag cleared.
    void endFeed();
    // [audio] A run of this module starts: feed flag set, silence counter and
    // silent flag cleared (the module is not prepared, so its tail carries
    // over).
    void startFeed();
    // [audio] True while the module still has to be processed: fed, or not yet
    // silent.
    bool isRinging() const { return feed || !silent; }

    // [audio] Silence test of a block of n samples whose added output
    // magnitudes sum to sumLeft and sumRight: when either exceeds n x threshold
    // the counter restarts at 0 and the silent flag clears; otherwise the
    // counter grows by n (it stops at the largest int) and the silent flag is
    // set once it reaches the hold length. A block of 0 samples can only set
    // the flag. A sum that is not a number counts as quiet, so a module whose
    // output went bad is dropped from the path instead of being played on.
    void trackSilence(double sumLeft, double sumRight, int n);

    bool feed;               // the module takes input
    int silenceHoldLength;   // quiet samples before the silent flag is set
    int silenceCounter;      // quiet samples so far
    float silenceThreshold;  // mean magnitude per sample that counts as sound
    bool silent;             // the output has been quiet for the hold length
};
