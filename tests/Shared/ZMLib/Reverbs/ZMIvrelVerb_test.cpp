/*
 * Checks the tank reverb through its public state: cell and final-delay lengths at each sample
 * rate, how SZ (parameter 0) and the tail (parameter 1) map onto the size gain, room time,
 * modulation depth, tail factor and tank blend, and what a sample-rate change does to each buffer.
 * Each test builds a fresh module on its own EffectContext through makeTank. It then sets
 * parameters and either calls clock() to move the control values or plays audio through play or an
 * EffectDriver. Tests that read ramped or size-derived values take at least one clock() tick after
 * setParameter before reading them.
 */
#include "Shared/ZMLib/Reverbs/ZMIvrelVerb.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using reverbtest::play;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

// The unique_ptr owns the new module, so every test and every loop case starts from fresh, zeroed
// buffers.
std::unique_ptr<ZMIvrelVerb> makeTank(EffectContext& ctx) {
    return std::unique_ptr<ZMIvrelVerb>(new ZMIvrelVerb(1, ctx.info, nullptr));
}

}  // namespace

TEST(ZMIvrelVerb, BuffersFollowTheSampleRate) {
    // Each pair is a sample rate and the length that every cell and both final delays must have at
    // that rate. 96000 gives 47891, about twice the 23945 of 48000, so the lengths scale with the
    // rate.
    const std::pair<float, int> cases[] = {{44100.0f, 22000}, {48000.0f, 23945}, {96000.0f, 47891}};
    for (const auto& [rate, length] : cases) {
        EffectContext ctx(rate);
        auto t = makeTank(ctx);
        for (const ZMIvrelVerb::Cell& c : t->cells) {
            EXPECT_EQ(length, c.length) << rate;
            // The vector size must equal length exactly, not merely be at least as large.
            EXPECT_EQ(static_cast<unsigned long>(length), c.buffer.size()) << rate;
        }
        EXPECT_EQ(length, t->finalLeft.length) << rate;
        EXPECT_EQ(length, t->finalRight.length) << rate;
        // The longest delay in use stays inside: the final delay at SZ 1.
        t->setParameter(0, 1.0f);
        for (int k = 0; k < 200; ++k)
            t->clock();
        // The ramped delay must stay under a quarter second of samples: under 11025 at 44.1 kHz,
        // well inside the 22000-sample buffer.
        EXPECT_LT(t->rampValues[ZMIvrelVerb::kFinalLeft], 0.25f * rate);
    }
}

TEST(ZMIvrelVerb, SizeAndTailMappings) {
    struct Case {
        float sz, sizeGain, roomTime, modDepth;
    };
    // These are both ends of SZ. After one control tick, the size gain, the room time and the
    // modulation depth must match these values.
    for (const Case& c : {Case{0.0f, 7.0795f, 0.021196f, 8.0f}, Case{1.0f, 48.978f, 0.14664f, 88.0f}}) {
        EffectContext ctx;
        auto t = makeTank(ctx);
        t->setParameter(0, c.sz);
        t->clock();
        EXPECT_NEAR(c.sizeGain, t->sizeGain, 1e-3f) << c.sz;
        EXPECT_NEAR(c.roomTime, t->roomTime, 1e-5f) << c.sz;
        EXPECT_NEAR(c.modDepth, t->modDepth, 1e-5f) << c.sz;
    }
    struct TailCase {
        float tail, factor, blend;
    };
    // Tail 0 and 1 give factors 0.125 and 1 and blends 0.25 and 1. Unlike the SZ values, these are
    // read straight after setParameter, with no clock().
    for (const TailCase& c : {TailCase{0.0f, 0.125f, 0.25f}, TailCase{1.0f, 1.0f, 1.0f}}) {
        EffectContext ctx;
        auto t = makeTank(ctx);
        t->setParameter(1, c.tail);
        EXPECT_NEAR(c.factor, t->tailFactor, 1e-5f) << c.tail;
        EXPECT_NEAR(c.blend, t->tankBlend, 1e-6f) << c.tail;
    }
    EffectContext ctx;
    auto t = makeTank(ctx);
    char text[32];
    t->getParameterValueString(0, 0.3f, text);
    EXPECT_EQ(std::string("todo"), text);
}

// The dry signal never reaches the output: once the input level is 0 (a
// control period after setdrywet(0) and one of ramping), the input no
// longer matters, and what is left decays.
TEST(ZMIvrelVerb, OutputHoldsNoDryInput) {
    StereoBuffer out[2];
    // The same setup runs twice, once with loud noise after the switch and once with zeros.
    // Identical outputs show that the input has no path left to the output.
    for (int k = 0; k < 2; ++k) {
        EffectContext ctx;
        auto t = makeTank(ctx);
        testsupport::EffectDriver driver(*t, testsupport::EffectCallForm::Block);
        driver.start(1e6);
        // This noise fills the tank so that a decaying tail remains after the switch to wet only.
        StereoBuffer warm = testsupport::makeNoise(22048, 3, 0.5f);
        driver.processBuffer(warm, 64);
        t->setdrywet(0.0f);
        StereoBuffer ramping = testsupport::makeNoise(64, 5, 0.5f);
        driver.processBuffer(ramping, 64);
        // The input ramp must be exactly 0 here. Otherwise the noisy and the silent run would
        // differ below.
        EXPECT_EQ(0.0f, t->rampValues[ZMIvrelVerb::kInput]);
        // Run 0 gets seeded noise at 0.9 and run 1 gets zeros, each three seconds long at 44.1
        // kHz.
        out[k] = k == 0 ? testsupport::makeNoise(3 * 44100, 4, 0.9f) : StereoBuffer(3 * 44100);
        driver.processBuffer(out[k], 64);
    }
    EXPECT_EQ(out[0].left, out[1].left);
    EXPECT_EQ(out[0].right, out[1].right);
    // The RMS of the first 4410 samples (0.1 s) shows that the tank is still sounding.
    const double early = testsupport::rms(std::span<const float>(out[1].left).subspan(0, 4410));
    EXPECT_GT(early, 1e-3);
    // The last 0.1 s must be under a tenth of that RMS, that is more than 20 dB down.
    EXPECT_LT(testsupport::rms(testsupport::tail(out[1].left, 4410)), 0.1 * early);
}

TEST(ZMIvrelVerb, LongerTailRingsLonger) {
    double t30[2];
    const float tails[2] = {0.0f, 1.0f};
    for (int k = 0; k < 2; ++k) {
        EffectContext ctx;
        auto t = makeTank(ctx);
        t->setParameter(1, tails[k]);
        // This is a unit impulse at sample 2048 in four seconds of silence. t30Seconds measures
        // the decay of the response that is played back.
        StereoBuffer ir = testsupport::makeImpulse(4 * 44100, 2048, 1.0f);
        play(*t, ir);
        EXPECT_TRUE(testsupport::allFinite(ir));
        t30[k] = testsupport::t30Seconds(ir, 44100.0);
    }
    EXPECT_GT(t30[1], 2.0 * t30[0]);
}

TEST(ZMIvrelVerb, RateChangeKeepsTheFinalDelaysAndSilencesTheRest) {
    EffectContext ctx(48000.0f);
    auto t = makeTank(ctx);
    // At 48 kHz, 23000 samples of noise fill most of each 23945-sample buffer.
    StereoBuffer b = testsupport::makeNoise(23000, 5, 0.5f);
    play(*t, b);
    // These copies are taken before the rate change so they can be compared element by element
    // afterwards.
    const std::vector<float> finalL(t->finalLeft.buffer.begin(), t->finalLeft.buffer.end());
    const std::vector<float> finalR(t->finalRight.buffer.begin(), t->finalRight.buffer.end());
    ctx.info.setSampleRate(44100.0f);
    t->onSRATEChange();
    for (const ZMIvrelVerb::Cell& c : t->cells)
        for (std::size_t i = 0; i < c.buffer.size(); ++i)
            ASSERT_EQ(0.0f, c.buffer[i]);
    ASSERT_EQ(22000, t->finalLeft.length);
    // std::equal walks the final buffer as it is after the change against the start of the 48 kHz
    // copy. Only as many old samples as the buffer now holds are compared.
    EXPECT_TRUE(std::equal(t->finalLeft.buffer.begin(), t->finalLeft.buffer.end(), finalL.begin()));
    EXPECT_TRUE(std::equal(t->finalRight.buffer.begin(), t->finalRight.buffer.end(), finalR.begin()));
    // The copied delay must have held signal, so the equality above cannot pass on zeros alone.
    EXPECT_GT(testsupport::rms(finalL), 1e-3);
    // Write positions stay inside the shorter buffers.
    for (const ZMIvrelVerb::Cell& c : t->cells)
        EXPECT_LT(c.write, 22000u);
    EXPECT_LT(t->finalLeft.write, 22000);
}

// The diffuser spread keeps the old rate until "SZ" is set again; the other
// times follow the new rate at the next tick.
TEST(ZMIvrelVerb, SpreadKeepsTheOldRateUntilSizeIsSet) {
    EffectContext ctx;
    auto t = makeTank(ctx);
    const float spread = t->spreadSamples;
    ctx.info.setSampleRate(96000.0f);
    t->onSRATEChange();
    t->clock();
    EXPECT_EQ(spread, t->spreadSamples);
    // The base delay is the room time plus 3 ms, both in samples at the new rate: roomTime * 96000
    // + 288.
    EXPECT_NEAR(t->roomTime * 96000.0f + 0.003f * 96000.0f, t->baseDelayLeft, 0.01f);
    // Setting SZ to the value it already holds is enough to rescale the spread by 96000 / 44100,
    // about 2.177.
    t->setParameter(0, t->values[0]);
    EXPECT_NEAR(spread * 96000.0f / 44100.0f, t->spreadSamples, 1e-3f);
}
