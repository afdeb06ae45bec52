// Shatter filter: its grids and where it reads them, the LFO rates and the
// drive gate, the envelopes, the note the level opens, the silent start,
// the pulse a listener hears and that it is a low-pass.
#include "Shared/ZMLib/Filters/ZMShatter.h"

#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

}  // namespace

TEST(Shatter, InterfaceAndGrids) {
    EffectContext ctx;
    ZMShatter m(0, ctx.info);
    EXPECT_STREQ(m.effectName, "shatter");
    EXPECT_STREQ(m.getParameterName(0), "F");
    EXPECT_STREQ(m.getParameterName(1), "filt");
    EXPECT_FLOAT_EQ(m.getDefaultValue(0), 1.0f);
    EXPECT_FLOAT_EQ(m.getDefaultValue(1), 0.55f);
    EXPECT_TRUE(m.needsClock());
    char text[kZMValueTextSize];
    m.getParameterValueString(1, 0.55f, text);
    EXPECT_STREQ(text, "55.0 %");

    // Rows 0 ... 5 at 11 x row + column.
    struct Entry {
        int row, column;
        float frequency, damping;
    };
    const Entry entries[] = {{0, 0, 0.0f, 3.7269f},      {0, 5, 0.27351f, 2.8671f}, {2, 3, 0.45193f, 0.87778f},
                             {3, 1, 0.19119f, 0.68496f}, {5, 0, 0.0f, 0.37716f},    {5, 5, 1.0446f, 0.2865f}};
    for (const Entry& e : entries) {
        EXPECT_EQ(stextedit169table[11 * e.row + e.column], e.frequency) << e.row << " " << e.column;
        EXPECT_EQ(sftable202table[11 * e.row + e.column], e.damping) << e.row << " " << e.column;
    }
    // The 90 Hz values: 1800 / rate of the way from column 0 to 1 of row 0.
    const float d = 1800.0f / 44100.0f;
    EXPECT_FLOAT_EQ(m.getGain90(0), d * 0.066284f);
    EXPECT_FLOAT_EQ(m.getGain90(1), (1.0f - d) * 3.7269f + d * 3.5091f);
}

TEST(Shatter, LfoRates) {
    struct Case {
        float F, hz;
    };
    const Case cases[] = {{1.0f, 32.0f}, {0.0f, 1.0f / 16.0f}, {4.0f / 9.0f, 1.0f}, {2.0f, 32.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.F);
        EffectContext ctx;
        ZMShatter m(0, ctx.info);
        m.setParameter(0, c.F);
        EXPECT_NEAR(m.getLfoRate(), c.hz, c.hz * 1e-5);
        if (c.hz < 1.0f)
            continue;
        // The phase wraps after sample rate / rate samples.
        std::vector<float> l(1, 0.0f), r(1, 0.0f);
        long wraps = 0, first = -1, last = -1;
        float before = m.getLfoPhase();
        for (long n = 1; n <= 100000; ++n) {
            m.blockprocess(l.data(), r.data(), 1);
            if (m.getLfoPhase() < before) {
                ++wraps;
                if (first < 0)
                    first = n;
                last = n;
            }
            before = m.getLfoPhase();
        }
        ASSERT_GE(wraps, 2);
        EXPECT_NEAR(static_cast<double>(last - first) / static_cast<double>(wraps - 1), 44100.0 / c.hz,
                    44100.0 / c.hz * 1e-3);
    }
}

TEST(Shatter, SilentInputRestsAtTheBaseNoteAndRowFive) {
    for (float filt : {0.0f, 0.55f, 1.0f}) {
        SCOPED_TRACE(filt);
        EffectContext ctx;
        ZMShatter m(0, ctx.info);
        m.setParameter(1, filt);
        m.setdrywet(1.0f);
        EXPECT_FLOAT_EQ(m.getDepth(), 60.0f * (1.0f - filt));
        EXPECT_FLOAT_EQ(m.getBaseNote(), 120.0f - m.getDepth());
        StereoBuffer b(4096);
        EffectDriver driver(m, EffectCallForm::Block);
        driver.start(4096);
        driver.processBuffer(b, 256);
        EXPECT_EQ(m.getV(), 0.0f);
        EXPECT_FLOAT_EQ(m.getNoteIndex() - 36.0f, 60.0f + 60.0f * filt);
        EXPECT_EQ(m.getGridRead().row, 5.0f);
        EXPECT_EQ(testsupport::peak(b.left), 0.0);
    }
}

TEST(Shatter, NegativeGoingInputNeverRaisesTheFirstEnvelope) {
    EffectContext ctx;
    ZMShatter m(0, ctx.info);
    m.setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(22050, 8, 1.0f);
    for (std::size_t i = 0; i < b.size(); ++i) {
        b.left[i] = -std::fabs(b.left[i]);
        b.right[i] = -std::fabs(b.right[i]);
    }
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(22050);
    driver.processBuffer(b, 128);
    EXPECT_EQ(m.getPeak1(), 0.0f);
    EXPECT_EQ(m.getV(), 0.0f);
    EXPECT_TRUE(testsupport::allFinite(b));
}

TEST(Shatter, LfoAtOrBelowTheFloorGatesTheDrive) {
    // Find the part of the triangle at or below -0.8 (away from its edges).
    const float* tri = audiotable[eTriTable];
    int lowest = 0;
    for (int i = 0; i < 1024; ++i)
        if (tri[i] < tri[lowest])
            lowest = i;
    ASSERT_LT(tri[lowest], -0.85f);
    EffectContext ctx;
    ZMShatter m(0, ctx.info);
    m.setParameter(0, 0.0f);  // 1/16 Hz: the LFO barely moves
    m.setdrywet(1.0f);        // no dry signal
    m.setLfoPhase(static_cast<float>(lowest) / 1024.0f);
    StereoBuffer b = testsupport::makeNoise(2048, 3, 1.0f);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(2048);
    driver.processBuffer(b, 256);
    EXPECT_LE(m.getLfoValue(), -0.8f);
    EXPECT_EQ(m.getDrive(), 0.0f);
    EXPECT_EQ(testsupport::peak(b.left), 0.0);
    EXPECT_EQ(testsupport::peak(b.right), 0.0);
}

TEST(Shatter, SilentUntilSetdrywet) {
    EffectContext ctx;
    ZMShatter m(0, ctx.info);
    StereoBuffer b = testsupport::makeNoise(8192, 12, 1.0f);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(8192);
    driver.processBuffer(b, 256);
    EXPECT_EQ(testsupport::peak(b.left), 0.0);
    EXPECT_EQ(testsupport::peak(b.right), 0.0);
    m.setdrywet(0.0f);
    StereoBuffer dry = testsupport::makeNoise(1024, 13);
    const StereoBuffer input = dry;
    driver.processBuffer(dry, 256);
    EXPECT_TRUE(testsupport::sameSamples(dry.left, input.left));
}

TEST(Shatter, GridReadsStayInRowsAndColumnsZeroToFive) {
    // Loud and quiet input at every filt and several LFO rates, read after
    // every sample: the bilinear read's last entry (k + 12) is row 5, column 5
    // at most.
    int highestRow = 0, highestColumn = 0;
    for (float filt : {0.0f, 0.5f, 1.0f}) {
        for (float F : {0.0f, 0.6f, 1.0f}) {
            for (float level : {0.01f, 1.0f, 8.0f}) {
                EffectContext ctx(level > 4.0f ? 11050.0f : 44100.0f);
                ZMShatter m(0, ctx.info);
                m.setParameter(0, F);
                m.setParameter(1, filt);
                m.setdrywet(1.0f);
                StereoBuffer b = testsupport::makeNoise(8192, 5, level);
                for (std::size_t i = 0; i < b.size(); ++i) {
                    m.blockprocess(&b.left[i], &b.right[i], 1);
                    const int k = m.getGridRead().k;
                    ASSERT_GE(k, 0);
                    highestRow = std::max(highestRow, k / 11 + 1);
                    highestColumn = std::max(highestColumn, k % 11 + 1);
                    ASSERT_LE(k + 12, kShatterGridEntries - 1);
                }
                EXPECT_TRUE(testsupport::allFinite(b));
            }
        }
    }
    EXPECT_LE(highestRow, 5);
    EXPECT_LE(highestColumn, 5);
    EXPECT_GE(highestRow, 4);  // the reads do reach the upper rows
}

TEST(Shatter, LoudInputOpensTheFilterAndTheLfoPulsesIt) {
    EffectContext ctx;
    ZMShatter m(0, ctx.info);
    m.setParameter(0, 4.0f / 9.0f);  // 1 Hz
    m.setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(88200, 14, 0.5f);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.start(88200);
    float highestV = 0.0f;
    for (std::size_t pos = 0; pos < b.size(); pos += 256) {
        driver.process(&b.left[pos], &b.right[pos], static_cast<int>(std::min<std::size_t>(256, b.size() - pos)));
        highestV = std::max(highestV, m.getV());
    }
    EXPECT_GT(highestV, 0.3f);
    // 50 ms windows of the second second: loud while the LFO is high, near
    // silent while it sits below the floor.
    double loud = 0.0, quiet = 1e9;
    for (std::size_t at = 44100; at + 2205 <= b.size(); at += 2205) {
        const double level = testsupport::rms(std::span<const float>(b.left).subspan(at, 2205));
        loud = std::max(loud, level);
        quiet = std::min(quiet, level);
    }
    EXPECT_TRUE(testsupport::allFinite(b));
    EXPECT_GT(loud, 0.01);
    EXPECT_GT(loud, 30.0 * quiet);
}

// At its default settings a loud input opens the filter and the LFO pulses
// it, but it stays a low-pass: at the top of each pulse 150 Hz comes through
// at the input's level and 8 kHz far below it.
TEST(Shatter, IsALowPassAtItsDefaults) {
    auto make = [](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
        auto m = std::make_unique<ZMShatter>(0, info);
        m->setdrywet(1.0f);
        return m;
    };
    const auto gains = testsupport::sinePeakGains(make, {150.0, 8000.0}, EffectCallForm::Block, 1.0f);
    EXPECT_NEAR(gains[0].left, 0.0, 3.0);
    EXPECT_NEAR(gains[0].right, 0.0, 3.0);
    EXPECT_LE(gains[1].left, -20.0);
    EXPECT_LE(gains[1].right, -20.0);
}
