// The REVERB module: line lengths and decay values at the defaults, output
// modes, filter switching, size glides, empty blocks, the decay as heard,
// sample-rate changes, and the baseline and AVX forms of the processing.
#include "Stepcairn/Plugin/Effects/ZMReverbHQSTEPCAIRN.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zmreverbhqstepcairn_test {
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;
using Bank = ZMReverbHQSTEPCAIRN::BankIndex;

namespace {

constexpr double kRate = 44100.0;
enum Attr { kFilter = 3, kOutput = 4 };
enum Option { kHP = 0, kBP = 1, kLP = 2, kLPPlus = 6 };

struct ReverbRig {
    explicit ReverbRig(float sampleRate = 44100.0f) : ctx(sampleRate) {}

    void params(float size, float time, float reflectivity, float cutoff, float output) {
        const float v[5] = {size, time, reflectivity, cutoff, output};
        for (unsigned i = 0; i < 5; ++i)
            driver.setParameter(i, v[i]);
    }
    // A new run, then `settle` silent samples so that every glide has
    // arrived.
    void start(int settle = 8192) {
        driver.start(1e9);
        StereoBuffer quiet(static_cast<size_t>(settle));
        driver.processBuffer(quiet, 64);
    }
    StereoBuffer play(StereoBuffer in, int block = 64) {
        driver.processBuffer(in, block);
        return in;
    }

    EffectContext ctx;
    ZMReverbHQSTEPCAIRN reverb{ZMReverbHQSTEPCAIRN::kFxId, ctx.info, nullptr};
    EffectDriver driver{reverb};
};

std::vector<float> added(const std::vector<float>& out, const std::vector<float>& in) {
    std::vector<float> d(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        d[i] = out[i] - in[i];
    return d;
}

double energy(std::span<const float> x) {
    double e = 0.0;
    for (float v : x)
        e += static_cast<double>(v) * v;
    return e;
}

bool isPrime(long n) {
    if (n < 2)
        return false;
    for (long d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

long largestPrimeNotAbove(double x) {
    long n = static_cast<long>(x);
    while (!isPrime(n))
        --n;
    return n;
}

}  // namespace

TEST(ZMReverbHQ, Construction) {
    EffectContext ctx;
    ZMReverbHQSTEPCAIRN reverb(6, ctx.info, nullptr);
    EXPECT_STREQ("Reverb HQ", reverb.effectName);
    EXPECT_EQ(6, reverb.id);
    const char* const names[5] = {"Size", "Reverb Time", "Reflectivity", "Cutoff", "Output"};
    const float defaults[5] = {0.61f, 0.5f, 0.5489f, 1.0f, 0.5f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(names[i], reverb.getParameterName(i));
        EXPECT_EQ(defaults[i], reverb.values[i]);
        EXPECT_EQ(defaults[i], reverb.getDefaultValue(static_cast<int>(i)));
    }
    EXPECT_TRUE(reverb.feed);
    EXPECT_TRUE(reverb.silent);
    EXPECT_TRUE(reverb.needsClock());
    EXPECT_TRUE(ctx.tempoClients.isInside(&reverb));
    EXPECT_EQ(3500, reverb.getBankLength(Bank::kLeftDiffusion));
    EXPECT_EQ(8900, reverb.getBankLength(Bank::kRightTank));

    std::vector<std::string> options;
    reverb.getAttributeOptions(3, options);
    EXPECT_EQ((std::vector<std::string>{"HP", "BP", "LP", "Comb", "HP+", "BP+", "LP+", "Comb+"}), options);
    options.clear();
    reverb.getAttributeOptions(4, options);
    EXPECT_EQ(6u, options.size());
    options.clear();
    reverb.getAttributeOptions(0, options);
    EXPECT_TRUE(options.empty());

    struct Bound {
        int index, value, stored;
    } bounds[] = {{3, -1, 0}, {3, 9, 7}, {3, 5, 5}, {4, 6, 5}, {4, -4, 0}, {2, 3, 0}};
    for (const Bound& b : bounds) {
        reverb.setAttribute(b.index, b.value);
        EXPECT_EQ(b.stored, reverb.getAttribute(b.index)) << b.index << " " << b.value;
    }
    char text[kZMValueTextSize];
    reverb.getParameterValueString(0, 0.61f, text);
    EXPECT_STREQ("61.00", text);
}

// At the defaults and 44.1 kHz: tank lengths of about 2719 to 3593 samples
// before rounding, each lane playing the largest prime not above its
// ladder length, RT' about 2.47 s and a tank input gain of 0.592.
TEST(ZMReverbHQ, DefaultLengthsAndDecay) {
    ReverbRig rig;
    rig.start();
    const ZMReverbHQSTEPCAIRN& r = rig.reverb;
    EXPECT_FLOAT_EQ(0.99f * 0.61f + 0.01f, r.getSizeCurrent());
    float shortest = 1e9f, longest = 0.0f;
    for (int i = 0; i < ZMReverbHQSTEPCAIRN::kLadder; ++i) {
        shortest = std::min(shortest, r.getLongLength(i));
        longest = std::max(longest, r.getLongLength(i));
        EXPECT_NEAR(r.getLongLength(i) * ZMReverbHQSTEPCAIRN::kLadderRatios[i], r.getShortLength(i), 0.01);
    }
    EXPECT_NEAR(2719.0, shortest, 27.0);
    EXPECT_NEAR(3593.0, longest, 36.0);
    EXPECT_NEAR(kRate * r.getShortestTankDelay(), shortest, 5.0);

    const int left[4] = {4, 6, 0, 2}, right[4] = {5, 7, 1, 3};
    for (int lane = 0; lane < 4; ++lane) {
        struct {
            int bank;
            double length;
        } lanes[] = {
            {Bank::kLeftTank, r.getLongLength(left[lane])},
            {Bank::kRightTank, r.getLongLength(right[lane])},
            {Bank::kLeftDiffusion, r.getShortLength(left[lane])},
            {Bank::kRightDiffusion, r.getShortLength(right[lane])},
        };
        for (const auto& l : lanes) {
            SCOPED_TRACE("bank " + std::to_string(l.bank) + " lane " + std::to_string(lane));
            const float p = static_cast<float>(largestPrimeNotAbove(l.length));
            EXPECT_EQ(p, r.getLaneLength(l.bank, lane));
            EXPECT_EQ(p - 1.0f / 44100.0f, r.getTargetDistance(l.bank, lane));
            EXPECT_EQ(r.getTargetDistance(l.bank, lane), r.getReadDistance(l.bank, lane));
        }
    }
    EXPECT_NEAR(2.47, r.getDecayTimeLimited(), 0.01);
    EXPECT_NEAR(0.592, rig.reverb.getInputGainRamp().target, 5e-4);
    EXPECT_NEAR(0.592, rig.reverb.getInputGainRamp().current, 5e-4);
    EXPECT_NEAR(1.0, r.getTimeFactor(), 1e-4);
}

// Output modes: the panned modes place the reverb with the gains a(1 - x)
// or a/2 on the left and ax or a/2 on the right; "Dry + Feed" scales the
// dry signal and the tank input while feeding and adds the reverb at full
// level; the dry signal is back at unity within 64 samples after the feed
// ends.
TEST(ZMReverbHQ, OutputModes) {
    struct Case {
        int mode;
        float output;
        double left, right;
    } cases[] = {
        {1, 0.25f, 1.0, 0.5},    {1, 0.75f, 0.5, 1.0}, {1, 0.5f, 1.0, 1.0}, {1, 0.0f, 1.0, 0.0},
        {4, 0.75f, 0.125, 0.25}, {0, 0.3f, 0.3, 0.3},  {5, 0.2f, 0.2, 0.2},
    };
    const size_t at = 100;
    const StereoBuffer in = testsupport::makeImpulse(at + 16384, at, 1.0f);
    auto measure = [&](int mode, float output, float* dryAt) {
        ReverbRig rig;
        rig.reverb.setAttribute(kFilter, kLP);
        rig.reverb.setAttribute(kOutput, mode);
        rig.params(0.61f, 0.5f, 0.5489f, 1.0f, output);
        rig.start();
        const StereoBuffer out = rig.play(in);
        if (dryAt)
            *dryAt = out.left[at];
        // The reverb arrives after the impulse sample, where the dry signal
        // (scaled in "Dry + Feed") is.
        const auto l = added(out.left, in.left), r = added(out.right, in.right);
        return std::pair<double, double>(energy(std::span<const float>(l).subspan(at + 1)),
                                         energy(std::span<const float>(r).subspan(at + 1)));
    };
    const auto ref = measure(0, 1.0f, nullptr);
    ASSERT_GT(ref.first, 1e-3);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " output " + std::to_string(c.output));
        float dry = 0.0f;
        const auto e = measure(c.mode, c.output, &dry);
        EXPECT_NEAR(c.left, std::sqrt(e.first / ref.first), 1e-3);
        EXPECT_NEAR(c.right, std::sqrt(e.second / ref.second), 1e-3);
        EXPECT_FLOAT_EQ(c.mode == 5 ? c.output : 1.0f, dry);
    }

    ReverbRig rig;
    rig.reverb.setAttribute(kOutput, 5);
    rig.params(0.61f, 0.5f, 0.5489f, 1.0f, 0.2f);
    rig.start();
    rig.reverb.endFeed();
    StereoBuffer buf(128);
    buf.left[64] = buf.right[64] = 1.0f;
    rig.driver.processBuffer(buf, 128);
    EXPECT_FLOAT_EQ(1.0f, buf.left[64]);
    EXPECT_FLOAT_EQ(1.0f, buf.right[64]);
}

// "LP" to "LP+" only raises the resonance; "LP" to "BP" fades the reverb
// out over 32 samples, switches the filter and fades it in over 32.
TEST(ZMReverbHQ, FilterSwitching) {
    ReverbRig rig;
    rig.reverb.setAttribute(kFilter, kLP);
    rig.start();
    EXPECT_EQ(2, rig.reverb.getKindInUse());
    EXPECT_EQ(0.5f, rig.reverb.getResonance());
    StereoBuffer one(1);
    auto step = [&] {
        one.left[0] = one.right[0] = 0.0f;
        rig.driver.process(one.left.data(), one.right.data(), 1);
        return rig.reverb.getCrossfade().current;
    };

    rig.reverb.setAttribute(kFilter, kLPPlus);
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(1.0, step()) << i;
    EXPECT_EQ(2, rig.reverb.getKindInUse());
    EXPECT_EQ(0.8f, rig.reverb.getResonance());
    EXPECT_FLOAT_EQ(ZMDirectFilter::scaleResonance(2, 0.8f), rig.reverb.getOutputFilter().getResonance());

    rig.reverb.setAttribute(kFilter, kBP);
    double x = 1.0;
    int waited = 0;
    while ((x = step()) == 1.0 && waited < 64)
        ++waited;
    std::vector<double> fade{x};
    for (int i = 0; i < 63; ++i)
        fade.push_back(step());
    for (int k = 0; k < 32; ++k) {
        EXPECT_NEAR(1.0 - (k + 1) / 32.0, fade[static_cast<size_t>(k)], 1e-9) << k;
        EXPECT_NEAR((k + 1) / 32.0, fade[static_cast<size_t>(32 + k)], 1e-9) << k;
    }
    EXPECT_EQ(1, rig.reverb.getKindInUse());
    EXPECT_EQ(0.5f, rig.reverb.getResonance());
    EXPECT_EQ(1u, rig.reverb.getOutputFilter().getType());
}

// A filter change undone during the fade-out fades the reverb back in.
TEST(ZMReverbHQ, AFilterChangeUndoneDuringTheFadeComesBack) {
    ReverbRig rig;
    rig.reverb.setAttribute(kFilter, kLP);
    rig.start();
    StereoBuffer one(1);
    rig.reverb.setAttribute(kFilter, kBP);
    while (rig.reverb.getCrossfade().target == 1.0)
        rig.driver.process(one.left.data(), one.right.data(), 1);
    rig.reverb.setAttribute(kFilter, kLP);
    StereoBuffer more(256);
    rig.driver.processBuffer(more, 64);
    EXPECT_EQ(1.0, rig.reverb.getCrossfade().current);
    EXPECT_EQ(2, rig.reverb.getKindInUse());
}

// A Size change while the reverb rings moves every read distance linearly
// within each control period, without clearing the lines.
TEST(ZMReverbHQ, SizeChangeGlidesTheReadDistances) {
    ReverbRig rig;
    rig.reverb.setAttribute(kFilter, kLP);
    rig.start();
    StereoBuffer ir = testsupport::makeImpulse(22050, 0, 1.0f);
    rig.play(ir);
    StereoBuffer before(1024);
    rig.play(before);

    rig.driver.setParameter(0, 0.2f);
    StereoBuffer one(1);
    const int banks[2] = {Bank::kLeftTank, Bank::kRightDiffusion};
    std::vector<float> distance[2];
    std::vector<int> counter;
    StereoBuffer after(1024);
    for (size_t i = 0; i < after.size(); ++i) {
        rig.driver.process(after.left.data() + i, after.right.data() + i, 1);
        for (int b = 0; b < 2; ++b)
            distance[b].push_back(rig.reverb.getReadDistance(banks[b], 1));
        counter.push_back(rig.reverb.getControlCounter());
    }
    for (int b = 0; b < 2; ++b) {
        const auto& d = distance[b];
        EXPECT_LT(d.back(), d.front() - 100.0f) << b;  // it moved, towards the shorter size
        // Between two ticks the distance moves by the same amount every sample.
        for (size_t i = 2; i < d.size(); ++i) {
            if (counter[i] == 0 || counter[i - 1] == 0)
                continue;
            ASSERT_NEAR(d[i] - d[i - 1], d[i - 1] - d[i - 2], 2e-3) << b << " " << i;
        }
    }
    // The tail rings on through the change.
    EXPECT_GT(testsupport::rms(after.left), 0.3 * testsupport::rms(before.left));
}

// A block of 0 samples changes nothing but the silent flag, which is set
// when the counter already stands at the hold length.
TEST(ZMReverbHQ, AnEmptyBlockOnlyMaySetTheSilentFlag) {
    ReverbRig rig;
    rig.start(100);
    StereoBuffer buf(4);
    const int counter = rig.reverb.getControlCounter();
    const double crossfade = rig.reverb.getCrossfade().current;
    const float distance = rig.reverb.getReadDistance(Bank::kLeftTank, 0);

    rig.reverb.silent = false;
    rig.reverb.silenceCounter = 100;
    rig.reverb.blockprocessWet(buf.left.data(), buf.right.data(), 0);
    EXPECT_FALSE(rig.reverb.silent);
    EXPECT_EQ(100, rig.reverb.silenceCounter);

    rig.reverb.silenceCounter = 44100;
    rig.reverb.blockprocessWet(buf.left.data(), buf.right.data(), 0);
    EXPECT_TRUE(rig.reverb.silent);
    EXPECT_EQ(44100, rig.reverb.silenceCounter);
    EXPECT_EQ(counter, rig.reverb.getControlCounter());
    EXPECT_EQ(crossfade, rig.reverb.getCrossfade().current);
    EXPECT_EQ(distance, rig.reverb.getReadDistance(Bank::kLeftTank, 0));
}

// Decay as heard ("LP", "Wet", Output 1, glides settled): with
// Reflectivity 1 and Cutoff 1 the T30 lies between 1.2 and 1.6 x RT' (the
// diffusion all-passes in the loop lengthen each pass by 22 to 38 %).
// Reflectivity 0 damps the decay below 0.8 x RT' up to the top octave: the
// damping filter subtracts b x its last output, which shortens the lows
// and mids and leaves the band near half the sample rate at the tank gain,
// so it is heard through the low-pass at Cutoff 0.5 (about 3.4 kHz).
TEST(ZMReverbHQ, DecayAsHeard) {
    struct Case {
        float size, time, reflectivity, cutoff;
        double low, high;  // T30 / RT'
    } cases[] = {
        {0.61f, 0.5f, 1.0f, 1.0f, 1.2, 1.6}, {0.61f, 0.0f, 1.0f, 1.0f, 1.2, 1.6}, {0.0f, 0.5f, 1.0f, 1.0f, 1.2, 1.6},
        {0.61f, 0.5f, 1.0f, 0.5f, 1.2, 1.6}, {0.61f, 0.5f, 0.0f, 0.5f, 0.0, 0.8}, {0.0f, 0.5f, 0.0f, 0.5f, 0.0, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.time) + " " + std::to_string(c.reflectivity) + " "
                     + std::to_string(c.cutoff));
        ReverbRig rig;
        rig.reverb.setAttribute(kFilter, kLP);
        rig.params(c.size, c.time, c.reflectivity, c.cutoff, 1.0f);
        rig.start();
        const double rt = rig.reverb.getDecayTimeLimited();
        const size_t frames = static_cast<size_t>((2.5 * rt + 1.0) * kRate);
        const StereoBuffer in = testsupport::makeImpulse(frames, 0, 1.0f);
        const StereoBuffer out = rig.play(in, 512);
        StereoBuffer rev(frames);
        rev.left = added(out.left, in.left);
        rev.right = added(out.right, in.right);
        const double t30 = testsupport::t30Seconds(rev, kRate);
        EXPECT_GE(t30 / rt, c.low) << "RT' " << rt << " T30 " << t30;
        EXPECT_LE(t30 / rt, c.high) << "RT' " << rt << " T30 " << t30;
    }
}

// A sample-rate change sizes the lines for the new rate and recomputes the
// line lengths at once: no read distance of the old rate is left beyond
// the shorter lines.
TEST(ZMReverbHQ, SampleRateChangeKeepsTheDistancesInsideTheLines) {
    ReverbRig rig(96000.0f);
    rig.reverb.setAttribute(kFilter, kLP);
    rig.params(1.0f, 0.5f, 0.5f, 1.0f, 1.0f);
    rig.start(16384);
    EXPECT_GT(rig.reverb.getReadDistance(Bank::kLeftTank, 1), 8900.0f);

    rig.ctx.info.setSampleRate(44100.0f);
    rig.reverb.onSRATEChange();
    EXPECT_TRUE(rig.reverb.feed);
    ReverbRig fresh;
    fresh.params(1.0f, 0.5f, 0.5f, 1.0f, 1.0f);
    fresh.start(16384);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(b % 2 == 0 ? 3500 : 8900, rig.reverb.getBankLength(b));
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_LT(rig.reverb.getReadDistance(b, lane), static_cast<float>(rig.reverb.getBankLength(b)));
            EXPECT_EQ(fresh.reverb.getTargetDistance(b, lane), rig.reverb.getTargetDistance(b, lane));
        }
    }
    auto noise = testsupport::makeNoise(8192, 6);
    rig.play(noise);
    EXPECT_TRUE(testsupport::allFinite(noise));
    EXPECT_GT(testsupport::rms(noise.left), 0.0);
}

// Two forms of the processing must give the very same samples: AVX where
// the processor has it against the x86-64 baseline, and the staged runs
// against the sample-by-sample form they stand in for. Two reverbs play the
// same randomised blocks (lengths 0 to 700), parameter and option changes,
// feed ends and restarts, prepares, and input with silence, denormals, NaN,
// infinities and huge values, at three rates.
struct ReverbForms {
    const char* name;
    void (*setA)(ZMReverbHQSTEPCAIRN&);
    void (*setB)(ZMReverbHQSTEPCAIRN&);
};

class ZMReverbHQForms : public ::testing::TestWithParam<ReverbForms> {};

INSTANTIATE_TEST_SUITE_P(
    Forms, ZMReverbHQForms,
    ::testing::Values(ReverbForms{"AvxAgainstBaseline", [](ZMReverbHQSTEPCAIRN&) {},
                                  [](ZMReverbHQSTEPCAIRN& r) { r.useAvx(false); }},
                      ReverbForms{"StagedAgainstSampleBySample", [](ZMReverbHQSTEPCAIRN& r) { r.useAvx(false); },
                                  [](ZMReverbHQSTEPCAIRN& r) {
                                      r.useAvx(false);
                                      r.runSampleBySample(true);
                                  }}),
    [](const ::testing::TestParamInfo<ReverbForms>& info) { return std::string(info.param.name); });

TEST_P(ZMReverbHQForms, GiveTheSameSamples) {
    const ReverbForms& forms = GetParam();
    {
        EffectContext ctx;
        ZMReverbHQSTEPCAIRN probe(6, ctx.info, nullptr);
        forms.setA(probe);
        if (std::string(forms.name) == "AvxAgainstBaseline" && !probe.usesAvx())
            GTEST_SKIP() << "no AVX on this processor: only the baseline form runs";
    }
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (float rate : {44100.0f, 12000.0f, 96000.0f}) {
        EffectContext ctxA(rate);
        EffectContext ctxB(rate);
        ZMReverbHQSTEPCAIRN a(6, ctxA.info, nullptr);
        ZMReverbHQSTEPCAIRN b(6, ctxB.info, nullptr);
        forms.setA(a);
        forms.setB(b);
        std::mt19937 rng(static_cast<unsigned>(rate));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> la(700), ra(700), lb(700), rb(700);
        for (int block = 0; block < 500; ++block) {
            const float event = unit(rng);
            if (event < 0.2f) {
                const unsigned p = rng() % 5;
                const float v = rng() % 40 == 0 ? kNaN : 1.4f * unit(rng) - 0.2f;
                a.setParameter(p, v);
                b.setParameter(p, v);
            } else if (event < 0.25f) {
                const int index = 3 + static_cast<int>(rng() % 2);
                const int v = static_cast<int>(rng() % 10) - 1;
                a.setAttribute(index, v);
                b.setAttribute(index, v);
            } else if (event < 0.27f) {
                a.endFeed();
                b.endFeed();
            } else if (event < 0.29f) {
                a.startFeed();
                b.startFeed();
            } else if (event < 0.295f) {
                a.prepare();
                b.prepare();
            }
            const int n = rng() % 20 == 0
                              ? 0
                              : (rng() % 4 == 0 ? 1 + static_cast<int>(rng() % 700) : 1 + static_cast<int>(rng() % 64));
            const unsigned kind = rng() % 8;
            for (int i = 0; i < n; ++i) {
                float x = unit(rng) - 0.5f;
                float y = unit(rng) - 0.5f;
                if (kind == 0)
                    x = y = 0.0f;
                else if (kind == 1) {
                    x *= 1e-39f;
                    y *= 1e-40f;
                } else if (kind == 2 && rng() % 60 == 0)
                    (rng() % 2 ? x : y) = rng() % 2 ? kNaN : -kInf;
                else if (kind == 3 && rng() % 60 == 0)
                    x = 1e35f;
                la[i] = lb[i] = x;
                ra[i] = rb[i] = y;
            }
            a.blockprocessWet(la.data(), ra.data(), n);
            b.blockprocessWet(lb.data(), rb.data(), n);
            const auto frames = static_cast<std::size_t>(n);
            ASSERT_TRUE(testsupport::sameSamples(std::span(la).first(frames), std::span(lb).first(frames)))
                << rate << " block " << block;
            ASSERT_TRUE(testsupport::sameSamples(std::span(ra).first(frames), std::span(rb).first(frames)))
                << rate << " block " << block;
        }
    }
}

}  // namespace zmreverbhqstepcairn_test
