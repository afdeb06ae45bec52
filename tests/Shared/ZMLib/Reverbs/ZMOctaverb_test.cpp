/*
 * Tests the octave reverb. Size (parameter 0) picks prime delay lengths for eight voices and their
 * allpasses, and the module glides to them. Oct (parameter 2) maps to whole semitones, a pitch
 * ratio and a head rate. The tests also cover the value texts, the decay time, the mix law, line
 * sizes after a rate change and the transposing heads. Each case builds its own module with
 * makeOctaverb, sets parameters, then calls clock() to advance the glides or plays audio with
 * reverbtest::play. A fresh module passes its input unchanged, so tests that listen to the reverb
 * first call setdrywet(1).
 */
#include "Shared/ZMLib/Reverbs/ZMOctaverb.h"
#include "tests/Shared/ZMLib/Reverbs/ReverbPlay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using reverbtest::play;
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

// Each call gives the caller a new module it owns, so no glide or line state carries between
// cases.
std::unique_ptr<ZMOctaverb> makeOctaverb(EffectContext& ctx) {
    return std::unique_ptr<ZMOctaverb>(new ZMOctaverb(1, ctx.info, nullptr));
}

// Voice j's glide: body lanes hold the even voices, pitch lanes the odd.
const ZMKernels::ZMGlide& voiceGlide(const ZMOctaverb& o, int j) {
    return j % 2 == 0 ? o.body.voiceGlide[j / 2] : o.pitch.voiceGlide[j / 2];
}
// The allpass glides are split the same way as the voice glides: voice 5, for instance, reads
// pitch.allpassGlide[2].
const ZMKernels::ZMGlide& allpassGlide(const ZMOctaverb& o, int j) {
    return j % 2 == 0 ? o.body.allpassGlide[j / 2] : o.pitch.allpassGlide[j / 2];
}

}  // namespace

TEST(ZMOctaverb, SizeSetsThePrimeLengthsOfTheEightVoices) {
    struct Case {
        float size;
        int voices[8];
        int allpasses[8];
    };
    // The voice and allpass lengths are primes that never fall as j rises. At size 0, voices 2 and
    // 3 both land on 113, so two voices can share a length.
    const Case cases[] = {
        {1.0f, {1039, 1097, 1153, 1217, 1283, 1327, 1427, 1499}, {227, 257, 293, 337, 383, 439, 503, 571}},
        {0.0f, {103, 109, 113, 113, 127, 131, 139, 149}, {19, 23, 29, 31, 37, 43, 47, 53}},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        auto o = makeOctaverb(ctx);
        o->setParameter(0, c.size);
        for (int j = 0; j < 8; ++j) {
            // Right after setParameter the new length is in the glide target, not in its current
            // value, because no clock() has run yet.
            EXPECT_EQ(c.voices[j], static_cast<int>(voiceGlide(*o, j).target)) << "size " << c.size << " voice " << j;
            EXPECT_EQ(c.allpasses[j], static_cast<int>(allpassGlide(*o, j).target))
                << "size " << c.size << " voice " << j;
        }
    }
}

TEST(ZMOctaverb, NewSizeGlidesBodyOver22AndPitchOver16Ms) {
    EffectContext ctx;
    auto o = makeOctaverb(ctx);
    // These 100 ticks let the glides toward the default size finish before the size changes.
    for (int t = 0; t < 100; ++t)
        o->clock();
    o->setParameter(0, 0.0f);
    const float before = o->body.voiceGlide[0].current;
    o->clock();
    EXPECT_GT(o->body.voiceGlide[0].current, 103.0f);
    // After one tick the body glide has moved down from its old length but has not yet reached
    // 103.
    EXPECT_LT(o->body.voiceGlide[0].current, before);
    // 22 ms and 16 ms of control ticks at 44.1 kHz: 30.3 and 22.05 ticks.
    int bodyTicks = 1, pitchTicks = 1;
    // Counting starts at 1 for the tick already taken, and the loop stops when the glide lands
    // exactly on 103, so a 30.3-tick glide reports 31. Pitch index 0 is voice 1: it is counted
    // while short of its target of 109, giving 23. The cap of 100 ends the loop if 103 is never
    // hit exactly.
    for (; o->body.voiceGlide[0].current != 103.0f && bodyTicks < 100; ++bodyTicks) {
        if (o->pitch.voiceGlide[0].current != 109.0f)
            ++pitchTicks;
        o->clock();
    }
    EXPECT_EQ(31, bodyTicks);
    EXPECT_EQ(23, pitchTicks);
    // The same value again starts nothing.
    o->setParameter(0, 0.0f);
    EXPECT_EQ(0.0f, o->body.voiceGlide[0].step);
}

TEST(ZMOctaverb, OctSemitonesRatiosAndTexts) {
    struct Case {
        float x;
        int semitones;
        float ratio;
        const char* text;
    };
    // The cases agree with x * 24 - 12 cut toward zero: 0.95 gives 10.8 and lands on 10, 0.3 gives
    // -4.8 and lands on -4, 0.49 gives -0.24 and lands on 0. The ratio is close to 2^(s/12), for
    // example 2^(-4/12) ≈ 0.7937. In every case the head rate must be ratio + 1.
    const Case cases[] = {
        {0.5f, 0, 1.0f, "0"},         {0.0f, -12, 0.500017f, "-12"}, {1.0f, 12, 1.999931f, "12"},
        {0.3f, -4, 0.7937097f, "-4"}, {0.49f, 0, 1.0f, "0"},         {0.95f, 10, 1.7817461f, "10"},
    };
    for (const Case& c : cases) {
        EffectContext ctx;
        auto o = makeOctaverb(ctx);
        o->setParameter(2, c.x);
        EXPECT_EQ(c.semitones, o->semitones) << c.x;
        EXPECT_NEAR(c.ratio, o->ratio, 2e-6) << c.x;
        EXPECT_NEAR(c.ratio + 1.0f, o->headRate, 2e-6) << c.x;
        char text[32];
        o->getParameterValueString(2, c.x, text);
        EXPECT_EQ(std::string(c.text), text) << c.x;
    }
}

TEST(ZMOctaverb, PercentTexts) {
    EffectContext ctx;
    auto o = makeOctaverb(ctx);
    // The percent text keeps three significant digits: 5.00 %, 9.90 % and 50.0 %, and 100 % at
    // full.
    const std::pair<float, const char*> cases[] = {
        {0.05f, "5.00 %"}, {0.5f, "50.0 %"}, {1.0f, "100 %"}, {0.099f, "9.90 %"}};
    // Parameters 0, 1 and 3 share this format.
    for (unsigned index : {0u, 1u, 3u}) {
        for (const auto& [x, text] : cases) {
            char out[32];
            o->getParameterValueString(index, x, out);
            EXPECT_EQ(std::string(text), out) << index << " " << x;
        }
    }
}

TEST(ZMOctaverb, DecayTimeFollowsSizeAndTail) {
    EffectContext ctx;
    auto o = makeOctaverb(ctx);
    EXPECT_NEAR(14.8, o->decayTime, 0.05);
    // The decay time is read straight after setParameter, so it must be updated there without a
    // clock().
    o->setParameter(0, 0.0f);
    o->setParameter(1, 0.0f);
    EXPECT_NEAR(0.095, o->decayTime, 0.001);
    // As heard: a longer tail rings longer.
    double t30[2];
    for (int k = 0; k < 2; ++k) {
        EffectContext c;
        auto r = makeOctaverb(c);
        r->setParameter(0, 0.2f);
        r->setParameter(1, static_cast<float>(k));
        // Parameter 3 at 0 leaves only the fixed tap, so the Oct heads play no part in the
        // measured decay.
        r->setParameter(3, 0.0f);
        r->setdrywet(1.0f);
        StereoBuffer ir = testsupport::makeImpulse(3 * 44100, 64);
        play(*r, ir);
        t30[k] = testsupport::t30Seconds(ir, 44100.0);
    }
    EXPECT_GT(t30[0], 0.0);
    // At size 0.2, tail 1 must ring more than twice as long as tail 0, and tail 0 must still give
    // a measurable decay.
    EXPECT_GT(t30[1], 2.0 * t30[0]);
}

TEST(ZMOctaverb, NewModulePassesItsInput) {
    EffectContext ctx;
    auto o = makeOctaverb(ctx);
    const StereoBuffer input = testsupport::makeNoise(4096, 9, 0.5f);
    StereoBuffer b = input;
    play(*o, b);
    // With no setdrywet call, the output equals the input bit for bit.
    EXPECT_EQ(input.left, b.left);
    EXPECT_EQ(input.right, b.right);
}

TEST(ZMOctaverb, MixFollowsTheSineLawOfItsSquare) {
    // expectMixLaw gets a mix value and two expected gains. At 0.5 these are sin(3π/8) ≈ 0.924 and
    // sin(π/8) ≈ 0.383, and at mix 0 they are 1 and 0.
    reverbtest::expectMixLaw<ZMOctaverb>(0.5f, std::sin(3.0f * std::numbers::pi_v<float> / 8.0f),
                                         std::sin(std::numbers::pi_v<float> / 8.0f));
    reverbtest::expectMixLaw<ZMOctaverb>(0.0f, 1.0f, 0.0f);
}

TEST(ZMOctaverb, RateChangeSizesLinesAndKeepsVoiceLengthsUntilSizeIsSet) {
    EffectContext ctx;
    auto o = makeOctaverb(ctx);
    // At 44.1 kHz each voice line holds one second of samples, and the pitch lines hold 262144 =
    // 2^18 samples. At 96 kHz these become 96000 and 2^19.
    EXPECT_EQ(44100, o->lineLength);
    EXPECT_EQ(262144, o->pitchLength);
    ctx.info.setSampleRate(96000.0f);
    o->onSRATEChange();
    EXPECT_EQ(96000, o->lineLength);
    EXPECT_EQ(524288, o->pitchLength);
    EXPECT_EQ(96000u, o->voiceLines[0].size());
    EXPECT_EQ(524288u, o->pitchLines[3].size());
    // The voice target keeps its 44.1 kHz length of 1039 across the rate change. Only a new size
    // setting gives the 96 kHz length of 2273.
    EXPECT_EQ(1039.0f, o->body.voiceGlide[0].target);
    o->setParameter(0, 1.0f);
    EXPECT_EQ(2273.0f, o->body.voiceGlide[0].target);
}

TEST(ZMOctaverb, FxZeroLeavesOnlyTheFixedTap) {
    StereoBuffer out[2];
    const float octs[2] = {0.0f, 1.0f};
    for (int k = 0; k < 2; ++k) {
        EffectContext ctx;
        auto o = makeOctaverb(ctx);
        o->setParameter(0, 0.2f);
        o->setParameter(2, octs[k]);
        o->setParameter(3, 0.0f);
        o->setdrywet(1.0f);
        out[k] = testsupport::makeNoise(44100, 4, 0.5f);
        play(*o, out[k]);
    }
    // Oct 0 and Oct 1 give bit-identical output when parameter 3 is 0, so no head signal reaches
    // the output at all.
    EXPECT_EQ(out[0].left, out[1].left);
    EXPECT_EQ(out[0].right, out[1].right);
}

// A steady 500 Hz sine played backwards an octave up and down: the heads
// add 1000 Hz and 250 Hz components that Oct 0.5 does not have.
TEST(ZMOctaverb, HeadsTransposeByTheOctave) {
    auto levels = [](float oct) {
        EffectContext ctx;
        auto o = makeOctaverb(ctx);
        o->setParameter(0, 0.2f);
        o->setParameter(1, 0.3f);
        o->setParameter(2, oct);
        o->setParameter(3, 1.0f);
        o->setdrywet(1.0f);
        StereoBuffer b = testsupport::makeSine(3 * 44100, 500.0, 44100.0, 0.5f);
        play(*o, b);
        // Only the last second is measured, so the reverb's build-up does not weigh in.
        const auto last = testsupport::tail(b.left, 44100);
        return std::pair{testsupport::sineAmplitude(last, 1000.0, 44100.0),
                         testsupport::sineAmplitude(last, 250.0, 44100.0)};
    };
    const auto up = levels(1.0f);
    const auto down = levels(0.0f);
    const auto plain = levels(0.5f);
    // Each transposed component must be more than 10 dB above its level at Oct 0.5.
    EXPECT_GT(testsupport::toDb(up.first / plain.first), 10.0);
    EXPECT_GT(testsupport::toDb(down.second / plain.second), 10.0);
}

// A pitch lane whose window length passes exactly 0 keeps its last phase
// increment: the phase and the output stay finite.
TEST(ZMOctaverb, HeadWindowThroughZeroStaysFinite) {
    EffectContext ctx(96000.0f);
    auto o = makeOctaverb(ctx);
    o->setdrywet(1.0f);
    StereoBuffer warm = testsupport::makeNoise(9600, 2, 0.5f);
    play(*o, warm);
    // The voice length whose D = (v ms-per-sample - 1) samples-per-ms is 0.
    const float msPerSample = 999.99994f / 96000.0f;
    // D = (v * msPerSample - 1) * samplesPerMs, and 1 / msPerSample is close to 96, so the zero
    // lies near v = 96.
    const float samplesPerMs = 0.001f * 96000.0f;
    float v = 95.5f;
    float best = v;
    // The loop steps through every float from 95.5 toward 96.5 and keeps the v with the smallest
    // |D|.
    for (int k = 0; k < 200000 && v < 96.5f; ++k, v = std::nextafter(v, 100.0f))
        if (std::fabs((v * msPerSample - 1.0f) * samplesPerMs) < std::fabs((best * msPerSample - 1.0f) * samplesPerMs))
            best = v;
    // A window length with |D| under 1e-3 must actually have been found before the run means
    // anything.
    ASSERT_LT(std::fabs((best * msPerSample - 1.0f) * samplesPerMs), 1e-3f);
    for (ZMKernels::ZMGlide& g : o->pitch.voiceGlide)
        g = ZMKernels::ZMGlide{best, 0.0f, best, 0.0f};
    StereoBuffer b = testsupport::makeNoise(9600, 3, 0.5f);
    play(*o, b);
    EXPECT_TRUE(testsupport::allFinite(b));
    // The phase accumulators must stay finite too, not only the audio.
    for (float p : o->phase)
        EXPECT_TRUE(std::isfinite(p));
}
