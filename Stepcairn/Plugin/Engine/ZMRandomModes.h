#pragma once
// The sequencer's random modes: how a stored mode is read, and the names the
// editor shows for them.
//
// Modes are stored as floats (the engine's randomSettings) and used
// truncated. randomModeOf turns a stored value into a mode number safely:
// a value that is not finite is the field's default, a finite value beyond
// the int range a mode outside every list.
//
// Name tables, built during static initialisation and never changed:
//  - s_RndStrVec: the track-random modes, five lists Slice, Loop, Envelope,
//    Filter and FX (FX1 and FX2 share the FX list); a mode's number is its
//    position in its list;
//  - s_RndStpStrVec: the step-random modes, the same five lists;
//  - s_MainRndStrings: the six main random modes.
//
// Threads: randomModeOf any thread; the tables are only read after static
// initialisation, from the main thread.
#include <string>
#include <vector>

inline constexpr int kNumRndNameLists = 5;  // Slice, Loop, Envelope, Filter, FX
inline constexpr int kNumMainRndModes = 6;
// A mode that no list holds.
inline constexpr int kRndModeOutsideLists = -1;

// [any] The truncated mode of a stored setting: defaultMode for a value that is
// not finite, kRndModeOutsideLists for a finite value that does not fit an int.
int randomModeOf(float setting, int defaultMode);
// [any] The name list of lane 0 to 5 (Slice, Loop, Envelope, Filter, FX1, FX2):
// 0 to 4; FX1 and FX2 share list 4.
constexpr int rndNameListOf(int lane) {
    return lane < 0 ? 0 : (lane > 4 ? 4 : lane);
}

extern std::vector<std::string> s_RndStrVec[kNumRndNameLists];
extern std::vector<std::string> s_RndStpStrVec[kNumRndNameLists];
extern const std::string s_MainRndStrings[kNumMainRndModes];

// [main] Fills s_RndStrVec and s_RndStpStrVec; one static instance does it
// during static initialisation.
class ZMStaticInitializerrndstrvec {
public:
    ZMStaticInitializerrndstrvec();
};
