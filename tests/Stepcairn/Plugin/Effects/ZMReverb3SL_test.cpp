// The REVERB 2 module: parameter mappings, the ramps, the reverb as heard
// (first arrivals, decay time, output modes), the silent flag, and the
// vector path held to the per-sample one.
#include "Stepcairn/Plugin/Effects/ZMReverb3SL.h"

#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace zmreverb3sl_test {
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

namespace {

constexpr double kRate = 44100.0;

// A fed REVERB 2 on its own context, driven as an effect run drives it.
struct Reverb2Rig {
    explicit Reverb2Rig(float sampleRate = 44100.0f) : ctx(sampleRate) { reverb.feed = true; }

    void params(float size, float damp, float width, float filter, float level) {
        const float v[5] = {size, damp, width, filter, level};
        for (unsigned i = 0; i < 5; ++i)
            driver.setParameter(i, v[i]);
    }
    StereoBuffer play(StereoBuffer in, int block = 64) {
        driver.start(static_cast<double>(in.size()));
        driver.processBuffer(in, block);
        return in;
    }

    EffectContext ctx;
    ZMReverb3SL reverb{ZMReverb3SL::kFxId, ctx.info};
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

// REVERB 2 played through its per-sample path (processleft and
// processright for every sample).
struct PerSampleReverb2 : ZMReverb3SL {
    using ZMReverb3SL::ZMReverb3SL;
    void blockprocessWet(float* left, float* right, int count) override {
        blockprocessWetPerSample(left, right, count);
    }
};

// A second of noise at -12 dBFS, a silent gap and full-scale noise.
StereoBuffer noiseGapNoise() {
    StereoBuffer b = testsupport::makeNoise(44100, 4242, 0.25f);
    const StereoBuffer loud = testsupport::makeNoise(11025, 99, 1.0f);
    for (std::size_t i = 22050; i < 44100; ++i) {
        b.left[i] = i < 33075 ? 0.0f : loud.left[i - 33075];
        b.right[i] = i < 33075 ? 0.0f : loud.right[i - 33075];
    }
    return b;
}

// b through a fed module, every parameter moving around its centre at
// every control tick, in host blocks of hostBlock samples.
StereoBuffer playMoving(ZMReverb3SL& reverb, StereoBuffer b, const float (&centre)[5], int outputMode, int hostBlock) {
    reverb.setAttribute(ZMTailEffect::kOutputModeAttribute, outputMode);
    reverb.feed = true;
    EffectDriver driver(reverb);
    for (unsigned i = 0; i < 5; ++i)
        driver.setParameter(i, centre[i]);
    driver.setTickHook([&centre](long tick, std::vector<float>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const long period = 16 + 7 * static_cast<long>(i);
            const float phase =
                static_cast<float>((tick + 3 * static_cast<long>(i)) % period) / static_cast<float>(period);
            params[i] = std::clamp(centre[i] + 0.25f * (4.0f * std::fabs(phase - 0.5f) - 1.0f), 0.0f, 1.0f);
        }
    });
    driver.start(static_cast<double>(b.size()));
    driver.processBuffer(b, hostBlock);
    return b;
}

}  // namespace

// The vector path (each control period's combs four lanes at a time, the
// all-passes four samples at a time) against the per-sample path, every
// sample within 1e-6: on the golden settings ("Wet(100%) Panned", the
// filter on) in the golden host blocks and in cuts off the control grid,
// and with "Dry + Feed" and the filter moving through 0 (unfiltered).
TEST(ZMReverb3SL, VectorPathMatchesThePerSamplePath) {
    struct Case {
        const char* label;
        float centre[5];
        int outputMode;
        int hostBlock;
    };
    const Case cases[] = {
        {"golden", {0.6f, 0.5f, 0.5f, 0.8f, 0.6f}, 1, 100},
        {"golden, blocks of 7", {0.6f, 0.5f, 0.5f, 0.8f, 0.6f}, 1, 7},
        {"dry + feed, unfiltered", {0.9f, 0.2f, 0.8f, 0.0f, 0.3f}, ZMTailEffect::kOutputDryFeed, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EffectContext vectorCtx, referenceCtx;
        ZMReverb3SL vectorPath(ZMReverb3SL::kFxId, vectorCtx.info);
        PerSampleReverb2 reference(ZMReverb3SL::kFxId, referenceCtx.info);
        const StereoBuffer in = noiseGapNoise();
        const StereoBuffer got = playMoving(vectorPath, in, c.centre, c.outputMode, c.hostBlock);
        const StereoBuffer want = playMoving(reference, in, c.centre, c.outputMode, c.hostBlock);
        ASSERT_EQ(got.size(), want.size());
        double reverbLevel = 0.0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_NEAR(got.left[i], want.left[i], 1e-6f * std::max(1.0f, std::fabs(want.left[i]))) << i;
            ASSERT_NEAR(got.right[i], want.right[i], 1e-6f * std::max(1.0f, std::fabs(want.right[i]))) << i;
            reverbLevel += std::fabs(want.left[i] - in.left[i]);
        }
        EXPECT_GT(reverbLevel / static_cast<double>(in.size()), 1e-3);  // the reverb was heard
    }
}

TEST(ZMReverb3SL, Construction) {
    EffectContext ctx;
    ZMReverb3SL reverb(15, ctx.info);
    EXPECT_STREQ("Reverb", reverb.effectName);
    EXPECT_EQ(15, reverb.id);
    const char* const names[5] = {"Size", "Damp", "Width", "Filter", "no name set"};
    const float defaults[5] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_STREQ(names[i], reverb.getParameterName(i));
        EXPECT_EQ(0.0f, reverb.values[i]);
        EXPECT_EQ(defaults[i], reverb.getDefaultValue(static_cast<int>(i)));
    }
    EXPECT_FALSE(reverb.feed);
    EXPECT_TRUE(reverb.silent);
    EXPECT_TRUE(reverb.needsClock());
    EXPECT_FLOAT_EQ(0.84f, reverb.getFeedback());
    EXPECT_EQ(0.0, reverb.getFilterCoefficient(0));
    EXPECT_FALSE(ctx.tempoClients.isInside(&reverb));

    std::vector<std::string> options;
    reverb.getAttributeOptions(4, options);
    EXPECT_EQ(6u, options.size());
    EXPECT_EQ("Dry + Feed", options[5]);
    for (int a : {0, 3, 5}) {
        options.clear();
        reverb.getAttributeOptions(a, options);
        EXPECT_TRUE(options.empty()) << a;
    }
    reverb.setAttribute(4, 12);
    EXPECT_EQ(5, reverb.getAttribute(4));
    reverb.setAttribute(4, -2);
    EXPECT_EQ(0, reverb.getAttribute(4));
    reverb.setAttribute(3, 2);
    EXPECT_EQ(0, reverb.getAttribute(3));
    char text[kZMValueTextSize];
    reverb.getParameterValueString(4, 0.25f, text);
    EXPECT_STREQ("25.00", text);
}

// Size, Damp, Width and Filter as the reverb uses them.
TEST(ZMReverb3SL, ParameterMappings) {
    struct Case {
        float size, damp, width, filter;
        float feedback, d1, d2, wet1, wet2;
        double coefficient;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 0.5f, 0.98f, 0.4f, 0.6f, 1.05f, 0.0f, 0.0625},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.7f, 0.0f, 1.0f, 0.525f, 0.525f, 0.0},
        {0.5f, 0.5f, 0.5f, 1.0f, 0.84f, 0.2f, 0.8f, 0.7875f, 0.2625f, 1.0},
    };
    for (const Case& c : cases) {
        Reverb2Rig rig;
        rig.params(c.size, c.damp, c.width, c.filter, 1.0f);
        rig.play(StereoBuffer(512));
        EXPECT_FLOAT_EQ(c.feedback, rig.reverb.getFeedback());
        EXPECT_FLOAT_EQ(c.d1, rig.reverb.getDamp1());
        EXPECT_FLOAT_EQ(c.d2, rig.reverb.getDamp2());
        EXPECT_NEAR(c.wet1, rig.reverb.getWet1(), 1e-6);
        EXPECT_NEAR(c.wet2, rig.reverb.getWet2(), 1e-6);
        EXPECT_NEAR(c.coefficient, rig.reverb.getFilterCoefficient(0), 1e-9);
        EXPECT_NEAR(c.coefficient, rig.reverb.getFilterCoefficient(1), 1e-9);
    }
}

// The width ramp snaps inside its own uneven band of steps, -1e-7 to 1e-8.
TEST(ZMReverb3SL, WidthRampSnapBand) {
    Reverb2Rig rig;
    rig.params(0.5f, 0.5f, 0.5f, 0.0f, 0.5f);
    rig.play(StereoBuffer(512), 32);
    ASSERT_EQ(0.5f, rig.reverb.getWidth());
    StereoBuffer buf(32);
    // Down by 32 x 5e-8: inside the band, taken at once.
    const float down = 0.5f - 32.0f * 5e-8f;
    rig.driver.setParameter(2, down);
    rig.driver.process(buf.left.data(), buf.right.data(), 32);
    EXPECT_EQ(down, rig.reverb.getWidth());
    // Up by 32 x 5e-8: outside it, ramped.
    const float up = down + 32.0f * 5e-8f;
    rig.driver.setParameter(2, up);
    rig.driver.process(buf.left.data(), buf.right.data(), 1);
    rig.driver.process(buf.left.data(), buf.right.data(), 31);  // the tick that sets the step
    rig.driver.process(buf.left.data(), buf.right.data(), 16);
    EXPECT_GT(rig.reverb.getWidth(), down);
    EXPECT_LT(rig.reverb.getWidth(), up);
}

// An impulse of 1 on both channels reaches the combs as 0.03; the first
// reflection arrives after the shortest comb, 1116 samples on the left and
// 1139 on the right, at every sample rate.
TEST(ZMReverb3SL, ImpulseReachesTheCombsAndComesBackAfterTheShortestComb) {
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Reverb2Rig rig(rate);
        rig.params(0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
        const size_t at = 1000;
        StereoBuffer in = testsupport::makeImpulse(4096, at, 1.0f);
        StereoBuffer out = in;
        rig.driver.start(4096);
        rig.driver.process(out.left.data(), out.right.data(), static_cast<int>(at) + 1);
        EXPECT_FLOAT_EQ(0.03f, rig.reverb.getLastReverbInput());
        rig.driver.process(out.left.data() + at + 1, out.right.data() + at + 1, static_cast<int>(4096 - at - 1));
        const auto l = added(out.left, in.left);
        const auto r = added(out.right, in.right);
        EXPECT_LT(testsupport::peak(std::span<const float>(l).subspan(0, at + 1116)), 1e-6);
        EXPECT_NEAR(0.03 * 1.05, l[at + 1116], 1e-5);
        EXPECT_LT(testsupport::peak(std::span<const float>(r).subspan(0, at + 1139)), 1e-6);
        EXPECT_NEAR(0.03 * 1.05, r[at + 1139], 1e-5);
    }
}

// The panned modes place the reverb, "Wet" scales it; "Dry + Feed" at
// 0.25 scales the dry signal and the reverb input while feeding and plays
// the reverb at full level, and the dry signal is back at unity within 64
// samples after the feed ends.
TEST(ZMReverb3SL, OutputModes) {
    struct Case {
        int mode;
        float level;
        double left, right;
    } cases[] = {
        {1, 0.0f, 1.0, 0.0},     {1, 0.5f, 1.0, 1.0}, {1, 1.0f, 0.0, 1.0},    {3, 0.75f, 0.25, 0.5},
        {2, 0.25f, 0.75, 0.375}, {0, 0.4f, 0.4, 0.4}, {5, 0.25f, 0.25, 0.25},
    };
    const size_t at = 1000;
    const StereoBuffer in = testsupport::makeImpulse(at + 8192, at, 1.0f);
    auto reverbEnergy = [&](int mode, float level, int ch, float* dryAt) {
        Reverb2Rig rig;
        rig.reverb.setAttribute(4, mode);
        rig.params(0.5f, 0.5f, 0.5f, 0.0f, level);
        const StereoBuffer out = rig.play(in);
        if (dryAt)
            *dryAt = out.left[at];
        const auto rev = added(ch == 0 ? out.left : out.right, ch == 0 ? in.left : in.right);
        return energy(std::span<const float>(rev).subspan(at + 1, 8000));
    };
    const double refL = reverbEnergy(0, 1.0f, 0, nullptr);
    const double refR = reverbEnergy(0, 1.0f, 1, nullptr);
    ASSERT_GT(refL, 1e-4);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        float dry = 0.0f;
        EXPECT_NEAR(c.left, std::sqrt(reverbEnergy(c.mode, c.level, 0, &dry) / refL), 0.01);
        EXPECT_NEAR(c.right, std::sqrt(reverbEnergy(c.mode, c.level, 1, nullptr) / refR), 0.01);
        EXPECT_FLOAT_EQ(c.mode == 5 ? c.level : 1.0f, dry);
    }

    // "Dry + Feed": unity again within 64 samples after the feed ends.
    Reverb2Rig rig;
    rig.reverb.setAttribute(4, 5);
    rig.params(0.5f, 0.5f, 0.5f, 0.0f, 0.25f);
    StereoBuffer buf(4096);
    rig.driver.start(4096);
    rig.driver.process(buf.left.data(), buf.right.data(), 1000);
    rig.reverb.endFeed();
    buf.left[1064] = buf.right[1064] = 1.0f;
    rig.driver.process(buf.left.data() + 1000, buf.right.data() + 1000, 3096);
    EXPECT_FLOAT_EQ(1.0f, buf.left[1064]);
    EXPECT_FLOAT_EQ(1.0f, buf.right[1064]);
}

// The silent flag: set once 44100 samples have been quiet, even while
// feeding; a louder block clears it and restarts the count.
TEST(ZMReverb3SL, SilentAfter44100QuietSamplesEvenWhileFeeding) {
    Reverb2Rig rig;
    rig.params(0.5f, 0.5f, 0.5f, 1.0f, 1.0f);
    rig.reverb.silent = false;
    StereoBuffer buf(64);
    rig.driver.start(1e9);
    long samples = 0;
    while (!rig.reverb.silent && samples < 100000) {
        rig.driver.process(buf.left.data(), buf.right.data(), 64);
        samples += 64;
    }
    EXPECT_TRUE(rig.reverb.feed);
    EXPECT_GE(samples, 44100);
    EXPECT_LT(samples, 44100 + 64);

    buf.left[0] = buf.right[0] = 10.0f;
    for (int b = 0; b < 20; ++b) {
        rig.driver.process(buf.left.data(), buf.right.data(), 64);
        buf.left[0] = buf.right[0] = 0.0f;
    }
    EXPECT_FALSE(rig.reverb.silent);
    EXPECT_LT(rig.reverb.silenceCounter, 64);
}

// Decay as heard: with no damping and Size 0.5 (comb feedback 0.84) the
// T30 lies between the RT60 of the shortest and the longest comb,
// -3 D / (fs log10 0.84); Size 1 rings at least five times longer.
TEST(ZMReverb3SL, DecayTime) {
    auto t30 = [](float size, size_t frames) {
        Reverb2Rig rig;
        rig.params(size, 0.0f, 1.0f, 0.0f, 1.0f);
        const StereoBuffer in = testsupport::makeImpulse(frames, 0, 10.0f);
        const StereoBuffer out = rig.play(in, 512);
        StereoBuffer rev(frames);
        rev.left = added(out.left, in.left);
        rev.right = added(out.right, in.right);
        return testsupport::t30Seconds(rev, kRate);
    };
    const double rt = [](double d) { return -3.0 * d / (kRate * std::log10(0.84)); }(1116.0);
    const double rtLong = -3.0 * 1640.0 / (kRate * std::log10(0.84));
    ASSERT_NEAR(1.00, rt, 0.01);
    ASSERT_NEAR(1.48, rtLong, 0.01);
    const double medium = t30(0.5f, 4 * 44100);
    EXPECT_GE(medium, 1.00);
    EXPECT_LE(medium, 1.48);
    const double large = t30(1.0f, 14 * 44100);
    EXPECT_GE(large, 5.0 * medium);
}

// "Filter" 0 passes the reverb unfiltered for as long as it plays: once the
// tail has died away the output is the dry signal, exactly, even after
// 20 s of playing (a filter run with coefficient 0 would drift away).
TEST(ZMReverb3SL, FilterZeroStaysUnfilteredForAsLongAsItPlays) {
    Reverb2Rig rig;
    rig.params(0.5f, 0.5f, 1.0f, 0.0f, 1.0f);
    StereoBuffer buf = testsupport::makeImpulse(2048, 0, 1.0f);
    rig.driver.start(1e9);
    rig.driver.processBuffer(buf, 512);
    StereoBuffer quiet(44100);
    for (int s = 0; s < 20; ++s) {
        std::fill(quiet.left.begin(), quiet.left.end(), 0.0f);
        std::fill(quiet.right.begin(), quiet.right.end(), 0.0f);
        rig.driver.processBuffer(quiet, 512);
    }
    EXPECT_EQ(0.0, testsupport::peak(quiet.left));
    EXPECT_EQ(0.0, testsupport::peak(quiet.right));
    EXPECT_EQ(0.0, rig.reverb.getFilterCoefficient(0));
}

}  // namespace zmreverb3sl_test
