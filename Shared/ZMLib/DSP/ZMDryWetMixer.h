#pragma once
// Stereo dry/wet mixer: blends a processed (wet) block into the unprocessed
// (dry) block in place, by one of seven mix laws or a bypass. Gains never
// jump while mixing: every change of a target gain is reached by a linear
// ramp over rampLength (32) samples.
//
// Threads. The audio thread (the one that calls doMix) is the only one that
// computes gains and ramps. The set* operations act at once and belong to
// that thread (or to any thread while no doMix can run, e.g. during
// construction). Other threads hand mix, mode and bypass changes over with
// the post* operations: they only store the new setting in an atomic and
// raise a flag, and the audio thread recomputes the targets at the first
// sample of its next doMix at which no ramp runs (a running ramp ends
// first, within the same call); the change is then reached by a 32-sample
// ramp from that sample on. Where a change lands therefore does not depend
// on how the calls cut the signal.
#include <atomic>
#include <cassert>

class ZMDryWetMixer {
public:
    static constexpr int kModeCount = 7;
    static constexpr int kRampLength = 32;
    // Names of the mix laws, by mode; modules offer them as attribute options.
    static constexpr const char* kModeNames[kModeCount] = {"Linear",   "Equal",   "Dry + Wet",    "Wet + Dry",
                                                           "Wet Only", "Wet Pan", "Dry + Wet Pan"};

    // [main] A mixer in the given mode and mix, not bypassed, with its current
    // gains equal to the targets (no ramp).
    explicit ZMDryWetMixer(int mode = 0, float mix = 1.0f);
    ZMDryWetMixer(const ZMDryWetMixer&) = delete;
    ZMDryWetMixer& operator=(const ZMDryWetMixer&) = delete;

    // [audio] Stores the mode and recomputes the targets. A mode outside 0 to 6
    // is stored but leaves the law's gains as they were.
    void setMode(int mode);
    // [audio] Stores the mix (brought into 0 to 1; NaN is ignored) and
    // recomputes the targets.
    void setMix(float mix);
    // [audio] When the bypass state changes, stores it and recomputes the
    // targets: dry 1, wet 0 while bypassed, the mode's gains otherwise.
    void setBypass(bool on);
    // [audio] Ends any ramp: the current gains become the targets at once.
    void jumpToTargets();

    // [audio] Mixes count samples: the result is left in dryL and dryR. The wet
    // buffers are scratch: afterwards they hold the wet signal times the wet
    // gains, except when the mixer only copies wet into dry (modes 0, 1, 4 at
    // full wet, no bypass, no ramp), where they are left unchanged. A count of
    // 0 does nothing.
    void doMix(float* dryL, float* dryR, float* wetL, float* wetR, unsigned count);

    // [audio] True when the next doMix would only copy wet into dry: no change
    // posted, no ramp, no test hook, and a law without dry (modes 0, 1, 4) at
    // full wet, not bypassed. A caller whose wet block already equals dry, or
    // that can render straight into dry, may then leave doMix out: the result
    // is the same to the bit.
    bool passesWetThrough() const {
        assert(restFlags == computeRestFlags());
        return (restFlags & kRestsAsCopy) != 0 && !changePending.load(std::memory_order_relaxed);
    }

    // [audio] True when the next doMix would mix at fixed gains: no change
    // posted, no ramp, no test hook.
    bool isSteady() const {
        return rampCount == 0 && mixHook == nullptr && !changePending.load(std::memory_order_relaxed);
    }
    // [audio] While isSteady(): what doMix gives when the wet block equals the
    // dry one, computed in place without a wet copy. It is doMix's result to
    // the bit, except that at dry 1 and wet 0 (bypassed) the block is left as
    // it is: an infinite sample then stays infinite instead of taking the NaN
    // of inf x 0.
    void mixWithItself(float* left, float* right, unsigned count);
    // [audio] True when the mixer is steady and mixWithItself would leave every
    // block as it is (a copy, or dry 1 and wet 0).
    bool leavesSelfMixAsItIs() const {
        assert(restFlags == computeRestFlags());
        return (restFlags & kRestsInPlace) != 0 && !changePending.load(std::memory_order_relaxed);
    }

    // [any] Hand a new mode, mix or bypass state over to the audio thread; it
    // takes effect in the next doMix, at its first sample without a running
    // ramp.
    void postMode(int mode);
    void postMix(float mix);
    void postBypass(bool on);

    // [any] The latest mode, mix and bypass state set or posted.
    int getMode() const { return mode.load(std::memory_order_relaxed); }
    float getMix() const { return mix.load(std::memory_order_relaxed); }
    bool isBypassed() const { return bypass.load(std::memory_order_relaxed); }
    // [any] True while doMix runs.
    bool isBusy() const { return busy.load(std::memory_order_relaxed); }
    // [any] The name of a mode, "" outside 0 to 6.
    static const char* getModeName(int mode);

    // [audio] Samples left in the running ramp (0 = none), the length of a full
    // ramp, and the gains (dry left, dry right, wet left, wet right) in force
    // at the next sample and at the end of the ramp.
    int getRampCount() const { return rampCount; }
    int getRampLength() const { return rampLength; }
    const float* getCurrentGains() const { return currentGains; }
    const float* getTargetGains() const { return targetGains; }

    // Test seam: called by doMix right after it has marked itself busy.
    using MixHook = void (*)(void* context);
    // [main, handshake] While no doMix runs.
    void setMixHook(MixHook hook, void* context);

private:
    void computeTargets();
    // Fixes the ramp start and step from the current gains, the targets and
    // rampCount.
    void startRamp();
    // The steady mix is a plain copy of wet into dry.
    bool copiesWet() const {
        const bool copyMode = appliedMode == 0 || appliedMode == 1 || appliedMode == 4;
        return copyMode && !appliedBypass && rampCount == 0 && currentGains[3] == 1.0f;
    }
    // Current gains dry 1, wet 0 on both sides.
    bool keepsOnlyDry() const {
        return currentGains[0] == 1.0f && currentGains[1] == 1.0f && currentGains[2] == 0.0f && currentGains[3] == 0.0f;
    }
    void mixSteady(float* dryL, float* dryR, float* wetL, float* wetR, unsigned count);
    // What the idle tests above read, kept up to date by every change of the
    // ramp, the gains, the applied mode and bypass, and the hook, so that an
    // idle block pays two loads for each: kRestsAsCopy while no ramp runs, no
    // hook is set and copiesWet() holds; kRestsInPlace while no ramp runs,
    // no hook is set and copiesWet() or keepsOnlyDry() holds.
    static constexpr unsigned char kRestsAsCopy = 1;
    static constexpr unsigned char kRestsInPlace = 2;
    unsigned char computeRestFlags() const {
        if (rampCount != 0 || mixHook != nullptr)
            return 0;
        if (copiesWet())
            return kRestsAsCopy | kRestsInPlace;
        return keepsOnlyDry() ? kRestsInPlace : 0;
    }
    void noteRest() { restFlags = computeRestFlags(); }

    // Settings: written by set* on the audio thread and by post* on any thread.
    std::atomic<int> mode;
    std::atomic<float> mix;
    std::atomic<bool> bypass{false};
    // Raised by post*: the audio thread recomputes the targets in its next
    // doMix, at the first sample without a running ramp.
    std::atomic<bool> changePending{false};
    std::atomic<bool> busy{false};

    // [audio]
    int rampCount = 0;
    int rampLength = kRampLength;
    int appliedMode = 0;         // mode of the law behind the targets
    bool appliedBypass = false;  // bypass state behind the targets
    alignas(16) float lawGains[4] = {};
    alignas(16) float targetGains[4] = {};
    alignas(16) float currentGains[4] = {};
    // The running ramp: gains at its start, change per sample and length
    // (sample j of the ramp takes rampStart + j x rampStep).
    alignas(16) float rampStart[4] = {};
    alignas(16) float rampStep[4] = {};
    int rampTotal = 0;

    MixHook mixHook = nullptr;
    void* mixHookContext = nullptr;
    unsigned char restFlags = 0;  // computeRestFlags() as of the last change
};
