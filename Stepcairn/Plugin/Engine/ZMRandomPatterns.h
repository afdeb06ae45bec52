#pragma once
// The pick tables and value generators behind the sequencer's random step
// values. A generator turns one draw r (0 to 1 inclusive, from the shared
// random table) into a step value; a pick chooses an entry of a table with
// a factor that keeps the index inside the table also for r = 1. Every
// computation is in single precision and truncates toward zero.
//
// The four motion draws at the end take their own draw.
//
// Threads: pure functions and constant tables; any thread.
#include <cstddef>

// Loop presets used by the straight patterns.
inline constexpr float s_SmartLoops[] = {1, 6, 11, 12, 13, 16, 17};
// Envelope presets that start at full level and fall.
inline constexpr float s_SmartEnvs[] = {2, 4, 5, 7, 9, 13, 17};
// Envelope presets that start from silence and rise.
inline constexpr float s_AttackEnvs[] = {1, 3, 6, 8, 12, 14, 18};
// Filter presets for the main randomiser.
inline constexpr float s_SmartFilter[] = {1, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
// Slices recorded on the beats.
inline constexpr float s_StraightSlices[] = {1, 5, 9, 13};
// Slices recorded just after the beats.
inline constexpr float s_UnStraightSlices[] = {2, 6, 10, 14};

// Entry int(r x (size - 0.1)) of a table; r outside 0 to 1 (or not a
// number) is brought to the nearest end first.
template <std::size_t N>
float pickFrom(const float (&table)[N], float r) {
    if (!(r >= 0.0f))
        r = 0.0f;
    if (r > 1.0f)
        r = 1.0f;
    const auto index = static_cast<std::size_t>(r * (static_cast<float>(N) - 0.1f));
    return table[index < N ? index : N - 1];
}

// Entry int(r x 3.99) of one of the 4-entry slice tables; r is brought into
// 0 to 1 as for pickFrom.
float pickSlice(const float (&table)[4], float r);

// 1 to 20: int(r x 19.9 + 1).
int rndAnyPreset(float r);
// 1 to 24: int(r x 23.9 + 1).
int rndAnyIncludingUser(float r);
// 21 to 24: int(r x 3.9 + 21).
int rndUserSlot(float r);
// 1 to 10: int(r x 9.5 + 1).
int rndBeatPreset(float r);
// 1 to 20: int(r x 19.5 + 1).
int rndOffbeatPreset(float r);
// 1 to 10 and 16 to 20: n = int(r x 14.9 + 1), n above 10 becomes n + 5.
int rndFilterMotion(float r);
// 5 to 9 and 16 to 20: n = int(r x 9.9 + 5), n of 10 or more becomes n + 6.
int rndFX1Motion(float r);
// 5 to 20: int(r x 15.9 + 5).
int rndFX2Motion(float r);
// 1 to 15 and 20: n = int(r x 15.9 + 1), 16 (the silent envelope) becomes 20.
int rndEnvelopeMotion(float r);
// 1 to 16: int(r x 15.5 + 1).
int rndAnySlice(float r);
// 1 to step + 1: int((step + 0.5) x r) + 1, a slice recorded in this bar up
// to the step.
int rndSmartSlice(int step, float r);

// [any] One draw from the shared random table each, turned into Filter, FX1,
// FX2 and Envelope motion respectively.
float getFilterMotionRnd();
float getFX1MotionRnd();
float getFX2MotionRnd();
float getEnvMotionRnd();
