/*
 * Checks the wave tables against exact formulas and measured design marks. Tables 1, 6, 7 and 8
 * follow a rule (sine, falling ramp, square, triangle) and must match float for float. Tables 0
 * and 2 to 5 are designs checked at sampled points, at their global extremes, by mean absolute
 * value, and by a Fourier check. That check keeps every harmonic above each table's limit at least
 * 100 dB below the fundamental. Every table also has a wrap point after its last index and a step
 * table of forward differences with special ends.
 */
#include "Shared/ZMLib/DSP/ZMWaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

struct Mark {
    int index;
    float value;
};

enum class Extreme { None, Max, Min };

// Expectations for one designed table: its index in audiotable, the highest harmonic allowed,
// samples it must hit within 1e-4, and points that must be its global maximum or minimum.
struct DesignedTable {
    int table;
    int harmonicLimit;
    std::vector<Mark> marks;
    std::vector<std::pair<int, Extreme>> extremes;
    float meanAbs;  // 0: not checked
};

// Built once on first use and shared by the tests that follow.
const std::vector<DesignedTable>& designedTables() {
    static const std::vector<DesignedTable> t = {
        {0,
         511,
         {{0, 0.98145f},
          {1, 0.99997f},
          {256, 0.43338f},
          {512, -0.055786f},
          {768, -0.46344f},
          {1022, -0.80069f},
          {1023, -0.48764f}},
         {{1022, Extreme::Min}},
         0.45050138f},
        {2,
         511,
         {{0, 0.99796f}, {256, 0.8316f}, {512, -0.99814f}, {768, -0.83176f}, {1023, -0.69363f}},
         {},
         0.83637053f},
        {3,
         64,
         {{0, 0.003143f}, {256, 0.85342f}, {278, 0.91931f}, {512, -0.002197f}, {768, -0.85254f}, {791, -0.91937f}},
         {{278, Extreme::Max}, {791, Extreme::Min}},
         0.46326768f},
        {4,
         160,
         {{0, 0.12726f},
          {19, 0.99765f},
          {256, 0.84479f},
          {512, -0.067902f},
          {531, -0.99762f},
          {768, -0.84497f},
          {1023, -0.18124f}},
         {{19, Extreme::Max}, {531, Extreme::Min}},
         0.0f},
        {5,
         320,
         {{0, 0.20563f},
          {5, 0.99664f},
          {256, 0.59613f},
          {512, -0.073334f},
          {768, -0.62482f},
          {953, -0.76251f},
          {1023, -0.28271f}},
         {{5, Extreme::Max}, {953, Extreme::Min}},
         0.0f},
    };
    return t;
}

// Correlates the table with a cosine and a sine at harmonic k; scaling the magnitude by 2 / N
// turns it into a peak amplitude, so a unit sine at k = 1 gives 1.
double harmonicAmplitude(const float* t, int k) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < kWaveTablePoints; ++i) {
        const double th = 2.0 * std::numbers::pi * k * i / kWaveTablePoints;
        re += t[i] * std::cos(th);
        im += t[i] * std::sin(th);
    }
    return std::hypot(re, im) * 2.0 / kWaveTablePoints;
}

}  // namespace

TEST(ZMWaveTables, RuleTablesAreExact) {
    for (int i = 0; i < kWaveTablePoints; ++i) {
        EXPECT_EQ(static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 1024.0)), audiotable[1][i]) << i;
        EXPECT_EQ(static_cast<float>(1.0 - i / 512.0), audiotable[6][i]) << i;
        EXPECT_EQ(i < 512 ? 1.0f : -1.0f, audiotable[7][i]) << i;
        // Triangle by rule: 0 at i = 0, 1 at 256, 0 at 512, -1 at 768, rising back toward 0 at
        // 1023.
        const double tri = i <= 256 ? i / 256.0 : (i <= 768 ? (512.0 - i) / 256.0 : (i - 1024.0) / 256.0);
        EXPECT_EQ(static_cast<float>(tri), audiotable[8][i]) << i;
    }
    // 1 - 1023 / 512 = -0.998046875: the ramp stops one step short of -1.
    EXPECT_FLOAT_EQ(-0.998047f, audiotable[6][1023]);
}

TEST(ZMWaveTables, DesignedTablesMeetTheirMarks) {
    for (const DesignedTable& d : designedTables()) {
        const float* t = audiotable[d.table];
        for (const Mark& m : d.marks)
            EXPECT_NEAR(m.value, t[m.index], 1e-4f) << "table " << d.table << " point " << m.index;
        // Each marked extreme must be matched or beaten by no point of the table.
        for (const auto& [index, kind] : d.extremes) {
            for (int i = 0; i < kWaveTablePoints; ++i) {
                if (kind == Extreme::Max)
                    ASSERT_LE(t[i], t[index]) << "table " << d.table << " point " << i;
                else
                    ASSERT_GE(t[i], t[index]) << "table " << d.table << " point " << i;
            }
        }
        if (d.meanAbs > 0.0f) {
            double sum = 0.0;
            for (int i = 0; i < kWaveTablePoints; ++i)
                sum += std::fabs(t[i]);
            // The measured mean may stray 1 % from the stored one, but getWaveIntegral must return
            // the stored value exactly.
            EXPECT_NEAR(d.meanAbs, sum / kWaveTablePoints, 0.01 * d.meanAbs) << "table " << d.table;
            EXPECT_EQ(d.meanAbs, getWaveIntegral(static_cast<eTableEnumeration>(d.table)));
        }
    }
}

TEST(ZMWaveTables, DesignedTablesAreBandLimited) {
    for (const DesignedTable& d : designedTables()) {
        const float* t = audiotable[d.table];
        const double fundamental = harmonicAmplitude(t, 1);
        ASSERT_GT(fundamental, 0.1);
        for (int k = d.harmonicLimit + 1; k <= kWaveTablePoints / 2; ++k) {
            // At the Nyquist harmonic the cosine term has no mirror image, so the 2 / N scaling
            // doubles it; halving gives the true amplitude.
            const double a = k == kWaveTablePoints / 2 ? harmonicAmplitude(t, k) / 2.0 : harmonicAmplitude(t, k);
            // 1e-5 of the fundamental is 100 dB down.
            ASSERT_LT(a, fundamental * 1e-5) << "table " << d.table << " harmonic " << k;
        }
    }
}

TEST(ZMWaveTables, WrapPointsAndStepTables) {
    for (int t = 0; t < kWaveTableCount; ++t) {
        const float* v = audiotable[t];
        const float* s = audiotablestep[t];
        // Each table repeats its first value one past its end, so an interpolating reader can take
        // v[i + 1] at the last index.
        EXPECT_EQ(v[0], v[kWaveTablePoints]) << t;
        const bool alias = t == 4 || t == 5;
        const bool ringModulator = t >= 6;
        for (int i = 0; i < kWaveTablePoints - 1; ++i)
            ASSERT_EQ(v[i + 1] - v[i], s[i]) << t << " " << i;
        // Tables 4 and 5 end their step table with a step from v[1023] to zero, not to the wrap
        // value.
        EXPECT_EQ(alias ? -v[1023] : v[1024] - v[1023], s[1023]) << t;
        // Tables 6 and up store 0 as the step at index 1024; the rest repeat the first step.
        EXPECT_EQ(ringModulator ? 0.0f : s[0], s[1024]) << t;
    }
}

TEST(ZMWaveTables, AccessorsNamesAndPureSquare) {
    EXPECT_STREQ("saw", getTableName(0));
    EXPECT_STREQ("tri", getTableName(3));
    EXPECT_STREQ("empty", getTableName(4));
    EXPECT_EQ(audiotable[1], getSineTableRM());
    EXPECT_EQ(audiotablestep[1], getSineStepRM());
    EXPECT_EQ(audiotable[6], getSawTableRM());
    EXPECT_EQ(audiotable[8], getTriTableRM());
    EXPECT_EQ(audiotablestep[7], getSquareStepRM());
    EXPECT_EQ(audiotable[4], getSquareAliasTable());
    EXPECT_EQ(audiotablestep[5], getSawAliasStep());
    EXPECT_EQ(audiotable[3], getTable(3));
    // An index past the tables gives null for both values and steps.
    EXPECT_EQ(nullptr, getTable(9));
    EXPECT_EQ(nullptr, getTableStep(9));
    // 0.63661778 is about 2/pi, the mean absolute value of a sine.
    EXPECT_FLOAT_EQ(0.63661778f, getWaveIntegral(eSineTable));

    // The pure square tables are filled here before they are read.
    fillPureSquareTables();
    const float* sq = getPureSquare();
    const float* st = getPureSquareStep();
    for (int i = 0; i < kWaveTablePoints; ++i) {
        ASSERT_EQ(i < 512 ? 1.0f : -1.0f, sq[i]);
        ASSERT_EQ(sq[i + 1] - sq[i], st[i]);
    }
    EXPECT_EQ(1.0f, sq[1024]);
    // The step at 511 goes from 1 to -1; the one at 1023 goes from -1 back to the wrap value 1.
    EXPECT_EQ(-2.0f, st[511]);
    EXPECT_EQ(2.0f, st[1023]);
}
