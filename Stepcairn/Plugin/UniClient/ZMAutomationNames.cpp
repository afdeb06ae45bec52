/*
 * Holds the host parameter names. Entries 0 to 15 are literal, and a static object fills entries
 * 16 to 115 by splitting each offset into lane, slot and motion.
 */
#include "Stepcairn/Plugin/UniClient/ZMAutomationNames.h"

#include <cstdio>

char s_AutomationNames[kZMNumAutomationNames][kZMAutomationNameSize] = {
    "StartStop", "Bypass",    "Mix",      "MainRandom", "SliceRandom", "LoopRandom", "EnvRandom", "FilterRandom",
    "FX1Random", "FX2Random", "MixSlice", "MixLoop",    "MixEnv",      "MixFilter",  "MixFX1",    "MixFX2",
};

namespace {

constexpr const char* kSlotLaneNames[] = {"Loop", "Env", "Filter", "FX1", "FX2"};
constexpr int kFirstMotionName = 16;
constexpr int kSlotsPerLane = 4;
constexpr int kMotionsPerSlot = 5;

const ZMStaticInitializerpnames s_composeNames;

}  // namespace

ZMStaticInitializerpnames::ZMStaticInitializerpnames() {
    // k runs from 0 to 99: five lanes of 20 entries each (4 slots x 5 motions).
    for (int k = 0; k + kFirstMotionName < kZMNumAutomationNames; ++k) {
        // Example: k = 27 gives lane 27 / 20 = 1 ("Env"), slot 7 / 5 = 1 (U2) and motion 27 % 5 =
        // 2 (P3). That makes "EnvU2P3" at entry 43.
        const int lane = k / (kSlotsPerLane * kMotionsPerSlot);
        const int slot = (k % (kSlotsPerLane * kMotionsPerSlot)) / kMotionsPerSlot;
        const int motion = k % kMotionsPerSlot;
        // snprintf stops at kZMAutomationNameSize, so every name fits its 16-char row and ends
        // with a terminator.
        std::snprintf(s_AutomationNames[kFirstMotionName + k], kZMAutomationNameSize, "%sU%dP%d", kSlotLaneNames[lane],
                      slot + 1, motion + 1);
    }
}
