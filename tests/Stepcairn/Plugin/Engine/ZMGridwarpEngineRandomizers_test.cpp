/*
 * Tests the step-pattern randomisers against the shared random table: a test stores a draw
 * position in s_RandIndex, runs a randomiser, and reads back each lane's 16-step row and how far
 * the index moved. The fixture sets track and main modes, fills every row with a marker value so
 * unwritten cells show, and reads row 0 of each step list as ints. trackValueAllowed and
 * checkTrackPattern encode what each lane and mode may produce. Other tests trace exact patterns
 * from position 0, sweep all 512 start positions, count threshold hits over the whole table, and
 * check modes that are out of range or not finite.
 */
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"

#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"
#include "Stepcairn/Plugin/Engine/ZMLanePatterns.h"
#include "Stepcairn/Plugin/Engine/ZMRandomPatterns.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zmgridwarpenginerandomizers_test {
using Engine = ZMGridwarpEngine;
using Rows = std::array<ZMStepPattern, Engine::kNumLanes>;

namespace {

// Stored as modes to check that a value that is not finite falls back to the field's default.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The tie value: it carries the step before it on, so it is never valid on step 0.
constexpr int kTie = 26;
// Number of track-random modes per lane; a mode equal to the size is the first one past the list,
// which the sweeps also cover.
constexpr int kListSizes[Engine::kNumLanes] = {5, 7, 6, 8, 6, 6};  // track-random modes per lane
const char* const kLaneNames[Engine::kNumLanes] = {"Slice", "Loop", "Envelope", "Filter", "FX1", "FX2"};

// Formats a row as space-separated ints for failure messages.
std::string text(const ZMStepPattern& steps) {
    std::ostringstream out;
    for (int v : steps)
        out << v << ' ';
    return out.str();
}

// Steps 0, 4, 8 and 12.
bool onBeat(int k) {
    return k % 4 == 0;
}

// Compares as float because the tables hold floats; small ints convert exactly.
bool inTable(const float* table, std::size_t size, int v) {
    return std::find(table, table + size, static_cast<float>(v)) != table + size;
}
template <std::size_t N>
bool inTable(const float (&table)[N], int v) {
    return inTable(table, N, v);
}

// Inclusive on both ends.
bool in(int v, int low, int high) {
    return v >= low && v <= high;
}
// Filter values TIELAND may place: 1 to 10 and 16 to 20, so 11 to 15 fail.
bool filterMotion(int v) {
    return in(v, 1, 10) || in(v, 16, 20);
}
bool fx1Motion(int v) {
    return in(v, 5, 9) || in(v, 16, 20);
}
bool fx2Motion(int v) {
    return in(v, 5, 20);
}
bool envelopeMotion(int v) {
    return in(v, 1, 15) || v == 20;
}

// SetUp sets every lane's track mode to 0 except Loop, which gets 3; ThresholdsOverTheWholeTable
// calls it again to undo an earlier case's modes.
struct RandomizerTest : ::testing::Test {
    void SetUp() override {
        for (int lane = 0; lane < Engine::kNumLanes; ++lane)
            setTrackMode(lane, lane == Engine::kLoop ? 3.0f : 0.0f);
    }

    void setTrackMode(int lane, float mode) {
        engine.randomSettings[Engine::kFirstTrackRandomSetting + lane].store(mode);
    }
    void setMainMode(float mode, bool monophonic) {
        engine.randomSettings[Engine::kMainRandomSetting].store(mode);
        engine.monophonicMode.store(monophonic ? 1.0f : 0.0f);
    }
    // Reads row 0 of the lane's list, truncating each float value to int.
    ZMStepPattern row(int lane) const {
        ZMStepPattern steps{};
        for (int k = 0; k < 16; ++k)
            steps[k] = static_cast<int>(engine.stepLists[lane].getValue(0, k));
        return steps;
    }
    Rows rows() const {
        Rows all{};
        for (int lane = 0; lane < Engine::kNumLanes; ++lane)
            all[lane] = row(lane);
        return all;
    }
    // Writes one marker value to all 16 steps of every lane, so a cell a randomiser does not write
    // keeps the marker.
    void fill(float value) {
        for (ZMListLine& list : engine.stepLists)
            for (int k = 0; k < 16; ++k)
                list.setValue(0, k, value);
    }
    // Maps a lane index to its randomiser; any index past FX1 goes to randomizeCustom2.
    void randomizeLane(int lane) {
        switch (lane) {
        case Engine::kSlice:
            engine.randomizeSlice();
            break;
        case Engine::kLoop:
            engine.randomizeLoop();
            break;
        case Engine::kEnvelope:
            engine.randomizeEnvelope();
            break;
        case Engine::kFilter:
            engine.randomizeFilter();
            break;
        case Engine::kFX1:
            engine.randomizeCustom1();
            break;
        default:
            engine.randomizeCustom2();
            break;
        }
    }
    // Runs action from draw position start; answers the draws it took.
    std::uint32_t drawsOf(std::uint32_t start, const std::function<void()>& action) {
        // Each draw advances s_RandIndex by one (checked in MotionDraws), so the difference is the
        // draw count.
        s_RandIndex.store(start);
        action();
        return s_RandIndex.load() - start;
    }

    // Declared before engine, which is built from ctx.info, because members are initialised in
    // declaration order.
    testsupport::EffectContext ctx;
    Engine engine{ctx.info, nullptr};
};

// Whether value v may stand on step k of a lane's pattern for the lane's
// track-random mode (a mode past the list: the fill for other modes).
bool trackValueAllowed(int lane, int mode, int k, int v) {
    // Off passes for every lane and mode; shapes are checked in checkTrackPattern.
    if (v == 0)
        return true;
    if (lane == Engine::kSlice) {
        switch (mode) {
        case 0:
        case 1:
            return in(v, 1, 16);
        case 2:
            // For example, on step 5 only slices 1 to 4 may stand, and step 0 can only be off.
            return v < k && v != 13;  // slices recorded before the step
        case 3:
            return inTable(s_UnStraightSlices, v);
        case 4:
            return inTable(k % 2 ? s_UnStraightSlices : s_StraightSlices, v);
        default:
            return false;
        }
    }
    const bool fx2 = lane == Engine::kFX2;
    // Packs lane and mode into one label, so Filter (3) in mode 5 is case 35; every mode inside a
    // list has a case here.
    switch (lane * 10 + mode) {
    case 10:
    case 11:
    case 20:
    case 21:
    case 30:
    case 31:
    case 40:
    case 41:
    case 50:
    case 51:
        // Modes 0 and 1 of lanes Loop to FX2 allow 1 to 20, except that Envelope in mode 0 may not
        // use 16.
        return in(v, 1, 20) && !(lane == Engine::kEnvelope && mode == 0 && v == 16);
    case 12:
    case 13:
        return inTable(s_SmartLoops, v);
    case 14:
        return in(v, 16, 20);
    case 15:
        return onBeat(k) ? in(v, 1, 10) : in(v, 1, 20);
    case 16:
    case 44:
    case 54:
        // A tie is allowed anywhere but step 0; otherwise only 21 to 24.
        return (k > 0 && v == kTie) || in(v, 21, 24);
    case 22:
        return inTable(s_SmartEnvs, v);
    case 23:
        return inTable(s_AttackEnvs, v);
    case 24:
    case 37:
    case 45:
    case 55:
        return in(v, 1, 24);
    case 25:
        return in(v, 21, 24);
    case 32:
        return in(v, 11, 20) || (k > 0 && v == kTie);
    case 33:
        return in(v, 1, 5);
    case 34:
        return in(v, 6, 10);
    case 35:
        return filterMotion(v) || (k > 0 && v == kTie);
    case 36:
        return onBeat(k) ? in(v, 1, 10) : in(v, 1, 20);
    case 42:
    case 52:
        return (fx2 ? fx2Motion(v) : fx1Motion(v)) || (k > 0 && v == kTie);
    case 43:
    case 53:
        return in(v, 1, 20) || (k > 0 && v == kTie);
    default:
        // Reached only by modes at or past the list size, which allow 1 to 19.
        return mode >= kListSizes[lane] && in(v, 1, 19);
    }
}

// Structural rules of a lane pattern beyond single values.
void checkTrackPattern(int lane, int mode, const ZMStepPattern& s, const std::string& where) {
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(trackValueAllowed(lane, mode, k, s[k])) << where << " step " << k << ": " << text(s);
    const bool selectAll = mode == 0;
    const bool selectHalf = mode == 1;
    if (selectAll) {
        // Mode 0 puts one nonzero value on all 16 steps.
        EXPECT_TRUE(s[0] != 0 && std::count(s.begin(), s.end(), s[0]) == 16) << where << text(s);
    }
    if (selectHalf) {
        // Mode 1 leaves each step off or at the row's largest value, so at most one value appears.
        for (int v : s)
            EXPECT_TRUE(v == 0 || v == *std::max_element(s.begin(), s.end())) << where << text(s);
    }
    const bool tied = (lane == Engine::kLoop && mode == 6) || (lane == Engine::kFilter && mode == 5)
                      || ((lane == Engine::kFX1 || lane == Engine::kFX2) && (mode == 2 || mode == 4));
    if (tied) {
        // In these tied modes step 0 is never off.
        EXPECT_NE(0, s[0]) << where << text(s);
    }
    if (lane == Engine::kSlice && mode == 2) {
        EXPECT_EQ(0, s[15]) << where << text(s);
    }
    if (lane == Engine::kLoop && mode == 3) {
        // The nonzero steps alternate: if step 1 holds a value then steps 1, 3, ... 15 are set and
        // every even step is off; otherwise the even steps are set.
        const int odd = s[1] != 0 ? 1 : 0;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(k % 2 == odd, s[k] != 0) << where << text(s);
    }
    // Tie runs: after a value that may carry one, never longer than allowed.
    const bool talk = lane == Engine::kFilter && mode == 2;
    const bool smartFX = (lane == Engine::kFX1 || lane == Engine::kFX2) && mode == 3;
    if (talk || smartFX) {
        for (int k = 0; k < 16; ++k) {
            if (s[k] == 0 || s[k] == kTie)
                continue;
            int ties = 0;
            // Counts the consecutive ties after step k, stopping at the row's end.
            while (k + 1 + ties < 16 && s[k + 1 + ties] == kTie)
                ++ties;
            if (talk) {
                // Filter TALK lets a value of 15 or more carry up to 2 ties and a lower value
                // none.
                EXPECT_LE(ties, s[k] >= 15 ? 2 : 0) << where << text(s);
            } else {
                EXPECT_LE(ties, 3) << where << text(s);
                if (ties > 0) {
                    EXPECT_TRUE(lane == Engine::kFX2 ? fx2Motion(s[k]) : fx1Motion(s[k])) << where;
                }
            }
            if (k == 14) {
                EXPECT_LE(ties, 1) << where << text(s);
            }
        }
        // Step 0 never holds a tie in these modes.
        EXPECT_NE(kTie, s[0]) << where;
    }
}

}  // namespace

// Patterns worked out by hand from the first entries of the random table.
TEST_F(RandomizerTest, PatternsFromDrawPositionZero) {
    struct Expected {
        int lane;
        // Index of the first step compared; values are matched from there onward.
        int first;
        std::vector<int> values;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::uint32_t draws;
        std::vector<Expected> expected;
    };
    const std::vector<int> ones(16, 1);
    std::vector<Case> cases;
    // Every lane in mode 0 from position 0 takes one draw and writes 1 on all 16 steps.
    for (int lane = 0; lane < Engine::kNumLanes; ++lane)
        cases.push_back({kLaneNames[lane],
                         [this, lane] {
                             setTrackMode(lane, 0.0f);  // "SELECT100"
                             randomizeLane(lane);
                         },
                         1,
                         {{lane, 0, ones}}});
    cases.push_back({"Loop ON/OFF",
                     [this] {
                         setTrackMode(Engine::kLoop, 3.0f);
                         engine.randomizeLoop();
                     },
                     9,
                     {{Engine::kLoop, 0, {11, 0, 12, 0, 6, 0, 12, 0, 17, 0, 12, 0, 13, 0, 16, 0}}}});
    cases.push_back({"Filter TALK",
                     [this] {
                         setTrackMode(Engine::kFilter, 2.0f);
                         engine.randomizeFilter();
                     },
                     15,
                     {{Engine::kFilter, 0, {11, 14, 16, 15, 26, 26, 15, 26, 18, 26, 19, 26, 26, 14, 15, 26}}}});
    cases.push_back({"polyphonic TIELAND",
                     [this] {
                         setMainMode(4.0f, false);
                         engine.allRand();
                     },
                     105,
                     {{Engine::kLoop, 0, {0, 0, 0, 0, 0, 0, 0, 10, 26, 20, 26, 26, 0, 0, 15, 0}},
                      {Engine::kEnvelope, 0, std::vector<int>(16, 0)},
                      {Engine::kFilter, 0, {0, 0, 0, 0, 0, 0, 0, 0, 4, 26, 26, 18, 26, 26, 26, 0}},
                      {Engine::kFX1, 0, {0, 0, 6, 26, 9, 8, 26, 26, 0, 0, 0, 0, 0, 0, 0, 0}},
                      {Engine::kFX2, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 26, 12, 26, 0, 0}}}});
    cases.push_back({"monophonic TIELAND",
                     [this] {
                         setMainMode(4.0f, true);
                         engine.allRand();
                     },
                     20,
                     {{Engine::kFilter, 0, {8, 26, 26, 26, 9, 26, 26, 26, 26, 5, 26, 26, 0, 0, 0, 0}},
                      {Engine::kEnvelope, 12, {3, 26, 26, 2}}}});

    for (const Case& c : cases) {
        // The marker 7 fails any expected step that the case did not write.
        fill(7.0f);
        EXPECT_EQ(c.draws, drawsOf(0, c.act)) << c.name;
        for (const Expected& e : c.expected) {
            const ZMStepPattern steps = row(e.lane);
            for (std::size_t i = 0; i < e.values.size(); ++i)
                EXPECT_EQ(e.values[i], steps[e.first + i]) << c.name << " step " << e.first + i << ": " << text(steps);
        }
    }
}

// Polyphonic "TIELAND" from draw position 0: only a step that got a value
// draws its tie run, n = int(r x 3.5), and is followed by min(n + 1, 14 - k)
// ties, cut short only where a later value of the lane lands on them.
TEST_F(RandomizerTest, TieLandTiesFollowOnlyPlacedValues) {
    setMainMode(4.0f, false);
    fill(7.0f);
    drawsOf(0, [this] { engine.allRand(); });
    const Rows r = rows();
    struct Placed {
        int lane;
        int step;
        std::uint32_t tieDraw;  // position of the draw that sets the run
        int nextValue;          // step of the lane's next value, 16 when none
    };
    // Each entry is a step where a lane got a value, the position of the draw that sets its tie
    // run, and the step of that lane's next value (16 when there is none).
    const Placed placed[] = {
        {Engine::kFX1, 2, 20, 4},    {Engine::kFX1, 4, 32, 5},      {Engine::kFX1, 5, 39, 16},
        {Engine::kLoop, 7, 48, 9},   {Engine::kFilter, 8, 57, 11},  {Engine::kLoop, 9, 62, 14},
        {Engine::kFX2, 10, 73, 12},  {Engine::kFilter, 11, 78, 16}, {Engine::kFX2, 12, 87, 16},
        {Engine::kLoop, 14, 95, 16},
    };
    // Values outside ties and offs in Loop to FX2 must match the entries exactly, so no value goes
    // unlisted; Slice stays empty in TIELAND.
    int values = 0;
    for (int lane = Engine::kLoop; lane < Engine::kNumLanes; ++lane)
        for (int v : r[lane])
            values += v != 0 && v != kTie;
    EXPECT_EQ(static_cast<int>(std::size(placed)), values);
    for (const Placed& p : placed) {
        const ZMStepPattern& s = r[p.lane];
        const std::string where = std::string(kLaneNames[p.lane]) + " step " + std::to_string(p.step) + ": " + text(s);
        ASSERT_NE(0, s[p.step]) << where;
        ASSERT_NE(kTie, s[p.step]) << where;
        const int n = static_cast<int>(s_RandVals[p.tieDraw] * 3.5f);
        // For example, FX1 at step 2 with its next value at step 4 gives min(n + 1, 12, 1) = 1
        // whatever n is: step 3 ties and step 4 holds 9. Loop at step 14 gets min(n + 1, 0, 1) =
        // 0, so step 15 is not a tie.
        const int run = std::min({n + 1, std::max(14 - p.step, 0), p.nextValue - p.step - 1});
        for (int k = p.step + 1; k <= p.step + run; ++k)
            EXPECT_EQ(kTie, s[k]) << where;
        if (p.step + run + 1 < 16) {
            // The run ends exactly where computed: the next step is not a tie.
            EXPECT_NE(kTie, s[p.step + run + 1]) << where;
        }
    }
    // Steps 1 to 14 hold offs, where the drawn chances left them.
    bool off = false;
    for (int lane = Engine::kLoop; lane < Engine::kNumLanes; ++lane)
        for (int k = 1; k <= 14; ++k)
            off = off || r[lane][k] == 0;
    // At least one lane has an off somewhere on steps 1 to 14.
    EXPECT_TRUE(off);
}

// Every mode of every lane, and one past each list, from every position of
// the random table: values, shapes, draw counts, only the own row changed,
// and the same pattern from the same position.
TEST_F(RandomizerTest, EveryLaneModeFromEveryPosition) {
    // Draws taken by the modes with a fixed count, per lane; -1 varies.
    const int fixedDraws[Engine::kNumLanes][9] = {
        {1, 17, -1, -1, 2, 0},                // Slice, mode 5 past the list draws nothing
        {1, 17, 16, 9, 16, -1, -1, -1},       // Loop
        {-1, 17, 16, 16, -1, -1, -1},         // Envelope
        {1, 17, -1, 16, 16, -1, -1, 16, -1},  // Filter
        {1, 17, -1, -1, -1, 16, -1},          // FX1
        {1, 17, -1, -1, -1, 16, -1},          // FX2
    };
    // Entries left out of a row would be zero, but each row spells out every mode its sweep
    // reaches, from 0 to the list size.
    for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
        for (int mode = 0; mode <= kListSizes[lane]; ++mode) {
            // A stored 2.75 must act as mode 2.
            setTrackMode(lane, static_cast<float>(mode) + 0.75f);  // used truncated
            for (std::uint32_t start = 0; start < 512; ++start) {
                const std::string where = std::string(kLaneNames[lane]) + " mode " + std::to_string(mode) + " at "
                                          + std::to_string(start) + ": ";
                fill(7.0f);
                const std::uint32_t draws = drawsOf(start, [&] { randomizeLane(lane); });
                const Rows first = rows();
                fill(3.0f);
                ZMStepPattern markerRow;
                markerRow.fill(3);
                // Rerunning at start + 512 over a different marker must give the same draws and
                // row: positions wrap every 512 draws, and the result does not depend on what the
                // row held.
                ASSERT_EQ(draws, drawsOf(start + 512, [&] { randomizeLane(lane); })) << where;
                // Equal rows over the markers 7 and 3 also show the randomiser writes all 16 steps
                // of its lane.
                ASSERT_EQ(first[lane], row(lane)) << where;
                for (int other = 0; other < Engine::kNumLanes; ++other)
                    if (other != lane) {
                        // Other lanes keep marker 3: a lane randomiser writes only its own row.
                        ASSERT_EQ(markerRow, row(other));
                    }
                if (fixedDraws[lane][mode] >= 0) {
                    ASSERT_EQ(static_cast<std::uint32_t>(fixedDraws[lane][mode]), draws) << where;
                }
                checkTrackPattern(lane, mode, first[lane], where);
                // Stops at the first failing case so one fault does not repeat thousands of times.
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// Every main mode in both variants (and one past the list) from every
// position, with the lanes' track modes varying along.
TEST_F(RandomizerTest, EveryMainModeFromEveryPosition) {
    for (int variant = 0; variant < 2; ++variant) {
        const bool mono = variant == 1;
        for (int mode = 0; mode <= 6; ++mode) {
            setMainMode(static_cast<float>(mode), mono);
            for (std::uint32_t start = 0; start < 512; ++start) {
                const std::string where = std::string(mono ? "monophonic" : "polyphonic") + " mode "
                                          + std::to_string(mode) + " at " + std::to_string(start);
                int trackModes[Engine::kNumLanes];
                for (int lane = 0; lane < Engine::kNumLanes; ++lane) {
                    // Cycles each lane's track mode with the start position, covering every mode
                    // and the one past each list; for example, at start 10 Slice gets (10 + 0) % 6
                    // = 4.
                    trackModes[lane] = static_cast<int>((start + lane) % (kListSizes[lane] + 1));
                    setTrackMode(lane, static_cast<float>(trackModes[lane]));
                }
                fill(7.0f);
                const std::uint32_t draws = drawsOf(start, [&] { engine.allRand(); });
                const Rows r = rows();
                fill(3.0f);
                // Same start, different marker: the same draws and rows show allRand writes every
                // cell of every lane.
                ASSERT_EQ(draws, drawsOf(start, [&] { engine.allRand(); })) << where;
                ASSERT_EQ(r, rows()) << where;
                // allRand takes five draws before it applies any mode.
                ASSERT_GE(draws, 5u) << where;

                // Counts the lanes holding something at step k; with countTies false a tie does
                // not count.
                auto lanesWithValue = [&](int k, bool countTies) {
                    int n = 0;
                    for (const ZMStepPattern& s : r)
                        n += s[k] != 0 && (countTies || s[k] != kTie);
                    return n;
                };
                auto lane = [&](int l) { return r[l]; };
                switch (mode) {
                case 0:  // "SMART"
                    for (int k = 0; k < 16; ++k) {
                        EXPECT_EQ(0, r[Engine::kSlice][k]) << where;
                        const int v[] = {lane(1)[k], lane(2)[k], lane(3)[k], lane(4)[k], lane(5)[k]};
                        EXPECT_TRUE(v[0] == 0 || inTable(s_SmartLoops, v[0])) << where;
                        EXPECT_TRUE(v[1] == 0 || inTable(s_SmartEnvs, v[1])) << where;
                        EXPECT_TRUE(v[2] == 0 || inTable(s_SmartFilter, v[2])) << where;
                        EXPECT_TRUE(in(v[3], 0, 10) && in(v[4], 0, 10)) << where;
                        if (mono) {
                            // The monophonic variant keeps at most one lane per step.
                            EXPECT_LE(lanesWithValue(k, true), 1) << where;
                        }
                    }
                    break;
                case 1:  // "SPACE"
                    for (int l = 0; l < Engine::kNumLanes; ++l)
                        for (int v : r[l])
                            EXPECT_TRUE(l >= Engine::kFX1 ? in(v, 0, 5) : v == 0) << where << " lane " << l;
                    if (mono) {
                        for (int k = 0; k < 16; ++k)
                            EXPECT_LE(lanesWithValue(k, true), 1) << where;
                    }
                    break;
                case 2:  // "SINGLE": one kept value per lane
                    for (int l = 0; l < Engine::kNumLanes; ++l) {
                        std::set<int> values(r[l].begin(), r[l].end());
                        values.erase(0);
                        EXPECT_LE(values.size(), l == Engine::kSlice ? 0u : 1u) << where << " lane " << l;
                    }
                    if (mono) {
                        for (int k = 0; k < 16; ++k) {
                            EXPECT_LE(lanesWithValue(k, true), 1) << where;
                            if (!onBeat(k)) {
                                // In monophonic SINGLE every step off the beat holds exactly one
                                // lane.
                                EXPECT_EQ(1, lanesWithValue(k, true)) << where;
                            }
                        }
                    }
                    break;
                case 3:  // "RANDOLF"
                    for (int l = 0; l < Engine::kNumLanes; ++l)
                        for (int v : r[l])
                            EXPECT_TRUE(v == 0 || v == (l == Engine::kSlice ? 17 : 25)) << where;
                    if (mono) {
                        for (int k = 0; k < 16; ++k)
                            EXPECT_LE(lanesWithValue(k, true), 1) << where;
                    }
                    break;
                case 4:  // "TIELAND"
                    EXPECT_EQ(ZMStepPattern{}, r[Engine::kSlice]) << where;
                    for (int l = 1; l < Engine::kNumLanes; ++l) {
                        const std::function<bool(int)> valid[] = {[](int) { return false; },
                                                                  [](int v) { return in(v, 1, 20); },
                                                                  envelopeMotion,
                                                                  filterMotion,
                                                                  fx1Motion,
                                                                  fx2Motion};
                        for (int k = 0; k < 16; ++k) {
                            const int v = r[l][k];
                            EXPECT_TRUE(v == 0 || v == kTie || valid[l](v)) << where << " lane " << l;
                            if (!mono && k == 15) {
                                // In the polyphonic variant no tie ends on the last step.
                                EXPECT_NE(kTie, v) << where;
                            }
                            // A tie continues a value or a tie, never an off step.
                            if (!mono && v == kTie) {
                                EXPECT_TRUE(k > 0 && r[l][k - 1] != 0) << where << " lane " << l;
                            }
                        }
                    }
                    if (mono) {
                        for (int k = 0; k < 16; ++k) {
                            // Monophonic TIELAND fills each step with exactly one lane, and no
                            // lane opens with a tie.
                            EXPECT_EQ(1, lanesWithValue(k, true)) << where << " step " << k;
                            for (const ZMStepPattern& s : r)
                                EXPECT_TRUE(k > 0 || s[0] != kTie) << where;
                        }
                    }
                    break;
                case 5:  // "TRACK RANDOM"
                    for (int l = 0; l < Engine::kNumLanes; ++l)
                        for (int k = 0; k < 16; ++k)
                            EXPECT_TRUE(trackValueAllowed(l, trackModes[l], k, r[l][k])) << where << " lane " << l;
                    if (mono) {
                        for (int k = 0; k < 16; ++k)
                            EXPECT_LE(lanesWithValue(k, false), 1) << where;
                    }
                    break;
                default:  // past the list: everything off after the five kept draws
                    EXPECT_EQ(5u, draws) << where;
                    EXPECT_EQ(Rows{}, r) << where;
                    break;
                }
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

// "TRACK RANDOM" is the six lane randomisers in the order Slice, Loop,
// Filter, Envelope, FX1, FX2 after the five kept draws; the monophonic
// variant then keeps one lane's value per step, with one draw per step.
TEST_F(RandomizerTest, TrackRandomRunsTheLaneRandomisersInItsOrder) {
    // The order allRand uses: Filter runs before Envelope, unlike the lane index order.
    const int order[] = {Engine::kSlice, Engine::kLoop, Engine::kFilter, Engine::kEnvelope, Engine::kFX1, Engine::kFX2};
    // 2 and 5 for every lane; 5 is past Slice's list.
    for (const float modes : {2.0f, 5.0f}) {
        for (int lane = 0; lane < Engine::kNumLanes; ++lane)
            setTrackMode(lane, modes);
        const std::uint32_t start = 77;
        // Skips the five draws allRand takes first, so the lanes draw from where they would inside
        // allRand.
        s_RandIndex.store(start + 5);
        for (int lane : order)
            randomizeLane(lane);
        const Rows lanes = rows();
        const std::uint32_t laneDraws = s_RandIndex.load() - start;

        setMainMode(5.0f, false);
        EXPECT_EQ(laneDraws, drawsOf(start, [&] { engine.allRand(); })) << modes;
        EXPECT_EQ(lanes, rows()) << modes;

        setMainMode(5.0f, true);
        // The monophonic variant adds one thinning draw per step.
        EXPECT_EQ(laneDraws + 16, drawsOf(start, [&] { engine.allRand(); })) << modes;
        // The thinning draw of step k picks the first lane to look at; the
        // first lane from there with a value other than off or tie keeps it.
        Rows expected = lanes;
        for (int k = 0; k < 16; ++k) {
            // The draw at position start + laneDraws + k, wrapped to the table, times 5.9 gives a
            // lane 0 to 5; for example 0.5 gives int(2.95) = 2, so the search starts at Envelope,
            // then Filter, FX1, FX2, Slice, Loop.
            const int first = static_cast<int>(s_RandVals[(start + laneDraws + k) & 511] * 5.9f);
            for (int j = 0; j < Engine::kNumLanes; ++j) {
                const int keeper = (first + j) % Engine::kNumLanes;
                // Off and tie steps cannot be the keeper; if no lane qualifies, the step is left
                // as it is.
                if (lanes[keeper][k] == 0 || lanes[keeper][k] == kTie)
                    continue;
                for (int l = 0; l < Engine::kNumLanes; ++l)
                    if (l != keeper)
                        expected[l][k] = 0;
                break;
            }
        }
        EXPECT_EQ(expected, rows()) << modes;
    }
}

// Where a decision's draw lies at the same distance from the start position
// whatever came before, the 512 start positions hand it every table entry
// once: the number of starts on which the decision writes equals the number
// of entries that pass its threshold.
TEST_F(RandomizerTest, ThresholdsOverTheWholeTable) {
    // Counts the table entries that pass a test; with one decision draw per start, this equals the
    // number of starts that write.
    auto entries = [](const std::function<bool(float)>& passes) {
        return static_cast<int>(std::count_if(std::begin(s_RandVals), std::end(s_RandVals), passes));
    };
    auto above = [](float t) { return [t](float r) { return r > t; }; };
    auto below = [](float t) { return [t](float r) { return r < t; }; };
    auto fails = [](std::function<bool(float)> f) { return [f](float r) { return !f(r); }; };
    struct Case {
        const char* name;
        // A lane of -1 means mode is the main mode, with mono choosing the variant.
        int lane;  // track mode of this lane, or -1: main mode
        float mode;
        bool mono;
        // -1 counts a start when any lane writes the step.
        int checkLane;  // the cell counted
        int step;
        std::function<bool(float)> writes;
    };
    const Case cases[] = {
        {"Slice OFFBEAT", Engine::kSlice, 3, false, Engine::kSlice, 0, above(0.5f)},
        {"Loop other", Engine::kLoop, 9, false, Engine::kLoop, 0, above(0.7f)},
        {"Loop SELECT50 step 9", Engine::kLoop, 1, false, Engine::kLoop, 9, above(0.5f)},
        {"Loop SMART", Engine::kLoop, 5, false, Engine::kLoop, 0, above(0.6f)},
        {"Envelope CHAOS", Engine::kEnvelope, 4, false, Engine::kEnvelope, 0, above(0.5f)},
        {"Filter SELECT50 step 15", Engine::kFilter, 1, false, Engine::kFilter, 15, above(0.5f)},
        {"FX1 SMART", Engine::kFX1, 3, false, Engine::kFX1, 0, above(0.5f)},
        {"poly SMART Loop", -1, 0, false, Engine::kLoop, 0, below(0.35f)},
        {"poly SPACE FX2", -1, 1, false, Engine::kFX2, 0, below(0.6f)},
        {"poly SINGLE Loop", -1, 2, false, Engine::kLoop, 3, below(0.3f)},
        {"poly SINGLE Envelope", -1, 2, false, Engine::kEnvelope, 3, below(0.2f)},
        {"poly SINGLE FX1", -1, 2, false, Engine::kFX1, 3, below(0.3f)},
        {"poly RANDOLF Filter", -1, 3, false, Engine::kFilter, 5, below(0.35f)},
        {"poly RANDOLF Slice", -1, 3, false, Engine::kSlice, 5, below(0.1f)},
        {"poly TIELAND Loop", -1, 4, false, Engine::kLoop, 0, below(0.15f)},
        {"mono SMART", -1, 0, true, -1, 0, fails(below(0.5f))},
        {"mono SPACE", -1, 1, true, -1, 0, fails(below(0.5f))},
        {"mono SINGLE", -1, 2, true, -1, 0, fails(below(0.4f))},
        {"mono RANDOLF", -1, 3, true, -1, 0, above(0.2f)},
        {"mono TIELAND Filter", -1, 4, true, Engine::kFilter, 0,
         [](float r) {
             // int(r × 7.95) picks a choice from 0 to 7; for example r = 0.6 gives int(4.77) = 4,
             // which writes Filter's step 0.
             const int c = static_cast<int>(r * 7.95f);
             return c == 0 || c == 4 || c == 6 || c == 7;
         }},
        {"mono TIELAND FX1", -1, 4, true, Engine::kFX1, 0, [](float r) { return static_cast<int>(r * 7.95f) == 5; }},
    };
    for (const Case& c : cases) {
        // Earlier cases changed modes, so the fixture defaults are restored before each one.
        SetUp();
        if (c.lane >= 0)
            setTrackMode(c.lane, c.mode);
        else
            setMainMode(c.mode, c.mono);
        int written = 0;
        for (std::uint32_t start = 0; start < 512; ++start) {
            s_RandIndex.store(start);
            if (c.lane >= 0)
                randomizeLane(c.lane);
            else
                engine.allRand();
            const Rows r = rows();
            bool any = false;
            for (int l = 0; l < Engine::kNumLanes; ++l)
                if (c.checkLane < 0 || l == c.checkLane)
                    any |= r[l][c.step] != 0;
            // One count per start whose checked cell is not off.
            written += any;
        }
        EXPECT_EQ(entries(c.writes), written) << c.name;
    }
}

TEST_F(RandomizerTest, ModesOutsideTheLists) {
    // Loop mode 9: sparse values 1 to 19, above 0.7 on beats and 0.5 elsewhere.
    setTrackMode(Engine::kLoop, 9.0f);
    for (std::uint32_t start : {0u, 300u}) {
        ZMStepPattern expected{};
        // Rebuilds the pattern draw by draw: one chance draw per step, above 0.7 on beats and 0.5
        // elsewhere, then a value draw int(r × 18.5 + 1) from 1 to 19; for example r = 0.5 gives
        // int(10.25) = 10.
        std::uint32_t p = start;
        for (int k = 0; k < 16; ++k)
            if (s_RandVals[p++ & 511] > (onBeat(k) ? 0.7f : 0.5f))
                expected[k] = static_cast<int>(s_RandVals[p++ & 511] * 18.5f + 1.0f);
        fill(7.0f);
        // The draw count must match the draws used to rebuild the pattern, wrapping at 512.
        EXPECT_EQ(p - start, drawsOf(start, [&] { engine.randomizeLoop(); }));
        EXPECT_EQ(expected, row(Engine::kLoop)) << start;
    }

    // Slice mode 9: empty, no draw.
    setTrackMode(Engine::kSlice, 9.0f);
    fill(7.0f);
    // No draws, and every step is off.
    EXPECT_EQ(0u, drawsOf(40, [&] { engine.randomizeSlice(); }));
    EXPECT_EQ(ZMStepPattern{}, row(Engine::kSlice));

    // Main mode 6: every lane off after the five kept draws.
    for (bool mono : {false, true}) {
        setMainMode(6.0f, mono);
        fill(7.0f);
        // Only the five kept draws, then every lane is off in both variants.
        EXPECT_EQ(5u, drawsOf(40, [&] { engine.allRand(); }));
        EXPECT_EQ(Rows{}, rows());
    }
}

// A stored mode that is not finite is its field's default; a finite one
// beyond the int range is a mode outside the list.
TEST_F(RandomizerTest, ModesThatAreNotNumbersOrTooLarge) {
    struct Case {
        int lane;
        float mode;
        // The mode whose result the stored value must reproduce.
        float sameAs;
    };
    // NaN and ±infinity act as the lane's default (3 for Loop, 0 for the others); ±1e30 and 3e9,
    // beyond the int range, act as the out-of-list mode 9; -0.5 truncates to 0.
    const Case cases[] = {
        {Engine::kSlice, kNaN, 0.0f},   {Engine::kSlice, kInf, 0.0f}, {Engine::kSlice, 1e30f, 9.0f},
        {Engine::kSlice, -1e30f, 9.0f}, {Engine::kLoop, kNaN, 3.0f},  {Engine::kLoop, -kInf, 3.0f},
        {Engine::kLoop, 1e30f, 9.0f},   {Engine::kLoop, 3e9f, 9.0f},  {Engine::kEnvelope, kNaN, 0.0f},
        {Engine::kFilter, 1e30f, 9.0f}, {Engine::kFX1, kNaN, 0.0f},   {Engine::kFX2, -1e30f, 9.0f},
        {Engine::kFilter, -0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        // Reference run with the equivalent mode first; the bad value then runs from the same
        // position over a different marker.
        setTrackMode(c.lane, c.sameAs);
        const std::uint32_t draws = drawsOf(123, [&] { randomizeLane(c.lane); });
        const ZMStepPattern expected = row(c.lane);
        setTrackMode(c.lane, c.mode);
        fill(7.0f);
        EXPECT_EQ(draws, drawsOf(123, [&] { randomizeLane(c.lane); })) << c.lane << " " << c.mode;
        EXPECT_EQ(expected, row(c.lane)) << c.lane << " " << c.mode;
    }

    struct MainCase {
        float mode;
        float sameAs;
    };
    for (const MainCase c :
         {MainCase{kNaN, 0.0f}, MainCase{kInf, 0.0f}, MainCase{1e30f, 6.0f}, MainCase{-1e30f, 6.0f}}) {
        for (bool mono : {false, true}) {
            setMainMode(c.sameAs, mono);
            const std::uint32_t draws = drawsOf(200, [&] { engine.allRand(); });
            const Rows expected = rows();
            setMainMode(c.mode, mono);
            fill(7.0f);
            EXPECT_EQ(draws, drawsOf(200, [&] { engine.allRand(); })) << c.mode << " " << mono;
            EXPECT_EQ(expected, rows()) << c.mode << " " << mono;
        }
    }
    // Any monophonicMode other than 0 is the monophonic variant.
    setMainMode(4.0f, true);
    const std::uint32_t mono = drawsOf(9, [&] { engine.allRand(); });
    const Rows monoRows = rows();
    // NaN, a negative value and 0.25 all give the same draws and rows as 1.
    for (float m : {kNaN, -2.0f, 0.25f}) {
        engine.monophonicMode.store(m);
        EXPECT_EQ(mono, drawsOf(9, [&] { engine.allRand(); })) << m;
        EXPECT_EQ(monoRows, rows()) << m;
    }
}

TEST_F(RandomizerTest, AllInitTurnsEveryRowOffWithoutDrawing) {
    fill(7.0f);
    // allInit turns every row off without moving the draw index.
    EXPECT_EQ(0u, drawsOf(31, [&] { engine.allInit(); }));
    EXPECT_EQ(Rows{}, rows());
}

// Each motion draw must equal its generator applied to the table entry at the current position,
// and must advance the index by exactly one.
TEST(MotionDraws, EachTakesOneDrawOfItsGenerator) {
    struct Case {
        float (*draw)();
        int (*generator)(float);
    };
    const Case cases[] = {{getFilterMotionRnd, rndFilterMotion},
                          {getFX1MotionRnd, rndFX1Motion},
                          {getFX2MotionRnd, rndFX2Motion},
                          {getEnvMotionRnd, rndEnvelopeMotion}};
    for (const Case& c : cases) {
        for (std::uint32_t p = 0; p < 512; ++p) {
            s_RandIndex.store(p);
            ASSERT_EQ(static_cast<float>(c.generator(s_RandVals[p])), c.draw()) << p;
            ASSERT_EQ(p + 1, s_RandIndex.load());
        }
    }
    EXPECT_EQ(13.0f, pickSlice(s_StraightSlices, 1.0f));
    EXPECT_EQ(13.0f, pickSlice(s_StraightSlices, 0.76f));  // factor 3.99, not 3.9
    EXPECT_EQ(2.0f, pickSlice(s_UnStraightSlices, 0.0f));
    EXPECT_EQ(19.0f, pickFrom(s_SmartFilter, 1.0f));
}

}  // namespace zmgridwarpenginerandomizers_test
