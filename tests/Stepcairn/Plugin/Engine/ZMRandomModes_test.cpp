/*
 * Pins down the random-mode name tables and how a stored float setting becomes a mode number. The
 * first test compares each of the five track and step name lists, their totals of 32 and 23 names,
 * the six main names, and the mapping of six lanes onto five lists. The second test feeds edge
 * values to randomModeOf.
 */
#include "Stepcairn/Plugin/Engine/ZMRandomModes.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using Names = std::vector<std::string>;

TEST(RandomModeNames, TrackStepAndMainNamesInOrder) {
    const Names track[kNumRndNameLists] = {
        {"SELECT100", "SELECT50", "SMART", "OFFBEAT", "TOOGLE"},
        {"SELECT100", "SELECT50", "STRAIGHT", "ON/OFF", "REVERSE", "SMART", "TIED USER"},
        {"SELECT100", "SELECT50", "DECAY", "ATTACK", "CHAOS", "ONLY USER"},
        {"SELECT100", "SELECT50", "TALK", "LOWPASS", "HIGHPASS", "MOTION", "SMART", "CHAOS"},
        {"SELECT100", "SELECT50", "MOTION", "SMART", "TIED USER", "CHAOS"},
    };
    const Names step[kNumRndNameLists] = {
        {"ANY", "SMART"},
        {"ANY", "ANY (NO USER)", "USER ONLY", "SMART"},
        {"ANY", "ANY (NO USER)", "USER ONLY", "ATTACK", "DECAY", "MOTION"},
        {"ANY", "ANY (NO USER)", "USER ONLY", "TALK", "LOWPASS", "HIGHPASS", "MOTION"},
        {"ANY", "ANY (NO USER)", "USER ONLY", "MOTION"},
    };
    std::size_t trackNames = 0;
    std::size_t stepNames = 0;
    for (int list = 0; list < kNumRndNameLists; ++list) {
        EXPECT_EQ(track[list], s_RndStrVec[list]) << list;
        EXPECT_EQ(step[list], s_RndStpStrVec[list]) << list;
        trackNames += s_RndStrVec[list].size();
        stepNames += s_RndStpStrVec[list].size();
    }
    // 5 + 7 + 6 + 8 + 6 = 32 track names and 2 + 4 + 6 + 7 + 4 = 23 step names.
    EXPECT_EQ(32u, trackNames);
    EXPECT_EQ(23u, stepNames);
    const Names main = {"SMART", "SPACE", "SINGLE", "RANDOLF", "TIELAND", "TRACK RANDOM"};
    EXPECT_EQ(main, Names(std::begin(s_MainRndStrings), std::end(s_MainRndStrings)));

    // FX1 and FX2 share the last list.
    const int lists[] = {0, 1, 2, 3, 4, 4};
    for (int lane = 0; lane < 6; ++lane)
        EXPECT_EQ(lists[lane], rndNameListOf(lane)) << lane;
}

TEST(RandomModeNames, StoredModesReadSafely) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float setting;
        int defaultMode;
        int mode;
    };
    // Finite values truncate toward zero (2.99 gives 2, -1.5 gives -1) and are kept even when
    // negative. NaN and both infinities give the default. Values from 2^31 upward and from -2^31
    // downward give kRndModeOutsideLists, while 2147483520, the largest float below 2^31, still
    // converts.
    const Case cases[] = {
        {0.0f, 3, 0},
        {2.99f, 0, 2},
        {-0.9f, 0, 0},
        {-1.5f, 0, -1},
        {kNaN, 3, 3},
        {kInf, 0, 0},
        {-kInf, 3, 3},
        {1e30f, 3, kRndModeOutsideLists},
        {-1e30f, 0, kRndModeOutsideLists},
        {2147483648.0f, 0, kRndModeOutsideLists},
        {2147483520.0f, 0, 2147483520},
        {-2147483648.0f, 0, kRndModeOutsideLists},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, randomModeOf(c.setting, c.defaultMode)) << c.setting;
}
