// Step random: the concrete value a random step (25, on the Slice lane 17)
// plays, chosen at its step start by the lane's step-random mode.
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"
#include "Stepcairn/Plugin/Engine/ZMRandomPatterns.h"

namespace {

// A stored mode used truncated; a value that is not finite is the default
// mode 0 ("ANY"), one beyond the int range a mode outside the list.
int modeOf(float setting) {
    return randomModeOf(setting, 0);
}

// Modes 0 to 2 shared by every lane but Slice; -1 for another mode.
int commonStepRandom(int mode) {
    switch (mode) {
    case 0:
        return rndAnyIncludingUser(getRandValue());  // "ANY"
    case 1:
        return rndAnyPreset(getRandValue());  // "ANY (NO USER)"
    case 2:
        return rndUserSlot(getRandValue());  // "USER ONLY"
    default:
        return -1;
    }
}

}  // namespace

float ZMGridwarpEngine::getStepRndSlice(int step) {
    switch (modeOf(randomSettings[kFirstStepRandomSetting + kSlice].load(std::memory_order_relaxed))) {
    case 0:
        return static_cast<float>(rndAnySlice(getRandValue()));  // "ANY"
    case 1: {                                                    // "SMART"
        const int column = step >= 0 && step < kStepsPerBar ? step : 0;
        return static_cast<float>(rndSmartSlice(column, getRandValue()));
    }
    default:
        return 1.0f;
    }
}

float ZMGridwarpEngine::getStepRndLoop() {
    const int mode = modeOf(randomSettings[kFirstStepRandomSetting + kLoop].load(std::memory_order_relaxed));
    if (const int value = commonStepRandom(mode); value >= 0)
        return static_cast<float>(value);
    if (mode == 3)
        return pickFrom(s_SmartLoops, getRandValue());  // "SMART"
    return 0.0f;
}

float ZMGridwarpEngine::getStepRndEnv() {
    const int mode = modeOf(randomSettings[kFirstStepRandomSetting + kEnvelope].load(std::memory_order_relaxed));
    if (const int value = commonStepRandom(mode); value >= 0)
        return static_cast<float>(value);
    switch (mode) {
    // The names of modes 3 and 5 look swapped; the values are as the modes
    // have always played.
    case 3:
        return static_cast<float>(rndEnvelopeMotion(getRandValue()));  // "ATTACK"
    case 4:
        return pickFrom(s_SmartEnvs, getRandValue());  // "DECAY"
    case 5:
        return pickFrom(s_AttackEnvs, getRandValue());  // "MOTION"
    default:
        return 0.0f;
    }
}

float ZMGridwarpEngine::getStepRndFilter() {
    const int mode = modeOf(randomSettings[kFirstStepRandomSetting + kFilter].load(std::memory_order_relaxed));
    if (const int value = commonStepRandom(mode); value >= 0)
        return static_cast<float>(value);
    switch (mode) {
    case 3:
        return static_cast<float>(static_cast<int>(getRandValue() * 9.5f + 11.0f));  // "TALK"
    case 4:
        return static_cast<float>(static_cast<int>(getRandValue() * 4.5f + 1.0f));  // "LOWPASS"
    case 5:
        return static_cast<float>(static_cast<int>(getRandValue() * 4.5f + 6.0f));  // "HIGHPASS"
    case 6:
        return static_cast<float>(rndFilterMotion(getRandValue()));  // "MOTION"
    default:
        return 0.0f;
    }
}

float ZMGridwarpEngine::getStepRndFX1() {
    const int mode = modeOf(randomSettings[kFirstStepRandomSetting + kFX1].load(std::memory_order_relaxed));
    if (const int value = commonStepRandom(mode); value >= 0)
        return static_cast<float>(value);
    if (mode == 3)
        return static_cast<float>(rndFX1Motion(getRandValue()));  // "MOTION"
    return 0.0f;
}

float ZMGridwarpEngine::getStepRndFX2() {
    const int mode = modeOf(randomSettings[kFirstStepRandomSetting + kFX2].load(std::memory_order_relaxed));
    if (const int value = commonStepRandom(mode); value >= 0)
        return static_cast<float>(value);
    if (mode == 3)
        return static_cast<float>(rndFX2Motion(getRandValue()));  // "MOTION"
    return 0.0f;
}
