#pragma once
// One playable setting of a lane: the effect module that plays (its FX id),
// how each of the module's first five parameters moves during a run, and
// which option each of the module's attributes takes. Factory presets and
// user slots are such records.
//
// A record is a plain value: assignment and copy construction copy it whole
// (motions, attribute choices and type), as the undo commands need. The
// attribute choices are a fixed array of five optional ints, one per key 0 to
// 4 (the only keys a chunk can carry), ordered by key.
//
// Threads: the editor writes user slots on the main thread; the audio thread
// reads a record when a run starts. No lock is taken.
#include <array>
#include <optional>

// How a parameter moves during a run.
enum ZMMotionMode : int {
    kMotionStatic = 0,            // the start value for the whole run
    kMotionFirstCurve = 1,        // 1 to 20: motion curve mode - 1
    kMotionLastCurve = 20,
    kMotionEnvelopeFollower = 21,
    kMotionSteppedRandom = 22,
};

struct ZMParamMotion {
    float startValue = 0.0f;    // value at the start of a run (0 to 1)
    float endValue = 0.5f;      // end of a curve, or a depth around 0.5 (2 x end - 1) for bipolar
                                // curves and the envelope follower
    float motionParam1 = 0.25f; // stepped random: step count; envelope follower: attack
    float motionParam2 = 0.25f; // stepped random: glide above 0.5; envelope follower: release
    int mode = kMotionStatic;   // ZMMotionMode

    friend bool operator==(const ZMParamMotion&, const ZMParamMotion&) = default;
};

class ZM_SLM_SPECIAL {
public:
    static constexpr int kNumMotions = 5;
    // Attribute keys 0 .. kNumAttributeKeys - 1 exist; other keys are refused.
    static constexpr int kNumAttributeKeys = 5;

    // Motions 0 to 3 start at 0, motion 4 (the mix) at 1; every other field
    // at the ZMParamMotion defaults; no attribute choice; type 0.
    constexpr ZM_SLM_SPECIAL() { motions[4].startValue = 1.0f; }

    // Sets the mode of all five motions to static. Main thread.
    void resetModes();
    // Sets every present attribute choice to 0; the keys stay. Main thread.
    void resetAttributes();

    // Stores the choice under the key, adding the key when missing. Keys
    // outside 0 to 4 are ignored. Main thread.
    void setAttribute(int index, int value);
    // The choice under the key. A missing key 0 to 4 is added with choice 0
    // (so that it is saved from then on) and 0 is answered; a key outside 0
    // to 4 answers 0 and changes nothing. Main thread.
    int getAttribute(int index);

    // True when the key holds a choice. Any thread.
    bool hasAttribute(int index) const;
    // The choice under the key, or none (also for keys outside 0 to 4),
    // without adding anything. Any thread.
    std::optional<int> findAttribute(int index) const;
    // Removes the key when present. Main thread.
    void removeAttribute(int index);
    // Removes every key. Main thread.
    void clearAttributes();

    friend bool operator==(const ZM_SLM_SPECIAL&, const ZM_SLM_SPECIAL&) = default;

    ZMParamMotion motions[kNumMotions];
    std::array<std::optional<int>, kNumAttributeKeys> attributes{};
    int type = 0;  // FX id
};
