/*
 * Implements the single-precision step-value generators, the four-entry slice pick and the four
 * motion draws. Each motion draw uses exactly one getRandValue draw and returns the generator's
 * int as a float.
 */
#include "Stepcairn/Plugin/Engine/ZMRandomPatterns.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"

int rndAnyPreset(float r) {
    return static_cast<int>(r * 19.9f + 1.0f);
}

int rndAnyIncludingUser(float r) {
    return static_cast<int>(r * 23.9f + 1.0f);
}

int rndUserSlot(float r) {
    return static_cast<int>(r * 3.9f + 21.0f);
}

int rndBeatPreset(float r) {
    return static_cast<int>(r * 9.5f + 1.0f);
}

int rndOffbeatPreset(float r) {
    return static_cast<int>(r * 19.5f + 1.0f);
}

int rndFilterMotion(float r) {
    // Example: r = 0.7 gives 0.7 x 14.9 + 1 = 11.43, which truncates to 11; above 10, so the
    // result is 16. The values 11 to 15 are never returned.
    const int n = static_cast<int>(r * 14.9f + 1.0f);
    return n > 10 ? n + 5 : n;
}

int rndFX1Motion(float r) {
    const int n = static_cast<int>(r * 9.9f + 5.0f);
    // Example: r = 0.6 gives 5.94 + 5 = 10.94, which truncates to 10 and becomes 16. r = 0.5 gives
    // 9.95, which truncates to 9 and stays 9.
    return n >= 10 ? n + 6 : n;
}

int rndFX2Motion(float r) {
    return static_cast<int>(r * 15.9f + 5.0f);
}

int rndEnvelopeMotion(float r) {
    const int n = static_cast<int>(r * 15.9f + 1.0f);
    // Example: r = 1 gives 16.9, which truncates to 16, the only input value that is turned into
    // 20.
    return n == 16 ? 20 : n;
}

int rndAnySlice(float r) {
    return static_cast<int>(r * 15.5f + 1.0f);
}

int rndSmartSlice(int step, float r) {
    // Example: step 3 and r = 1 give 3.5 x 1 = 3.5, so slice 4. Step 0 always gives slice 1,
    // because 0.5 x r stays below 1 for r up to 1.
    return static_cast<int>((static_cast<float>(step) + 0.5f) * r) + 1;
}

float pickSlice(const float (&table)[4], float r) {
    if (!(r >= 0.0f))
        r = 0.0f;
    if (r > 1.0f)
        r = 1.0f;
    // For r = 1 the factor 3.99 gives index 3, so the last entry is still inside the table.
    const auto index = static_cast<int>(r * 3.99f);
    return table[index < 4 ? index : 3];
}

float getFilterMotionRnd() {
    return static_cast<float>(rndFilterMotion(getRandValue()));
}

float getFX1MotionRnd() {
    return static_cast<float>(rndFX1Motion(getRandValue()));
}

float getFX2MotionRnd() {
    return static_cast<float>(rndFX2Motion(getRandValue()));
}

float getEnvMotionRnd() {
    return static_cast<float>(rndEnvelopeMotion(getRandValue()));
}
