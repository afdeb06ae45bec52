// The file preview: plain playback with its end, the grain renderer's first
// grain and its reads near the ends of short files, the speed fitting, the
// persisted synced flag, and streaming through the ring against plain
// playback of the whole file.
#include "Shared/ZMLib/AudioFiles/ZMPreview.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedUserFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;

// A stereo 16-bit WAV whose frame i holds (i mod 32768, -(i mod 32768)) / 32768.
std::string countingWav(const testsupport::ScopedUserFolders& folders, const std::string& name, int frames) {
    Bytes data;
    data.reserve(static_cast<std::size_t>(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const auto l = static_cast<std::uint16_t>(i % 32768);
        const auto r = static_cast<std::uint16_t>(-(i % 32768));
        data.insert(data.end(), {static_cast<unsigned char>(l), static_cast<unsigned char>(l >> 8),
                                 static_cast<unsigned char>(r), static_cast<unsigned char>(r >> 8)});
    }
    const std::string path = folders.scratch() + "/" + name;
    testsupport::writeFileBytes(path, testsupport::wavFile(testsupport::sampleLayout(9), data));
    return path;
}

float frameValue(int i) {
    return static_cast<float>(i % 32768) / 32768.0f;
}

class ZMPreviewTest : public ::testing::Test {
protected:
    testsupport::ScopedUserFolders folders;
};

TEST_F(ZMPreviewTest, PlayRefusesMissingAndEmptyFiles) {
    ZMPreview p;
    std::string missing = folders.scratch() + "/missing.wav";
    EXPECT_EQ(p.play(missing.data()), 0);
    std::string empty = countingWav(folders, "empty.wav", 0);
    EXPECT_EQ(p.play(empty.data()), 0);
    EXPECT_EQ(p.numFrames, 0);
    EXPECT_FALSE(p.playing);
    float l[8] = {5}, r[8] = {5};
    p.process(l, r, 8);
    EXPECT_EQ(l[0], 5.0f);
}

TEST_F(ZMPreviewTest, PlainPlaybackOverwritesAndWritesZeroAfterTheEnd) {
    ZMPreview p;
    p.synced = false;
    std::string path = countingWav(folders, "100.wav", 100);
    ASSERT_EQ(p.play(path.data()), 1);
    EXPECT_TRUE(p.playing);
    std::vector<float> l(64, 7.0f), r(64, 7.0f);
    p.process(l.data(), r.data(), 64);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(l[i], frameValue(i)) << i;
        ASSERT_EQ(r[i], -frameValue(i)) << i;
    }
    EXPECT_TRUE(p.playing);
    std::fill(l.begin(), l.end(), 7.0f);
    std::fill(r.begin(), r.end(), 7.0f);
    p.process(l.data(), r.data(), 64);
    for (int i = 0; i < 36; ++i)
        ASSERT_EQ(l[i], frameValue(64 + i)) << i;
    for (int i = 36; i < 64; ++i) {
        ASSERT_EQ(l[i], 0.0f) << i;
        ASSERT_EQ(r[i], 0.0f) << i;
    }
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.numFrames, 0);
    EXPECT_EQ(p.leftArray, nullptr);
}

// Sizes in the header that claim far more than the file holds: play
// allocates and plays only the frames that are there.
TEST_F(ZMPreviewTest, ClaimedSizesBeyondTheFileLoadWhatIsThere) {
    using testsupport::AudioFileBuilder;
    const Bytes stereo = testsupport::sampleBytes(testsupport::sampleLayout(9), 14, testsupport::ByteOrder::Little);
    const Bytes mono = testsupport::sampleBytes(testsupport::sampleLayout(2), 23, testsupport::ByteOrder::Big);
    const struct {
        const char* what;
        Bytes file;
        int frames;
    } cases[] = {
        {"WAV data size 0xFFFFFFF0",
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunk("fmt ", testsupport::wavFmtBody(1, 2, 44100, 4, 16))
             .chunkClaiming("data", stereo, 0xFFFFFFF0)
             .bytes(),
         14},
        {"AIFF frames 0x80000010",
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", testsupport::aiffCommBody(1, 0x80000010u, 16, 44100))
             .chunk("SSND", testsupport::aiffSsndBody(mono))
             .bytes(),
         23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.file.size(), 100u);
        std::string path = folders.scratch() + "/claims.bin";
        testsupport::writeFileBytes(path, c.file);
        ZMPreview p;
        p.synced = false;
        ASSERT_EQ(p.play(path.data()), 1);
        EXPECT_EQ(p.numFrames, c.frames);
        std::vector<float> l(64, 1.0f), r(64, 1.0f);
        p.process(l.data(), r.data(), 64);
        EXPECT_FALSE(p.playing);
        EXPECT_EQ(l[static_cast<std::size_t>(c.frames)], 0.0f);
    }
}

TEST_F(ZMPreviewTest, SpeedFitting) {
    ZMPreview p;
    p.setspeed(0.25f);
    EXPECT_FLOAT_EQ(p.step, 0.5002f);
    const struct {
        float speed;
        int frames;
        float fitted;
    } cases[] = {{0.75f, 88200, 0.75f}, {0.75f, 300000, 0.925170f}, {0.75f, 1000, 0.505669f}, {0.3f, 500000, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        p.speed = c.speed;
        p.numFrames = c.frames;
        p.calcspeed();
        if (c.fitted > 0.0f) {
            EXPECT_NEAR(p.speed, c.fitted, 1e-5f);
        }
        // Whatever the start, the fitted speed stays within 1 and above 0.5.
        EXPECT_LE(p.speed, 1.0f);
        EXPECT_GT(p.speed, 0.5f);
        EXPECT_FLOAT_EQ(p.step, 2.0f * p.speed + 0.0002f);
    }
    p.numFrames = 0;
}

TEST_F(ZMPreviewTest, SyncedFlagPersists) {
    for (bool value : {true, false, true}) {
        {
            ZMPreview first;
            first.synced = value;
        }
        ZMPreview next;
        EXPECT_EQ(next.synced, value);
    }
}

TEST_F(ZMPreviewTest, FirstGrainLastsOneSampleAndGrainsAdd) {
    std::string path = countingWav(folders, "20000.wav", 20000);
    ZMPreview p;
    p.synced = true;
    ASSERT_EQ(p.play(path.data()), 1);
    // 20,000 frames fit half a unit: speed 20000 / 44100 x 0.25 + 0.5.
    EXPECT_NEAR(p.speed, 20000.0f / 44100.0f * 0.25f + 0.5f, 1e-6f);
    p.gain = 0.25f;  // scales crossfaded samples only
    std::vector<float> l(3, 0.5f), r(3, 0.5f);
    p.process(l.data(), r.data(), 3);
    const int next = static_cast<int>(2662.0f * p.step);
    EXPECT_EQ(l[0], 0.5f + frameValue(0));
    EXPECT_EQ(l[1], 0.5f + frameValue(next));
    EXPECT_EQ(l[2], 0.5f + frameValue(next + 1));
    EXPECT_EQ(r[1], 0.5f - frameValue(next));
}

// Short files in grain mode: the crossfade partner lies far beyond the end
// (a step of 8 and a grain already under way), or the grains run backwards
// before the start. Rendering 10 s must stay inside the arrays (the
// sanitizer build checks) and end the playback.
TEST_F(ZMPreviewTest, GrainsOfShortFilesStayInsideTheArrays) {
    const struct {
        const char* what;
        int frames;
        float step;
        float phase;
        float countdown;
        float direction;
    } cases[] = {
        {"1,000 frames as played", 1000, 0, 0, 0, 1},
        {"3,000 frames as played", 3000, 0, 0, 0, 1},
        {"1,000 frames, crossfade partner at about 21,000", 1000, 8.0002f, 800, 1000, 1},
        {"3,000 frames, crossfade partner at about 2,700", 3000, 1.0f, 2600, 62, 1},
        {"1,000 frames backwards", 1000, 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = countingWav(folders, "short.wav", c.frames);
        ZMPreview p;
        p.synced = true;
        ASSERT_EQ(p.play(path.data()), 1);
        if (c.step > 0)
            p.step = c.step;
        p.grainPhase = c.phase;
        p.countdown = c.countdown;
        p.direction = c.direction;
        std::vector<float> l(512), r(512);
        int rendered = 0;
        int written = 0;
        for (; rendered < 441000; rendered += 512) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            p.process(l.data(), r.data(), 512);
            for (int i = 0; i < 512; ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && std::fabs(l[i]) <= 1.0f);
                written += l[i] != 0.0f ? 1 : 0;
            }
        }
        EXPECT_FALSE(p.playing);
        EXPECT_EQ(p.numFrames, 0);
        if (c.phase > 0) {
            EXPECT_GT(written, 0);
        }
    }
}

// Streaming through the ring plays exactly what plain playback of the whole
// file plays, including a file of whole rings.
TEST_F(ZMPreviewTest, StreamingEqualsPlainPlayback) {
    for (int frames : {100000, 65536, 20000}) {
        SCOPED_TRACE(frames);
        std::string path = countingWav(folders, "long.wav", frames);
        ZMPreview plain, streamed;
        plain.synced = streamed.synced = false;
        ASSERT_EQ(plain.play(path.data()), 1);
        ASSERT_EQ(streamed.playStreaming(path.data()), 1);
        EXPECT_EQ(streamed.streaming, frames > ZMPreview::kRingFrames);
        EXPECT_EQ(streamed.numFrames, std::min(frames, ZMPreview::kRingFrames));
        std::vector<float> pl(512), pr(512), sl(512), sr(512);
        int block = 0;
        for (; plain.playing || streamed.playing; ++block) {
            ASSERT_LT(block, frames / 512 + 2);
            std::fill(sl.begin(), sl.end(), 3.0f);
            plain.process(pl.data(), pr.data(), 512);
            streamed.process(sl.data(), sr.data(), 512);
            streamed.stream();
            ASSERT_EQ(sl, pl) << "block " << block;
            ASSERT_EQ(sr, pr) << "block " << block;
            ASSERT_EQ(streamed.playing, plain.playing) << "block " << block;
        }
        EXPECT_EQ(block, (frames + 511) / 512);
    }
}

// Grains read the ring with wrapped indices: until the crossfade partner
// nears the end of the file they play what grains of the whole file play,
// and they end with the file, without a stream error.
TEST_F(ZMPreviewTest, StreamingGrainsFollowTheWholeFile) {
    constexpr int kFrames = 100000;
    std::string path = countingWav(folders, "grains.wav", kFrames);
    ZMPreview whole, streamed;
    whole.synced = streamed.synced = true;
    ASSERT_EQ(whole.play(path.data()), 1);
    ASSERT_EQ(streamed.playStreaming(path.data()), 1);
    ASSERT_TRUE(streamed.streaming);
    EXPECT_EQ(streamed.step, whole.step);
    testsupport::RecordingMessageSink messages;
    std::vector<float> wl(512), wr(512), sl(512), sr(512);
    int blocks = 0;
    for (; streamed.playing && blocks < 1000; ++blocks) {
        const bool beforeTheEnd = whole.position + 3.0 * 2662.0 * whole.step < kFrames;
        std::fill(wl.begin(), wl.end(), 0.0f);
        std::fill(sl.begin(), sl.end(), 0.0f);
        whole.process(wl.data(), wr.data(), 512);
        streamed.process(sl.data(), sr.data(), 512);
        streamed.stream();
        if (beforeTheEnd) {
            ASSERT_EQ(sl, wl) << "block " << blocks;
            ASSERT_EQ(sr, wr) << "block " << blocks;
        }
        for (float x : sl)
            ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f);
    }
    EXPECT_FALSE(streamed.playing);
    EXPECT_FALSE(whole.playing);
    EXPECT_LT(blocks, 1000);
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
