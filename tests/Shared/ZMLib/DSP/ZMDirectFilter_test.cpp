/*
 * Tests ZMDirectFilter's five types against its own coefficients and against measured responses.
 * Types 0 and 2 are state-variable high- and low-pass recursions, type 1 has a biquad form, type 3
 * is a stereo comb delay and type 4 a four-pole ladder; type 7 passes audio through. Each test
 * builds a fresh EffectContext, which supplies the system info and the memory registry. prepare
 * sets coefficients at once. clock then sets glide targets spread over the next block, which
 * blockprocessReal or the run helper plays.
 */
#include "Shared/ZMLib/DSP/ZMDirectFilter.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using testsupport::EffectContext;
using testsupport::StereoBuffer;

constexpr double kRate = 44100.0;

// Feeds the buffer in blocks of at most block samples, the last one shorter. It never calls clock,
// so the filter plays on with the coefficients it already has.
void run(ZMDirectFilter& f, StereoBuffer& b, int block = 32) {
    for (std::size_t i = 0; i < b.size(); i += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), b.size() - i));
        f.blockprocessReal(b.left.data() + i, b.right.data() + i, n);
    }
}

// Magnitude of the transfer function of each recursion at the filter's
// current coefficients.
double svfHighMagnitude(double a, double b, double w) {
    // zi is z^-1 on the unit circle at w. The high-pass output of the recursion, with a as
    // frequency and b as damping coefficient, is d^2 / (d^2 + a^2 z^-1 + a b z^-1 d), where d = 1
    // - z^-1.
    const std::complex<double> zi = std::polar(1.0, -w);
    const std::complex<double> d = 1.0 - zi;
    return std::abs(d * d / (d * d + a * a * zi + a * b * zi * d));
}

double svfLowMagnitude(double a, double b, double w) {
    const std::complex<double> zi = std::polar(1.0, -w);
    const std::complex<double> d = 1.0 - zi;
    // The low-pass type's magnitude is the square of one stage's, as from two such stages in
    // series.
    const std::complex<double> low = a * a * zi / (d * d + a * a * zi + a * b * zi * d);
    return std::abs(low * low);
}

double expectedMagnitude(const ZMDirectFilter& f, int type, double freq) {
    // w is in radians per sample at the fixed 44.1 kHz rate; 1000 Hz gives 2 pi 1000 / 44100,
    // about 0.1425.
    const double w = 2.0 * std::numbers::pi * freq / kRate;
    if (type == 0)
        return svfHighMagnitude(f.getA(), f.getB(), w);
    if (type == 2)
        return svfLowMagnitude(f.getA(), f.getB(), w);
    // Every other type, type 1 in these tests, is read as (b0 + b1 z^-1) / (1 - a1 z^-1 - a2
    // z^-2).
    float b0, b1, a1, a2;
    f.getBiquad(b0, b1, a1, a2);
    const std::complex<double> zi = std::polar(1.0, -w);
    return std::abs((static_cast<double>(b0) + static_cast<double>(b1) * zi)
                    / (1.0 - static_cast<double>(a1) * zi - static_cast<double>(a2) * zi * zi));
}

// Prepares a fresh filter, plays a 65536-sample impulse through it, and returns the left channel's
// magnitude at freq in dB.
double impulseMagnitudeDb(int type, float cutoff, float resonance, double freq) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info);
    f.prepare(type, cutoff, resonance);
    StereoBuffer ir = testsupport::makeImpulse(65536);
    run(f, ir);
    return testsupport::toDb(testsupport::responseMagnitude(ir.left, freq, kRate));
}

}  // namespace

TEST(ZMDirectFilter, CutoffArgumentsMapToHz) {
    struct Case {
        float arg;
        float hz;
    };
    // The 1.5 case shows an argument above 1 being taken as a frequency in Hz as it stands. An
    // argument of 0.5 lands at 3327.5 Hz.
    for (const Case& c : {Case{0.0f, 20.0f}, Case{1.0f, 20000.0f}, Case{1.5f, 1.5f}, Case{0.5f, 3327.5f}}) {
        EffectContext ctx;
        ZMDirectFilter f(ctx.info);
        f.prepare(0, c.arg, 0.3f);
        EXPECT_NEAR(c.hz, f.getCutoff(), c.hz * 1e-5f) << c.arg;
        // For type 0, prepare stores 0.9 times the resonance argument.
        EXPECT_FLOAT_EQ(0.9f * 0.3f, f.getResonance());
    }
}

TEST(ZMDirectFilter, GridRowsAndCapsFollowTheScaledResonance) {
    struct Case {
        int type;
        float resonance;
        float row;
    };
    const Case cases[] = {
        {0, 1.0f, 9.0953f},    // 0.9^0.9, below the cap
        {2, 1.0f, 7.7189f},    // 0.75^0.9
        {0, 1.2f, 9.599999f},  // capped above 0.96
        {2, 1.3f, 9.0f},       // capped above 0.9
        {0, 0.0f, 0.0f},
    };
    // scaleResonance gives the stored resonance for a type, and gridPosition maps it with the
    // cutoff to a fractional table row. The expected rows show the cap for each type: 9.6 for type
    // 0 and 9 for type 2.
    for (const Case& c : cases) {
        const float stored = ZMDirectFilter::scaleResonance(c.type, c.resonance);
        const auto g = ZMDirectFilter::gridPosition(c.type, 1000.0f, stored, 44100.0f);
        EXPECT_NEAR(c.row, g.row, 2e-4f) << c.type << " " << c.resonance;
    }
}

TEST(ZMDirectFilter, TwentyKilohertzExtrapolatesPastColumnNine) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info);
    f.prepare(0, 1.0f, 1.0f);
    const auto g = ZMDirectFilter::gridPosition(0, f.getCutoff(), f.getResonance(), 44100.0f);
    // At 20 kHz and 44.1 kHz the column is about 9.07, past the last interpolation column. The
    // index is held at 8 and the fraction rises above 1, to about 1.07.
    EXPECT_NEAR(9.0703f, g.column, 1e-4f);
    EXPECT_EQ(8, g.columnIndex);
    EXPECT_NEAR(1.0703f, g.columnFraction, 1e-4f);
    EXPECT_EQ(8, g.rowIndex);
    // The coefficient is the bilinear form with weights beyond 1.
    const double tb = g.columnFraction, tl = g.rowFraction;
    // Cell index: column 8 plus row 8 times the 11-cell row stride.
    const int n = 8 + 11 * 8;
    auto T = [](const ZMFilterTable& t, int i) { return static_cast<double>(t[static_cast<std::size_t>(i)][0]); };
    // Bilinear weights over the four neighbouring cells; tb above 1 makes this an extrapolation.
    const double fExpected = (1 - tl) * (1 - tb) * T(s121FILTER1, n) + (1 - tl) * tb * T(s121FILTER1, n + 1)
                             + tl * (1 - tb) * T(s121FILTER1, n + 11) + tl * tb * T(s121FILTER1, n + 12);
    EXPECT_NEAR(fExpected, f.getA(), 1e-5);
    EXPECT_GT(f.getA(), T(s121FILTER1, n + 12));  // past the next grid point
}

TEST(ZMDirectFilter, ClockWithUnchangedArgumentsLeavesZeroIncrements) {
    for (int type : {0, 2, 3}) {
        EffectContext ctx;
        ZMDirectFilter f(ctx.info);
        f.prepare(type, 0.4f, 0.6f);
        const float a = f.getA(), b = f.getB();
        // clock with the same cutoff and resonance as prepare must start no glide, so A, B and
        // both increments stay as they were.
        f.clock(type, 0.4f, 0.6f, 32);
        EXPECT_EQ(a, f.getA()) << type;
        EXPECT_EQ(b, f.getB()) << type;
        EXPECT_EQ(0.0f, f.getAIncrement()) << type;
        EXPECT_EQ(0.0f, f.getBIncrement()) << type;
    }
}

TEST(ZMDirectFilter, GlidingTypesReachTheirTargetsAtTheLastSample) {
    for (int type : {0, 2, 3}) {
        for (int samples : {32, 7}) {
            EffectContext ctx;
            ZMDirectFilter f(ctx.info);
            f.prepare(type, 0.3f, 0.2f);
            const float a0 = f.getA();
            // For the gliding types clock sets per-sample increments that carry A to its target in
            // exactly samples steps; 7 tests a block shorter than 32. For the comb, type 3, A is
            // the delay length in samples.
            f.clock(type, 0.6f, 0.5f, samples);
            const float aTarget = type == 3 ? f.getCombDelayTarget() : f.getTargetF(type);
            // The tolerance is relative to the target, 1e-4 of its size.
            EXPECT_NEAR(aTarget - a0, f.getAIncrement() * samples, 1e-4f * std::fabs(aTarget)) << type;
            StereoBuffer b = testsupport::makeNoise(static_cast<std::size_t>(samples), 3);
            f.blockprocessReal(b.left.data(), b.right.data(), samples);
            EXPECT_NEAR(aTarget, f.getA(), 1e-4f * std::fabs(aTarget)) << type;
            if (type != 3) {
                EXPECT_NEAR(f.getTargetQ(type), f.getB(), 1e-5f) << type;
            }
            // The next clock starts from the target with the glide done.
            f.clock(type, 0.6f, 0.5f, samples);
            EXPECT_EQ(aTarget, f.getA());
        }
    }
}

TEST(ZMDirectFilter, TwoPoleAndLadderSwitchAtOnce) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info), reference(ctx.info);
    f.prepare(1, 0.2f, 0.1f);
    // Types 1 and 4 do not glide: clock jumps straight to the coefficients a fresh prepare at the
    // new arguments gives, bit for bit.
    f.clock(1, 0.7f, 0.8f, 32);
    reference.prepare(1, 0.7f, 0.8f);
    float b[4], r[4];
    f.getBiquad(b[0], b[1], b[2], b[3]);
    reference.getBiquad(r[0], r[1], r[2], r[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i], b[i]);
    f.prepare(4, 0.2f, 0.1f);
    f.clock(4, 0.7f, 0.8f, 32);
    reference.prepare(4, 0.7f, 0.8f);
    f.getLadder(b[0], b[1], b[2]);
    reference.getLadder(r[0], r[1], r[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r[i], b[i]);
}

// First output sample that is not zero.
long firstNonZero(const std::vector<float>& x, long from = 0) {
    for (long i = from; i < static_cast<long>(x.size()); ++i)
        if (x[static_cast<std::size_t>(i)] != 0.0f)
            return i - from;
    return -1;
}

TEST(ZMDirectFilter, CombAtTwentyHertzReadsHalfAPeriodBack) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info);
    f.prepare(3, 0.0f, 0.0f);
    // Cutoff 0 is 20 Hz, and at 44.1 kHz half a period is 44100 / 20 / 2 = 1102.5 samples.
    ASSERT_FLOAT_EQ(1102.5f, f.getCombDelayTarget());
    ASSERT_EQ(0u, f.getCombWritePosition());
    // Written at position 100: pos - A is positive when it is read.
    StereoBuffer b = testsupport::makeImpulse(1400, 100);
    run(f, b);
    // With the fractional delay of 1102.5 the left output first appears 1103 samples after the
    // impulse, and the right one a sample later.
    EXPECT_EQ(1103, firstNonZero(b.left, 100));
    EXPECT_EQ(1104, firstNonZero(b.right, 100));

    // Written at position 1500: read after the write position wrapped,
    // while pos - A is negative.
    f.prepare(3, 0.0f, 0.0f);
    // Plays silence until the write position reaches 1500, so the next impulse is written there.
    StereoBuffer lead(1500 - f.getCombWritePosition());
    run(f, lead);
    ASSERT_EQ(1500u, f.getCombWritePosition());
    StereoBuffer c = testsupport::makeImpulse(1400);
    run(f, c);
    // Across the wrap the left output appears at 1102, one sample earlier than in the first run,
    // and the right still one after the left.
    EXPECT_EQ(1102, firstNonZero(c.left));
    EXPECT_EQ(1103, firstNonZero(c.right));
}

TEST(ZMDirectFilter, CombDelayStaysInsideTheBuffer) {
    // Cutoffs below about 13.8 Hz ask for more than the buffer holds; the
    // delay (and its glide) is limited to the comb length - 2.
    for (float rate : {44100.0f, 22050.0f, 96000.0f}) {
        EffectContext ctx(rate);
        ZMDirectFilter f(ctx.info);
        // Asking for 1.5 Hz wants half of 44100 / 1.5, 14700 samples at 44.1 kHz, which is more
        // than the buffer holds; the target is held at length - 2 at every rate tested.
        f.prepare(3, 1.5f, 0.9f);
        const float limit = static_cast<float>(f.getCombLength() - 2);
        EXPECT_FLOAT_EQ(limit, f.getCombDelayTarget());
        StereoBuffer b = testsupport::makeNoise(8192, 7, 0.9f);
        run(f, b);
        // A glide from 20 kHz down to 1.5 Hz and back, over 32 samples each.
        f.prepare(3, 1.0f, 0.5f);
        for (int tick = 0; tick < 64; ++tick) {
            // Every 8 ticks the cutoff switches between 20 kHz and 1.5 Hz, so the glides cross the
            // whole range in both directions.
            f.clock(3, (tick / 8) % 2 ? 1.5f : 1.0f, 0.5f, 32);
            StereoBuffer n = testsupport::makeNoise(32, static_cast<std::uint32_t>(tick + 1));
            f.blockprocessReal(n.left.data(), n.right.data(), 32);
            // The mono entry runs on the same filter and must keep A within the limit as well.
            f.blockprocessRealMono(n.left.data(), 32);
            EXPECT_LE(f.getA(), limit);
        }
        EXPECT_TRUE(testsupport::allFinite(b));
    }
}

TEST(ZMDirectFilter, CombSurvivesASampleRateDropMidGlide) {
    EffectContext ctx(96000.0f);
    ZMDirectFilter f(ctx.info);
    f.prepare(3, 0.0f, 0.5f);  // delay of about 2400 samples
    StereoBuffer b = testsupport::makeNoise(4000, 2);
    run(f, b);
    // The rate drop shrinks the comb while a long delay is playing. onSRATEChange must bring the
    // write position back inside the new length before more audio runs.
    ctx.info.setSampleRate(44100.0f);
    f.onSRATEChange();
    EXPECT_LT(f.getCombWritePosition(), f.getCombLength());
    StereoBuffer c = testsupport::makeNoise(4000, 3);
    run(f, c);
    EXPECT_TRUE(testsupport::allFinite(c));
}

TEST(ZMDirectFilter, PrepareKeepsTwoPoleStateAndWritePosition) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info), fresh(ctx.info);
    f.prepare(1, 0.5f, 0.5f);
    StereoBuffer b = testsupport::makeNoise(100, 4);
    run(f, b);
    // A repeat prepare on a two-pole filter keeps its state, so its first silent output is
    // non-zero, while the fresh filter gives 0.
    f.prepare(1, 0.5f, 0.5f);
    fresh.prepare(1, 0.5f, 0.5f);
    StereoBuffer x(16), y(16);
    run(f, x);
    run(fresh, y);
    EXPECT_NE(0.0f, x.left[0]);  // the old state rings on
    EXPECT_EQ(0.0f, y.left[0]);

    f.prepare(3, 0.5f, 0.0f);
    StereoBuffer c(77);
    run(f, c);
    // Changing the comb's cutoff through prepare keeps the write position where the 77-sample run
    // left it.
    f.prepare(3, 0.2f, 0.0f);
    EXPECT_EQ(77u, f.getCombWritePosition());
}

TEST(ZMDirectFilter, SampleRateChangeZeroesTheWholeCombCapacity) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info);
    f.prepare(3, 0.0f, 0.8f);
    StereoBuffer b = testsupport::makeNoise(3000, 5);
    run(f, b);
    ctx.info.setSampleRate(22050.0f);
    f.onSRATEChange();
    // At 22050 Hz the comb length is 800, half the 1600 found at the default rate. The capacity
    // stays at least 1600, and every float up to the capacity must be zero, not just the first
    // 800.
    EXPECT_EQ(800u, f.getCombLength());
    for (int ch = 0; ch < 2; ++ch) {
        const ZMArray<float>* buf = f.getCombBuffer(ch);
        ASSERT_NE(nullptr, buf);
        EXPECT_EQ(800u, buf->size());
        ASSERT_GE(buf->capacity(), 1600u);
        for (unsigned long i = 0; i < buf->capacity(); ++i)
            ASSERT_EQ(0.0f, buf->data()[i]) << i;
    }
}

TEST(ZMDirectFilter, MonoCombDoesNotClampItsInput) {
    EffectContext ctx;
    ZMDirectFilter stereo(ctx.info), mono(ctx.info);
    stereo.prepare(3, 0.5f, 0.0f);
    mono.prepare(3, 0.5f, 0.0f);
    float l = 2.0f, r = 2.0f, m = 2.0f;
    // One sample of 2.0 goes through each entry; the first comb cell shows what was stored from
    // it.
    stereo.blockprocessReal(&l, &r, 1);
    mono.blockprocessRealMono(&m, 1);
    // Stored w = (1 - |u| / 4) u: 0.75 for the clamped 1, 1 for 2.
    EXPECT_FLOAT_EQ(0.75f, stereo.getCombBuffer(0)->data()[0]);
    EXPECT_FLOAT_EQ(1.0f, mono.getCombBuffer(0)->data()[0]);
}

// For types 0 to 2, at three cutoffs and both resonance extremes, the measured impulse response
// must match the closed form from the filter's own coefficients within 0.1 dB. The right channel
// must match the left.
TEST(ZMDirectFilter, ResponsesEqualTheirRecursions) {
    for (int type : {0, 1, 2}) {
        for (float cutoff : {0.25f, 0.5f, 0.75f}) {
            for (float resonance : {0.0f, 1.0f}) {
                EffectContext ctx;
                ZMDirectFilter f(ctx.info);
                f.prepare(type, cutoff, resonance);
                StereoBuffer ir = testsupport::makeImpulse(65536);
                run(f, ir);
                for (double freq : {100.0, 1000.0, 5000.0}) {
                    const double measured = testsupport::toDb(testsupport::responseMagnitude(ir.left, freq, kRate));
                    const double expected = testsupport::toDb(expectedMagnitude(f, type, freq));
                    EXPECT_NEAR(expected, measured, 0.1)
                        << "type " << type << " cutoff " << cutoff << " res " << resonance << " at " << freq;
                    EXPECT_NEAR(measured, testsupport::toDb(testsupport::responseMagnitude(ir.right, freq, kRate)),
                                1e-9);
                }
            }
        }
    }
}

TEST(ZMDirectFilter, LowAndHighPassSoundAsNamed) {
    // Cutoff 0.5 is 3327.5 Hz.
    EXPECT_NEAR(0.0, impulseMagnitudeDb(2, 0.5f, 0.0f, 200.0), 1.0);
    EXPECT_LT(impulseMagnitudeDb(2, 0.5f, 0.0f, 10000.0), -20.0);
    EXPECT_LT(impulseMagnitudeDb(0, 0.5f, 0.0f, 200.0), -20.0);
    EXPECT_GT(impulseMagnitudeDb(0, 0.5f, 0.0f, 15000.0), -3.0);
    // Resonance raises the low-pass near its cutoff.
    double bestGain = -1e9, bestFreq = 0.0;
    // Scans 1 to 6 kHz in 50 Hz steps for the resonant peak. That peak must then stand at least 6
    // dB above the same filter without resonance at that frequency.
    for (double freq = 1000.0; freq <= 6000.0; freq += 50.0) {
        const double g = impulseMagnitudeDb(2, 0.5f, 1.0f, freq);
        if (g > bestGain) {
            bestGain = g;
            bestFreq = freq;
        }
    }
    EXPECT_GE(bestGain - impulseMagnitudeDb(2, 0.5f, 0.0f, bestFreq), 6.0) << bestFreq;
}

TEST(ZMDirectFilter, LadderIsAFourPoleLowPassWithSoftClip) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info);
    f.prepare(4, 0.5f, 0.0f);
    float r, p, k;
    f.getLadder(r, p, k);
    // At resonance 0 the ladder's feedback r is zero, so the small-signal response is simply four
    // equal stages in series.
    EXPECT_EQ(0.0f, r);
    // Small signals: four one-pole stages p (1 + z^-1) / (1 + k z^-1).
    StereoBuffer ir = testsupport::makeImpulse(16384, 0, 1e-3f);
    run(f, ir);
    for (double freq : {100.0, 1000.0, 3000.0, 8000.0}) {
        const std::complex<double> zi = std::polar(1.0, -2.0 * std::numbers::pi * freq / kRate);
        const double stage = std::abs(static_cast<double>(p) * (1.0 + zi) / (1.0 + static_cast<double>(k) * zi));
        const double expected = 20.0 * std::log10(std::pow(stage, 4.0));
        EXPECT_NEAR(expected, testsupport::toDb(testsupport::responseMagnitude(ir.left, freq, kRate) / 1e-3), 0.1)
            << freq;
    }
    // DC passes small signals at unity and is compressed when large.
    for (float level : {0.01f, 1.0f}) {
        f.prepare(4, 0.5f, 0.0f);
        StereoBuffer dc(4096);
        std::fill(dc.left.begin(), dc.left.end(), level);
        run(f, dc);
        // A level of 0.01 must pass within 0.1 percent, while a level of 1 must settle below 95
        // percent.
        if (level < 0.1f)
            EXPECT_NEAR(level, dc.left.back(), level * 1e-3f);
        else
            EXPECT_LT(dc.left.back(), 0.95f * level);
    }
    // Each channel on its own state.
    f.prepare(4, 0.5f, 0.3f);
    ZMDirectFilter mono(ctx.info);
    mono.prepare(4, 0.5f, 0.3f);
    StereoBuffer n = testsupport::makeNoise(2048, 9);
    std::vector<float> alone = n.left;
    std::fill(n.right.begin(), n.right.end(), 0.0f);
    run(f, n);
    mono.blockprocessRealMono(alone.data(), static_cast<int>(alone.size()));
    EXPECT_EQ(alone, n.left);
    EXPECT_EQ(0.0, testsupport::peak(n.right));
}

TEST(ZMDirectFilter, EveryTypeStaysFiniteAndDecays) {
    for (int type = 0; type <= 4; ++type) {
        for (float cutoff : {0.0f, 0.5f, 1.0f, 1.5f}) {
            for (float resonance : {0.0f, 0.5f, 1.0f}) {
                EffectContext ctx;
                ZMDirectFilter f(ctx.info);
                f.prepare(type, cutoff, resonance);
                StereoBuffer noise = testsupport::makeNoise(44100, 11, 0.9f);
                for (std::size_t i = 0; i < noise.size(); i += 32) {
                    f.clock(type, cutoff, resonance, 32);
                    f.blockprocessReal(noise.left.data() + i, noise.right.data() + i,
                                       static_cast<int>(std::min<std::size_t>(32, noise.size() - i)));
                }
                EXPECT_TRUE(testsupport::allFinite(noise)) << type << " " << cutoff << " " << resonance;
                StereoBuffer silence(44100);
                run(f, silence);
                EXPECT_TRUE(testsupport::allFinite(silence));
                // Decay is demanded only for types 0 to 3 at cutoff 0.5 or 1 with resonance up to
                // 0.5; every other combination is held only to finite output.
                const bool mustDecay = type <= 3 && (cutoff == 0.5f || cutoff == 1.0f) && resonance <= 0.5f;
                if (mustDecay) {
                    // The last 4410 samples, a tenth of a second at 44.1 kHz, must stay below 1e-6
                    // in both channels.
                    const auto last = testsupport::tail(silence.left, 4410);
                    EXPECT_LT(testsupport::peak(last), 1e-6) << type << " " << cutoff << " " << resonance;
                    EXPECT_LT(testsupport::peak(testsupport::tail(silence.right, 4410)), 1e-6);
                }
            }
        }
    }
}

TEST(ZMDirectFilter, OtherTypesPassAudioAndDefaultObjectIsSafe) {
    EffectContext ctx;
    ZMDirectFilter f(ctx.info);
    // Type 7 is outside 0 to 4 and leaves the signal as it was.
    f.prepare(7, 0.5f, 0.5f);
    StereoBuffer b = testsupport::makeNoise(64, 1);
    StereoBuffer copy = b;
    run(f, b);
    EXPECT_EQ(copy.left, b.left);

    // A default-constructed filter has no system info and no comb buffers; clock and processing
    // must still run and pass audio through.
    ZMDirectFilter bare;
    bare.clock(3, 0.5f, 0.5f, 32);
    bare.blockprocessReal(b.left.data(), b.right.data(), 64);  // no buffers: passes
    EXPECT_EQ(copy.left, b.left);
    // Once it has system info the comb is sized, 1600 samples at the context's rate, and the comb
    // then runs normally.
    bare.setSysinfo(&ctx.info);
    EXPECT_EQ(1600u, bare.getCombLength());
    bare.prepare(3, 0.5f, 0.5f);
    run(bare, b);
    EXPECT_TRUE(testsupport::allFinite(b));
}

TEST(ZMDirectFilter, CombBuffersAreRegisteredAndLeaveWithTheFilter) {
    EffectContext ctx;
    const std::size_t before = ctx.memory.getNumEntries();
    {
        ZMDirectFilter f(ctx.info);
        // Each filter registers its two comb buffers, one per channel, with the context's memory
        // registry, and they are gone again once the filter is destroyed.
        EXPECT_EQ(before + 2, ctx.memory.getNumEntries());
        EXPECT_EQ(1u, ctx.memory.countEntries(f.getCombBuffer(0)->data()));
        EXPECT_EQ(1u, ctx.memory.countEntries(f.getCombBuffer(1)->data()));
    }
    EXPECT_EQ(before, ctx.memory.getNumEntries());
}

// The finite-input entry runs the state-variable types and the comb left and
// right side by side; every type must give the very samples of
// blockprocessReal, through gliding cutoffs, uneven blocks, near-overflowing
// input and denormal-range input, and the comb (which clamps its input) also
// through NaN and infinite input. The side-by-side forms run with AVX where
// the processor has it and on the x86-64 baseline: both are held to it.
TEST(ZMDirectFilter, FiniteEntryGivesTheSamplesOfBlockprocessReal) {
    for (int form = 0; form < 2 * 5; ++form) {
        const int type = form % 5;
        // The first five forms ask for AVX and the last five for the baseline path; usesAvx must
        // report AVX only when it was asked for and the processor has it.
        const bool avx = form < 5;
        SCOPED_TRACE(avx ? "AVX where the processor has it" : "baseline");
        EffectContext ctx;
        ZMDirectFilter plain(ctx.info);
        ZMDirectFilter paired(ctx.info);
        paired.useAvx(avx);
        ASSERT_EQ(avx && ZMCpuHasAvx(), paired.usesAvx());
        plain.prepare(type, 0.3f, 0.7f);
        paired.prepare(type, 0.3f, 0.7f);
        StereoBuffer a = testsupport::makeNoise(20000, 17 + type, 0.9f);
        // Samples 5000 to 5399 are pushed close to float overflow on the left and into the
        // subnormal range on the right.
        for (std::size_t i = 5000; i < 5400; ++i) {
            a.left[i] *= 3e38f;
            a.right[i] *= 1e-38f;
        }
        // Only the comb gets NaN and infinities, one at each of four samples split across the
        // channels.
        if (type == 3) {
            a.left[7000] = std::numeric_limits<float>::quiet_NaN();
            a.right[7001] = -std::numeric_limits<float>::quiet_NaN();
            a.left[7002] = std::numeric_limits<float>::infinity();
            a.right[7003] = -std::numeric_limits<float>::infinity();
        }
        StereoBuffer b = a;
        // Block lengths cycle through seven uneven sizes from 1 to 256.
        const int blocks[] = {1, 32, 7, 100, 3, 256, 33};
        std::size_t i = 0;
        for (int k = 0; i < a.size(); ++k) {
            const auto left = a.size() - i;
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blocks[k % 7]), left));
            // Every fifth block uses an argument above 1, 2000 to 2480 Hz as it stands; the other
            // blocks step through 0 to 1 in tenths. Both filters get identical clocks.
            const float cutoff =
                k % 5 == 0 ? 2000.0f + 40.0f * static_cast<float>(k % 13) : 0.1f * static_cast<float>(k % 11);
            const float resonance = 0.1f * static_cast<float>(k % 10);
            plain.clock(type, cutoff, resonance, n);
            paired.clock(type, cutoff, resonance, n);
            plain.blockprocessReal(a.left.data() + i, a.right.data() + i, n);
            paired.blockprocessRealFinite(b.left.data() + i, b.right.data() + i, n);
            i += static_cast<std::size_t>(n);
        }
        // memcmp compares bit patterns, so NaN outputs and signed zeros must match as well.
        EXPECT_EQ(0, std::memcmp(a.left.data(), b.left.data(), a.size() * sizeof(float))) << type;
        EXPECT_EQ(0, std::memcmp(a.right.data(), b.right.data(), a.size() * sizeof(float))) << type;
    }
}
