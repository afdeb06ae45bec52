#include "Shared/ZMLib/Reverbs/ZMCorpus.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace zmcorpus_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

std::unique_ptr<ZMCorpus> make(EffectContext& ctx) {
    return std::unique_ptr<ZMCorpus>(new ZMCorpus(1, ctx.info, nullptr));
}

// Enough clock calls for every glide to land (22 ms of size, shape and
// materia, then the 16 ms of the loop delays).
void settle(ZMCorpus& c) {
    for (int t = 0; t < 120; ++t)
        c.clock();
}
}  // namespace

TEST(ZMCorpus, TuningAtTheEndsOfTheRanges) {
    struct Case {
        float value;  // every parameter
        float note[4];
        float hz[4];  // 0: not checked
        float ring[4];
        float gain[4];
        float delay[4];
        float delayTolerance;
    };
    const Case cases[] = {
        {1.0f,
         {28.0f, 47.5f, 67.0f, 86.5f},
         {41.203f, 127.09f, 392.00f, 1209.08f},
         {80.0f, 246.75f, 761.09f, 2347.5f},
         {0.95951f, 0.98669f, 0.99567f, 0.99859f},
         {140.0f, 40.56f, 11.48f, 8.0f},
         0.2f},
        {0.0f,
         {93.0f, 93.75f, 94.5f, 95.25f},
         {1760.0f, 0, 0, 2004.0f},
         {0, 0, 0, 0},
         {0.71843f, 0.72858f, 0.73845f, 0.74801f},
         {21.2f, 20.2f, 19.2f, 18.2f},
         0.1f},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        auto r = make(ctx);
        for (unsigned i = 0; i < 4; ++i)
            r->setParameter(i, c.value);
        settle(*r);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(c.note[k], r->laneNote[k], 1e-4f) << c.value << " lane " << k;
            if (c.hz[k] != 0.0f) {
                EXPECT_NEAR(c.hz[k], r->laneFrequency[k], 2e-5f * c.hz[k] + 0.5f * (c.value == 0.0f)) << k;
            }
            if (c.ring[k] != 0.0f) {
                EXPECT_NEAR(c.ring[k], r->ringPeriods[k], 2e-4f * c.ring[k]) << k;
            }
            EXPECT_NEAR(c.gain[k], r->loopGain[k], 1e-3f) << c.value << " lane " << k;
            EXPECT_NEAR(c.delay[k], r->delayRamp[k].current, c.delayTolerance) << c.value << " lane " << k;
        }
    }
}

TEST(ZMCorpus, TailRatioAndLines) {
    EffectContext ctx;
    auto r = make(ctx);
    const float tail[] = {0.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f};
    const float ratio[] = {0.25f, 0.5f, 0.7071f, 1.0f, 2.0f};
    for (int i = 0; i < 5; ++i) {
        r->setParameter(1, tail[i]);
        EXPECT_NEAR(ratio[i], r->tailRatio, 2e-4f) << tail[i];
    }
    EXPECT_NEAR(0.99502574f, r->dcPole, 2e-7f);
    EXPECT_NEAR(0.00248713f, r->dcGain, 2e-8f);
    const float rates[] = {32000.0f, 48000.0f, 96000.0f, 192000.0f};
    const int lengths[] = {32768, 65536, 131072, 262144};
    for (int i = 0; i < 4; ++i) {
        EffectContext other(rates[i]);
        auto c = make(other);
        EXPECT_EQ(lengths[i], c->lineLength) << rates[i];
        EXPECT_EQ(static_cast<unsigned long>(lengths[i]), c->lines[2].size());
    }
}

// The input passes unchanged until the first clock; one control period
// later the output is the wet sum alone, the same on both channels.
TEST(ZMCorpus, DryUntilTheFirstClockThenWet) {
    EffectContext ctx;
    auto r = make(ctx);
    const StereoBuffer in = testsupport::makeNoise(96, 17, 0.5f);
    StereoBuffer buf = in;
    r->blockprocess(buf.left.data(), buf.right.data(), 64);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(in.left[static_cast<std::size_t>(i)], buf.left[static_cast<std::size_t>(i)]);
        ASSERT_EQ(in.right[static_cast<std::size_t>(i)], buf.right[static_cast<std::size_t>(i)]);
    }
    r->clock();
    StereoBuffer second = testsupport::makeNoise(64, 18, 0.5f);
    r->blockprocess(second.left.data(), second.right.data(), 32);
    r->clock();
    r->blockprocess(second.left.data() + 32, second.right.data() + 32, 32);
    for (std::size_t i = 32; i < 64; ++i)
        ASSERT_EQ(second.left[i], second.right[i]) << i;
    EXPECT_GT(testsupport::peak(std::span<const float>(second.left).subspan(32)), 0.0);
    // setdrywet(0.5): after the next clock and 32 samples both gains 0.70711.
    r->setdrywet(0.5f);
    r->clock();
    r->blockprocess(second.left.data(), second.right.data(), 32);
    EXPECT_NEAR(0.5f, r->mixFollower.current, 1e-6f);
}

TEST(ZMCorpus, TextsAndUnknownIndex) {
    EffectContext ctx;
    auto r = make(ctx);
    struct Case {
        float x;
        const char* text;
    };
    char text[kZMValueTextSize];
    for (const Case c : {Case{1.0f, "100 %"}, Case{0.5f, "50.0 %"}, Case{0.123f, "12.3 %"}, Case{0.05f, "5.00 %"},
                         Case{0.0f, "0.00 %"}}) {
        r->getParameterValueString(3, c.x, text);
        EXPECT_STREQ(c.text, text);
    }
    const float target = r->sizeRamp.target;
    const float ratio = r->tailRatio;
    r->setParameter(4, 0.2f);
    EXPECT_EQ(target, r->sizeRamp.target);
    EXPECT_EQ(ratio, r->tailRatio);
}

// The arctangent is continuous at magnitude 1, so the all-pass frequency
// runs smoothly through the materia where a lane's exponent passes 0.
TEST(ZMCorpus, DispersionFrequencyIsContinuousWhereItsExponentPassesZero) {
    for (float y : {1.0f, -1.0f}) {
        EXPECT_NEAR(ZMCorpus::arctangent(y * 0.9999f), ZMCorpus::arctangent(y * 1.0001f), 2e-4f);
        EXPECT_NEAR(std::atan(y), ZMCorpus::arctangent(y), 5e-6f);
    }
    EffectContext ctx;
    auto r = make(ctx);
    settle(*r);
    // Each sign change of a lane's exponent on a coarse materia grid is
    // narrowed down by bisection to neighbouring values, across which the
    // frequency must barely move.
    auto tuneAt = [&r](float m) {
        r->materiaRamp.current = m;
        r->tuneFromMateria();
    };
    int crossings = 0;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 200; ++i) {
            float lo = static_cast<float>(i) / 200.0f;
            float hi = static_cast<float>(i + 1) / 200.0f;
            tuneAt(lo);
            const bool loPositive = r->dispersionExponent[k] > 0.0f;
            tuneAt(hi);
            if ((r->dispersionExponent[k] > 0.0f) == loPositive)
                continue;
            ++crossings;
            for (int b = 0; b < 40; ++b) {
                const float mid = 0.5f * (lo + hi);
                tuneAt(mid);
                ((r->dispersionExponent[k] > 0.0f) == loPositive ? lo : hi) = mid;
            }
            tuneAt(lo);
            const float below = r->dispersionFrequency[k];
            tuneAt(hi);
            EXPECT_NEAR(1.0f, r->dispersionFrequency[k] / below, 1e-4f) << "lane " << k << " at materia " << lo;
        }
    }
    EXPECT_GE(crossings, 1);
}

// Heard: the impulse response rings and dies away within the decay the
// tail asks, 43.98 x tail ratio / lowest frequency: 2.13 s with every
// parameter at 1 (lowest note 28, 41.2 Hz); tail 0 (ratio 0.25) rings far
// shorter. Before, the lanes' coupling took most of the level on every
// pass: 0.11 s at tail 1, hardly longer than at tail 0.
TEST(ZMCorpus, TailSetsTheHeardDecay) {
    auto t60 = [](float tail) {
        EffectContext ctx;
        auto r = make(ctx);
        r->setParameter(1, tail);
        const StereoBuffer ir = reverbtest::impulseResponse(*r, 6 * 44100);
        EXPECT_TRUE(testsupport::allFinite(ir));
        return testsupport::t30Seconds(ir, 44100.0);
    };
    const double lowest = 8.17579937 * std::pow(1.05946302, 28.0);
    const double stated = 43.98 * 2.0 / lowest;
    const double longest = t60(1.0f);
    EXPECT_NEAR(stated, longest, 0.2 * stated);
    const double shortest = t60(0.0f);
    EXPECT_GT(shortest, 0.0);
    EXPECT_LT(shortest, 0.25 * longest) << shortest << " " << longest;
}

// Tail sets how long the ring lasts, not how loud a steady sound comes
// back: full-scale noise gives the same level within 3 dB at every tail.
TEST(ZMCorpus, TailKeepsTheLevelOfASteadySound) {
    double level[3];
    const float tails[3] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        EffectContext ctx;
        auto r = make(ctx);
        r->setParameter(1, tails[i]);
        testsupport::EffectDriver driver(*r, testsupport::EffectCallForm::Block);
        driver.start(1e7);
        StereoBuffer noise = testsupport::makeNoise(3 * 44100, 5, 1.0f);
        driver.processBuffer(noise, 256);
        level[i] = testsupport::rms(testsupport::tail(noise.left, 44100));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(0.0, testsupport::toDb(level[i] / level[2]), 3.0) << "tail " << tails[i];
}

}  // namespace zmcorpus_test
