// The tempo-synced stereo delays: double, cross-feedback, sixteenth,
// echo-only and filter delays.
#include "Shared/ZMLib/DSP/ZMFilterTables.h"
#include "Shared/ZMLib/Delays/ZMDelay16.h"
#include "Shared/ZMLib/Delays/ZMDoubleDelay.h"
#include "Shared/ZMLib/Delays/ZMFilterDelayOrlo.h"
#include "Shared/ZMLib/Delays/ZMIvrelDelay.h"
#include "Shared/ZMLib/Delays/ZMLevelDelay.h"
#include "tests/support/EffectContext.h"
#include "tests/support/EffectDriver.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

using testsupport::EffectCallForm;
using testsupport::EffectContext;
using testsupport::EffectDriver;
using testsupport::StereoBuffer;

namespace {

constexpr float kSpb = 22050.0f;  // samples per beat at 44.1 kHz and 120 BPM

// Plays a buffer through the module as its owner does (blockprocess, clock
// every control period), in host blocks of 64.
StereoBuffer play(EffectDriver& driver, StereoBuffer in, int block = 64) {
    driver.processBuffer(in, block);
    return in;
}

bool allZero(const float* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0.0f)
            return false;
    return true;
}

// A module built on its own context with a driver in the owner's form.
template <class M>
struct Rig {
    explicit Rig(float rate = 44100.0f, double bpm = 120.0, ZMPowerSyncList* list = nullptr)
        : ctx(rate, bpm),
          m(1, ctx.info, list),
          driver(m, EffectCallForm::Block) {
        driver.start(1e9);
    }
    void tempo(double bpm) {
        ctx.info.setTempo(bpm);
        ctx.tempoClients.informClientsBPM();
    }
    void rate(float hz) {
        ctx.info.setSampleRate(hz);
        ctx.tempoClients.informClientsSRate();
    }
    StereoBuffer run(StereoBuffer in, int block = 64) { return play(driver, std::move(in), block); }
    EffectContext ctx;
    M m;
    EffectDriver driver;
};

}  // namespace

// ---------------------------------------------------------------- double

TEST(ZMDoubleDelay, TimesAndWidthSetTheirOwnLines) {
    Rig<ZMDoubleDelay> r;
    struct Case {
        float x;
        float beats;
    };
    for (const Case& c : {Case{1.0f, 3.0f / 128.0f}, Case{0.0f, 4.0f}, Case{0.5f, 0.375f}}) {
        const float left = r.m.leftTime;
        r.driver.setParameter(0, c.x);  // Time_Left moves the right line only
        EXPECT_NEAR(kSpb * c.beats, r.m.rightTime, 1e-2f) << c.x;
        EXPECT_EQ(left, r.m.leftTime) << c.x;
    }
    r.driver.setParameter(1, 0.0f);
    for (const auto& [width, extra] : {std::pair{1.0f, 32.0f}, std::pair{0.0f, 0.0f}, std::pair{0.5f, 16.0f}}) {
        r.driver.setParameter(4, width);
        EXPECT_EQ(r.m.leftTime + extra, r.m.leftTarget) << width;
    }
    for (unsigned i = 0; i < 5; ++i) {
        char text[32] = "";
        r.m.getParameterValueString(i, 0.3f, text);
        EXPECT_STREQ("todo", text) << i;
    }
}

// A new time is reached after 32 ms of control ticks, counted down by one per tick.
TEST(ZMDoubleDelay, TimeGlidesOver32MillisecondsOfTicks) {
    for (const auto& [rate, ticks] : {std::pair{44100.0f, 45}, std::pair{48000.0f, 48}}) {
        Rig<ZMDoubleDelay> r(rate);
        for (int i = 0; i < 200; ++i)
            r.m.clock();
        ASSERT_EQ(r.m.rightTime, r.m.rightGlide.current);
        r.m.setParameter(0, 0.0f);
        for (int i = 1; i < ticks; ++i) {
            r.m.clock();
            ASSERT_NE(r.m.rightTime, r.m.rightGlide.current) << rate << " tick " << i;
        }
        r.m.clock();
        EXPECT_EQ(r.m.rightTime, r.m.rightGlide.current) << rate;
    }
}

// Full wet leaves a trace of the dry signal (c = 0.9999); wet 0 passes the
// audio bit for bit and flushes what the lines held.
TEST(ZMDoubleDelay, WetOneKeepsADryTraceAndWetZeroFlushes) {
    Rig<ZMDoubleDelay> r;
    r.m.setdrywet(1.0f);
    r.run(StereoBuffer(8192));
    StereoBuffer one(1);
    one.left[0] = one.right[0] = 1.0f;
    one = r.run(one, 1);
    EXPECT_NEAR(1e-4f, one.left[0], 1e-6f);

    r.run(testsupport::makeImpulse(64, 0, 1.0f));  // rings in the lines
    r.m.setdrywet(0.0f);
    r.run(StereoBuffer(256));  // one period fades the feed out, then flush
    const StereoBuffer noise = testsupport::makeNoise(30000, 3, 0.8f);
    const StereoBuffer passed = r.run(noise);
    EXPECT_EQ(noise.left, passed.left);
    EXPECT_EQ(noise.right, passed.right);
    // What the lines held behind the write index is flushed.
    const int w = static_cast<int>(r.m.writeIndex);
    ASSERT_GT(w, 30000);
    EXPECT_TRUE(allZero(r.m.lines.left + w - 30000, 30000));
    EXPECT_TRUE(allZero(r.m.lines.right + w - 30000, 30000));
    // The echoes flushed: wet again, nothing but the new input comes back.
    r.m.setdrywet(1.0f);
    const StereoBuffer after = r.run(StereoBuffer(20000));
    EXPECT_LT(testsupport::peak(after.left), 1e-6);
}

TEST(ZMDoubleDelay, RateChangeClearsTheLines) {
    Rig<ZMDoubleDelay> r;
    r.m.setdrywet(1.0f);
    r.run(testsupport::makeNoise(20000, 4));
    ASSERT_FALSE(allZero(r.m.lines.left, r.m.lines.capacity));
    r.rate(48000.0f);
    EXPECT_EQ(static_cast<int>(250000.0 * 48000.0 / 44100.0), r.m.bufferLength);
    EXPECT_TRUE(allZero(r.m.lines.left, r.m.lines.capacity));
    EXPECT_TRUE(allZero(r.m.lines.right, r.m.lines.capacity));
    r.rate(44100.0f);  // shorter: the lines stay, cleared again
    EXPECT_EQ(250000, r.m.bufferLength);
}

// One call of 1024 samples at a wet step: the feed gate and the wet level
// stop at the end of their control period instead of running past 0 and 1.
TEST(ZMDoubleDelay, LongCallKeepsGateAndWetInRange) {
    for (float target : {1.0f, 0.0f}) {
        EffectContext ctx;
        ZMDoubleDelay d(1, ctx.info, nullptr);
        d.setdrywet(1.0f - target);
        StereoBuffer warm = testsupport::makeNoise(4096, 5);
        for (int i = 0; i < 4096; i += 32) {
            d.blockprocess(warm.left.data() + i, warm.right.data() + i, 32);
            d.clock();
        }
        d.setdrywet(target);
        d.clock();
        StereoBuffer in = testsupport::makeNoise(1024, 6, 1.0f);
        d.blockprocess(in.left.data(), in.right.data(), 1024);
        EXPECT_GE(d.gate, 0.0f) << target;
        EXPECT_LE(d.gate, 1.0f) << target;
        EXPECT_EQ(target, d.wet.current) << target;
        // What went into the lines was fed through a gate of at most 1.
        float most = 0.0f;
        for (unsigned i = 0; i < d.lines.capacity; ++i)
            most = std::max(most, std::fabs(d.lines.left[i]));
        EXPECT_LE(most, 1.0f / (1.0f - d.feedback) + 1e-3f) << target;
    }
}

// ---------------------------------------------------------------- cross-feedback

TEST(ZMLevelDelay, TimeAndWidthLengths) {
    Rig<ZMLevelDelay> r;
    r.driver.setParameter(3, 0.0f);
    r.driver.setParameter(0, 0.0f);
    EXPECT_EQ(4.0f * kSpb, r.m.time);
    EXPECT_EQ(static_cast<int>(4 * 22050) + 65, r.m.bufferLength);
    struct Case {
        float time, width, extra;
    };
    // Time 0 (4 beats): width 1 adds 64 samples, kept inside the lines.
    for (const Case& c :
         {Case{0.0f, 1.0f, 64.0f}, Case{1.0f, 1.0f, 6.4f}, Case{0.0f, 0.5f, 32.0f}, Case{1.0f, 0.0f, 0.0f}}) {
        r.driver.setParameter(0, c.time);
        r.driver.setParameter(3, c.width);
        EXPECT_NEAR(c.extra, r.m.rightTarget - r.m.time, 1.0f + 1e-3f) << c.time << " " << c.width;
        EXPECT_LE(r.m.rightTarget, static_cast<float>(r.m.bufferLength - 1));
    }
    r.driver.setParameter(0, 1.0f);
    r.driver.setParameter(3, 1.0f);
    EXPECT_NEAR(6.4f, r.m.rightTarget - r.m.time, 1e-4f);
    EXPECT_NEAR(kSpb * 3.0f / 128.0f, r.m.time, 1e-2f);
}

// After construction the input passes for the first control period, then
// fades out over the next one (direct 0, wet 0 until a dry value arrives).
TEST(ZMLevelDelay, InputFadesOutOverTheFirstPeriod) {
    Rig<ZMLevelDelay> r;
    StereoBuffer ones(128);
    std::fill(ones.left.begin(), ones.left.end(), 1.0f);
    const StereoBuffer out = r.run(ones, 32);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(1.0f, out.left[static_cast<std::size_t>(i)]) << i;
    for (int i = 32; i < 64; ++i)
        ASSERT_NEAR(1.0f - static_cast<float>(i - 31) / 32.0f, out.left[static_cast<std::size_t>(i)], 1e-5f) << i;
    for (int i = 64; i < 128; ++i)
        ASSERT_EQ(0.0f, out.left[static_cast<std::size_t>(i)]) << i;
}

// With diff 0 the lines stay apart; with Feedbac 0 and diff above 0 each
// echo comes only from the other line, so the impulse walks left, right,
// left.
TEST(ZMLevelDelay, DiffCrossesTheEchoes) {
    struct Case {
        float diff, feedback;
        bool crosses;
    };
    for (const Case& c : {Case{0.0f, 0.8f, false}, Case{1.0f, 0.0f, true}}) {
        Rig<ZMLevelDelay> r;
        r.m.setdrywet(1.0f);
        r.driver.setParameter(0, 0.4f);  // 1/2 beat
        r.driver.setParameter(1, c.diff);
        r.driver.setParameter(2, c.feedback);
        r.driver.setParameter(3, 0.0f);
        r.run(StereoBuffer(8192));
        StereoBuffer in(4 * 11025 + 200);
        in.left[0] = 0.5f;
        const StereoBuffer out = r.run(in);
        auto energy = [&](const std::vector<float>& x, int n) {
            double e = 0.0;
            for (int i = n * 11025 - 4; i <= n * 11025 + 4; ++i)
                e += std::fabs(x[static_cast<std::size_t>(i)]);
            return e;
        };
        EXPECT_GT(energy(out.left, 1), 0.3);
        EXPECT_LT(testsupport::peak(out.right), c.crosses ? 1.0 : 1e-9) << c.diff;
        if (c.crosses) {
            EXPECT_GT(energy(out.right, 2), 0.07);
            EXPECT_LT(energy(out.left, 2), 1e-6);
            EXPECT_LT(energy(out.right, 1), 1e-6);
            EXPECT_GT(energy(out.left, 3), 0.013);
        } else {
            EXPECT_GT(energy(out.left, 2), 0.5 * 0.632 * 0.632 * 0.9);
        }
    }
}

// A tempo rise while the glides still hold the old, longer delays keeps
// every read inside the shortened lines.
TEST(ZMLevelDelay, TempoRiseHoldsTheDelaysInsideTheLines) {
    Rig<ZMLevelDelay> r(44100.0f, 60.0);
    r.m.setdrywet(1.0f);
    r.driver.setParameter(0, 0.0f);
    r.driver.setParameter(2, 0.9f);
    r.driver.setParameter(3, 1.0f);
    r.run(testsupport::makeNoise(200000, 7));
    r.run(StereoBuffer(40));  // mid-period
    r.tempo(120.0);
    const float longest = static_cast<float>(r.m.bufferLength - 2);
    for (float d : {r.m.timeGlide.current, r.m.timeGlide.target, r.m.rightGlide.current, r.m.rightGlide.target,
                    r.m.leftDelay.current, r.m.rightDelay.current})
        EXPECT_LE(d, longest);
    const StereoBuffer out = r.run(testsupport::makeNoise(100000, 8));
    EXPECT_TRUE(testsupport::allFinite(out));
    EXPECT_GT(testsupport::rms(out.left), 0.01);
}

// ---------------------------------------------------------------- sixteenths

TEST(ZMDelay16, LengthsInSixteenths) {
    Rig<ZMDelay16> r;
    for (const auto& [x, sixteenths] : {std::pair{0.0f, 1}, std::pair{1.0f, 16}, std::pair{0.5f, 9}}) {
        r.driver.setParameter(0, x);
        r.driver.setParameter(1, x);
        EXPECT_EQ(sixteenths * 0.25 * 22050.0, r.m.leftTarget) << x;
        EXPECT_EQ(r.m.leftTarget, r.m.rightTarget) << x;
        EXPECT_LE(r.m.leftTarget + 4.0, static_cast<double>(r.m.bufferLength));
    }
    EXPECT_EQ(static_cast<int>(22050 * 4 + 4), r.m.bufferLength);
}

// A whole read position reads the sample after it: a delay of 11025
// samples echoes after 11024. With the wet level 0 the input passes while
// the lines record.
TEST(ZMDelay16, WholePositionReadsTheLaterSampleAndDryPasses) {
    Rig<ZMDelay16> r;
    r.driver.setParameter(0, 1.0f / 15.0f);  // two sixteenths
    r.driver.setParameter(2, 0.0f);
    const StereoBuffer noise = testsupport::makeNoise(20000, 9);
    const StereoBuffer passed = r.run(noise);
    EXPECT_EQ(noise.left, passed.left);
    EXPECT_EQ(noise.right, passed.right);
    EXPECT_FALSE(allZero(r.m.lines.left, static_cast<std::size_t>(r.m.bufferLength)));

    r.m.setdrywet(1.0f);
    r.run(StereoBuffer(12000));
    StereoBuffer in(12000);
    in.left[0] = 0.5f;
    const StereoBuffer out = r.run(in);
    EXPECT_NEAR(ZMKernels::sat(0.5f), out.left[11024], 1e-6f);
    EXPECT_EQ(0.0f, out.left[11023]);
    EXPECT_EQ(0.0f, out.left[11025]);
}

// A new Delay value is reached at the end of the next control period, on a
// straight line.
TEST(ZMDelay16, NewValueReachedAtTheEndOfTheNextPeriod) {
    Rig<ZMDelay16> r;
    r.run(StereoBuffer(256));
    const float from = r.m.state[ZMDelay16::kLeftDelay];
    r.m.setParameter(0, 1.0f);
    r.m.clock();
    StereoBuffer half(16), rest(16);
    r.m.blockprocess(half.left.data(), half.right.data(), 16);
    EXPECT_NEAR(0.5f * (from + 4.0f * kSpb), r.m.state[ZMDelay16::kLeftDelay], 0.5f);
    r.m.blockprocess(rest.left.data(), rest.right.data(), 16);
    EXPECT_NEAR(4.0f * kSpb, r.m.state[ZMDelay16::kLeftDelay], 0.5f);
}

// The longest delay (16 sixteenths) through a tempo rise, the change coming
// in the middle of a control period: the delays in force move to the new
// four beats at once, so no read falls before the line (the delays stay
// within it for the rest of the period), and an echo comes at the new time.
TEST(ZMDelay16, LongestDelayFollowsATempoRise) {
    for (const auto& [from, to] : {std::pair{45.0, 120.0}, std::pair{60.0, 90.0}, std::pair{45.0, 499.99}}) {
        Rig<ZMDelay16> r(44100.0f, from);
        r.driver.setParameter(0, 1.0f);
        r.driver.setParameter(1, 1.0f);
        r.driver.setParameter(2, 0.0f);
        r.m.setdrywet(1.0f);
        r.run(StereoBuffer(4096 + 10));
        r.tempo(to);
        ASSERT_EQ(to, r.ctx.info.tempo);
        const float length = static_cast<float>(r.m.bufferLength);
        for (int lane : {ZMDelay16::kLeftDelay, ZMDelay16::kRightDelay}) {
            const float end = r.m.state[lane] + r.m.steps[lane] * static_cast<float>(r.m.periodLeft);
            ASSERT_LE(std::max(r.m.state[lane], end), length) << from << " to " << to;
        }
        const double beats4 = 4.0 * r.ctx.info.samplesPerBeat;
        StereoBuffer in(static_cast<std::size_t>(beats4) + 100);
        in.left[0] = 0.5f;
        const StereoBuffer out = r.run(in);
        EXPECT_TRUE(testsupport::allFinite(out));
        // A whole delay of D samples echoes after D - 1 (see above); a
        // fractional one splits the echo over the next two samples.
        const long at = static_cast<long>(std::floor(beats4)) - 1;
        double sum = 0.0;
        for (long i = at; i <= at + 2; ++i)
            sum += out.left[static_cast<std::size_t>(i)];
        EXPECT_NEAR(ZMKernels::sat(0.5f), sum, 1e-6) << from << " to " << to;
        EXPECT_LT(testsupport::peak(std::span<const float>(out.left).subspan(1, static_cast<std::size_t>(at - 1))),
                  1e-9)
            << from << " to " << to;
    }
}

// ---------------------------------------------------------------- echo only

TEST(ZMIvrelDelay, TimeValuesPickTheirDivisions) {
    Rig<ZMIvrelDelay> r;
    struct Case {
        float x;
        int k;
        float division;
    };
    for (const Case& c : {Case{1.0f, 15, 0.25f}, Case{0.0666f, 0, 48.0f}, Case{0.7f, 10, 1.6666f},
                          Case{0.3599f, 5, 8.0f}, Case{0.0f, 0, 48.0f}}) {
        EXPECT_EQ(c.k, ZMIvrelDelay::divisionIndex(c.x)) << c.x;
        r.driver.setParameter(0, c.x);
        EXPECT_EQ(c.division, r.m.division) << c.x;
        EXPECT_NEAR(kSpb / c.division, r.m.time, 1e-2f) << c.x;
    }
    EXPECT_EQ(1920000, r.m.leftLength);
}

// The output holds echoes only; fb 0 sounds each once; wet 0 keeps new
// input out while what the lines hold dies away.
TEST(ZMIvrelDelay, EchoesOnlyAndWetZeroLetsThemDie) {
    Rig<ZMIvrelDelay> r;
    r.driver.setParameter(0, 0.61f);  // 1/2 beat
    r.driver.setParameter(1, 0.0f);
    r.driver.setParameter(2, 1.0f);
    r.run(StereoBuffer(8192));
    StereoBuffer in(3 * 11025);
    in.left[0] = 0.5f;
    const StereoBuffer once = r.run(in);
    // One echo (the delay may sit a rounding step off the whole sample).
    EXPECT_NEAR(0.5f, once.left[11024] + once.left[11025] + once.left[11026], 1e-6f);
    EXPECT_GT(once.left[11025], 0.49f);
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (i < 11024 || i > 11026) {
            ASSERT_EQ(0.0f, once.left[i]) << i;
        }
    }

    r.driver.setParameter(1, 0.6f);
    r.run(testsupport::makeNoise(11025, 10));
    r.m.setdrywet(0.0f);
    const StereoBuffer dying = r.run(testsupport::makeNoise(44100 * 3, 11));
    const auto second = [&](int s) {
        return testsupport::rms(std::span<const float>(dying.left).subspan(static_cast<std::size_t>(s) * 44100, 44100));
    };
    EXPECT_GT(second(0), 0.01);
    EXPECT_LT(second(1), 0.5 * second(0));
    EXPECT_LT(second(2), 0.5 * second(1));
}

TEST(ZMIvrelDelay, RateChangeKeepsWhatFits) {
    Rig<ZMIvrelDelay> r(48000.0f);
    r.run(testsupport::makeNoise(30000, 12));
    const std::vector<float> held(r.m.lines.left, r.m.lines.left + r.m.lines.capacity);
    r.rate(44100.0f);
    EXPECT_EQ(1920000, r.m.leftLength);
    EXPECT_EQ(held, std::vector<float>(r.m.lines.left, r.m.lines.left + r.m.lines.capacity));
    EXPECT_LE(r.m.state[ZMIvrelDelay::kDelay], static_cast<float>(r.m.leftLength - 2));
}

// ---------------------------------------------------------------- filter delay

// The coefficient grids the filter delay reads, all 121 values of each.
TEST(ZMFilterDelayOrlo, CoefficientTables) {
    const float frequency[11][11] = {
        {0.00000f, 0.28179f, 0.50392f, 0.67389f, 0.79907f, 0.88669f, 0.94379f, 0.97723f, 0.99363f, 0.99928f, 1.0f},
        {0.00000f, 0.26786f, 0.48407f, 0.65359f, 0.78162f, 0.87363f, 0.93532f, 0.97267f, 0.99182f, 0.99893f, 1.0f},
        {0.00000f, 0.26856f, 0.48734f, 0.65972f, 0.78975f, 0.88224f, 0.94279f, 0.97777f, 0.99423f, 0.99942f, 1.0f},
        {0.00000f, 0.27649f, 0.50324f, 0.68198f, 0.81531f, 0.90772f, 0.96477f, 0.99359f, 1.00275f, 1.00181f, 1.0f},
        {0.00000f, 0.28623f, 0.52349f, 0.71124f, 0.85073f, 0.94503f, 0.99930f, 1.02091f, 1.01969f, 1.00790f, 1.0f},
        {0.00000f, 0.29479f, 0.54314f, 0.74218f, 0.89103f, 0.99094f, 1.04567f, 1.06171f, 1.04890f, 1.02123f, 1.0f},
        {0.00000f, 0.30096f, 0.56004f, 0.77212f, 0.93399f, 1.04458f, 1.10525f, 1.12022f, 1.09724f, 1.04906f, 1.0f},
        {0.00000f, 0.30477f, 0.57404f, 0.80089f, 0.97993f, 1.10753f, 1.18205f, 1.20407f, 1.17679f, 1.10642f, 1.0f},
        {0.00000f, 0.30704f, 0.58651f, 0.83036f, 1.03154f, 1.18417f, 1.28356f, 1.32609f, 1.30851f, 1.22458f, 1.0f},
        {0.00000f, 0.30915f, 0.60000f, 0.86424f, 1.09408f, 1.28234f, 1.42234f, 1.50739f, 1.52901f, 1.46875f, 1.0f},
        {0.00000f, 0.31287f, 0.61803f, 0.90798f, 1.17557f, 1.41421f, 1.61803f, 1.78201f, 1.90211f, 1.97538f, 1.0f}};
    const float damping[11][11] = {
        {2.00000f, 1.71821f, 1.49608f, 1.32611f, 1.20093f, 1.11331f, 1.05621f, 1.02277f, 1.00637f, 1.00072f, 1.0f},
        {1.91489f, 1.67581f, 1.48093f, 1.32643f, 1.20819f, 1.12193f, 1.06314f, 1.02696f, 1.00814f, 1.00107f, 1.0f},
        {1.70715f, 1.53100f, 1.38353f, 1.26343f, 1.16909f, 1.09870f, 1.05009f, 1.02033f, 1.00550f, 1.00057f, 1.0f},
        {1.45825f, 1.34133f, 1.24241f, 1.16103f, 1.09683f, 1.04942f, 1.01810f, 1.00140f, 0.99642f, 0.99816f, 1.0f},
        {1.21543f, 1.14522f, 1.08660f, 1.03954f, 1.00412f, 0.98060f, 0.96907f, 0.96905f, 0.97842f, 0.99199f, 1.0f},
        {0.99227f, 0.95591f, 0.92780f, 0.90798f, 0.89680f, 0.89479f, 0.90257f, 0.92044f, 0.94731f, 0.97850f, 1.0f},
        {0.78587f, 0.77299f, 0.76648f, 0.76669f, 0.77413f, 0.78964f, 0.81432f, 0.84938f, 0.89542f, 0.95031f, 1.0f},
        {0.58928f, 0.59101f, 0.59814f, 0.61116f, 0.63087f, 0.65844f, 0.69558f, 0.74466f, 0.80887f, 0.89204f, 1.0f},
        {0.39527f, 0.40389f, 0.41692f, 0.43503f, 0.45924f, 0.49105f, 0.53275f, 0.58800f, 0.66310f, 0.77138f, 1.0f},
        {0.19920f, 0.20720f, 0.21803f, 0.23231f, 0.25094f, 0.27533f, 0.30773f, 0.35206f, 0.41611f, 0.52063f, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    for (int row = 0; row < 11; ++row) {
        for (int col = 0; col < 11; ++col) {
            const std::size_t e = static_cast<std::size_t>(row * 11 + col);
            EXPECT_NEAR(frequency[row][col], s121FILTER1[e][0], 1e-5f) << row << " " << col;
            EXPECT_NEAR(damping[row][col], s121FILTER2[e][0], 1e-5f) << row << " " << col;
        }
    }
}

// Without a list the Size value picks one of 16 divisions of four beats,
// and names it in beats.
TEST(ZMFilterDelayOrlo, SizeWithoutAListInBeats) {
    Rig<ZMFilterDelayOrlo> r;
    struct Case {
        float x;
        float beats;
        const char* text;
    };
    for (const Case& c : {Case{0.0f, 16.0f, "16 beats"}, Case{1.0f, 1.0f / 32.0f, "0.03125 beats"},
                          Case{0.5f, 0.5f, "0.5 beats"}, Case{1.0f / 15.0f, 4.0f / 0.3f, "13.33 beats"}}) {
        r.driver.setParameter(0, c.x);
        EXPECT_NEAR(kSpb * c.beats, r.m.delayTarget, 0.1f) << c.x;
        char text[32] = "";
        r.m.getParameterValueString(0, c.x, text);
        EXPECT_STREQ(c.text, text) << c.x;
    }
    std::vector<std::string> menu;
    r.m.fillParamMenu(0, menu);
    ASSERT_EQ(16u, menu.size());
    EXPECT_EQ("16 beats", menu.front());
    EXPECT_EQ("0.03125 beats", menu.back());
    EXPECT_EQ(16.0f, r.m.getNumSteps(0));
    EXPECT_EQ(0.0f, r.m.getNumSteps(1));
    std::vector<std::string> none;
    r.m.fillParamMenu(1, none);
    EXPECT_TRUE(none.empty());
    char text[32] = "";
    r.m.getParameterValueString(2, 0.37f, text);
    EXPECT_STREQ("37.00 %", text);
}

// With the default power list each position is named after its entry, and
// the sync mode picks the sub-list.
TEST(ZMFilterDelayOrlo, SizeFromTheDefaultPowerList) {
    Rig<ZMFilterDelayOrlo> r(44100.0f, 120.0, getDefaultPowerSyncList());
    const ZMSyncList* full = getDefaultPowerSyncList()->getList(0);
    ASSERT_EQ(16u, full->count);
    for (unsigned k = 0; k < 16; ++k) {
        const float x = static_cast<float>(k) / 15.0f;
        char text[32] = "";
        r.m.getParameterValueString(0, x, text);
        EXPECT_STREQ(full->entries[k].name, text) << k;
        r.driver.setParameter(0, x);
        EXPECT_NEAR(std::min(22050.0 * full->entries[k].length, 641454.0), r.m.delayTarget, 0.1) << k;
    }
    char text[32] = "";
    r.m.getParameterValueString(0, 1.0f, text);
    EXPECT_STREQ("1//32", text);
    std::vector<std::string> menu;
    r.m.fillParamMenu(0, menu);
    EXPECT_EQ(16u, menu.size());
    EXPECT_EQ(16.0f, r.m.getNumSteps(0));
    r.m.setSyncMode(ZMSyncFilterStraight);
    EXPECT_EQ(6.0f, r.m.getNumSteps(0));
    r.m.getParameterValueString(0, 0.0f, text);
    EXPECT_STREQ("bar", text);
}

// Tone 0 sits at P 0.1 of row 0 and sounds pure low-pass; Tone 1 blends 80 %
// high-pass. Resonance 0 stays on row 0, Resonance 1 reaches row 8.
TEST(ZMFilterDelayOrlo, ToneAndResonancePositions) {
    Rig<ZMFilterDelayOrlo> r;
    auto D = [](int e) { return s121FILTER2[static_cast<std::size_t>(e)][0]; };
    auto A = [](int e) { return s121FILTER1[static_cast<std::size_t>(e)][0]; };
    r.driver.setParameter(2, 0.0f);
    r.driver.setParameter(3, 0.0f);
    r.m.internalclock();
    EXPECT_EQ(0, r.m.toneIndex);
    EXPECT_NEAR(0.1f, r.m.toneFrac, 1e-6f);
    EXPECT_EQ(0.0f, r.m.toneBlend);
    EXPECT_EQ(0, r.m.toneFirst);
    EXPECT_EQ(2.0f, D(0));
    EXPECT_NEAR(0.9f * D(0) + 0.1f * D(1), r.m.damping, 1e-5f);
    EXPECT_NEAR(0.1f * A(1), r.m.frequency, 1e-5f);

    r.driver.setParameter(3, 1.0f);
    EXPECT_EQ(0.0f, r.m.damping);  // rows 7 and 8 weigh 0 and 1: row 8 follows at the tick
    r.m.internalclock();
    EXPECT_EQ(7, r.m.resonanceIndex);
    EXPECT_EQ(1.0f, r.m.resonanceFrac);
    EXPECT_NEAR(0.9f * D(88) + 0.1f * D(89), r.m.damping, 1e-5f);
    EXPECT_NEAR(0.9f * A(88) + 0.1f * A(89), r.m.frequency, 1e-5f);

    r.driver.setParameter(2, 1.0f);
    EXPECT_NEAR(0.8f, r.m.toneBlend, 1e-6f);
    EXPECT_EQ(0, r.m.toneFirst);
    EXPECT_EQ(1, r.m.toneSecond);
    EXPECT_EQ(7, r.m.toneIndex);
    EXPECT_NEAR(1.1f, r.m.toneFrac, 1e-5f);

    // As heard at full mix: Tone 0 passes a low tone and damps a high one.
    r.driver.setParameter(2, 0.0f);
    r.driver.setParameter(3, 0.0f);
    r.driver.setParameter(0, 1.0f);
    r.driver.setParameter(1, 0.0f);
    r.m.setdrywet(1.0f);
    const double low =
        testsupport::rms(testsupport::tail(r.run(testsupport::makeSine(44100, 60.0, 44100.0)).left, 22050));
    const double high =
        testsupport::rms(testsupport::tail(r.run(testsupport::makeSine(44100, 8000.0, 44100.0)).left, 22050));
    EXPECT_GT(low, 0.25);
    EXPECT_LT(high, 0.01);
}

// Until setdrywet the output is the input while the lines record; a lower
// rate keeps the lines and what they hold.
TEST(ZMFilterDelayOrlo, DryUntilMixedAndLowerRateKeepsTheLines) {
    Rig<ZMFilterDelayOrlo> r(48000.0f);
    const StereoBuffer noise = testsupport::makeNoise(30000, 13);
    const StereoBuffer out = r.run(noise);
    EXPECT_EQ(noise.left, out.left);
    EXPECT_EQ(noise.right, out.right);
    ASSERT_FALSE(allZero(r.m.lines.left, r.m.lines.capacity));
    const std::vector<float> held(r.m.lines.left, r.m.lines.left + r.m.lines.capacity);
    r.ctx.info.setSampleRate(44100.0f);
    r.m.onSRATEChange();  // not a tempo client: its owner tells it
    EXPECT_EQ(641456, r.m.bufferLength);
    EXPECT_EQ(held, std::vector<float>(r.m.lines.left, r.m.lines.left + r.m.lines.capacity));
}

// At 45 BPM the longest Size (16 beats, 705,600 samples) is held inside the
// 641,456-sample lines.
TEST(ZMFilterDelayOrlo, SlowTempoHoldsTheDelayInsideTheLines) {
    for (ZMPowerSyncList* list : {static_cast<ZMPowerSyncList*>(nullptr), getDefaultPowerSyncList()}) {
        Rig<ZMFilterDelayOrlo> r(44100.0f, 45.0, list);
        r.m.setdrywet(1.0f);
        r.driver.setParameter(0, list ? 1.0f / 15.0f : 0.0f);  // "4 bars" / 16 beats
        r.driver.setParameter(1, 1.0f);
        const StereoBuffer out = r.run(testsupport::makeNoise(88200, 14));
        EXPECT_EQ(641454.0f, r.m.delayTarget);
        EXPECT_LE(r.m.delay, 641454.0f);
        EXPECT_TRUE(testsupport::allFinite(out));
    }
}

// ---------------------------------------------------------------- all five

namespace {

struct EchoCase {
    std::string name;
    std::function<std::unique_ptr<ZMEffect>(ZMSystemInfo&)> make;  // set to a half-beat echo
    double delay;                                                  // samples
    double gain;                                                   // loop gain per echo
    int window;                                                    // samples an echo spreads over
};

std::vector<EchoCase> echoCases() {
    auto make = [](auto tag, std::vector<float> params, float mix) {
        return [params, mix](ZMSystemInfo& info) -> std::unique_ptr<ZMEffect> {
            auto m = std::make_unique<typename decltype(tag)::type>(1, info, nullptr);
            for (unsigned i = 0; i < params.size(); ++i)
                m->setParameter(i, params[i]);
            m->setdrywet(mix);
            return m;
        };
    };
    return {
        {"DoubleDelay", make(std::type_identity<ZMDoubleDelay>{}, {0.4f, 0.4f, 0.0f, 0.5f, 0.0f}, 1.0f), 11025.0, 0.4,
         3},
        {"LevelDelay", make(std::type_identity<ZMLevelDelay>{}, {0.4f, 0.0f, 0.5f, 0.0f, 0.0f}, 1.0f), 11025.0, 0.395,
         3},
        {"Delay16", make(std::type_identity<ZMDelay16>{}, {1.0f / 15.0f, 1.0f / 15.0f, 0.5f}, 1.0f), 11024.0, 0.495, 3},
        {"IvrelDelay", make(std::type_identity<ZMIvrelDelay>{}, {0.61f, 0.5f, 1.0f}, 1.0f), 11025.0, 0.5, 3},
        {"FilterDelay", make(std::type_identity<ZMFilterDelayOrlo>{}, {8.0f / 15.0f, 0.5f, 0.0f, 0.0f}, 1.0f), 11025.0,
         0.45, 3000},
    };
}

}  // namespace

// An impulse of 0.01 comes back at the set time, each echo the one before
// times the loop gain. The echo fed back is the one read a sample before, so
// each further echo follows the one before by the set time and a sample.
// (The filter delay's filter sits after its loop and keeps each echo's sum.)
TEST(SyncedDelays, EchoesAtTheirTimeWithTheLoopGain) {
    for (const EchoCase& c : echoCases()) {
        EffectContext ctx;
        std::unique_ptr<ZMEffect> m = c.make(ctx.info);
        EffectDriver driver(*m, EffectCallForm::Block);
        driver.start(1e9);
        play(driver, StereoBuffer(44100));
        StereoBuffer in(static_cast<std::size_t>(c.delay * 5));
        in.left[0] = in.right[0] = 0.01f;
        const StereoBuffer out = play(driver, in);
        double previous = 0.0;
        long previousStart = 0;
        for (int n = 1; n <= 4; ++n) {
            const long expected = previousStart + std::lround(c.delay);
            double sum = 0.0, moment = 0.0;
            long first = -1;
            for (long i = expected - 3; i <= expected + c.window; ++i) {
                const double v = out.left[static_cast<std::size_t>(i)];
                sum += v;
                moment += v * static_cast<double>(i);
                if (first < 0 && std::fabs(v) > 1e-9)
                    first = i;
            }
            EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(first), 1.0) << c.name << " echo " << n;
            if (c.window <= 3) {
                EXPECT_NEAR(static_cast<double>(expected), moment / sum, 1.0) << c.name << " echo " << n;
            }
            if (n > 1) {
                EXPECT_NEAR(c.gain, sum / previous, 0.01 * c.gain) << c.name << " echo " << n;
            }
            previous = sum;
            previousStart = c.window <= 3 ? std::lround(moment / sum) : first;
        }
        // Nothing before the first echo.
        for (long i = 10; i < std::lround(c.delay) - 3; ++i)
            ASSERT_LT(std::fabs(out.left[static_cast<std::size_t>(i)]), 1e-9) << c.name << " at " << i;
    }
}

// Tempo steps with echoes in the lines (60 -> 120, 45 -> 499.99 -> 45 BPM):
// every read stays inside the lines and the output stays finite.
TEST(SyncedDelays, TempoStepsWithEchoes) {
    for (const EchoCase& c : echoCases()) {
        for (const std::vector<double>& steps :
             {std::vector<double>{60.0, 120.0}, std::vector<double>{45.0, testsupport::kFastestTempo, 45.0}}) {
            EffectContext ctx(44100.0f, steps.front());
            std::unique_ptr<ZMEffect> m = c.make(ctx.info);
            m->setParameter(0, 0.0f);
            m->setParameter(1, 0.9f);
            EffectDriver driver(*m, EffectCallForm::Block);
            driver.start(1e9);
            for (double bpm : steps) {
                ctx.info.setTempo(bpm);
                ASSERT_EQ(bpm, ctx.info.tempo);
                ctx.tempoClients.informClientsBPM();
                const StereoBuffer out = play(driver, testsupport::makeNoise(30000, 15), 100);
                EXPECT_TRUE(testsupport::allFinite(out)) << c.name << " at " << bpm;
                EXPECT_LT(testsupport::peak(out.left), 8.0) << c.name << " at " << bpm;
            }
        }
    }
}
