/*
 * Tests two comb-and-allpass reverbs, ZMReverb and ZMReverb2, that each hold a
 * ZMCombAllpassNetwork of per-channel comb and allpass lines. The helpers walk every line of a
 * network to fill it or count its nonzero samples. This lets tests plant contents and then see
 * whether a path clears, flushes or keeps them. The tests compare the per-sample process path with
 * the mixed and wet-only block paths. They also follow the flush countdown and the idle state when
 * fully dry, the ramps driven by clock(), and the notice posted to the shared ZMNoticeQueue for an
 * unknown index. The last test runs both modules through DC and long silence and checks that the
 * output returns to zero.
 */
#include "Shared/ZMLib/Effects/ZMNoticeQueue.h"
#include "Shared/ZMLib/Effects/ZMValueText.h"
#include "Shared/ZMLib/Reverbs/ZMReverb.h"
#include "Shared/ZMLib/Reverbs/ZMReverb2.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

// This holds the text of the last notice handed to keepNotice. It is shared by all tests, so each
// test drains the queue first and reads it only after its own drain.
std::string lastNotice;
void keepNotice(const char* text) {
    lastNotice = text;
}

// Every line of the network as (pointer, length).
template <class F>
void forEachLine(ZMCombAllpassNetwork& n, F f) {
    // For each channel, the combs are visited before the allpasses. The length passed is
    // combLength or allpassLength, so only that many samples of each line are touched.
    for (ZMCombAllpassNetwork::Channel& c : n.channels) {
        for (int k = 0; k < ZMCombAllpassNetwork::kNumCombs; ++k)
            f(c.combs[k].data(), c.combLength[k]);
        for (int k = 0; k < ZMCombAllpassNetwork::kNumAllpasses; ++k)
            f(c.allpasses[k].data(), c.allpassLength[k]);
    }
}

void fillLines(ZMCombAllpassNetwork& n, float v) {
    forEachLine(n, [v](float* b, int len) { std::fill(b, b + len, v); });
}

// It counts exact nonzero samples, so even a denormal such as 1e-39 counts.
int nonZeros(const float* b, int len) {
    int count = 0;
    for (int i = 0; i < len; ++i)
        count += b[i] != 0.0f;
    return count;
}

// It returns the index of the first nonzero sample, or -1 when the whole vector is zero.
int firstNonZero(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(ZMReverb, ImpulseReachesEachSideAfterItsShortestComb) {
    EffectContext ctx;
    ZMReverb r(1, ctx.info);
    r.setParameter(4, 0.0f);
    r.setParameter(3, 1.0f);
    StereoBuffer b = testsupport::makeImpulse(1400, 0, 1.0f);
    // Splitting 1400 samples into two calls puts the echoes at 1116 and 1139 into the second call.
    // The delay state must carry across the block boundary for them to appear there.
    r.blockprocessWet(b.left.data(), b.right.data(), 700);
    r.blockprocessWet(b.left.data() + 700, b.right.data() + 700, 700);
    EXPECT_EQ(1116, firstNonZero(b.left));
    EXPECT_EQ(1139, firstNonZero(b.right));
}

// The three paths on the same input: what each leaves of the dry signal,
// when the first echo comes, and whether a silent input leaves the lines
// exactly empty (process flushes denormals and adds no feed offset; the
// block paths feed 1e-10 into the network).
TEST(ZMReverb, ThreePathsDifferAsDesigned) {
    enum Path { kProcess, kBlock, kWet };
    struct Case {
        Path path;
        float dryPart;
        bool linesEmptyAfterSilence;
    };
    for (const Case& c : {Case{kProcess, 1.0f, true}, Case{kBlock, 0.75f, false}, Case{kWet, 0.0f, false}}) {
        EffectContext ctx;
        ZMReverb r(1, ctx.info);
        // At mix 0.25 the block path keeps 0.75 of the dry impulse, the wet path keeps none and
        // process keeps all of it.
        r.setdrywet(0.25f);
        StereoBuffer b = testsupport::makeImpulse(1300, 0, 1.0f);
        const StereoBuffer in = b;
        auto run = [&](StereoBuffer& x) {
            if (c.path == kProcess) {
                for (std::size_t i = 0; i < x.size(); ++i)
                    r.process(&x.left[i], &x.right[i]);
            } else if (c.path == kBlock) {
                r.blockprocess(x.left.data(), x.right.data(), static_cast<int>(x.size()));
            } else {
                r.blockprocessWet(x.left.data(), x.right.data(), static_cast<int>(x.size()));
            }
        };
        run(b);
        EXPECT_NEAR(c.dryPart, b.left[0], 1e-6) << c.path;
        int echo = -1;
        for (std::size_t i = 0; i < b.size() && echo < 0; ++i)
            if (std::fabs(b.left[i] - c.dryPart * in.left[i]) > 1e-4)
                echo = static_cast<int>(i);
        EXPECT_EQ(1116, echo) << c.path;
        // Tiny values planted in every line, then silence.
        fillLines(r.network, 1e-39f);
        r.mute();
        fillLines(r.network, 1e-39f);
        StereoBuffer silence(2000);
        run(silence);
        bool empty = true;
        forEachLine(r.network, [&](float* p, int len) { empty = empty && nonZeros(p, len) == 0; });
        EXPECT_EQ(c.linesEmptyAfterSilence, empty) << c.path;
    }
}

TEST(ZMReverb, FullyDryBlocksPassAndClearTheLinesOnce) {
    EffectContext ctx;
    // A control rate of 64 makes each 64-sample block one control period, matching the one clock()
    // per block below.
    ctx.info.setCRate(64);
    ZMReverb r(1, ctx.info);
    // Filling every line with 0.5 lets the clearing be counted at the end.
    fillLines(r.network, 0.5f);
    r.setdrywet(0.0f);
    ASSERT_EQ(1.0f, r.dryGain);
    const StereoBuffer noise = testsupport::makeNoise(64 * 27, 3, 0.7f);
    StereoBuffer b = noise;
    // The countdown drops by 64 per block: 1553 - 24 * 64 = 17 at the 25th block. The 26th block
    // takes it to -1, after which the line indices no longer move.
    const int expected[] = {1553, 17};
    for (int call = 1; call <= 27; ++call) {
        r.clock();
        int before[2] = {r.network.channels[0].combIndex[0], r.network.channels[1].allpassIndex[3]};
        r.blockprocess(b.left.data() + 64 * (call - 1), b.right.data() + 64 * (call - 1), 64);
        if (call == 1) {
            EXPECT_EQ(expected[0], r.flushCountdown);
        }
        if (call == 25) {
            EXPECT_EQ(expected[1], r.flushCountdown);
        }
        if (call >= 26) {
            EXPECT_EQ(-1, r.flushCountdown);
            EXPECT_EQ(before[0], r.network.channels[0].combIndex[0]) << call;
            EXPECT_EQ(before[1], r.network.channels[1].allpassIndex[3]) << call;
        }
    }
    // Fully dry blocks pass the input untouched for all 27 blocks, including those during the
    // flush.
    EXPECT_TRUE(testsupport::sameSamples(noise.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(noise.right, b.right));
    // 1600 positions of every line cleared: the lines longer than that keep
    // the rest of their contents.
    forEachLine(r.network, [](float* p, int len) { EXPECT_EQ(std::max(0, len - 1600), nonZeros(p, len)) << len; });
}

TEST(ZMReverb, MixCutoffTextAndUnknownIndex) {
    EffectContext ctx;
    ZMReverb r(1, ctx.info);
    r.setdrywet(0.25f);
    // setdrywet(0.25) gives wet 0.25, dry 0.75 and a stored drywet of 0.015625, which equals 0.25
    // cubed.
    EXPECT_EQ(0.25f, r.wetGain);
    EXPECT_EQ(0.75f, r.dryGain);
    EXPECT_EQ(0.015625f, r.drywet);

    r.setParameter(4, 0.5f);
    const double f = r.filterL->f;
    // An out-of-range 1.1 is stored in values but leaves the filter coefficient unchanged. A value
    // of 1.0 is accepted and reaches both filters.
    r.setParameter(4, 1.1f);
    EXPECT_EQ(1.1f, r.values[4]);
    EXPECT_EQ(f, r.filterL->f);
    r.setParameter(4, 1.0f);
    EXPECT_EQ(1.0, r.filterL->f);
    EXPECT_EQ(1.0, r.filterR->f);
    // reset() sets the left filter coefficient back to 0.
    r.reset();
    EXPECT_EQ(0.0, r.filterL->f);

    char text[kZMValueTextSize] = "";
    // 0.001 is shown as 0.10 %, with two decimals below 10 %.
    r.getParameterValueString(2, 0.001f, text);
    EXPECT_STREQ("0.10 %", text);
    std::strcpy(text, "kept");
    // Index 5 has no text, so the buffer keeps what it held.
    r.getParameterValueString(5, 0.5f, text);
    EXPECT_STREQ("kept", text);

    // Emptying the shared queue first means the count below sees only this call's notice.
    ZMNoticeQueue::shared().drain();
    const float feedback = r.feedback, wet1 = r.wet1, damp = r.damp;
    // Index 5 is unknown here. Exactly one notice is posted, and feedback, wet1 and damp keep
    // their values.
    r.setParameter(5, 0.9f);
    EXPECT_EQ(1, ZMNoticeQueue::shared().drain(keepNotice));
    EXPECT_EQ("unknown parameter called in ZMBreverb", lastNotice);
    EXPECT_EQ(feedback, r.feedback);
    EXPECT_EQ(wet1, r.wet1);
    EXPECT_EQ(damp, r.damp);
}

TEST(ZMReverb, FreshInstancePlaysItsBuiltInSetting) {
    EffectContext ctx;
    ZMReverb r(1, ctx.info);
    // The stored parameter values all start at 0, while the working coefficients checked below
    // start at a fixed built-in setting.
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(0.0f, r.values[i]);
    EXPECT_EQ(0.84f, r.feedback);
    EXPECT_EQ(1.0f / 3.0f, r.wet1);
    EXPECT_EQ(0.0f, r.wet2);
    EXPECT_EQ(1.0f, r.damp2);
    EXPECT_EQ(1.0f, r.defaults[3]);
}

TEST(ZMReverb2, IdleWhenFullyDryThenResumes) {
    EffectContext ctx;
    ZMReverb2 r(1, ctx.info);
    // Parameter 5 at 1, mix 0 and one clock() bring the module to fully dry.
    r.setParameter(5, 1.0f);
    r.setdrywet(0.0f);
    r.clock();
    fillLines(r.network, 0.25f);
    const StereoBuffer noise = testsupport::makeNoise(256, 9, 0.5f);
    StereoBuffer b = noise;
    // The first fully dry block sets muted and clears every line.
    r.blockprocess(b.left.data(), b.right.data(), 128);
    EXPECT_EQ(1, r.muted);
    bool empty = true;
    forEachLine(r.network, [&](float* p, int len) { empty = empty && nonZeros(p, len) == 0; });
    EXPECT_TRUE(empty);
    // Cleared once only.
    fillLines(r.network, 0.25f);
    r.blockprocess(b.left.data() + 128, b.right.data() + 128, 128);
    EXPECT_TRUE(testsupport::sameSamples(noise.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(noise.right, b.right));
    EXPECT_EQ(0.25f, r.network.channels[0].combs[0].data()[5]);

    // A nonzero mix followed by one clock() leaves the idle state, and the output differs from the
    // input again.
    r.setdrywet(0.5f);
    r.clock();
    StereoBuffer c = noise;
    r.blockprocess(c.left.data(), c.right.data(), 64);
    EXPECT_EQ(0, r.muted);
    EXPECT_FALSE(testsupport::sameSamples(noise.left, c.left));
}

TEST(ZMReverb2, WetRampCoversOneControlPeriod) {
    EffectContext ctx;
    // With a control rate of 200 and a wet target of 1, the step is 1 / 200 = 0.005 per sample.
    // One 200-sample block therefore ramps the wet level from 0 to within rounding of 1.
    ctx.info.setCRate(200);
    ZMReverb2 r(1, ctx.info);
    r.setdrywet(1.0f);
    r.clock();
    EXPECT_EQ(0.005f, r.wetStep);
    StereoBuffer b = testsupport::makeNoise(200, 4, 0.5f);
    r.blockprocess(b.left.data(), b.right.data(), 200);
    EXPECT_NEAR(1.0f, r.smoothWet, 1e-6f);
    // The next clock() sets the level exactly to the target and zeroes the step.
    r.clock();
    EXPECT_EQ(1.0f, r.smoothWet);
    EXPECT_EQ(0.0f, r.wetStep);

    const StereoBuffer noise = testsupport::makeNoise(100, 5, 0.5f);
    StereoBuffer w = noise;
    r.blockprocessWet(w.left.data(), w.right.data(), 100);
    EXPECT_TRUE(testsupport::sameSamples(noise.left, w.left));
}

// Dry 0.5 and wet 0.5 settled: each output is half its input plus half the
// filtered wet signal, which a twin without dry signal gives alone.
TEST(ZMReverb2, SettledGainsMixInputAndFilteredWet) {
    EffectContext ctx;
    ZMReverb2 mixed(1, ctx.info);
    ZMReverb2 wetOnly(1, ctx.info);
    for (ZMReverb2* r : {&mixed, &wetOnly}) {
        r->setParameter(4, 0.3f);
        r->setdrywet(0.5f);
    }
    // Parameter 5 is 0.5 in one twin and 0 in the other, so each output sample of a must equal 0.5
    // * input + b.
    mixed.setParameter(5, 0.5f);
    wetOnly.setParameter(5, 0.0f);
    const StereoBuffer noise = testsupport::makeNoise(32 * 80, 6, 0.5f);
    StereoBuffer a = noise, b = noise;
    // These are 80 control periods of 32 samples. The comparison starts at period 40, once the dry
    // ramp has settled, and the match must be exact.
    for (int p = 0; p < 80; ++p) {
        mixed.clock();
        wetOnly.clock();
        mixed.blockprocess(a.left.data() + 32 * p, a.right.data() + 32 * p, 32);
        wetOnly.blockprocess(b.left.data() + 32 * p, b.right.data() + 32 * p, 32);
    }
    ASSERT_EQ(0.0f, mixed.dryStep);
    int mismatches = 0;
    for (std::size_t i = 32 * 40; i < noise.size(); ++i) {
        mismatches += a.left[i] != 0.5f * noise.left[i] + b.left[i];
        mismatches += a.right[i] != 0.5f * noise.right[i] + b.right[i];
    }
    EXPECT_EQ(0, mismatches);
    // The wet signal must not be silent, or the equality above would hold trivially.
    EXPECT_GT(testsupport::rms(std::span<const float>(b.left).subspan(32 * 40)), 1e-3);
}

TEST(ZMReverb2, UnknownIndexPostsANotice) {
    EffectContext ctx;
    ZMReverb2 r(1, ctx.info);
    ZMNoticeQueue::shared().drain();
    const float dry = r.dryGain;
    // For ZMReverb2, index 6 is unknown. It posts the same notice text as ZMReverb and leaves the
    // dry gain unchanged.
    r.setParameter(6, 0.3f);
    EXPECT_EQ(1, ZMNoticeQueue::shared().drain(keepNotice));
    EXPECT_EQ("unknown parameter called in ZMBreverb", lastNotice);
    EXPECT_EQ(dry, r.dryGain);
}

// Silence after DC falls back to 0 in both reverbs at Cutoff 0, with the wet
// path fed (Strength 0.5): a fresh module at its default Cutoff, and one that
// played the DC at Cutoff 0.3, so that its high-passes hold the DC in their
// states when Cutoff goes to 0. At coefficient 0 only the states' leak takes
// that back; without it the output keeps the DC for good. Before the leak,
// the filters also took up 1e-10 per sample that nothing pulled back, and the
// output drifted off as DC (about 1.75e-3 an hour).
TEST(CombReverbs, SilenceAfterDcAtCutoffZeroFallsBackToZero) {
    using Make = std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)>;
    // Both modules come from one factory list, so the same scenario runs on each.
    const std::pair<const char*, Make> modules[] = {
        {"Reverb", [](ZMSystemInfo& info) { return std::unique_ptr<ZMEffect>(new ZMReverb(1, info)); }},
        {"Reverb2", [](ZMSystemInfo& info) { return std::unique_ptr<ZMEffect>(new ZMReverb2(1, info)); }},
    };
    for (const auto& [name, make] : modules) {
        for (float earlier : {0.0f, 0.3f}) {
            SCOPED_TRACE(testing::Message() << name << " after Cutoff " << earlier);
            EffectContext ctx;
            std::unique_ptr<ZMEffect> r = make(ctx.info);
            // Mix 0.6 and parameter 1 at 0.5 feed the wet path. The earlier Cutoff is either 0 or
            // 0.3.
            r->setdrywet(0.6f);
            testsupport::EffectDriver driver(*r, testsupport::EffectCallForm::Block);
            driver.setParameter(1, 0.5f);
            driver.setParameter(4, earlier);
            driver.start(1e9);
            // Half a second of DC at 0.5 loads the delay lines and filter states.
            StereoBuffer dc(22050);
            std::fill(dc.left.begin(), dc.left.end(), 0.5f);
            std::fill(dc.right.begin(), dc.right.end(), 0.5f);
            driver.processBuffer(dc, 256);
            driver.setParameter(4, 0.0f);
            StereoBuffer silence(44100);
            driver.processBuffer(silence, 256);
            // The wet path was fed: the first 10 ms of silence still sound.
            EXPECT_GT(testsupport::peak(std::span<const float>(silence.left).first(441)), 1e-2);
            // Another 29 seconds of silence follow. The buffer is zeroed each time because
            // processBuffer writes its output into it.
            for (int second = 1; second < 30; ++second) {
                std::fill(silence.left.begin(), silence.left.end(), 0.0f);
                std::fill(silence.right.begin(), silence.right.end(), 0.0f);
                driver.processBuffer(silence, 256);
            }
            // In the 30th second, the peak on both sides must be under 1e-7.
            EXPECT_LT(std::max(testsupport::peak(silence.left), testsupport::peak(silence.right)), 1e-7);
        }
    }
}
