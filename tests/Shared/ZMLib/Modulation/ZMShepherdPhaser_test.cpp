/*
 * Checks the shepherd phaser as a frequency shifter. It covers how F and Dir map to the shift rate
 * and direction, the dry and wet gains, the limit on the fed-back value, the wrap of the phase and
 * the fixed coefficients of the last chain sections. A final test plays a sine through the whole
 * effect and listens for the shifted tone. Every test builds its own module on a fresh context at
 * the default 44.1 kHz.
 */
#include "Shared/ZMLib/Modulation/ZMShepherdPhaser.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zmshepherdphaser_test {
namespace {
using testsupport::EffectContext;
using testsupport::StereoBuffer;

// Each slice gets one clock tick before its blockprocess, so control values are updated once per
// 32 frames; the last slice may be shorter, and 2048 frames give 64 ticks.
void play(ZMEffect& m, StereoBuffer& b) {
    for (std::size_t pos = 0; pos < b.size(); pos += 32) {
        const int n = static_cast<int>(std::min<std::size_t>(32, b.size() - pos));
        m.clock();
        m.blockprocess(b.left.data() + pos, b.right.data() + pos, n);
    }
}
}  // namespace

// F sets the shift from 0.05 to 2.05 Hz; Dir flips between 0.49 and 0.5.
TEST(ZMShepherdPhaser, ParametersSetShiftAndDirection) {
    EffectContext ctx;
    ZMShepherdPhaser p(1, ctx.info);
    p.setParameter(0, 0.0f);
    // The increment is the phase step per sample in cycles, so multiplying by the 44.1 kHz rate
    // gives the shift in Hz: 0.05 Hz at F 0 and 2.05 Hz at F 1.
    EXPECT_NEAR(0.05, p.increment * 44100.0, 1e-5);
    p.setParameter(0, 1.0f);
    EXPECT_NEAR(2.05, p.increment * 44100.0, 1e-5);
    struct Case {
        float x;
        int direction;
    };
    // The direction switches somewhere above 0.49 and at or below 0.5.
    for (const Case c : {Case{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.0f, 1}}) {
        p.setParameter(1, c.x);
        EXPECT_EQ(c.direction, p.direction) << c.x;
    }
}

// Silence until setdrywet; mix 0 passes the left input to both outputs;
// mix 0.25 weighs dry 0.924 and wet 0.383.
TEST(ZMShepherdPhaser, MixGains) {
    EffectContext ctx;
    ZMShepherdPhaser p(1, ctx.info);
    const StereoBuffer in = testsupport::makeNoise(2048, 8);
    StereoBuffer b = in;
    // Before any setdrywet both outputs are silent, even with noise at the input.
    play(p, b);
    EXPECT_EQ(0.0, testsupport::peak(b.left));
    EXPECT_EQ(0.0, testsupport::peak(b.right));
    p.setdrywet(0.0f);
    b = in;
    play(p, b);
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.left));
    // At mix 0 the right output also carries the left input; the right input is never heard.
    EXPECT_TRUE(testsupport::sameSamples(in.left, b.right));
    p.setdrywet(0.25f);
    // The squares of 0.924 and 0.383 add up to about 1, so the two gains keep constant power.
    EXPECT_NEAR(0.924, p.dry, 5e-4);
    EXPECT_NEAR(0.383, p.wet, 5e-4);
}

// A huge fed-back value is held to 2 after the high-pass: the next output
// stays small.
TEST(ZMShepherdPhaser, FeedbackIsLimited) {
    EffectContext ctx;
    ZMShepherdPhaser p(1, ctx.info);
    p.setdrywet(1.0f);
    // The input is zero, so the only energy in the output comes from this fed-back value after it
    // is held to 2.
    p.shifted = 1e6f;
    float l = 0.0f;
    float r = 0.0f;
    p.blockprocess(&l, &r, 1);
    EXPECT_LE(std::fabs(l), 2.0f * 1.5f * p.wet);
}

TEST(ZMShepherdPhaser, PhaseWrapsToExactlyZero) {
    EffectContext ctx;
    ZMShepherdPhaser p(1, ctx.info);
    // Two steps of 0.25 take the phase from 0.5 to exactly 1.0, which must wrap to exactly 0 and
    // not leave a small remainder.
    p.increment = 0.25f;
    p.phase = 0.5f;
    float l[2] = {};
    float r[2] = {};
    p.blockprocess(l, r, 2);
    EXPECT_EQ(0.0f, p.phase);
}

TEST(ZMShepherdPhaser, LastSectionsTakeTheirAnglesDirectly) {
    EffectContext ctx;
    ZMShepherdPhaser p(1, ctx.info);
    // These values are already set at construction, before any parameter is touched.
    EXPECT_NEAR(0.953, p.chainB[5], 1e-3);
    EXPECT_NEAR(0.057, p.chainA[5], 1e-3);
}

// As heard: a 1 kHz sine comes out moved by 2.05 Hz, up for Dir 0 and down
// for Dir 1, the mirror at least 20 dB below.
TEST(ZMShepherdPhaser, ShiftsASineUpOrDown) {
    for (const int dir : {0, 1}) {
        EffectContext ctx;
        ZMShepherdPhaser p(1, ctx.info);
        p.setParameter(0, 1.0f);
        p.setParameter(1, static_cast<float>(dir));
        p.setdrywet(1.0f);
        const StereoBuffer in = testsupport::makeSine(441000, 1000.0, 44100.0);
        StereoBuffer b = in;
        play(p, b);
        std::vector<float> wet(b.size());
        for (std::size_t i = 0; i < b.size(); ++i)
            wet[i] = b.left[i] - 0.70711f * in.left[i];
        // Keeping the last 396900 of the 441000 samples skips the first second while the chain
        // settles.
        const auto steady = testsupport::tail(wet, 396900);
        double best = 0.0;
        double bestHz = 0.0;
        // This scans 996 to 1004 Hz in steps of 0.05 Hz for the strongest component.
        for (double hz = 996.0; hz <= 1004.0; hz += 0.05) {
            const double a = testsupport::sineAmplitude(steady, hz, 44100.0);
            if (a > best) {
                best = a;
                bestHz = hz;
            }
        }
        const double expected = dir == 0 ? 1002.05 : 997.95;
        const double mirror = dir == 0 ? 997.95 : 1002.05;
        EXPECT_NEAR(expected, bestHz, 0.3) << dir;
        // The image on the other side of 1000 Hz must be more than 20 dB below the strongest peak.
        EXPECT_LT(testsupport::toDb(testsupport::sineAmplitude(steady, mirror, 44100.0) / best), -20.0) << dir;
    }
}

}  // namespace zmshepherdphaser_test
