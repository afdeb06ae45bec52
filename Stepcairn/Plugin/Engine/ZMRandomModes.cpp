#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"

#include <cmath>

int randomModeOf(float setting, int defaultMode) {
    if (!std::isfinite(setting))
        return defaultMode;
    // 2^31 is exact in float; every float strictly inside (-2^31, 2^31)
    // truncates to an int.
    constexpr float kLimit = 2147483648.0f;
    if (!(setting > -kLimit && setting < kLimit))
        return kRndModeOutsideLists;
    return static_cast<int>(setting);
}

// Defined before the initialiser below, so that they exist when it runs.
std::vector<std::string> s_RndStrVec[kNumRndNameLists];
std::vector<std::string> s_RndStpStrVec[kNumRndNameLists];

const std::string s_MainRndStrings[kNumMainRndModes] = {"SMART",   "SPACE",   "SINGLE",
                                                        "RANDOLF", "TIELAND", "TRACK RANDOM"};

ZMStaticInitializerrndstrvec::ZMStaticInitializerrndstrvec() {
    s_RndStrVec[0] = {"SELECT100", "SELECT50", "SMART", "OFFBEAT", "TOOGLE"};
    s_RndStrVec[1] = {"SELECT100", "SELECT50", "STRAIGHT", "ON/OFF", "REVERSE", "SMART", "TIED USER"};
    s_RndStrVec[2] = {"SELECT100", "SELECT50", "DECAY", "ATTACK", "CHAOS", "ONLY USER"};
    s_RndStrVec[3] = {"SELECT100", "SELECT50", "TALK", "LOWPASS", "HIGHPASS", "MOTION", "SMART", "CHAOS"};
    s_RndStrVec[4] = {"SELECT100", "SELECT50", "MOTION", "SMART", "TIED USER", "CHAOS"};

    s_RndStpStrVec[0] = {"ANY", "SMART"};
    s_RndStpStrVec[1] = {"ANY", "ANY (NO USER)", "USER ONLY", "SMART"};
    // Modes 3 and 5 carry these names although their values look the other
    // way round; the names are what stored settings have always shown.
    s_RndStpStrVec[2] = {"ANY", "ANY (NO USER)", "USER ONLY", "ATTACK", "DECAY", "MOTION"};
    s_RndStpStrVec[3] = {"ANY", "ANY (NO USER)", "USER ONLY", "TALK", "LOWPASS", "HIGHPASS", "MOTION"};
    s_RndStpStrVec[4] = {"ANY", "ANY (NO USER)", "USER ONLY", "MOTION"};
}

namespace {

const ZMStaticInitializerrndstrvec s_rndStrVecInitializer;

}  // namespace
