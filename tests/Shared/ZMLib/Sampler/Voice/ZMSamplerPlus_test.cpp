#include "Shared/ZMLib/Sampler/Voice/ZMSamplerPlus.h"

#include "Shared/ZMLib/SystemInfo/ZMAligned.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/PitchSignals.h"
#include "tests/support/SamplerFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace {

// A voice on a sample adopted from memory (no period table) or loaded from a
// file.
struct Rig {
    explicit Rig(const std::vector<float>& x, unsigned long rate = 44100, int voices = 1, int index = 0) {
        data.init(voices);
        float* l = ZMAlocAlignedFloat(x.size() + 1);
        std::copy(x.begin(), x.end(), l);
        l[x.size()] = 0.0f;
        EXPECT_TRUE(data.setData(l, l, static_cast<unsigned>(x.size()), rate));
        voice.init(index, &info, &data);
        voice.setPitch(1.0);
    }
    explicit Rig(const std::string& path, int analysisMode = 0) {
        data.analysisMode = analysisMode;
        EXPECT_TRUE(data.loadFile(path.c_str(), false, nullptr));
        voice.init(0, &info, &data);
        voice.setPitch(1.0);
    }
    // count samples in blocks of block, left channel.
    std::vector<float> render(std::size_t count, int block = 32) {
        std::vector<float> l(count), r(count);
        for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(block)) {
            const int n = static_cast<int>(std::min<std::size_t>(block, count - i));
            voice.process(&l[i], &r[i], n);
        }
        EXPECT_EQ(l, r);  // both channels of the sample are equal
        return l;
    }
    int activeReaders() const {
        int n = 0;
        for (int i = 0; i < ZMSamplerPlusData::kGrainsPerVoice; ++i)
            n += data.grains[static_cast<std::size_t>(voice.firstGrain + i)].active;
        return n;
    }

    ZMSystemInfo info{1024, nullptr, nullptr, nullptr};
    ZMSamplerPlusData data;
    ZMSamplerPlus voice;
};

std::vector<float> sine(std::size_t frames, double freq = 220.0) {
    return testsupport::makeMonoSine(frames, freq, 44100.0, 0.5f);
}

TEST(SamplerPlusVoice, GrainsStartOncePerIntervalAndOverlapByLengthOverInterval) {
    struct Case {
        float interval;
        std::size_t spacing;  // output samples between grain starts
        int overlap;          // most grains playing at once
    };
    const Case cases[] = {{882.0f, 883, 4}, {3527.0f, 3528, 1}, {1.0f, 2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Rig rig(sine(88200));
        rig.voice.position = 20000;
        rig.voice.grainInterval = c.interval;
        std::vector<std::size_t> starts;
        int most = 0;
        float l = 0.0f, r = 0.0f;
        for (std::size_t i = 0; i < 12000; ++i) {
            rig.voice.process(&l, &r, 1);
            for (int g = 0; g < ZMSamplerPlusData::kGrainsPerVoice; ++g)
                if (rig.data.grains[g].active && rig.data.grains[g].position == 1.0)
                    starts.push_back(i);
            // The countdown starts at 0: the first grain starts at once and
            // the second one sample early; count the overlap after that.
            if (starts.size() >= 2 && i > starts[1])
                most = std::max(most, rig.activeReaders());
        }
        ASSERT_GE(starts.size(), 3u);
        EXPECT_EQ(starts[0], 0u);
        EXPECT_EQ(starts[1], c.spacing - 1);
        for (std::size_t k = 2; k < std::min<std::size_t>(12, starts.size()); ++k)
            EXPECT_EQ(starts[k] - starts[k - 1], c.spacing);
        EXPECT_EQ(most, c.overlap);
    }
}

TEST(SamplerPlusVoice, GrainsStartAtThePeriodStartOfThePosition) {
    Rig rig(sine(20000));
    rig.data.periodStarts = new std::uint32_t[20001];
    for (std::uint32_t i = 0; i <= 20000; ++i)
        rig.data.periodStarts[i] = i / 200 * 200;
    rig.voice.position = 5321;
    rig.render(32);
    EXPECT_EQ(rig.data.grains[0].start, 5200.0);
    EXPECT_EQ(rig.data.grains[0].active, 1);
}

TEST(SamplerPlusVoice, NoGrainStartsWhereItCouldNotEndBeforeTheLastFrame) {
    struct Case {
        std::size_t frames;
        std::uint64_t position;
        bool plays;
    };
    const Case cases[] = {
        {10000, 10000 - 3528 - 1, true},
        {10000, 10000 - 3528, false},
        {10000, 9999, false},
        {10000, 500000, false},  // past the end: the last frame
        {3000, 0, false},        // shorter than a grain
        {3529, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.position));
        Rig rig(sine(c.frames));
        rig.voice.position = c.position;
        const std::vector<float> out = rig.render(4000);
        EXPECT_EQ(testsupport::peak(out) > 0.1, c.plays);
        if (!c.plays) {
            EXPECT_EQ(testsupport::peak(out), 0.0);
        }
    }
}

TEST(SamplerPlusVoice, PitchSetsTheSpeedAtTheFilesOwnRate) {
    struct Case {
        double pitch;
        unsigned long fileRate;
        double speed;
    };
    const double ratio48 = static_cast<double>(static_cast<float>(48000.0f * (1.0f / 44100.0f)));
    const Case cases[] = {
        {0.01, 44100, 0.10000000149011612},
        {1.0, 22050, 0.5},
        {2.0, 48000, 2.0 * ratio48},
        {1.5, 0, 1.5},  // a file without a rate: no ratio
        {std::numeric_limits<double>::quiet_NaN(), 44100, 1.0},
        {std::numeric_limits<double>::infinity(), 44100, 1.0},
        {-3.0, 44100, 0.10000000149011612},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Rig rig(sine(5000), c.fileRate);
        rig.voice.setPitch(c.pitch);
        EXPECT_EQ(rig.voice.speed, c.speed);
    }
    // A grain takes the speed in single precision.
    Rig rig(sine(20000));
    rig.voice.setPitch(0.01);
    rig.render(1);
    EXPECT_EQ(rig.data.grains[0].speed, 0.10000000149011612);
}

TEST(SamplerPlusVoice, ZerosWhileThereIsNothingToPlay) {
    ZMSystemInfo info(1024, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        bool load;
        bool initVoice;
        int index;
    };
    const Case cases[] = {
        {"not ready", false, true, 0},
        {"voice beyond the data's voices", true, true, 1},
        {"voice without init", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZMSamplerPlusData data;
        if (c.load) {
            float* l = ZMAlocAlignedFloat(20001);
            std::fill(l, l + 20001, 0.5f);
            ASSERT_TRUE(data.setData(l, l, 20000, 44100));
        }
        ZMSamplerPlus voice;
        if (c.initVoice)
            voice.init(c.index, &info, &data);
        voice.position = 1000;
        std::vector<float> l(300, 7.0f), r(300, 7.0f);
        voice.process(l.data(), r.data(), 300);
        EXPECT_EQ(l, std::vector<float>(300, 0.0f));
        EXPECT_EQ(r, std::vector<float>(300, 0.0f));
        EXPECT_EQ(data.inUse.load(), 0);
    }
}

TEST(SamplerPlusVoice, WithoutGrainsEverySampleIsTheValueAtThePosition) {
    std::vector<float> x = sine(5000);
    Rig rig(x);
    rig.voice.grainsPerVoice = 0;
    for (std::uint64_t position : {0ull, 17ull, 4999ull}) {
        rig.voice.position = position;
        EXPECT_EQ(rig.render(100), std::vector<float>(100, x[position]));
    }
    rig.voice.position = 5000;
    EXPECT_EQ(rig.render(100), std::vector<float>(100, 0.0f));
    float l = 1.0f, r = 1.0f;
    rig.voice.position = 17;
    rig.voice.processSampleNoReadyCheck(&l, &r);
    EXPECT_EQ(l, x[17]);
}

TEST(SamplerPlusVoice, OneSampleAtATimeEqualsBlocksOfOne) {
    // Moving position and an odd speed: grains start and end on many samples.
    Rig a(sine(60000, 311.0)), b(sine(60000, 311.0));
    for (Rig* rig : {&a, &b}) {
        rig->voice.setPitch(1.37);
        rig->voice.grainInterval = 500.0f;
    }
    for (std::uint64_t i = 0; i < 10000; ++i) {
        a.voice.position = b.voice.position = 1000 + i * 3;
        float al, ar, bl, br;
        a.voice.processSampleNoReadyCheck(&al, &ar);
        b.voice.process(&bl, &br, 1);
        ASSERT_EQ(al, bl) << i;
        ASSERT_EQ(ar, br) << i;
    }
}

TEST(SamplerPlusVoice, LongBlocksPlayAsConsecutiveControlBlocks) {
    Rig a(sine(60000)), b(sine(60000));
    const int length = a.info.cRateInt;
    a.voice.position = b.voice.position = 30000;
    const std::size_t count = static_cast<std::size_t>(3 * length + 5);
    std::vector<float> al(count), ar(count), bl(count), br(count);
    a.voice.process(al.data(), ar.data(), static_cast<int>(count));
    for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(length))
        b.voice.process(&bl[i], &br[i], static_cast<int>(std::min<std::size_t>(length, count - i)));
    EXPECT_EQ(al, bl);
    EXPECT_EQ(ar, br);
    EXPECT_GT(testsupport::peak(al), 0.1);
}

TEST(SamplerPlusGrain, BlocksWithoutTheEndTestEqualThePerSamplePath) {
    const std::vector<float> x = sine(20000, 523.0);
    auto reader = [&](double speed) {
        ZMGrainReadQV g;
        g.left = g.right = x.data();
        g.sampleFrames = 20000;
        g.table = sinewindow;
        g.ZMDSPWindow::start = 0;
        g.size = 3000;
        g.invSize = static_cast<double>(1.0f / 3000.0f);
        g.grainEnd = 3000;
        g.start = 1234.0;
        g.speed = speed;
        g.position = 0.0;
        g.active = 1;
        return g;
    };
    for (double speed : {1.0, 0.5, 1.7300000190734863, 0.10000000149011612}) {
        SCOPED_TRACE(speed);
        const std::size_t total = static_cast<std::size_t>(3000.0 / speed) + 50;
        // Whole: one block that reaches the end, tested per sample; blocks of
        // 64 skip the test until the last.
        ZMGrainReadQV whole = reader(speed), blocks = reader(speed), single = reader(speed);
        std::vector<float> wl(total), wr(total), bl(total), br(total), sl(total), sr(total);
        whole.blockProcess(wl.data(), wr.data(), static_cast<int>(total));
        for (std::size_t i = 0; i < total; i += 64)
            blocks.blockProcess(&bl[i], &br[i], static_cast<int>(std::min<std::size_t>(64, total - i)));
        for (std::size_t i = 0; i < total; ++i)
            single.blockProcess(&sl[i], &sr[i], 1);
        EXPECT_EQ(wl, bl);
        EXPECT_EQ(wl, sl);
        EXPECT_EQ(whole.active, 0);
        EXPECT_EQ(blocks.active, 0);
        // The grain lasts length / speed samples, silent after its end, and
        // its window starts from and returns to silence.
        const std::size_t last = static_cast<std::size_t>(std::ceil(3000.0 / speed)) - 1;
        EXPECT_EQ(wl[0], 0.0f);
        EXPECT_NE(wl[last - 1], 0.0f);
        EXPECT_LT(std::fabs(wl[last]), 0.02f);
        for (std::size_t i = last + 1; i < total; ++i)
            ASSERT_EQ(wl[i], 0.0f) << i;
        EXPECT_NEAR(testsupport::peak(wl), 0.5, 0.01);
    }
    // A reader that is not playing, or one set to a position outside its
    // grain, writes zeros.
    ZMGrainReadQV idle = reader(1.0);
    idle.position = 3000.0;
    std::vector<float> l(10, 3.0f), r(10, 3.0f);
    idle.blockProcess(l.data(), r.data(), 10);
    EXPECT_EQ(l, std::vector<float>(10, 0.0f));
    EXPECT_EQ(idle.active, 0);
}

// Grains start at period starts of the tone but at fixed output times: the
// grains line up in phase, and the tone keeps its pitch, when the spacing of
// the starts holds whole periods of the output. 1,002 samples are five
// periods of 220 Hz and ten of 440 Hz. (At the default spacing of 883
// samples, 4.4 and 8.8 periods, the phase steps from grain to grain move the
// pitch to the nearest multiple of the grain rate, 449.5 Hz at pitch 2.)
constexpr float kWholePeriods = 1001.0f;

class SamplerPlusHeard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testsupport::writeSampleFile(dir.file("Tone.wav"), sine(88200), 44100)); }
    testsupport::TempDir dir;
};

TEST_F(SamplerPlusHeard, PitchTransposesAFixedPosition) {
    for (double pitch : {1.0, 2.0}) {
        SCOPED_TRACE(pitch);
        Rig rig(dir.file("Tone.wav"));
        ASSERT_NE(rig.data.periodStarts, nullptr);
        rig.voice.setPitch(pitch);
        rig.voice.grainInterval = kWholePeriods;
        rig.voice.position = 30000;
        const std::vector<float> out = rig.render(48510);
        const std::span<const float> steady(out.data() + 4410, 44100);
        EXPECT_NEAR(testsupport::dominantFrequency(steady, 44100.0), 220.0 * pitch, 2.0 * pitch);
        EXPECT_GT(testsupport::rms(steady), 0.2);
    }
}

// In the spreading analysis modes a frame's start may lie after it; a grain
// starts where the table says, not at the raw position.
TEST_F(SamplerPlusHeard, SpreadTablesPlaceTheGrainStarts) {
    // A low tone, then a high one: the long low periods start after their
    // frames once spread.
    std::vector<float> x = testsupport::makeMonoSine(12000, 80.0, 44100.0, 0.5f);
    const std::vector<float> high = testsupport::makeMonoSine(30000, 700.0, 44100.0, 0.5f);
    x.insert(x.end(), high.begin(), high.end());
    ASSERT_TRUE(testsupport::writeSampleFile(dir.file("Steps.wav"), x, 44100));
    Rig rig(dir.file("Steps.wav"), 2);
    ASSERT_NE(rig.data.periodStarts, nullptr);
    std::uint64_t position = 1000;
    while (position < 30000 && rig.data.periodStarts[position] <= position)
        ++position;
    ASSERT_LT(position, 30000u) << "no start after its frame";
    rig.voice.position = position;
    rig.render(32);
    EXPECT_EQ(rig.data.grains[0].active, 1);
    EXPECT_EQ(rig.data.grains[0].start, static_cast<double>(rig.data.periodStarts[position]));
}

TEST_F(SamplerPlusHeard, HalfSpeedPositionKeepsThePitchAndLastsTwiceAsLong) {
    Rig rig(dir.file("Tone.wav"));
    rig.voice.grainInterval = kWholePeriods;
    const std::size_t total = 2 * 88200 + 10000;
    std::vector<float> out(total), right(total);
    for (std::size_t i = 0; i < total; i += 32) {
        rig.voice.position = i / 2;
        rig.voice.process(&out[i], &right[i], static_cast<int>(std::min<std::size_t>(32, total - i)));
    }
    const std::span<const float> early(out.data() + 8820, 44100);
    const std::span<const float> late(out.data() + 120000, 44100);
    EXPECT_NEAR(testsupport::dominantFrequency(early, 44100.0), 220.0, 2.0);
    EXPECT_NEAR(testsupport::dominantFrequency(late, 44100.0), 220.0, 2.0);
    EXPECT_GT(testsupport::rms(late), 0.2);
    // Grains start while the period start of the position lies before
    // frames - grainLength, reached at twice that (plus at most a longest
    // period of the analysis, 608 frames); the last grain then plays out.
    const std::size_t lastStart = 2 * (88200 - 3528);
    EXPECT_GT(testsupport::rms(std::span<const float>(out.data() + lastStart - 4000, 3000)), 0.2);
    for (std::size_t i = lastStart + 2 * 608 + 3528 + 1002; i < total; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(SamplerPlusVoice, BrokenSettingsStayBoundedAndFinite) {
    // Not-a-number and huge settings, and not-a-number samples, neither stall
    // the voice nor reach beyond its readers or the sample.
    std::vector<float> x = sine(20000);
    x[9000] = std::numeric_limits<float>::quiet_NaN();
    Rig rig(x);
    const float intervals[] = {std::numeric_limits<float>::quiet_NaN(), -5.0f, 1.0e30f, 0.0f};
    const std::uint64_t lengths[] = {0, 1, 19999, 20000, std::numeric_limits<std::uint64_t>::max()};
    for (float interval : intervals) {
        for (std::uint64_t length : lengths) {
            rig.voice.grainInterval = interval;
            rig.voice.grainLength = length;
            rig.voice.grainsPerVoice = 1000;
            rig.voice.position = 8990;
            const std::vector<float> out = rig.render(256);
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v));
        }
    }
}

}  // namespace
