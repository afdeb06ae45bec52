/*
 * Checks ZMLooperX through direct blockprocess calls and through EffectDriver in block form, with
 * parameter 4 as the trigger or gate. filtered gives a reference for the module's low-pass at
 * speed 1, and constant builds flat buffers so crossfades and decay can be read off single
 * samples. The tests cover size changes ignored under 33 samples, playback of the capture with no
 * delay, a re-trigger fading out the held output, a crossfade into the audio before the trigger,
 * the decay time, gate 0 passing blocks through while the ring keeps recording, and limits to the
 * bar across tempo changes.
 */
#include "Shared/ZMLib/TimeEffects/ZMLooperX.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zmlooperx_test {
namespace {

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

// Value of Size that picks entry i of the 16-entry one-beat list (Size 1 is
// the first entry).
float sizeFor(int i) {
    // For example, i = 4 gives 0.733, which picks "1/4": 22050 samples at the default tempo in
    // these tests.
    return 1.0f - static_cast<float>(i) / 15.0f;
}

// Wet only at once: mix amount 1 and its target 1.
void allWet(ZMLooperX& m) {
    m.setdrywet(1.0f);
    m.mix.m = 1.0f;
    m.mix.mStep = 0.0f;
}

// Both channels are filled with v, so left and right stay equal.
StereoBuffer constant(std::size_t n, float v) {
    StereoBuffer b(n);
    std::fill(b.left.begin(), b.left.end(), v);
    std::fill(b.right.begin(), b.right.end(), v);
    return b;
}

// The module's low-pass at speed 1 (g = 1, damping 0.73) run on x.
std::vector<float> filtered(const std::vector<float>& x) {
    // Band integrates high and low integrates band. For a constant input of 1, sample 0 gives high
    // 1, band 1, low 1; sample 1 gives high 1 - 0.73 - 1 = -0.73, band 0.27, low 1.27.
    float band = 0.0f, low = 0.0f;
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float high = x[i] - 0.73f * band - low;
        band += high;
        low += band;
        y[i] = low;
    }
    return y;
}

}  // namespace

TEST(ZMLooperX, SizeChangeUnder33SamplesAgainstTheSizeInUseIsIgnored) {
    EffectContext ctx;
    ZMLooperX m(1, ctx.info);
    m.setParameter(0, sizeFor(4));  // "1/4": 22050 samples
    m.setParameter(4, 1.0f);
    EXPECT_EQ(22050, m.loopSize);
    m.setParameter(0, sizeFor(2));  // "1/2"
    EXPECT_EQ(44100, m.pendingSize);
    // The tempo change rescales the pending size, but loopSize keeps 22050, as the last check
    // confirms.
    ctx.info.setTempo(120.1);
    ctx.tempoClients.informClientsBPM();
    const int pending = m.pendingSize;  // "1/2" at the new tempo
    EXPECT_EQ(static_cast<int>(ctx.info.samplesPerBeat * 2.0), pending);
    m.setParameter(0, sizeFor(4));  // 22031: 19 samples from the size in use
    EXPECT_EQ(pending, m.pendingSize);
    EXPECT_EQ(22050, m.loopSize);
}

// The output is compared sample by sample with the reference filter run on the same input, within
// 1e-5; any delay would shift it and fail from the first samples.
TEST(ZMLooperX, TriggerAtSpeedOnePlaysTheCaptureWithoutDelay) {
    EffectContext ctx;
    ZMLooperX m(1, ctx.info);
    m.setParameter(2, 0.0f);
    m.setParameter(3, 1.0f);
    allWet(m);
    m.setParameter(4, 1.0f);
    StereoBuffer b = testsupport::makeNoise(4096, 9, 0.5f);
    const std::vector<float> expected = filtered(b.left);
    EffectDriver driver(m, EffectCallForm::Block);
    driver.processBuffer(b, 64);
    for (std::size_t i = 0; i < b.size(); ++i)
        ASSERT_NEAR(expected[i], b.left[i], 1e-5) << i;
}

TEST(ZMLooperX, RetriggerFadesFromTheHeldOutputOver64Samples) {
    // Two equal modules; the second forgets its held output before the
    // re-trigger, so the difference is the held part alone.
    EffectContext ctx;
    std::unique_ptr<ZMLooperX> a = std::make_unique<ZMLooperX>(1, ctx.info);
    std::unique_ptr<ZMLooperX> b = std::make_unique<ZMLooperX>(1, ctx.info);
    StereoBuffer in = testsupport::makeNoise(4096 + 128, 4, 0.5f);
    StereoBuffer outA = in, outB = in;
    for (ZMLooperX* m : {a.get(), b.get()}) {
        m->setParameter(3, 1.0f);
        allWet(*m);
        m->setParameter(4, 0.3f);
    }
    a->blockprocess(outA.left.data(), outA.right.data(), 4096);
    b->blockprocess(outB.left.data(), outB.right.data(), 4096);
    // The held output is read only from a, and b's is zeroed. Their outputs after the re-trigger
    // then differ by this value times the fade weight.
    const float held = a->heldL;
    ASSERT_GT(std::fabs(held), 1e-3f);
    b->heldL = 0.0f;
    b->heldR = 0.0f;
    a->setParameter(4, 0.7f);
    b->setParameter(4, 0.7f);
    // The re-trigger rewinds the read position to 0 and starts capturing again.
    EXPECT_EQ(0.0f, a->readPos);
    EXPECT_EQ(1, a->capturing);
    a->blockprocess(outA.left.data() + 4096, outA.right.data() + 4096, 64);
    b->blockprocess(outB.left.data() + 4096, outB.right.data() + 4096, 64);
    const float* da = outA.left.data() + 4096;
    const float* db = outB.left.data() + 4096;
    // The held part is weighted by (63 - k)/64 at sample k: 63/64 at 0, 32/64 at 31, and nothing
    // at 63.
    EXPECT_NEAR(held * 63.0f / 64.0f, da[0] - db[0], 1e-6f);
    EXPECT_NEAR(held * 32.0f / 64.0f, da[31] - db[31], 1e-6f);
    EXPECT_NEAR(0.0f, da[63] - db[63], 1e-6f);
}

TEST(ZMLooperX, CrossfadeRunsIntoTheAudioBeforeTheTrigger) {
    // Before the trigger the input is 1, after it -1: a pass of "1/4" moves
    // from the capture (-1) towards the pre-roll (1) over its crossfade.
    struct Case {
        float xfade;
        float middle;  // output half-way through the first pass
        float end;     // at its last sample
    };
    // With crossfade 0 the pass stays at the capture's -1 throughout. With crossfade 1 it reaches
    // 0 half-way and 1 at its last sample, so the fade spans the whole pass.
    for (const Case& c : {Case{0.0f, -1.0f, -1.0f}, Case{1.0f, 0.0f, 1.0f}}) {
        EffectContext ctx;
        ZMLooperX m(1, ctx.info);
        m.setParameter(0, sizeFor(4));
        m.setParameter(2, c.xfade);
        m.setParameter(3, 1.0f);
        StereoBuffer before = constant(88200, 1.0f);
        // Before any trigger the block comes back unchanged, but it still fills the pre-roll that
        // the crossfade later reads.
        m.blockprocess(before.left.data(), before.right.data(), 88200);
        EXPECT_EQ(before.left, constant(88200, 1.0f).left);  // idle: unchanged
        allWet(m);
        m.setParameter(4, 1.0f);
        StereoBuffer pass = constant(22050, -1.0f);
        for (int i = 0; i < 22050; i += 32)
            m.blockprocess(pass.left.data() + i, pass.right.data() + i, std::min(32, 22050 - i));
        EXPECT_NEAR(c.middle, pass.left[11025], 0.01f) << c.xfade;
        EXPECT_NEAR(c.end, pass.left[22049], 0.01f) << c.xfade;
    }
}

TEST(ZMLooperX, DecaySetsTheTimeToSilence) {
    struct Case {
        float decay;  // NaN: left at the constructor's value
        double silentAfterMs;
    };
    // 1e9 ms stands for never silent within the one-second run, and NaN skips setParameter so the
    // constructor's decay is measured.
    for (const Case& c : {Case{1.0f, 1e9}, Case{0.0f, 45.0}, Case{std::nanf(""), 772.5}}) {
        EffectContext ctx;
        ZMLooperX m(1, ctx.info);
        if (!std::isnan(c.decay))
            m.setParameter(3, c.decay);
        m.setParameter(2, 0.0f);  // the pre-roll is silent: no crossfade into it
        allWet(m);
        m.setParameter(4, 1.0f);
        const std::size_t n = 44100;
        StereoBuffer b = constant(n, 0.5f);
        for (std::size_t i = 0; i < n; i += 32)
            m.blockprocess(b.left.data() + i, b.right.data() + i, static_cast<int>(std::min<std::size_t>(32, n - i)));
        // One sample is about 0.0227 ms, so 45 ms is about 1984 samples and the 0.5 ms margin
        // about 22 samples.
        const double msPerSample = 1000.0 / 44100.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double ms = static_cast<double>(i) * msPerSample;
            // The first 5 ms are skipped, and loudness is required only up to 90% of the silence
            // time, so the end of the decay can fall below 1e-3 early.
            if (ms < 0.9 * c.silentAfterMs && ms > 5.0) {
                ASSERT_GT(std::fabs(b.left[i]), 1e-3f) << c.decay << " at " << ms;
            }
            if (ms > c.silentAfterMs + 0.5) {
                ASSERT_EQ(0.0f, b.left[i]) << c.decay << " at " << ms;
            }
        }
    }
}

TEST(ZMLooperX, GateZeroPassesBlocksUnchangedAndTheRingRecords) {
    EffectContext ctx;
    ZMLooperX m(1, ctx.info);
    m.setdrywet(0.5f);
    m.setParameter(4, 1.0f);
    EffectDriver driver(m, EffectCallForm::Block);
    StereoBuffer b = testsupport::makeNoise(2048, 3, 0.5f);
    driver.processBuffer(b, 64);
    driver.setParameter(4, 0.0f);
    // The ring index is taken after the gate change, so the 2048 samples that follow must advance
    // it with wrap: for example, 87000 would become (87000 + 2048) % 88200 = 848.
    const int ring = m.ringIndex;
    const StereoBuffer in = testsupport::makeNoise(2048, 5, 0.5f);
    StereoBuffer out = in;
    driver.processBuffer(out, 64);
    // Blocks come through bit-for-bit even at dry/wet 0.5, so gate 0 bypasses the mix as well as
    // the loop.
    EXPECT_EQ(in.left, out.left);
    EXPECT_EQ(in.right, out.right);
    EXPECT_EQ((ring + 2048) % 88200, m.ringIndex);
}

TEST(ZMLooperX, ShorterBarClipsTheLoopAndLongerEntriesStayInTheBar) {
    EffectContext ctx(44100.0f, 45.0);
    ZMLooperX m(1, ctx.info);
    m.setParameter(0, 1.0f);  // "bar"
    m.setParameter(4, 1.0f);
    // "bar" plays one sample less than a bar, and each tempo change must keep both the size in use
    // and the pending size within that limit.
    EXPECT_EQ(m.bar - 1, m.loopSize);
    EffectDriver driver(m, EffectCallForm::Block);
    for (double bpm : {testsupport::kFastestTempo, 45.0, 120.0, testsupport::kFastestTempo}) {
        ctx.info.setTempo(bpm);
        ASSERT_EQ(bpm, ctx.info.tempo);
        ctx.tempoClients.informClientsBPM();
        EXPECT_EQ(static_cast<int>(ctx.info.samplesPerBeatF * 4.0f), m.bar);
        EXPECT_LE(m.loopSize, m.bar - 1);
        EXPECT_LE(m.pendingSize, m.bar - 1);
        StereoBuffer b = testsupport::makeNoise(30000, 7, 0.5f);
        driver.processBuffer(b, 512);
        EXPECT_TRUE(testsupport::allFinite(b));
    }
}

}  // namespace zmlooperx_test
