// DISTORTION: the tone stack as heard at low level, the drive and output
// level, routing, the limiter modes, the silent start, run starts, rate
// changes, option bounds, value texts, the settings sweep, and the baseline
// and AVX forms of the processing.
#include "Stepcairn/Plugin/Effects/ZMMetalAmpQSTEPCAIRN.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"
#include "tests/support/EffectSweepGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace zmmetalampqstepcairn_test {
namespace {

using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
using Amp = ZMMetalAmpQSTEPCAIRN;
using cplx = std::complex<double>;

constexpr double kRate = 44100.0;
// Impulse level of the response measurements (-60 dBFS): the shaper is
// linear there.
constexpr float kProbe = 1e-3f;
// Samples before the probe: both gain ramps have reached their targets.
constexpr std::size_t kSettle = 96;

cplx zInv(double hz, double rate) {
    return std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
}

// Bilinear first-order low-pass with corner fc.
cplx lowPass(double hz, double fc, double rate) {
    const double K = std::tan(std::numbers::pi * fc / rate);
    const cplx z1 = zInv(hz, rate);
    return K * (1.0 + z1) / ((K + 1.0) + (K - 1.0) * z1);
}

// Bilinear first-order high-pass with corner fc (1 - the low-pass).
cplx highPass(double hz, double fc, double rate) {
    return 1.0 - lowPass(hz, fc, rate);
}

// Peaking band of gainDb at fc with bandwidth B octaves.
cplx peakingBand(double hz, double fc, double gainDb, double octaves, double rate) {
    const double A = std::pow(10.0, gainDb / 40.0);
    const double q = (std::pow(2.0, octaves) - 1.0) / (std::pow(2.0, octaves / 2.0) * A);
    const double K = std::tan(std::numbers::pi * fc / rate);
    const cplx z1 = zInv(hz, rate);
    const cplx z2 = z1 * z1;
    const cplx band = K * (1.0 - z2) / ((K * K + 1.0 + K * q) + 2.0 * (K * K - 1.0) * z1 + (K * K + 1.0 - K * q) * z2);
    return 1.0 + (A * A - 1.0) * q * band;
}

// The stages every setting has: drive, low cut, output level, output
// low-pass.
cplx fixedChain(double hz, double driveGain, double level, double rate) {
    return driveGain * (1.0 - 0.49737 * lowPass(hz, 253.89157, rate)) * level * lowPass(hz, 4500.0, rate);
}

struct AmpFixture : ::testing::Test {
    EffectContext ctx;
    Amp amp{Amp::kFxId, ctx.info, nullptr};
    EffectDriver driver{amp};

    void set(float drive, float low, float mid, float high) {
        driver.setParameter(Amp::kDrive, drive);
        driver.setParameter(Amp::kLow, low);
        driver.setParameter(Amp::kMid, mid);
        driver.setParameter(Amp::kHigh, high);
    }

    // Response of the left channel to a -60 dBFS impulse, scaled to a unit
    // impulse.
    std::vector<float> response(std::size_t frames = 16384) {
        StereoBuffer b = testsupport::makeImpulse(kSettle + frames, kSettle, kProbe);
        driver.start(static_cast<double>(b.size()));
        driver.processBuffer(b, 64);
        std::vector<float> r(b.left.begin() + kSettle, b.left.end());
        for (float& x : r)
            x /= kProbe;
        return r;
    }

    // Plays input through a run in host blocks of 256.
    StereoBuffer play(StereoBuffer input) {
        driver.start(static_cast<double>(input.size()));
        driver.processBuffer(input, 256);
        return input;
    }
};

double db(double gain) {
    return 20.0 * std::log10(gain);
}

}  // namespace

TEST_F(AmpFixture, NeutralBandsLeaveOnlyTheFixedStages) {
    // Low 0.4, Mid 0.5 and High 0 are flat: what remains is the drive
    // (-12 dB), the low cut, the output level (1.4 x 10^(10 / 20)) and the
    // output low-pass.
    set(0.0f, 0.4f, 0.5f, 0.0f);
    const auto r = response();
    const double drive = std::pow(10.0, -12.0 / 20.0);
    const double level = 1.4 * std::pow(10.0, 10.0 / 20.0);
    for (double hz : {60.0, 240.0, 750.0, 2000.0, 3600.0, 8000.0, 15000.0}) {
        const double expected = std::abs(fixedChain(hz, drive, level, kRate));
        EXPECT_NEAR(db(testsupport::responseMagnitude(r, hz, kRate) / expected), 0.0, 0.05) << hz;
    }
}

TEST_F(AmpFixture, HighShelfAndPresenceCut) {
    // High 1: a shelf of +24 dB with its corner at about 5573 Hz, and -4 dB
    // at 3600 Hz; relative to High 0.
    set(0.0f, 0.4f, 0.5f, 0.0f);
    const auto flat = response();
    set(0.0f, 0.4f, 0.5f, 1.0f);
    const auto high = response();
    EXPECT_NEAR(amp.getShelfCorner(), 5573.0f, 1.0f);
    const double shelfGain = std::pow(10.0, 24.0 / 20.0);
    for (double hz : {200.0, 1000.0, 3600.0, 5573.0, 10000.0, 16000.0}) {
        const cplx expected = (1.0 + (shelfGain - 1.0) * highPass(hz, 5573.4, kRate))
                              * peakingBand(hz, 3600.0, -4.0, std::sqrt(2.0), kRate);
        const double measured =
            testsupport::responseMagnitude(high, hz, kRate) / testsupport::responseMagnitude(flat, hz, kRate);
        EXPECT_NEAR(db(measured), db(std::abs(expected)), 0.1) << hz;
    }
    const double top =
        testsupport::responseMagnitude(high, 18000.0, kRate) / testsupport::responseMagnitude(flat, 18000.0, kRate);
    EXPECT_NEAR(db(top), 24.0, 0.6);
}

TEST_F(AmpFixture, LowAndMidBandsAsHeardAtMinus60dB) {
    // Two tones at -60 dBFS each: the band's tone rises 18 dB (+-1)
    // relative to 10 kHz between the neutral value and 1.
    struct Case {
        unsigned param;
        float neutral;
        double hz;
    };
    for (const Case c : {Case{Amp::kLow, 0.4f, 240.0}, Case{Amp::kMid, 0.5f, 750.0}}) {
        double relative[2];
        for (int k = 0; k < 2; ++k) {
            set(0.0f, 0.4f, 0.5f, 0.0f);
            driver.setParameter(c.param, k == 0 ? c.neutral : 1.0f);
            StereoBuffer in = testsupport::makeSine(44100, c.hz, kRate, kProbe);
            const StereoBuffer high = testsupport::makeSine(44100, 10000.0, kRate, kProbe);
            for (std::size_t i = 0; i < in.size(); ++i) {
                in.left[i] += high.left[i];
                in.right[i] += high.right[i];
            }
            const StereoBuffer out = play(in);
            const auto steady = testsupport::tail(out.left, 22050);
            relative[k] = db(testsupport::sineAmplitude(steady, c.hz, kRate)
                             / testsupport::sineAmplitude(steady, 10000.0, kRate));
        }
        EXPECT_NEAR(relative[1] - relative[0], 18.0, 1.0) << c.hz;
    }
}

TEST_F(AmpFixture, DriveAndOutputLevel) {
    // Drive 60 v - 12 dB; level 1.4 x 10^((clamp(10 - 48 v, -14, 40) - 0.4
    // x Low dB) / 20).
    struct Case {
        float drive, low;
        double driveDb, levelDb;
    };
    const Case cases[] = {
        {0.0f, 0.0f, -12.0, 14.8},        {0.0f, 0.4f, -12.0, 10.0}, {0.25f, 0.4f, 3.0, -2.0},
        {0.5f, 0.4f, 18.0, -14.0},        {1.0f, 0.4f, 48.0, -14.0}, {1.0f, 1.0f, 48.0, -14.0 - 7.2},
        {0.75f, 0.0f, 33.0, -14.0 + 4.8},
    };
    for (const Case& c : cases) {
        set(c.drive, c.low, 0.5f, 0.0f);
        EXPECT_NEAR(amp.getDriveTarget(), std::pow(10.0, c.driveDb / 20.0), 1e-4 * std::pow(10.0, c.driveDb / 20.0))
            << c.drive;
        EXPECT_NEAR(amp.getOutputTarget(), 1.4 * std::pow(10.0, c.levelDb / 20.0), 1e-5) << c.drive << " " << c.low;
    }
    set(0.75f, 0.4f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(amp.getLevelTermDb(), -14.0f);
}

TEST_F(AmpFixture, MonoCopiesTheLeftAndStereoKeepsTheSides) {
    // Each input on a fresh module (the filters ring on from run to run).
    auto playFresh = [this](int channels, const StereoBuffer& in) {
        Amp fresh(Amp::kFxId, ctx.info, nullptr);
        EffectDriver d(fresh);
        d.setParameter(Amp::kDrive, 0.3f);
        d.setParameter(Amp::kLow, 0.5f);
        d.setParameter(Amp::kMid, 0.6f);
        d.setParameter(Amp::kHigh, 0.5f);
        fresh.setAttribute(0, channels);
        StereoBuffer out = in;
        d.start(static_cast<double>(out.size()));
        d.processBuffer(out, 256);
        return out;
    };
    StereoBuffer leftOnly = testsupport::makeNoise(8192, 3);
    std::fill(leftOnly.right.begin(), leftOnly.right.end(), 0.0f);
    StereoBuffer rightOnly = testsupport::makeNoise(8192, 4);
    std::fill(rightOnly.left.begin(), rightOnly.left.end(), 0.0f);

    for (const StereoBuffer& in : {leftOnly, rightOnly, testsupport::makeNoise(8192, 5)}) {
        const StereoBuffer out = playFresh(Amp::kMono, in);
        EXPECT_EQ(out.left, out.right);
    }
    EXPECT_EQ(testsupport::peak(playFresh(Amp::kMono, rightOnly).left), 0.0);

    const StereoBuffer l = playFresh(Amp::kStereo, leftOnly);
    EXPECT_GT(testsupport::rms(l.left), 0.01);
    EXPECT_EQ(testsupport::peak(l.right), 0.0);
    const StereoBuffer r = playFresh(Amp::kStereo, rightOnly);
    EXPECT_GT(testsupport::rms(r.right), 0.01);
    EXPECT_EQ(testsupport::peak(r.left), 0.0);
}

TEST_F(AmpFixture, LimitersHoldTheOutputToTheInputEnvelope) {
    // A loud setting (drive +48 dB): without a limiter the output is far
    // above the input; each limiter holds it to the input envelope, the
    // evil one after its +12 dB.
    amp.setAttribute(0, Amp::kStereo);
    const StereoBuffer in = testsupport::makeSine(44100, 500.0, kRate, 0.1f);
    const double inRms = testsupport::rms(testsupport::tail(in.left, 22050));
    for (int mode = Amp::kLimitNormal; mode <= Amp::kLimitEvil; ++mode) {
        set(1.0f, 0.4f, 0.5f, 0.0f);
        amp.setAttribute(1, mode);
        const StereoBuffer out = play(in);
        const double outRms = testsupport::rms(testsupport::tail(out.left, 22050));
        if (mode == Amp::kLimitNormal) {
            EXPECT_GT(outRms, 2.0 * inRms);
        } else {
            EXPECT_LT(outRms, 1.05 * inRms) << mode;
            EXPECT_GT(outRms, 0.8 * inRms) << mode;
            EXPECT_LT(testsupport::peak(testsupport::tail(out.left, 22050)), 1.05 * 0.1) << mode;
        }
    }
}

TEST_F(AmpFixture, QuietOutputPassesTheLimitersAndEvilAdds12dB) {
    // Mid 0 at 750 Hz: the output lies well below the input. "SoftLimit"
    // leaves it as "Normal" does; "EvilLimit" raises it by 12 dB.
    amp.setAttribute(0, Amp::kStereo);
    const StereoBuffer in = testsupport::makeSine(44100, 750.0, kRate, 0.1f);
    double level[4];
    for (int mode : {Amp::kLimitNormal, Amp::kLimitSoft, Amp::kLimitEvil}) {
        Amp fresh(Amp::kFxId, ctx.info, nullptr);
        EffectDriver d(fresh);
        d.setParameter(Amp::kDrive, 0.0f);
        d.setParameter(Amp::kLow, 0.4f);
        d.setParameter(Amp::kMid, 0.0f);
        d.setParameter(Amp::kHigh, 0.0f);
        fresh.setAttribute(1, mode);
        StereoBuffer out = in;
        d.start(static_cast<double>(out.size()));
        d.processBuffer(out, 256);
        level[mode] = testsupport::rms(testsupport::tail(out.left, 22050));
    }
    EXPECT_LT(level[Amp::kLimitNormal], 0.25 * testsupport::rms(in.left));
    EXPECT_NEAR(level[Amp::kLimitSoft] / level[Amp::kLimitNormal], 1.0, 1e-6);
    EXPECT_NEAR(level[Amp::kLimitEvil] / level[Amp::kLimitNormal], 4.0, 1e-3);
}

TEST_F(AmpFixture, LimiterCoefficientsByModeAndNotByLaterRates) {
    const double soft = std::pow(0.01, 199.99998 / 44100.0);
    EXPECT_NEAR(amp.getLimiterCoefficient(0), soft, 1e-12);
    struct Case {
        int mode;
        double t;
    };
    for (const Case c :
         {Case{Amp::kLimitHard, 9999.999}, Case{Amp::kLimitEvil, 999.99994}, Case{Amp::kLimitSoft, 199.99998}}) {
        amp.setAttribute(1, c.mode);
        for (int f = 0; f < 4; ++f)
            EXPECT_NEAR(amp.getLimiterCoefficient(f), std::pow(0.01, c.t / 44100.0), 1e-12) << c.mode;
    }
    amp.setAttribute(1, Amp::kLimitNormal);
    EXPECT_NEAR(amp.getLimiterCoefficient(0), soft, 1e-12);

    // A rate change leaves the coefficients; the next limiter choice uses
    // the new rate.
    ctx.info.setSampleRate(96000.0f);
    ctx.tempoClients.informClientsSRate();
    EXPECT_NEAR(amp.getLimiterCoefficient(0), soft, 1e-12);
    amp.setAttribute(1, Amp::kLimitSoft);
    EXPECT_NEAR(amp.getLimiterCoefficient(0), std::pow(0.01, 199.99998 / 96000.0), 1e-12);
}

TEST_F(AmpFixture, FiltersFollowARateChange) {
    // At 96 kHz the neutral setting still leaves only the fixed stages.
    ctx.info.setSampleRate(96000.0f);
    ctx.tempoClients.informClientsSRate();
    set(0.0f, 0.4f, 0.5f, 0.0f);
    const auto r = response();
    const double drive = std::pow(10.0, -12.0 / 20.0);
    const double level = 1.4 * std::pow(10.0, 10.0 / 20.0);
    for (double hz : {60.0, 240.0, 750.0, 3600.0, 15000.0}) {
        const double expected = std::abs(fixedChain(hz, drive, level, 96000.0));
        EXPECT_NEAR(db(testsupport::responseMagnitude(r, hz, 96000.0) / expected), 0.0, 0.05) << hz;
    }
}

TEST_F(AmpFixture, FirstControlPeriodAfterConstructionIsSilent) {
    StereoBuffer b = testsupport::makeNoise(256, 8);
    driver.start(256);
    driver.processBuffer(b, 256);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(b.left[static_cast<std::size_t>(i)], 0.0f) << i;
        EXPECT_EQ(b.right[static_cast<std::size_t>(i)], 0.0f) << i;
    }
    EXPECT_GT(testsupport::rms(std::span<const float>(b.left).subspan(64)), 0.01);
}

TEST_F(AmpFixture, RunStartClearsOnlyTheLimiterEnvelopes) {
    // Twin modules play the same noise; a run start on one of them clears
    // its envelopes, but the next block sounds the same as the twin's:
    // filters and gain ramps carried over.
    Amp twin(Amp::kFxId, ctx.info, nullptr);
    for (Amp* m : {&amp, &twin}) {
        m->setParameter(Amp::kDrive, 0.6f);
        m->setAttribute(1, Amp::kLimitSoft);
        m->prepareWithTotalRunTime(4096, false);
    }
    StereoBuffer a = testsupport::makeNoise(64, 9);
    StereoBuffer b = a;
    amp.clock();
    twin.clock();
    amp.blockprocessWet(a.left.data(), a.right.data(), 32);
    twin.blockprocessWet(b.left.data(), b.right.data(), 32);
    EXPECT_GT(amp.getEnvelope(0), 0.0);
    EXPECT_TRUE(amp.prepareWithTotalRunTime(4096, false));
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(amp.getEnvelope(f), 0.0);
    amp.setAttribute(1, Amp::kLimitNormal);
    twin.setAttribute(1, Amp::kLimitNormal);
    amp.blockprocessWet(a.left.data() + 32, a.right.data() + 32, 32);
    twin.blockprocessWet(b.left.data() + 32, b.right.data() + 32, 32);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST_F(AmpFixture, OptionsAreBroughtIntoTheirLists) {
    struct Case {
        int index, value, stored;
    };
    const Case cases[] = {{0, -3, 0}, {0, 1, 1}, {0, 2, 1},  {1, -1, 0}, {1, 3, 3}, {1, 9, 3},
                          {4, 6, 6},  {4, 7, 6}, {4, -5, 0}, {2, 5, 0},  {3, 1, 0}};
    for (const Case& c : cases) {
        amp.setAttribute(c.index, c.value);
        EXPECT_EQ(amp.getAttribute(c.index), c.stored) << c.index << " " << c.value;
    }
    std::vector<std::string> options;
    amp.getAttributeOptions(1, options);
    EXPECT_EQ(options, (std::vector<std::string>{"Normal", "SoftLimit", "HardLimit", "EvilLimit"}));
    options.clear();
    amp.getAttributeOptions(0, options);
    EXPECT_EQ(options, (std::vector<std::string>{"Mono", "Stereo"}));
    options.clear();
    amp.getAttributeOptions(4, options);
    EXPECT_EQ(options.size(), 7u);
    options.clear();
    amp.getAttributeOptions(2, options);
    EXPECT_TRUE(options.empty());
}

TEST_F(AmpFixture, NamesAndValueTexts) {
    EXPECT_STREQ(amp.effectName, "ZMMetalAmpQ");
    EXPECT_EQ(amp.id, 4);
    EXPECT_EQ(amp.numParams, 5u);
    const char* names[] = {"Drive", "Low", "Mid", "High", "no name set"};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_STREQ(amp.getParameterName(i), names[i]);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(amp.getDefaultValue(static_cast<int>(i)), 0.0f);
    EXPECT_TRUE(amp.needsClock());

    char text[kZMValueTextSize];
    amp.getParameterValueString(0, 0.25f, text);
    EXPECT_STREQ(text, "25.00");
    amp.getParameterValueString(3, 1.0f, text);
    EXPECT_STREQ(text, "100.00");
    std::strcpy(text, "kept");
    amp.getParameterValueString(4, 0.5f, text);
    EXPECT_STREQ(text, "kept");
}

TEST(ZMMetalAmpQSTEPCAIRNTempo, JoinsAndLeavesTheTempoClients) {
    EffectContext ctx;
    {
        Amp amp(Amp::kFxId, ctx.info, nullptr);
        EXPECT_TRUE(ctx.tempoClients.isInside(&amp));
    }
    EXPECT_EQ(ctx.tempoClients.getNumClients(), 0u);
}

// The processing runs with AVX where the processor has it; the x86-64
// baseline form must give the very same samples. Two amplifiers, one kept
// on the baseline, play the same randomised blocks (cut at the control
// ticks), parameter, channel and limiter changes, run starts, and input
// with silence, denormals, NaN, infinities and huge values.
TEST(ZMMetalAmpQSTEPCAIRNPaths, BaselineAndAvxGiveTheSameSamples) {
    EffectContext ctxA, ctxB;
    Amp avx(Amp::kFxId, ctxA.info, nullptr);
    Amp baseline(Amp::kFxId, ctxB.info, nullptr);
    if (!avx.usesAvx())
        GTEST_SKIP() << "no AVX on this processor: only the baseline form runs";
    baseline.useAvx(false);
    ASSERT_FALSE(baseline.usesAvx());
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> la(700), ra(700), lb(700), rb(700);
    int phase = 0;
    for (int block = 0; block < 1500; ++block) {
        const float event = unit(rng);
        if (event < 0.3f) {
            const unsigned p = rng() % 5;
            const float v = rng() % 40 == 0 ? kNaN : 1.4f * unit(rng) - 0.2f;
            avx.setParameter(p, v);
            baseline.setParameter(p, v);
        } else if (event < 0.33f) {
            const int index = static_cast<int>(rng() % 2);
            const int v = static_cast<int>(rng() % 6) - 1;
            avx.setAttribute(index, v);
            baseline.setAttribute(index, v);
        } else if (event < 0.335f) {
            avx.prepare();
            baseline.prepare();
        }
        const int n = rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 700) : 1 + static_cast<int>(rng() % 64);
        const unsigned kind = rng() % 8;
        for (int i = 0; i < n; ++i) {
            float x = unit(rng) - 0.5f;
            float y = unit(rng) - 0.5f;
            if (kind == 0) {
                x = y = 0.0f;
            } else if (kind == 1) {
                x *= 1e-39f;
                y *= 1e-40f;
            } else if (kind == 2 && rng() % 60 == 0) {
                (rng() % 2 ? x : y) = rng() % 2 ? kNaN : -kInf;
            } else if (kind == 3 && rng() % 60 == 0) {
                x = 1e35f;
            }
            la[i] = lb[i] = x;
            ra[i] = rb[i] = y;
        }
        for (int i = 0; i < n;) {
            if (phase == 0) {
                avx.clock();
                baseline.clock();
            }
            const int m = std::min(n - i, 32 - phase);
            avx.blockprocessWet(la.data() + i, ra.data() + i, m);
            baseline.blockprocessWet(lb.data() + i, rb.data() + i, m);
            i += m;
            phase = (phase + m) % 32;
        }
        const auto frames = static_cast<std::size_t>(n);
        ASSERT_TRUE(testsupport::sameSamples(std::span(la).first(frames), std::span(lb).first(frames)))
            << "block " << block;
        ASSERT_TRUE(testsupport::sameSamples(std::span(ra).first(frames), std::span(rb).first(frames)))
            << "block " << block;
    }
}

namespace {

class ZMMetalAmpQSTEPCAIRNSweep : public ::testing::TestWithParam<int> {};

TEST_P(ZMMetalAmpQSTEPCAIRNSweep, FiniteOnNoiseAndSilentOnSilence) {
    testsupport::checkSweepGroup([](ZMSystemInfo& info) { return std::make_unique<Amp>(Amp::kFxId, info, nullptr); },
                                 GetParam());
}

INSTANTIATE_TEST_SUITE_P(Groups, ZMMetalAmpQSTEPCAIRNSweep, ::testing::Values(0, 1, 4, testsupport::kSeededGroup));

}  // namespace

}  // namespace zmmetalampqstepcairn_test
