/*
 * Checks the values ZMSystemInfo derives from sample rate, control rate and tempo, and its
 * start-up state and clamping. It also checks QXSystemInfo's step length, which changes only
 * through updateSamplesPerStep. Each setter recomputes the dependent fields, and most cases build
 * a fresh object so earlier settings cannot carry over.
 */
#include "Shared/ZMLib/Services/ZMInitInterface.h"
#include "Shared/ZMLib/SystemInfo/QXSystemInfo.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The tolerance is relative (2 parts per million of the expected value), so the same check works
// for fields from about 1e-5 up to about 7000.
void expectRel(double expected, double actual, const char* what) {
    EXPECT_NEAR(expected, actual, std::fabs(expected) * 2e-6) << what;
}

}  // namespace

TEST(SystemInfo, BeatValuesAtLibraryAndProductControlRates) {
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    EXPECT_EQ(120.0, info.tempo);
    EXPECT_EQ(44100.0f, info.sampleRate);
    EXPECT_EQ(200, info.cRateInt);
    // samplesPerBeat is 44100 × 60 / 120 = 22050, and dividing that by the control rate of 200
    // gives 110.25 ticks per beat.
    EXPECT_DOUBLE_EQ(22050.0, info.samplesPerBeat);
    EXPECT_EQ(22050.0f, info.samplesPerBeatF);
    EXPECT_DOUBLE_EQ(110.25, info.cTicksPerBeat);
    EXPECT_FLOAT_EQ(110.25f, info.cTicksPerBeatF);

    // The control rate is set before the tempo, and each setter recomputes. At 80 BPM that gives
    // 44100 × 60 / 80 = 33075 samples, and 33075 / 32 = 1033.59375 ticks per beat.
    info.setCRate(32);
    info.setTempo(80.0);
    EXPECT_DOUBLE_EQ(33075.0, info.samplesPerBeat);
    EXPECT_EQ(33075.0f, info.samplesPerBeatF);
    EXPECT_DOUBLE_EQ(1033.59375, info.cTicksPerBeat);
    EXPECT_EQ(1033.59375f, info.cTicksPerBeatF);
    EXPECT_EQ(1.0f / 32.0f, info.cRateInv);
}

TEST(SystemInfo, DerivedRateFields) {
    struct Case {
        float sampleRate;
        int cRate;
        double cTicksPerMs, samplesPerMs, factor, time1024, cPeriod;
        double factors[4];
        double srOver2Pi;
    };
    // The expected values follow from the inputs. cTicksPerMs is rate / 1000 / cRate, for example
    // 44100 / 1000 / 200 = 0.2205. The factor is rate / 44100, time1024 is 1024 / rate, and
    // cPeriod is cRate / rate. The four factors are 1, 2, 2π and π over the rate, and srOver2Pi is
    // rate / 2π.
    const Case cases[] = {
        {44100.0f,
         200,
         0.2205,
         44.1,
         1.0,
         0.023219954648526078,
         0.0045351473922902496,
         {2.2675736961451248e-05, 4.5351473922902495e-05, 0.00014247585730565955, 7.123792865282977e-05},
         7018.732990352584},
        {48000.0f,
         200,
         0.24,
         48.0,
         1.08843537414966,
         0.021333333333333333,
         0.004166666666666667,
         {2.0833333333333333e-05, 4.1666666666666665e-05, 0.0001308996938995747, 6.544984694978735e-05},
         7639.437268410977},
        {48000.0f,
         32,
         1.5,
         48.0,
         1.08843537414966,
         0.021333333333333333,
         0.0006666666666666666,
         {2.0833333333333333e-05, 4.1666666666666665e-05, 0.0001308996938995747, 6.544984694978735e-05},
         7639.437268410977},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, control rate " << c.cRate);
        ZMSystemInfo info(1, nullptr, nullptr, nullptr);
        info.setSampleRate(c.sampleRate);
        info.setCRate(c.cRate);
        EXPECT_EQ(static_cast<int>(c.sampleRate), info.sampleRateInt);
        expectRel(c.cTicksPerMs, info.cTicksPerMs, "cTicksPerMs");
        expectRel(c.samplesPerMs, info.samplesPerMs, "samplesPerMs");
        expectRel(c.factor, info.sampleRateFactor, "sampleRateFactor");
        expectRel(c.time1024, info.time1024, "time1024");
        expectRel(c.time1024, info.time1024b, "time1024b");
        expectRel(c.cPeriod, info.cPeriod, "cPeriod");
        for (int i = 0; i < 4; ++i)
            expectRel(c.factors[i], info.sampleRateFactors[i], "sampleRateFactors");
        expectRel(c.srOver2Pi, info.srOver2Pi, "srOver2Pi");
        expectRel(c.sampleRate * 0.5, info.samplesPerBeat, "samplesPerBeat at 120 BPM");
    }
}

TEST(SystemInfo, SampleRateRange) {
    struct Case {
        float hz;
        bool accepted;
    };
    // The accepted range is 11050 to 196000 Hz inclusive. Zero, negative and NaN values are
    // rejected along with the out-of-range ones.
    const Case cases[] = {{11049.0f, false},  {8000.0f, false}, {11050.0f, true},   {196000.0f, true},
                          {196001.0f, false}, {0.0f, false},    {-44100.0f, false}, {NAN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        ZMSystemInfo info(1, nullptr, nullptr, nullptr);
        info.setSampleRate(c.hz);
        if (c.accepted) {
            EXPECT_EQ(c.hz, info.sampleRate);
            EXPECT_EQ(static_cast<int>(c.hz), info.sampleRateInt);
            EXPECT_FLOAT_EQ(c.hz / 44100.0f, info.sampleRateFactor);
            EXPECT_DOUBLE_EQ(c.hz * 0.5, info.samplesPerBeat);
        } else {
            EXPECT_EQ(44100.0f, info.sampleRate);
            EXPECT_EQ(44100, info.sampleRateInt);
            EXPECT_EQ(1.0f, info.sampleRateFactor);
            EXPECT_DOUBLE_EQ(22050.0, info.samplesPerBeat);
            EXPECT_FLOAT_EQ(0.2205f, info.cTicksPerMs);
        }
    }
}

TEST(SystemInfo, TempoLimits) {
    struct Case {
        double bpm;
        double stored;
    };
    // Tempos below 45 are raised to 45. Tempos of 500 or more, NaN and infinity fall back to 120
    // rather than being clamped.
    const Case cases[] = {{30.0, 45.0},   {-10.0, 45.0},   {45.0, 45.0}, {500.0, 120.0},
                          {499.9, 499.9}, {1000.0, 120.0}, {NAN, 120.0}, {INFINITY, 120.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        QXSystemInfo info(nullptr, nullptr, nullptr);
        info.setTempo(c.bpm);
        EXPECT_EQ(c.stored, info.tempo);
        EXPECT_DOUBLE_EQ(44100.0 * 60.0 / c.stored, info.samplesPerBeat);
        // The step length is its writers' business.
        EXPECT_EQ(22050.0, info.samplesPerStep);
        EXPECT_EQ(22050, info.samplesPerStepInt);
    }
}

// The same object is reused, so both the 0 and the -32 attempts must leave the default rate of 200
// in place and avoid a division that makes cTicksPerMs non-finite.
TEST(SystemInfo, ControlRateBelowOneIsIgnored) {
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    for (int bad : {0, -32}) {
        info.setCRate(bad);
        EXPECT_EQ(200.0f, info.cRate);
        EXPECT_TRUE(std::isfinite(info.cTicksPerMs));
    }
}

TEST(SystemInfo, SemitoneRatios) {
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    // Row 128 is the unison ratio, so row m holds 2^((m - 128) / 12). Rows 116 and 140 are one
    // octave down and up, and row 32 is eight octaves down.
    EXPECT_EQ(1.0f, info.semitoneRatios[128][0]);
    EXPECT_FLOAT_EQ(2.0f, info.semitoneRatios[140][0]);
    EXPECT_FLOAT_EQ(0.5f, info.semitoneRatios[116][0]);
    EXPECT_FLOAT_EQ(0.00390625f, info.semitoneRatios[32][0]);
    for (int m = 0; m < ZMSystemInfo::kNumSemitoneRatios; ++m) {
        EXPECT_NEAR(std::pow(2.0, (m - 128) / 12.0), info.semitoneRatios[m][0], std::pow(2.0, (m - 128) / 12.0) * 1e-6)
            << m;
        if (m + 1 < ZMSystemInfo::kNumSemitoneRatios) {
            // Column 1 holds the difference to the next row's ratio. The exact equality shows it
            // is computed from the stored floats. The last row has no next row, so it uses the
            // constant multiple checked below.
            EXPECT_EQ(info.semitoneRatios[m + 1][0] - info.semitoneRatios[m][0], info.semitoneRatios[m][1]) << m;
        }
    }
    EXPECT_FLOAT_EQ(info.semitoneRatios[256][0] * 0.0594631f, info.semitoneRatios[256][1]);
}

TEST(SystemInfo, NoteFrequencies) {
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    // The lowest entries are checked against exact float literals, since the table is built by
    // repeated multiplication from its first value.
    EXPECT_EQ(1.021975f, info.noteFreqs[0][0]);
    EXPECT_EQ(1.0827448f, info.noteFreqs[1][0]);
    // 52 single-precision multiplications by a rounded constant.
    EXPECT_NEAR(440.0, info.noteFreqs[105][0], 440.0 * 1e-5);
    const int last = ZMSystemInfo::kNumNoteFreqs - 1;
    for (int n = 0; n < last; ++n) {
        const double exact = 440.0 * std::pow(2.0, (n - 105) / 12.0);
        EXPECT_NEAR(exact, info.noteFreqs[n][0], exact * 2e-5) << n;
        // As with the semitone table, column 1 is the step to the next note and must equal the
        // difference of the stored floats exactly.
        EXPECT_EQ(info.noteFreqs[n + 1][0] - info.noteFreqs[n][0], info.noteFreqs[n][1]) << n;
    }
    EXPECT_EQ(info.noteFreqs[last][0] * 0.0594631f, info.noteFreqs[last][1]);
}

TEST(SystemInfo, ConstructionDefaults) {
    ZMSystemInfo a(64, nullptr, nullptr, nullptr);
    ZMSystemInfo b(64, nullptr, nullptr, nullptr);
    // Each construction takes the next instance number, so two objects built in a row differ by
    // one.
    EXPECT_EQ(a.instanceNumber + 1, b.instanceNumber);
    EXPECT_EQ(64.0f, a.blockSize);
    EXPECT_EQ(-100.0f, a.lastSliceIndex);
    EXPECT_EQ(0.0f, a.randomLow);
    EXPECT_EQ(1.0f, a.randomHigh);
    EXPECT_FALSE(a.sliceLoaded);
    EXPECT_EQ(0.0f, a.yinPeriod);
    EXPECT_EQ(0.0f, a.yinScore);
    EXPECT_GT(a.creationTime, 0);
    // The scratch buffer and every aligned scratch buffer are sized from the block size given to
    // the constructor and start at zero. The aligned ones are also 16-byte aligned.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0.0f, a.scratch[i]);
    for (float* buffer : a.alignedScratch) {
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(buffer) % 16);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(0.0f, buffer[i]);
    }
    EXPECT_EQ(12, a.chordAnalyse.root);
    EXPECT_EQ(11, a.chordAnalyse.chord);
}

TEST(SystemInfo, InitModulesRemoveFirstMatch) {
    ZMSystemInfo info(1, nullptr, nullptr, nullptr);
    ZMInitInterface a, b, absent;
    info.addInitModule(&a);
    info.addInitModule(&b);
    // The same module registered twice takes two slots, and removing it drops only the first.
    info.addInitModule(&a);
    EXPECT_TRUE(info.removeInitModule(&a));
    ASSERT_EQ(2u, info.initModules.size());
    EXPECT_EQ(&b, info.initModules[0]);
    EXPECT_EQ(&a, info.initModules[1]);
    EXPECT_FALSE(info.removeInitModule(&absent));
    EXPECT_EQ(2u, info.initModules.size());
}

TEST(QXSystemInfo, StepLengthFollowsTempoFactor) {
    QXSystemInfo info(nullptr, nullptr, nullptr);
    EXPECT_EQ(1.0f, info.tempoFactor);
    EXPECT_EQ(nullptr, info.undoManager);
    EXPECT_EQ(nullptr, info.editor);
    EXPECT_EQ(nullptr, info.headView);
    EXPECT_EQ(nullptr, info.mainView);
    EXPECT_EQ(1.0f, info.blockSize);

    // The plug-in object's start-up: 44100 Hz, control rate 32, 80 then 120
    // BPM; the step length keeps its first value.
    info.setSampleRate(44100.0f);
    info.setCRate(32);
    info.setTempo(80.0);
    EXPECT_EQ(33075.0f, info.samplesPerBeatF);
    info.setTempo(120.0);
    EXPECT_EQ(22050.0, info.samplesPerStep);

    const struct {
        float factor;
        double step;
    } cases[] = {{0.5f, 44100.0}, {1.0f, 22050.0}, {2.0f, 11025.0}, {3.0f, 7350.0}, {0.75f, 29400.0}};
    for (const auto& c : cases) {
        info.tempoFactor = c.factor;
        info.updateSamplesPerStep();
        EXPECT_EQ(c.step, info.samplesPerStep) << c.factor;
        EXPECT_EQ(static_cast<int>(c.step), info.samplesPerStepInt) << c.factor;
    }
    // A factor of 0 is skipped, so the step length keeps its previous value of 29400 instead of
    // dividing by zero.
    info.tempoFactor = 0.0f;
    info.updateSamplesPerStep();
    EXPECT_EQ(29400.0, info.samplesPerStep);
}
