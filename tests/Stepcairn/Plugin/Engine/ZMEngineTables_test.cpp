/*
 * Checks the engine's static tables. These are the fixed random table with its shared atomic draw
 * counter, the motion curves with their bipolar flags, the envelope presets and the filter
 * break-point curves. A global environment reads ZMLIB::randStart before any test runs. The FX
 * preset tables stay default records until the first engine is built, so that check runs in a
 * death-test child process where nothing has filled them yet.
 */
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"

#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Stepcairn/Plugin/Engine/ZMGridwarpEngine.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// ZMLIB::randStart as static initialisation left it, taken before any test
// runs.
std::int32_t s_randStartAtLoad = 0;

// SetUp of a registered environment runs once before the first test, so the value it reads is the
// one left by static initialisation.
class LoadState : public testing::Environment {
public:
    void SetUp() override { s_randStartAtLoad = ZMLIB::randStart; }
};

// Registering during static initialisation makes the environment active for every test; gtest
// takes ownership of the object.
[[maybe_unused]] testing::Environment* const s_loadState = testing::AddGlobalTestEnvironment(new LoadState);

}  // namespace

// The table's first entries and randStart must be identical in every run, and every entry lies in
// [0, 1].
TEST(RandomTable, IsTheSameInEveryProcess) {
    const float first[4] = {0.0264968f, 0.3314419f, 0.5443732f, 0.2806862f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(first[i], s_RandVals[i], 1e-7) << "entry " << i;
    for (int i = 0; i < kNumRandVals; ++i) {
        EXPECT_GE(s_RandVals[i], 0.0f) << "entry " << i;
        EXPECT_LE(s_RandVals[i], 1.0f) << "entry " << i;
    }
    EXPECT_EQ(290327045, s_randStartAtLoad);
}

// Draw i returns entry i modulo the table size, so the 513th draw returns entry 0 again. The
// counter itself is not wrapped back to the table size; it reads 513.
TEST(RandomTable, DrawsWalkTheTableInOrder) {
    s_RandIndex.store(0);
    for (int i = 0; i < kNumRandVals; ++i)
        ASSERT_EQ(s_RandVals[i], getRandValue()) << "draw " << i;
    EXPECT_EQ(s_RandVals[0], getRandValue());
    EXPECT_EQ(513u, s_RandIndex.load());
}

// 0xFFFFFFFE modulo 512 is 510, so the next draws return entries 510 and 511. The 32-bit counter
// then wraps to 0, returns entry 0, and ends at 1.
TEST(RandomTable, PositionWrapsPastTheLargestCount) {
    s_RandIndex.store(0xFFFFFFFEu);
    EXPECT_EQ(s_RandVals[510], getRandValue());
    EXPECT_EQ(s_RandVals[511], getRandValue());
    EXPECT_EQ(s_RandVals[0], getRandValue());
    EXPECT_EQ(1u, s_RandIndex.load());
}

// Two threads make 100000 draws each. A total of 200000 shows that no increment of the shared
// counter was lost.
TEST(RandomTable, DrawsFromTwoThreadsAreAllCounted) {
    s_RandIndex.store(0);
    auto drawMany = [] {
        float sum = 0.0f;
        for (int i = 0; i < 100000; ++i)
            sum += getRandValue();
        return sum;
    };
    std::thread other(drawMany);
    drawMany();
    other.join();
    EXPECT_EQ(200000u, s_RandIndex.load());
}

namespace {

// One expected value: a curve index, a point index within that curve, and the value stored there.
struct CurvePoint {
    int curve;
    int point;
    float value;
};

}  // namespace

// Curve 0 is a ramp of i / 512 (256 gives 0.5), while the other curves step, fold or repeat within
// their 512 points. Curve 17 ends slightly above 1.
TEST(MotionCurves, PointsOfEveryShape) {
    const CurvePoint cases[] = {
        {0, 256, 0.5f},
        {0, 511, 511.0f / 512.0f},
        {1, 256, 0.25f},
        {2, 128, 0.5f},
        {3, 250, 0.0f},
        {3, 251, 0.5f},
        {3, 252, 1.0f},
        {4, 170, 0.0f},
        {4, 171, 0.5f},
        {4, 340, 0.5f},
        {4, 341, 1.0f},
        {5, 127, 0.0f},
        {5, 128, 0.25f},
        {5, 256, 0.25f},
        {5, 257, 0.75f},
        {5, 384, 1.0f},
        {6, 0, 0.0f},
        {7, 256, 1.0f},
        {10, 128, 0.0f},
        {10, 129, 1.0f},
        {11, 64, 0.5f},
        {11, 128, 1.0f},
        {12, 254, 0.0f},
        {12, 255, 0.5f},
        {12, 256, 1.0f},
        {13, 128, 0.5f},
        {13, 256, 1.0f},
        {13, 384, 0.5f},
        {14, 384, 0.25f},
        {15, 255, 0.99609375f},
        {15, 256, 0.0f},
        {15, 384, 0.5f},
        {16, 170, 0.0f},
        {16, 171, 1.0f},
        {16, 340, 1.0f},
        {16, 341, 0.0f},
        {17, 170, 510.0f / 512.0f},
        {17, 340, 0.0f},
        {17, 511, 1.001953125f},
        {18, 340, 0.0f},
        {19, 128, 1.0f},
        {19, 256, 0.0f},
        {19, 384, 1.0f},
        {19, 416, std::sqrt(96.0f / 128.0f)},
    };
    for (const CurvePoint& c : cases)
        EXPECT_FLOAT_EQ(c.value, motiondata[c.curve][c.point]) << "curve " << c.curve << " point " << c.point;
}

// Sine peaks and troughs appear at 128 and 384 for curve 6, at 192 for curve 8 and at 96 for curve
// 9. Only curves 6 to 9 are flagged bipolar. Indices outside the table, such as 20 and -1, are
// reported as not bipolar.
TEST(MotionCurves, SinesAndTheirFlags) {
    // The sines swing through one, two and four periods.
    EXPECT_NEAR(1.0f, motiondata[6][128], 1e-6);
    EXPECT_NEAR(-1.0f, motiondata[6][384], 1e-6);
    EXPECT_NEAR(-1.0f, motiondata[8][192], 1e-6);
    EXPECT_NEAR(-1.0f, motiondata[9][96], 1e-6);
    for (int c = 0; c < kNumMotionCurves; ++c) {
        EXPECT_EQ(c >= 6 && c <= 9 ? 1 : 0, motiondatabipo[c]) << "curve " << c;
        EXPECT_EQ(c >= 6 && c <= 9, isMotionBipolar(c)) << "curve " << c;
    }
    EXPECT_FALSE(isMotionBipolar(20));
    EXPECT_FALSE(isMotionBipolar(-1));
}

// Point 512 of every curve is a guard that repeats point 511. Curve 7 is flagged bipolar yet never
// goes below 0, so its lower bound stays 0.
TEST(MotionCurves, GuardRepeatsTheLastPointAndValuesStayInRange) {
    for (int c = 0; c < kNumMotionCurves; ++c) {
        EXPECT_EQ(motiondata[c][511], motiondata[c][512]) << "curve " << c;
        const float low = isMotionBipolar(c) && c != 7 ? -1.0f : 0.0f;
        // Curve 17 and its square root end slightly above 1.
        const float high = c == 17 ? 1.001953125f : (c == 18 ? std::sqrt(1.001953125f) : 1.0f);
        for (int i = 0; i < kMotionCurvePoints; ++i) {
            ASSERT_GE(motiondata[c][i], low - 1e-6f) << "curve " << c << " point " << i;
            ASSERT_LE(motiondata[c][i], high + 1e-6f) << "curve " << c << " point " << i;
        }
    }
    // Curve 3 passes through 0.5 at exactly one point, between its runs of 0 and 1.
    int halves = 0;
    for (int i = 0; i < kMotionCurvePoints; ++i)
        halves += motiondata[3][i] == 0.5f ? 1 : 0;
    EXPECT_EQ(1, halves);
    // getMotionData returns the curve's row, or null for an index outside the table.
    EXPECT_EQ(&motiondata[5][0], getMotionData(5));
    EXPECT_EQ(nullptr, getMotionData(20));
    EXPECT_EQ(nullptr, getMotionData(-1));
}

// Only motion 0 varies between the 20 envelope presets. Motions 1 to 4 are static (mode 0) with
// fixed start values and a second value of 0.5. Every motion has 0.25 for both parameters,
// attribute 4 is 0, keys 0 to 3 are absent, and the type is 0.
TEST(EnvelopePresets, VolumeMotionPerPresetOnCommonDefaults) {
    struct Volume {
        float start, end;
        int mode;
    };
    const Volume expected[kNumEnvelopePresets] = {
        {0, 0.5f, 1},  {0.5f, 0, 1}, {0, 0.5f, 14}, {0.5f, 0, 14},    {0.5f, 0, 18}, {0, 0.5f, 2},  {0.5f, 0, 3},
        {0, 0.5f, 3},  {0.5f, 0, 2}, {0.5f, 0, 19}, {0.5f, 0.25f, 8}, {0, 0.75f, 8}, {0.5f, 0, 15}, {0, 0.5f, 15},
        {0.5f, 0, 20}, {0, 0.5f, 0}, {0.5f, 0, 4},  {0, 0.5f, 4},     {0.5f, 0, 17}, {0.5f, 0, 16},
    };
    // getEnvelopeStaticData hands out the table itself, not a copy.
    ASSERT_EQ(s_EnvelopeData, getEnvelopeStaticData());
    for (int n = 0; n < kNumEnvelopePresets; ++n) {
        SCOPED_TRACE(testing::Message() << "preset " << n + 1);
        const ZM_SLM_SPECIAL& p = s_EnvelopeData[n];
        EXPECT_EQ(expected[n].start, p.motions[0].startValue);
        EXPECT_EQ(expected[n].end, p.motions[0].endValue);
        EXPECT_EQ(expected[n].mode, p.motions[0].mode);
        EXPECT_EQ(0.5f, p.motions[1].startValue);
        EXPECT_EQ(0.0f, p.motions[2].startValue);
        EXPECT_EQ(0.0f, p.motions[3].startValue);
        EXPECT_EQ(1.0f, p.motions[4].startValue);
        for (int k = 1; k < 5; ++k) {
            EXPECT_EQ(0, p.motions[k].mode);
            EXPECT_EQ(0.5f, p.motions[k].endValue);
        }
        for (const ZMParamMotion& m : p.motions) {
            EXPECT_EQ(0.25f, m.motionParam1);
            EXPECT_EQ(0.25f, m.motionParam2);
        }
        EXPECT_EQ(std::optional<int>(0), p.findAttribute(4));
        for (int k = 0; k < 4; ++k)
            EXPECT_FALSE(p.hasAttribute(k));
        EXPECT_EQ(0, p.type);
    }
}

namespace {

// In a process where no engine has been built yet: the tables hold default
// records, and the first engine fills every record of both. Answers the
// number of records that break this.
int defaultsUntilTheFirstEngine() {
    // A record counts as wrong once if it is already filled before the engine exists, and once if
    // it is still default after the engine is built.
    int wrong = 0;
    for (int n = 0; n < kNumFXPresets; ++n) {
        wrong += !(ZM_SLM_SPECIAL() == s_SpecialData[n]);
        wrong += !(ZM_SLM_SPECIAL() == s_SpecialData2[n]);
    }
    testsupport::EffectContext ctx;
    // Constructing the engine is the only step between the two checks, so any change to the tables
    // comes from it.
    const ZMGridwarpEngine engine(ctx.info, nullptr);
    for (int n = 0; n < kNumFXPresets; ++n) {
        wrong += ZM_SLM_SPECIAL() == s_SpecialData[n];
        wrong += ZM_SLM_SPECIAL() == s_SpecialData2[n];
    }
    if (wrong != 0)
        std::fprintf(stderr, "%d preset records are wrong\n", wrong);
    // The result becomes the child's exit code: 0 when every record behaved, otherwise 1.
    return wrong == 0 ? 0 : 1;
}

}  // namespace

// Whatever this process has built before: the check runs in a fresh one.
TEST(FxPresetTables, HoldDefaultRecordsUntilAnEngineFillsThem) {
    // The threadsafe style re-runs the test binary for this one test, so the child's tables are
    // untouched by tests that ran earlier in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the exit code is checked; the empty pattern accepts any stderr output.
    EXPECT_EXIT(std::exit(defaultsUntilTheFirstEngine()), testing::ExitedWithCode(0), "");
}

// Presets are numbered from 1, so getBPCurve takes preset − 1. For example, preset 1 reads (1 −
// 0.5)³ = 0.125 at the middle, preset 2 reads 1 − 0.7² = 0.51 at 0.3, and preset 3 falls linearly
// from 1 to 0.
TEST(FilterCurves, ReadsAtRunPositions) {
    struct Read {
        int preset;
        float p;
        float value;
    };
    const Read cases[] = {
        {3, 0.5f, 0.5f},   {3, 1.0f, 0.0f},  {3, 0.0f, 1.0f},  {4, 0.5f, 0.01f},   {9, 0.5f, 0.81f},  {5, 0.5f, 0.81f},
        {4, 0.0f, 0.81f},  {4, 1.0f, 0.81f}, {9, 0.0f, 0.01f}, {10, 0.25f, 0.81f}, {10, 0.5f, 0.01f}, {1, 0.0f, 1.0f},
        {1, 0.5f, 0.125f}, {1, 1.0f, 0.0f},  {2, 0.3f, 0.51f}, {6, 0.7f, 0.343f},  {8, 0.25f, 0.25f},
    };
    for (const Read& c : cases)
        EXPECT_NEAR(c.value, getBPCurve(c.preset - 1)->read(c.p), 1e-6) << "preset " << c.preset << " at " << c.p;
}

TEST(FilterCurves, SizesAndModes) {
    // The first ten presets span 10, 1, 21 or 43 steps, and presets 6 to 10 repeat the sizes of 1
    // to 5.
    const float lastIndex[10] = {10, 10, 1, 21, 43, 10, 10, 1, 21, 43};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(lastIndex[n], sFilterCurves[n].lastIndex) << "preset " << n + 1;
        // The slot count is lastIndex + 1 points plus one guard, so lastIndex 43 gives 45 slots.
        EXPECT_EQ(static_cast<std::uint32_t>(lastIndex[n]) + 2, sFilterCurves[n].slots);
        // The guard repeats the last point.
        const ZMBreakPointCurve& c = sFilterCurves[n];
        EXPECT_EQ(c.points[c.slots - 2], c.points[c.slots - 1]) << "preset " << n + 1;
    }
    for (int n = 0; n < kNumFilterCurves; ++n) {
        // Filter modes by preset: 1 to 5 use mode 2, 6 to 10 mode 0, 11 to 18 mode 1, and 19 and
        // 20 mode 0.
        const int mode = n < 5 ? 2 : (n < 10 ? 0 : (n < 18 ? 1 : 0));
        EXPECT_EQ(mode, s_FilterMode[n]) << "preset " << n + 1;
    }
    // Presets 11 to 18 each hold a single zero point plus its guard.
    for (int n = 10; n < 18; ++n) {
        EXPECT_EQ(3u, sFilterCurves[n].slots);
        EXPECT_EQ(0.0f, sFilterCurves[n].points[0]);
        EXPECT_EQ(0.0f, sFilterCurves[n].points[1]);
    }
    // Presets 19 and 20 are empty curves: one slot and no point storage.
    for (int n = 18; n < 20; ++n) {
        EXPECT_EQ(1u, sFilterCurves[n].slots);
        EXPECT_EQ(nullptr, sFilterCurves[n].points);
    }
    // Preset 7 stores the same points as preset 1.
    for (std::uint32_t i = 0; i < sFilterCurves[0].slots; ++i)
        EXPECT_EQ(sFilterCurves[0].points[i], sFilterCurves[6].points[i]);
    // Index 20 lies past the last curve, so getBPCurve returns null.
    EXPECT_EQ(nullptr, getBPCurve(20));
}
