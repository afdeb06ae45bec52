#include "Shared/ZMLib/Slicer/Voice/ZMSliceSampleReader.h"

#include "Shared/ZMLib/SystemInfo/ZMMemoryManager.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

// A stretch whose left channel names each frame (frame f holds f) and whose
// right channel is 1: left / right of an output sample is the position it
// read, right alone the gain.
struct Stretch {
    explicit Stretch(std::size_t frames) : left(frames + 1), right(frames + 1, 1.0f) {
        for (std::size_t f = 0; f < frames; ++f)
            left[f] = static_cast<float>(f);
        left[frames] = right[frames] = 0.0f;
    }
    std::vector<float> left, right;
};

// n output samples of the voice, one process call per sample; the voice's
// result of each call in alive.
struct Rendered {
    std::vector<float> left, right;
    std::vector<bool> alive;
};

Rendered render(ZMSliceSampleReader& v, int n) {
    Rendered r{std::vector<float>(static_cast<std::size_t>(n)), std::vector<float>(static_cast<std::size_t>(n)), {}};
    for (int k = 0; k < n; ++k)
        r.alive.push_back(v.process(&r.left[static_cast<std::size_t>(k)], &r.right[static_cast<std::size_t>(k)], 1));
    return r;
}

class SliceSampleReaderTest : public ::testing::Test {
protected:
    ZMMemoryManager memory;
    ZMSystemInfo info{64, &memory, nullptr, nullptr};
};

TEST_F(SliceSampleReaderTest, PitchAndReverseSetWhereEachSampleReads) {
    struct Case {
        const char* name;
        float pitch;
        bool reverse;
        float rateRatio;
        double firstRead, step;  // position of sample k: firstRead + k x step
    };
    const Case cases[] = {
        {"unity", 0.0f, false, 1.0f, 0.0, 1.0},
        {"an octave up reads two frames a sample", 12.0f, false, 1.0f, 0.0, 2.0},
        {"an octave down", -12.0f, false, 1.0f, 0.0, 0.5},
        {"reverse starts on the last frame", 0.0f, true, 1.0f, 4999.0, -1.0},
        {"a file at twice the system rate", 0.0f, false, 2.0f, 0.0, 2.0},
        {"pitch beyond the table is limited", 1000.0f, false, 1.0f, 0.0, 1625.4987},
        {"and below it", -1000.0f, false, 1.0f, 0.0, 1.0 / 1625.4987},
        {"non-finite pitch plays at unity", std::numeric_limits<float>::quiet_NaN(), false, 1.0f, 0.0, 1.0},
    };
    Stretch s(5000);
    for (const Case& c : cases) {
        ZMSliceSampleReader v;
        v.start(c.pitch, 0.0f, 0.0f, 1.0f, 1.0f, c.reverse, s.left.data(), s.right.data(), 5000, info, c.rateRatio);
        ASSERT_TRUE(v.active.load()) << c.name;
        const Rendered r = render(v, 18);
        for (int k = 1; k < 18; ++k) {
            const double expected = c.firstRead + k * c.step;
            if (expected >= 5000.0)
                break;
            ASSERT_TRUE(r.alive[static_cast<std::size_t>(k - 1)]) << c.name << " sample " << k;
            ASSERT_NEAR(r.left[static_cast<std::size_t>(k)] / r.right[static_cast<std::size_t>(k)], expected,
                        1e-3 * std::max(1.0, expected))
                << c.name << " sample " << k;
        }
    }
}

// The gain of every sample of a 1,000-sample voice at attack 0.1, hold 0.5
// and release 0.2: a 132-sample rise, 415 samples held, a 90-sample fall.
TEST_F(SliceSampleReaderTest, EnvelopeRisesHoldsAndFallsSampleBySample) {
    Stretch s(1000);
    ZMSliceSampleReader v;
    v.start(0.0f, 0.1f, 0.2f, 0.5f, 0.5f, false, s.left.data(), s.right.data(), 1000, info, 1.0f);
    const Rendered r = render(v, 700);
    auto model = [](int k) {
        if (k <= 132)
            return k / 132.0;
        if (k <= 547)
            return 1.0;
        return k < 637 ? 1.0 - (k - 547) / 90.0 : 0.0;
    };
    int ended = -1;
    for (int k = 0; k < 700; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Single-precision sums may reach a stage's end one sample late.
        const double a = 0.5 * model(k), b = 0.5 * model(k - 1);
        EXPECT_GE(r.right[i], std::min(a, b) - 2e-4) << "sample " << k;
        EXPECT_LE(r.right[i], std::max(a, b) + 2e-4) << "sample " << k;
        if (!r.alive[i] && ended < 0)
            ended = k;
    }
    EXPECT_NEAR(ended, 637, 1);
    EXPECT_FALSE(v.active.load());
}

TEST_F(SliceSampleReaderTest, StretchEndAndSoftQuitFadeWithoutAClick) {
    Stretch s(400);
    // Held to the end: the last 40 frames fade out.
    ZMSliceSampleReader held;
    held.start(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, s.left.data(), s.right.data(), 400, info, 1.0f);
    const Rendered r = render(held, 420);
    EXPECT_NEAR(r.right[300], 1.0f, 1e-6);
    EXPECT_LE(r.right[399], 0.03f);
    for (int k = 361; k < 400; ++k)
        EXPECT_LE(r.right[static_cast<std::size_t>(k)], r.right[static_cast<std::size_t>(k - 1)] + 1e-6) << k;
    EXPECT_FALSE(held.active.load());
    // An ended voice adds nothing.
    for (std::size_t k = 401; k < r.right.size(); ++k)
        EXPECT_EQ(r.right[k], 0.0f) << k;

    // An octave up the stretch ends while the envelope holds: its last 40
    // frames (20 samples) fade.
    ZMSliceSampleReader fast;
    fast.start(12.0f, 0.0f, 0.0f, 1.0f, 1.0f, false, s.left.data(), s.right.data(), 400, info, 1.0f);
    const Rendered f = render(fast, 220);
    EXPECT_NEAR(f.right[170], 1.0f, 1e-6);
    EXPECT_NEAR(f.right[190], 0.5f, 0.03);
    EXPECT_LE(f.right[199], 0.06f);
    EXPECT_FALSE(f.alive[199]);

    // A soft quit at full level falls to silence in 40 samples.
    ZMSliceSampleReader quit;
    quit.startPlain(s.left.data(), s.right.data(), 400, info, 1.0f);
    render(quit, 100);
    quit.softQuit();
    const Rendered q = render(quit, 60);
    EXPECT_NEAR(q.right[0], 1.0f, 1e-6);
    EXPECT_NEAR(q.right[20], 0.5f, 0.03);
    EXPECT_FALSE(quit.active.load());
    int ended = 0;
    while (q.alive[static_cast<std::size_t>(ended)])
        ++ended;
    EXPECT_NEAR(ended, 40, 1);
}

// The host's block size must not change a sample: voices rendered in
// blocks of 7, 64 and 1,000 equal the same voices rendered one sample a
// call, through every stage, fade, end and soft quit.
TEST_F(SliceSampleReaderTest, BlockSizeDoesNotChangeTheSound) {
    struct Case {
        const char* name;
        float pitch, attack, release, hold;
        bool reverse;
        std::size_t frames;
        int quitAt;  // sample of a soft quit, -1 for none
    };
    const Case cases[] = {
        {"every stage", 0.0f, 0.1f, 0.2f, 0.5f, false, 3000, -1},
        {"held to the stretch end", 5.3f, 0.05f, 0.0f, 1.0f, false, 3000, -1},
        {"reverse", -7.7f, 0.3f, 0.4f, 0.3f, true, 2000, -1},
        {"soft quit while held", 0.0f, 0.0f, 0.0f, 1.0f, false, 3000, 1500},
        {"soft quit in the attack", 3.0f, 0.9f, 0.0f, 0.0f, true, 3000, 300},
        {"a stretch near the fade length", 0.0f, 0.5f, 0.5f, 0.5f, false, 83, -1},
    };
    constexpr int kLength = 5000;
    for (const Case& c : cases) {
        Stretch s(c.frames);
        auto renderIn = [&](int block) {
            ZMSliceSampleReader v;
            v.start(c.pitch, c.attack, c.release, 0.7f, c.hold, c.reverse, s.left.data(), s.right.data(), c.frames,
                    info, 1.0f);
            std::vector<float> l(kLength), r(kLength);
            for (int k = 0; k < kLength;) {
                if (k == c.quitAt)
                    v.softQuit();
                int n = std::min(block, kLength - k);
                if (c.quitAt > k)
                    n = std::min(n, c.quitAt - k);
                v.process(&l[static_cast<std::size_t>(k)], &r[static_cast<std::size_t>(k)], n);
                k += n;
            }
            EXPECT_FALSE(v.active.load()) << c.name << " in blocks of " << block;
            return std::pair{l, r};
        };
        const auto one = renderIn(1);
        for (int block : {7, 64, 1000}) {
            const auto blocks = renderIn(block);
            for (std::size_t k = 0; k < static_cast<std::size_t>(kLength); ++k) {
                ASSERT_EQ(blocks.first[k], one.first[k]) << c.name << " in blocks of " << block << ", sample " << k;
                ASSERT_EQ(blocks.second[k], one.second[k]) << c.name << " in blocks of " << block << ", sample " << k;
            }
        }
    }
}

TEST_F(SliceSampleReaderTest, ReadsStayInsideTheStretch) {
    struct Case {
        double position;
        std::uint64_t frames, index;
    };
    const Case cases[] = {
        {33554431.5, 33554432, 33554431},
        {9.99, 10, 9},
        {1e30, 10, 9},
        {-0.5, 10, 0},
        {std::nan(""), 10, 0},
        {5.5, 0, 0},
        {4.25, 10, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZMSliceSampleReader::indexAt(c.position, c.frames), c.index) << c.position;

    // Settings that would leave the stretch or the tables play nothing or
    // play finite samples.
    Stretch s(300);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Settings {
        float pitch, attack, release, volume, hold, rateRatio;
    };
    const Settings settings[] = {
        {nan, nan, nan, 1.0f, nan, 1.0f},       {-inf, 2.0f, -1.0f, 1.0f, 7.0f, 1.0f},
        {127.9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 0.5f, inf, 0.5f, 1.0f},
        {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 4.4f},
    };
    for (const Settings& p : settings) {
        ZMSliceSampleReader v;
        v.start(p.pitch, p.attack, p.release, p.volume, p.hold, false, s.left.data(), s.right.data(), 300, info,
                p.rateRatio);
        const Rendered r = render(v, 400);
        for (std::size_t k = 0; k < r.left.size(); ++k)
            ASSERT_TRUE(std::isfinite(r.left[k]) && std::isfinite(r.right[k])) << k;
    }
    for (float ratio : {0.0f, -1.0f, nan, inf}) {
        ZMSliceSampleReader v;
        v.start(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false, s.left.data(), s.right.data(), 300, info, ratio);
        EXPECT_FALSE(v.active.load()) << ratio;
    }
}

}  // namespace
