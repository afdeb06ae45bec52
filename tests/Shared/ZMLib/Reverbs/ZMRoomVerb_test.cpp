#include "Shared/ZMLib/Reverbs/ZMRoomVerb.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

using reverbtest::play;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

std::unique_ptr<ZMRoomVerb> makeRoom(EffectContext& ctx) {
    return std::unique_ptr<ZMRoomVerb>(new ZMRoomVerb(1, ctx.info, nullptr));
}

}  // namespace

TEST(ZMRoomVerb, SilentUntilTheMixIsSet) {
    EffectContext ctx;
    auto r = makeRoom(ctx);
    StereoBuffer b = testsupport::makeNoise(8192, 1, 0.9f);
    play(*r, b);
    EXPECT_EQ(0.0, testsupport::peak(b.left));
    EXPECT_EQ(0.0, testsupport::peak(b.right));
}

TEST(ZMRoomVerb, MixFollowsTheSineLawOfItsSquare) {
    struct Case {
        float x, wet, dry;
    };
    for (const Case& c : {Case{0.5f, 0.3827f, 0.9239f}, Case{1.0f, 1.0f, 0.0f}, Case{0.0f, 0.0f, 1.0f}}) {
        EffectContext ctx;
        auto r = makeRoom(ctx);
        r->setdrywet(c.x);
        EXPECT_NEAR(c.wet, r->wetTarget, 1e-4f) << c.x;
        EXPECT_NEAR(c.dry, r->dryTarget, 1e-4f) << c.x;
    }
    // As heard: dry and wet add with those gains.
    reverbtest::expectMixLaw<ZMRoomVerb>(0.5f, 0.92388f, 0.38268f);
    reverbtest::expectMixLaw<ZMRoomVerb>(0.0f, 1.0f, 0.0f);
}

TEST(ZMRoomVerb, CombDelaysAndGains) {
    EffectContext ctx;
    auto r = makeRoom(ctx);
    r->clock();
    const float delays[3] = {752.0f, 722.0f, 625.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(delays[k], r->combs[k].line.time, 1.0f) << k;
    // Comb 1's gain depends on the tail alone.
    for (float size : {0.0f, 0.5f, 1.0f}) {
        for (const auto& [tail, gain] : {std::pair{0.0f, 0.264f}, std::pair{1.0f, 0.625f}}) {
            r->setParameter(0, size);
            r->setParameter(1, tail);
            r->clock();
            EXPECT_NEAR(gain, r->combs[0].gain, 2e-3f) << size << " " << tail;
            // The shorter combs lose less per pass.
            EXPECT_GT(r->combs[2].gain, r->combs[1].gain);
            EXPECT_GT(r->combs[1].gain, r->combs[0].gain);
        }
    }
}

TEST(ZMRoomVerb, HighCutOfThr) {
    EXPECT_NEAR(19900.0f, ZMRoomVerb::highCutFrequency(1.0f, 44100.0f), 50.0f);
    EXPECT_NEAR(1174.7f, ZMRoomVerb::highCutFrequency(0.0f, 44100.0f), 1.0f);
    // As heard: the wet signal loses its highs at thr 0.
    auto highShare = [](float thr) {
        EffectContext ctx;
        auto r = makeRoom(ctx);
        r->setParameter(2, thr);
        r->setdrywet(1.0f);
        StereoBuffer b = testsupport::makeSine(44100, 8000.0, 44100.0, 0.5f);
        play(*r, b);
        return testsupport::sineAmplitude(testsupport::tail(b.left, 22050), 8000.0, 44100.0);
    };
    EXPECT_LT(highShare(0.0f), 0.2 * highShare(1.0f));
}

TEST(ZMRoomVerb, BufferSizes) {
    const std::tuple<float, unsigned long, unsigned long> cases[] = {{44100.0f, 22000, 32768},
                                                                     {96000.0f, 47891, 65536}};
    for (const auto& [rate, plain, ring] : cases) {
        EffectContext ctx(rate);
        auto r = makeRoom(ctx);
        for (const ZMRoomVerb::Comb& c : r->combs)
            EXPECT_EQ(plain, c.line.buffer.size()) << rate;
        for (const ZMRoomVerb::Branch& b : r->branches) {
            EXPECT_EQ(plain, b.plain.buffer.size()) << rate;
            EXPECT_EQ(plain, b.inner.buffer.size()) << rate;
            EXPECT_EQ(ring, b.ring.size()) << rate;
        }
    }
}

TEST(ZMRoomVerb, LenOnlyStoresItsValue) {
    StereoBuffer out[2];
    const float lens[2] = {0.0f, 1.0f};
    for (int k = 0; k < 2; ++k) {
        EffectContext ctx;
        auto r = makeRoom(ctx);
        r->setParameter(3, lens[k]);
        EXPECT_EQ(lens[k], r->values[3]);
        r->setdrywet(0.8f);
        out[k] = testsupport::makeNoise(8192, 7, 0.5f);
        play(*r, out[k]);
    }
    EXPECT_EQ(out[0].left, out[1].left);
    char text[32];
    EffectContext ctx;
    makeRoom(ctx)->getParameterValueString(2, 0.5f, text);
    EXPECT_EQ(std::string("todo"), text);
}

TEST(ZMRoomVerb, RingsAndDecays) {
    EffectContext ctx;
    auto r = makeRoom(ctx);
    r->setdrywet(1.0f);
    StereoBuffer ir = testsupport::makeImpulse(2 * 44100, 64, 1.0f);
    play(*r, ir);
    EXPECT_TRUE(testsupport::allFinite(ir));
    const double early = testsupport::rms(std::span<const float>(ir.left).subspan(0, 8820));
    EXPECT_GT(early, 1e-3);
    EXPECT_LT(testsupport::rms(testsupport::tail(ir.left, 8820)), 0.01 * early);
}

// A sample-rate change clears the combs and the plain and inner delays, so
// the room's old tail stops at the change: what is heard of silence after
// it is only the residue of the two outer all-pass rings (which keep their
// contents), more than 20 dB below the tail the room plays without the
// change (a change that skips the clearing keeps it within 4 dB).
TEST(ZMRoomVerb, RateChangeStopsTheOldTail) {
    double after[2];
    for (int change = 0; change < 2; ++change) {
        EffectContext ctx(48000.0f);
        auto r = makeRoom(ctx);
        r->setdrywet(1.0f);
        StereoBuffer noise = testsupport::makeNoise(24000, 8, 0.5f);
        play(*r, noise);
        if (change) {
            ctx.info.setSampleRate(44100.0f);  // the lines keep their memory
            r->onSRATEChange();
        }
        StereoBuffer silence(8192);
        play(*r, silence);
        EXPECT_TRUE(testsupport::allFinite(silence));
        after[change] = testsupport::rms(std::span<const float>(silence.left).subspan(2048));
    }
    EXPECT_GT(after[0], 1e-3);
    EXPECT_LT(after[1], 0.1 * after[0]) << after[1] << " " << after[0];
}
