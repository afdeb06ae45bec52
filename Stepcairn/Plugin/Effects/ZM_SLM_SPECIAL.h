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
// Chunk form of a record (writeSlm, readSlm), in this order:
//   int type;
//   per motion k = 0 to 4:
//     int mode word: with a choice under key k, -mode (-1000 for mode 0)
//       followed by an int, the choice; without one, the mode itself;
//     float start, float end;
//     for modes 21 and 22 only: float motionParam1, float motionParam2.
// There is no version word: the enclosing section decides that records are
// present.
//
// Threads: the editor writes user slots on the main thread; the audio thread
// reads a record when a run starts. No lock is taken.
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

class ZMChunk;
class ZMEffect;

// How a parameter moves during a run.
enum ZMMotionMode : int {
    kMotionStatic = 0,      // the start value for the whole run
    kMotionFirstCurve = 1,  // 1 to 20: motion curve mode - 1
    kMotionLastCurve = 20,
    kMotionEnvelopeFollower = 21,
    kMotionSteppedRandom = 22,
};

struct ZMParamMotion {
    float startValue = 0.0f;     // value at the start of a run (0 to 1)
    float endValue = 0.5f;       // end of a curve, or a depth around 0.5 (2 x end - 1) for bipolar
                                 // curves and the envelope follower
    float motionParam1 = 0.25f;  // stepped random: step count; envelope follower: attack
    float motionParam2 = 0.25f;  // stepped random: glide above 0.5; envelope follower: release
    int mode = kMotionStatic;    // ZMMotionMode

    // [any] Brings the four values into 0 to 1; a value that is not finite
    // becomes its field's default (defaultStart for the start value). The mode
    // is not touched.
    void boundValues(float defaultStart);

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

    // [any] The motion's start value as one whole load: host parameters store
    // it through std::atomic_ref while the other thread reads it.
    float sharedStartValue(int motion) const;
    // [any] A copy whose single values are read as sharedStartValue reads them.
    ZM_SLM_SPECIAL sharedCopy() const;
    // [any] Takes every field of from; every single value (start, end, motion
    // parameters, mode, the choice of a key both records hold, type) is read
    // and stored whole (std::atomic_ref), since the editor and host parameters
    // store them from the other thread while blocks run. Keys that one record
    // lacks are taken as plain values: the key set only changes under the
    // lock-flag handshake.
    void assignShared(const ZM_SLM_SPECIAL& from);
    // [main] Single values the editor changes while blocks run, stored whole
    // (std::atomic_ref): a float of one of the motions (start, end, motion
    // parameters), a motion's mode, and the choice of a key that exists
    // (false, nothing stored, when the key is absent: adding a key replaces
    // the record and goes through the lock-flag handshake).
    static void setShared(float& field, float value);
    void setSharedMode(int motion, int mode);
    bool setSharedAttribute(int index, int value);

    // [main] Sets the mode of all five motions to static.
    void resetModes();
    // [main] Sets every present attribute choice to 0; the keys stay.
    void resetAttributes();

    // [main] Stores the choice under the key, adding the key when missing. Keys
    // outside 0 to 4 are ignored.
    void setAttribute(int index, int value);
    // [main] The choice under the key. A missing key 0 to 4 is added with
    // choice 0 (so that it is saved from then on) and 0 is answered; a key
    // outside 0 to 4 answers 0 and changes nothing.
    int getAttribute(int index);

    // [any] True when the key holds a choice.
    bool hasAttribute(int index) const;
    // [any] The choice under the key, or none (also for keys outside 0 to 4),
    // without adding anything.
    std::optional<int> findAttribute(int index) const;
    // [main] Removes the key when present.
    void removeAttribute(int index);
    // [main] Removes every key.
    void clearAttributes();

    // [main] Rebuilds the attribute choices from a module: every key is
    // removed, then each index below the module's parameter count (and below 5)
    // whose option list is not empty gets the module's current choice
    // (takeCurrent) or 0. A null module changes nothing.
    void createAttributes(ZMEffect* effect, bool takeCurrent);

    // [main] Appends the record's chunk form at the cursor. A mode outside 0 to
    // 22 is written as 0 (static, as a run plays it).
    void writeSlm(ZMChunk& chunk) const;
    // [audio, main] The audio thread when it loads a MIDI program slot. Reads a
    // record's chunk form at the cursor. Values are brought into range: start,
    // end and motion parameters into 0 to 1 (not finite: the field's default),
    // modes into 0 to 22 (a word of -1000 is mode 0, any other negative word
    // its negation), negative choices to 0. False when the chunk ends inside
    // the record; the record is then left as it was.
    bool readSlm(ZMChunk& chunk);

    friend bool operator==(const ZM_SLM_SPECIAL&, const ZM_SLM_SPECIAL&) = default;

    ZMParamMotion motions[kNumMotions];
    std::array<std::optional<int>, kNumAttributeKeys> attributes{};
    int type = 0;  // FX id
};

// [main] Fills a slot with the defaults of FX fx: all modes static, every
// present attribute choice 0 (keys kept), and the module's start values (fx 5,
// 13 and ids above 16 keep theirs). End values, motion parameters and type are
// not touched.
void makeDefault(ZM_SLM_SPECIAL& slot, unsigned fx);

// [main] Randomises a slot from the shared random table (fx is not used): all
// modes static and attribute choices 0 (keys kept); motions 0 to 3 get a start
// value, and some of them a mode 0 to 21 with an end value at least 0.2 from
// the start; motion 4 (the mix) a start value in 0.4 to 1.0. Motion parameters
// and type are not touched.
void makeRandom(ZM_SLM_SPECIAL& slot, unsigned fx);

// Pair list: per pair an int first and an int second, then an int -1.
using ZMPairVec = std::vector<std::pair<unsigned, unsigned>>;
// [main] Appends the list.
void writePairVec(ZMChunk& chunk, const ZMPairVec& pairs);
// [main] Reads pairs up to the closing -1; each sets the second value of the
// first entry with the same first value (unmatched pairs are skipped; the
// vector never grows). False when the chunk ends before the -1; the vector is
// then left as it was.
bool readPairVec(ZMChunk& chunk, ZMPairVec& pairs);
