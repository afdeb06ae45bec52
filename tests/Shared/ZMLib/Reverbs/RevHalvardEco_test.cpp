/*
 * Tests RevHalvardEco and RevHalvardEcoShot by reading their members directly and by playing
 * signals through them. The helpers build a reverb from an EffectContext, play a buffer in steps
 * of 32 samples with clock called before each step, tick the clock alone so glides settle, and
 * check that every line of the four-lane tank holds zeros. The tests cover settled line lengths
 * across room sizes and rates, the first glide, pass-through before a mix is set, tail length and
 * decay by frequency, and rate changes while the reverb rings. For the Shot variant they also
 * cover its mix rows, reflectivity steps and input switch.
 */
#include "Shared/ZMLib/Reverbs/RevHalvardEco.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace revhalvardeco_test {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

namespace {

template <class R>
std::unique_ptr<R> make(EffectContext& ctx) {
    return std::unique_ptr<R>(new R(1, ctx.info, nullptr));
}

// Plays b in control periods of 32, clock first.
void play(ZMEffect& r, StereoBuffer& b, std::size_t from = 0) {
    // clock runs once per 32 samples, so control changes move at the same pace whatever the buffer
    // length. The last block may be shorter than 32, and from lets playing start partway into the
    // buffer.
    for (std::size_t i = from; i < b.size(); i += 32) {
        r.clock();
        r.blockprocess(b.left.data() + i, b.right.data() + i,
                       static_cast<int>(std::min<std::size_t>(32, b.size() - i)));
    }
}

// 80 ticks with no audio let the lengths glide to their targets. The default glide in
// DefaultGainsAndFirstGlide takes 49 ticks.
void settle(ZMEffect& r, int ticks = 80) {
    for (int t = 0; t < ticks; ++t)
        r.clock();
}

// Every line is walked over its full capacity, so stale samples past the length in use also count.
bool allLinesEmpty(const ZMFourLaneTank& tank) {
    for (const ZMFourLaneBank& b : tank.banks)
        for (const ZMArray<float>& line : b.lines)
            for (unsigned long i = 0; i < line.capacity(); ++i)
                if (line.data()[i] != 0.0f)
                    return false;
    return true;
}

}  // namespace

TEST(RevHalvardEco, SettledLengthsFollowRoomSizeAndRate) {
    struct Case {
        float rate;
        float size;
        float delayL[4], delayR[4], allpassL[4], allpassR[4];
    };
    // Each case gives four lane lengths per channel, for sizes 0, 0.61 and 1 at 44.1 kHz and for
    // 0.61 at 48 kHz. In every case the right channel's lengths exceed the left's, and a larger
    // size or rate gives longer lines.
    const Case cases[] = {
        {44100.0f,
         0.61f,
         {3137, 3413, 2693, 2917},
         {3271, 3559, 2803, 3023},
         {947, 1201, 577, 743},
         {1069, 1327, 661, 839}},
        {44100.0f, 0.0f, {773, 839, 659, 709}, {797, 863, 683, 743}, {229, 293, 139, 181}, {257, 331, 157, 199}},
        {44100.0f,
         1.0f,
         {7757, 8389, 6607, 7159},
         {8069, 8741, 6883, 7451},
         {2311, 2957, 1439, 1831},
         {2621, 3331, 1621, 2063}},
        {48000.0f,
         0.61f,
         {3433, 3719, 2927, 3169},
         {3571, 3863, 3049, 3301},
         {1031, 1307, 631, 811},
         {1163, 1471, 719, 911}},
    };
    for (const Case& c : cases) {
        EffectContext ctx(c.rate);
        auto r = make<RevHalvardEco>(ctx);
        r->setParameter(0, c.size);
        settle(*r);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(c.delayL[k], r->delayLength[0][k]) << c.rate << " " << c.size << " lane " << k;
            EXPECT_EQ(c.delayR[k], r->delayLength[1][k]) << c.rate << " " << c.size << " lane " << k;
            EXPECT_EQ(c.allpassL[k], r->allpassLength[0][k]) << c.rate << " " << c.size << " lane " << k;
            EXPECT_EQ(c.allpassR[k], r->allpassLength[1][k]) << c.rate << " " << c.size << " lane " << k;
            // The left delay bank's targets must equal the computed left delay lengths, so the
            // tank is aimed at them.
            EXPECT_EQ(c.delayL[k], r->tank.banks[ZMFourLaneTank::kLeftDelay].target[k]) << k;
        }
    }
}

TEST(RevHalvardEco, DefaultGainsAndFirstGlide) {
    EffectContext ctx;
    auto r = make<RevHalvardEco>(ctx);
    int ticks = 0;
    // sizeCurrent is ticked until it equals 0.61 exactly. The 100-tick cap ends the loop if it
    // never does.
    while (r->sizeCurrent != 0.61f && ticks < 100) {
        r->clock();
        ++ticks;
    }
    EXPECT_EQ(49, ticks);
    EXPECT_NEAR(2.4452f, r->decayTime, 1e-3f);
    // These are the left channel's gains for the four lanes.
    const float gains[4] = {0.8179f, 0.8036f, 0.8415f, 0.8296f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(gains[k], r->lineGain[0][k], 1e-4f) << k;
}

TEST(RevHalvardEco, InputPassesUntilTheMixIsSet) {
    EffectContext ctx;
    // setdrywet is never called, so the default mix must leave the noise untouched in both
    // channels.
    auto r = make<RevHalvardEco>(ctx);
    const StereoBuffer noise = testsupport::makeNoise(4096, 2, 0.5f);
    StereoBuffer b = noise;
    play(*r, b);
    EXPECT_TRUE(testsupport::sameSamples(noise.left, b.left));
    EXPECT_TRUE(testsupport::sameSamples(noise.right, b.right));
}

// As heard, at Room Size 0.61 and Reverb Time 0.5 (T = 2.4452 s): with flat
// damping the tail lasts somewhat longer than T; without reflectivity the
// lows die away sooner than the highs.
TEST(RevHalvardEco, TailDecaysWithTheReverbTime) {
    EffectContext ctx;
    auto r = make<RevHalvardEco>(ctx);
    // Parameter 2 at 1.0 gives the flat damping for the decay check; at 0.0 below it removes
    // reflectivity for the two-tone check.
    r->setParameter(2, 1.0f);
    r->setdrywet(1.0f);
    // 3200 samples of silence let the glides settle first, so the tail is measured at the final
    // lengths.
    StereoBuffer warm(32 * 100);
    play(*r, warm);
    StereoBuffer b = testsupport::makeImpulse(44100 * 7, 0, 1.0f);
    play(*r, b);
    const double t30 = testsupport::t30Seconds(b, 44100.0);
    // The measured time must lie between 1.1 and 1.6 times decayTime, about 2.69 to 3.91 s at the
    // default.
    EXPECT_GT(t30, 1.1 * r->decayTime);
    EXPECT_LT(t30, 1.6 * r->decayTime);

    double fall[2];
    const double freqs[2] = {200.0, 4000.0};
    for (int f = 0; f < 2; ++f) {
        EffectContext c2;
        auto q = make<RevHalvardEco>(c2);
        q->setParameter(2, 0.0f);
        q->setdrywet(1.0f);
        // One second of tone is padded with a second of silence, so the tail is measured after the
        // tone stops.
        StereoBuffer s = testsupport::makeSine(44100, freqs[f], 44100.0, 0.5f);
        s.left.resize(44100 * 2, 0.0f);
        s.right.resize(44100 * 2, 0.0f);
        play(*q, s);
        const std::span<const float> x(s.left);
        // early is the 0.1 s window starting 0.1 s after the tone ends (from sample 48510). late
        // is the same length starting 0.5 s after (from 66150). The dB difference between them is
        // the fall.
        const double early = testsupport::rms(x.subspan(44100 + 4410, 4410));
        const double late = testsupport::rms(x.subspan(44100 + 22050, 4410));
        fall[f] = testsupport::toDb(early) - testsupport::toDb(late);
    }
    // The 200 Hz tone must fall at least 3 dB more than the 4000 Hz tone over the same span.
    EXPECT_GT(fall[0], fall[1] + 3.0);
}

// After a fall of the rate the lengths are computed for the new rate and no
// read leaves a line (the sanitizers watch the reads).
TEST(RevHalvardEco, RateFallWhileRingingStaysInsideTheLines) {
    // shot 0 tests RevHalvardEco and shot 1 RevHalvardEcoShot, both through the same base pointer.
    for (int shot = 0; shot < 2; ++shot) {
        EffectContext ctx(96000.0f);
        std::unique_ptr<RevHalvardEco> r;
        if (shot)
            r = make<RevHalvardEcoShot>(ctx);
        else
            r = make<RevHalvardEco>(ctx);
        // Room size 1 at 96 kHz makes the lines as long as the test can before the rate falls.
        r->setParameter(0, 1.0f);
        r->setdrywet(1.0f);
        StereoBuffer b = testsupport::makeNoise(96000, 8, 0.5f);
        play(*r, b);
        // The rate is changed in the system info first, and only then is onSRATEChange called so
        // the reverb reads the new rate.
        ctx.info.setSampleRate(44100.0f);
        r->onSRATEChange();
        // Every bank's read positions must be below its length right after the change, before any
        // further audio.
        for (const ZMFourLaneBank& bank : r->tank.banks)
            for (int k = 0; k < 4; ++k)
                EXPECT_LT(bank.current[k], static_cast<float>(bank.length)) << shot;
        // 8741 is the right-channel lane-1 length for size 1 at 44.1 kHz in
        // SettledLengthsFollowRoomSizeAndRate, so the lengths are recomputed at once, without
        // ticks.
        EXPECT_EQ(8741.0f, r->delayLength[1][1]) << shot;
        StereoBuffer after = testsupport::makeNoise(44100, 9, 0.5f);
        play(*r, after);
        EXPECT_TRUE(testsupport::allFinite(after)) << shot;
        // An RMS above 1e-3 shows the reverb still sounds after the change.
        EXPECT_GT(testsupport::rms(after.left), 1e-3) << shot;
    }
}

TEST(RevHalvardEcoShot, SilentUntilMixThenLinearCrossfade) {
    EffectContext ctx;
    auto r = make<RevHalvardEcoShot>(ctx);
    StereoBuffer b = testsupport::makeNoise(2048, 3, 0.5f);
    // With no mix set the Shot variant outputs silence, whereas RevHalvardEco passes the input
    // through.
    play(*r, b);
    EXPECT_EQ(0.0, testsupport::peak(b.left));
    EXPECT_EQ(0.0, testsupport::peak(b.right));

    // 0.3: 0.7 input + 0.3 wet from the next sample, against a wet twin.
    EffectContext c2;
    // Both reverbs share one context and receive the same noise, so the mixed output can be
    // checked against the wet one sample for sample.
    auto mixed = make<RevHalvardEcoShot>(c2);
    auto wet = make<RevHalvardEcoShot>(c2);
    mixed->setdrywet(0.3f);
    wet->setdrywet(1.0f);
    const StereoBuffer noise = testsupport::makeNoise(8192, 4, 0.5f);
    StereoBuffer a = noise, w = noise;
    play(*mixed, a);
    play(*wet, w);
    int mismatches = 0;
    // Equality is exact: each mixed sample must equal input + (wet - input) * 0.3 computed in
    // float.
    for (std::size_t i = 0; i < noise.size(); ++i)
        mismatches += a.left[i] != noise.left[i] + (w.left[i] - noise.left[i]) * 0.3f;
    EXPECT_EQ(0, mismatches);
    // The wet twin must really be sounding, or the match would prove nothing.
    EXPECT_GT(testsupport::rms(w.left), 1e-3);
}

TEST(RevHalvardEcoShot, ReflectivityStepsAndInputSwitch) {
    struct Case {
        float x;
        float reflectivity, dampRatio;
    };
    // Each case pairs a setting of parameter 2 with the reflectivity and damping ratio it must
    // give. 0.5489 gives 0.548 and 1.0 gives 0.999, so the value is stepped rather than passed
    // through.
    for (const Case& c : {Case{0.5489f, 0.548f, 0.58868f}, Case{1.0f, 0.999f, 0.99909f}, Case{0.0f, 0.0f, 0.09f}}) {
        EffectContext ctx;
        auto r = make<RevHalvardEcoShot>(ctx);
        r->setParameter(2, c.x);
        EXPECT_NEAR(c.reflectivity, r->reflectivity, 1e-6f) << c.x;
        EXPECT_NEAR(c.dampRatio, r->dampRatio, 1e-5f) << c.x;
    }
    EffectContext ctx;
    auto r = make<RevHalvardEcoShot>(ctx);
    // At 0.5 parameter 3 keeps the output silent even with full wet, while 0.51 lets sound
    // through.
    r->setParameter(3, 0.5f);
    r->setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(4096, 5, 0.5f);
    play(*r, b);
    EXPECT_EQ(0.0, testsupport::peak(b.left));
    r->setParameter(3, 0.51f);
    // The noise uses the same seed as before, so only the switch differs.
    StereoBuffer c = testsupport::makeNoise(4096, 5, 0.5f);
    play(*r, c);
    EXPECT_GT(testsupport::peak(c.left), 1e-3);
}

TEST(RevHalvardEcoShot, MixOutsideItsRangeSelectsKnownRows) {
    // Mix values below 0, above 1 and NaN must each settle on one of the three mix rows, with a
    // fraction between 0 and 1, and playing afterwards must stay finite.
    for (float x : {-3.0f, 1.5f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EffectContext ctx;
        auto r = make<RevHalvardEcoShot>(ctx);
        r->setdrywet(x);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_GE(r->mixFraction[ch], 0.0f) << x;
            EXPECT_LE(r->mixFraction[ch], 1.0f) << x;
            bool known = false;
            // mixFrom must equal one of the three stored mixRows for this channel.
            for (int row = 0; row < 3; ++row)
                known = known || (r->mixFrom[ch] == r->mixRows[row][ch]);
            EXPECT_TRUE(known) << x;
        }
        StereoBuffer b = testsupport::makeNoise(1024, 6, 0.5f);
        play(*r, b);
        EXPECT_TRUE(testsupport::allFinite(b)) << x;
    }
}

TEST(RevHalvardEcoShot, RateChangeClearsAndReappliesParameters) {
    EffectContext ctx;
    auto r = make<RevHalvardEcoShot>(ctx);
    // Parameter 1 is set to 0.8 so that timeRatio can be compared before and after the rate
    // change.
    r->setParameter(1, 0.8f);
    r->setdrywet(1.0f);
    StereoBuffer b = testsupport::makeNoise(8192, 7, 0.5f);
    play(*r, b);
    // The noise fills the lines first, so the later all-zero check shows a real clear rather than
    // lines never written.
    ASSERT_FALSE(allLinesEmpty(r->tank));
    const float ratio = r->timeRatio;
    ctx.info.setSampleRate(48000.0f);
    r->onSRATEChange();
    // The rate change clears every line, keeps timeRatio and recomputes the lengths at once. 3433
    // is the 48 kHz value for the default size 0.61, left lane 0.
    EXPECT_TRUE(allLinesEmpty(r->tank));
    EXPECT_EQ(ratio, r->timeRatio);
    EXPECT_EQ(3433.0f, r->delayLength[0][0]);
    // Exact equality requires invSampleRate to be computed as 1.0f / 48000.0f in float.
    EXPECT_EQ(1.0f / 48000.0f, r->invSampleRate);
}

}  // namespace revhalvardeco_test
