/*
 * Tests the audio file reader and writer built on libsndfile. The tests check that float WAV
 * round-trips exactly and that two writes of the same data are byte-identical with no temporary
 * file left behind. They check that 16-bit PCM keeps representable samples and clips the rest, and
 * that failed or abandoned writes leave no file and leave an existing one untouched. A counting
 * sink shows that writing past 4 GiB switches to RF64. Other tests cover how hostOutputFormat
 * picks a format from the extension, how clipped samples are counted, and how a truncated file
 * reports readable and declared frames.
 */
#include "Host/HostAudioFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A linear congruential generator, so the same seed always gives the same samples; the 0.9 factor
// keeps every value inside [-0.9, 0.9), so nothing clips.
std::vector<float> noise(std::size_t samples, std::uint32_t seed) {
    std::vector<float> v(samples);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f * 0.9f;
    }
    return v;
}

bool writeFile(const std::string& path, const HostAudioFormat& f, const std::vector<float>& data) {
    HostAudioFileWriter w;
    std::string error;
    // The frame count is the sample count divided by the channel count, and && stops at the first
    // failing step, so a failed open writes nothing.
    return w.open(path, f, &error) && w.write(data.data(), static_cast<std::int64_t>(data.size() / f.channels), &error)
           && w.commit(&error);
}

std::vector<float> readAll(const std::string& path, HostAudioFormat* format) {
    HostAudioFileReader r;
    std::string error;
    EXPECT_TRUE(r.open(path, &error)) << error;
    *format = r.format();
    std::vector<float> data(static_cast<std::size_t>(r.format().frames * r.format().channels));
    // Reads exactly the frames the header declares, then a one-frame read must return 0 to show
    // the end of the data; extra holds one frame of up to two channels.
    EXPECT_EQ(r.format().frames, r.read(data.data(), r.format().frames, &error));
    float extra[2];
    EXPECT_EQ(0, r.read(extra, 1, &error));
    return data;
}

}  // namespace

TEST(HostAudioFile, FloatRoundTripIsExactAndRepeatable) {
    testsupport::TempDir dir;
    HostAudioFormat f;
    f.sampleRate = 48000;
    f.channels = 2;
    f.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> data = noise(2 * 3001, 7);
    ASSERT_TRUE(writeFile(dir.file("a.wav"), f, data));
    ASSERT_TRUE(writeFile(dir.file("b.wav"), f, data));

    HostAudioFormat back;
    EXPECT_EQ(data, readAll(dir.file("a.wav"), &back));
    EXPECT_EQ(48000, back.sampleRate);
    EXPECT_EQ(2, back.channels);
    EXPECT_EQ(f.format, back.format);
    EXPECT_EQ(3001, back.frames);

    std::vector<unsigned char> a = testsupport::readFileBytes(dir.file("a.wav"));
    EXPECT_EQ(a, testsupport::readFileBytes(dir.file("b.wav")));
    const std::string peak = "PEAK";
    // Neither file contains a PEAK chunk, which the byte-identity check above depends on.
    EXPECT_EQ(a.end(), std::search(a.begin(), a.end(), peak.begin(), peak.end()));
    // Only the two committed files remain, so the writer's working file is gone after commit.
    EXPECT_EQ((std::vector<std::string>{"a.wav", "b.wav"}), dir.entries()) << "no temporary file is left";
}

TEST(HostAudioFile, IntegerFormatsKeepTheirSamplesAndClip) {
    testsupport::TempDir dir;
    HostAudioFormat f;
    f.sampleRate = 44100;
    f.channels = 1;
    f.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The first five values are exact 16-bit steps (1/32768 is one step, 12345/32768 is 12345
    // steps); 1.5 and -1.5 lie outside the range.
    std::vector<float> data = {0.0f, 1.0f / 32768.0f, -0.5f, 12345.0f / 32768.0f, -1.0f, 1.5f, -1.5f};
    ASSERT_TRUE(writeFile(dir.file("i.wav"), f, data));
    HostAudioFormat back;
    std::vector<float> read = readAll(dir.file("i.wav"), &back);
    ASSERT_EQ(data.size(), read.size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(data[i], read[i]) << i;
    // An overflowing sample ends up near full scale with its own sign rather than wrapping to the
    // opposite sign.
    EXPECT_GT(read[5], 0.99f) << "clipped, not wrapped";
    EXPECT_LE(read[6], -0.99f);

    // Rewriting what was read gives the same file.
    ASSERT_TRUE(writeFile(dir.file("j.wav"), f, read));
    EXPECT_EQ(testsupport::readFileBytes(dir.file("i.wav")), testsupport::readFileBytes(dir.file("j.wav")));
}

TEST(HostAudioFile, FailuresLeaveNoFile) {
    testsupport::TempDir dir;
    std::string error;
    HostAudioFileReader r;
    EXPECT_FALSE(r.open(dir.file("missing.wav"), &error));
    // The error message names the missing file.
    EXPECT_NE(std::string::npos, error.find("missing.wav"));
    testsupport::writeFileBytes(dir.file("text.wav"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(r.open(dir.file("text.wav"), &error));

    HostAudioFormat f;
    f.sampleRate = 44100;
    f.channels = 2;
    f.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;  // mono only
    HostAudioFileWriter w;
    EXPECT_FALSE(w.open(dir.file("out.wav"), f, &error));
    f.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // Opening in a folder that does not exist fails.
    EXPECT_FALSE(w.open(dir.file("no/such/folder/out.wav"), f, &error));

    testsupport::writeFileBytes(dir.file("old.wav"), {1, 2, 3});
    {
        HostAudioFileWriter abandoned;
        ASSERT_TRUE(abandoned.open(dir.file("old.wav"), f, &error));
        std::vector<float> data(64, 0.5f);
        ASSERT_TRUE(abandoned.write(data.data(), 32, &error));
    }
    // The abandoned writer is destroyed without commit, so the old file keeps its original three
    // bytes.
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), testsupport::readFileBytes(dir.file("old.wav")));
    // None of the failed opens left a file behind.
    EXPECT_EQ((std::vector<std::string>{"old.wav", "text.wav"}), dir.entries());
}

namespace {

// Keeps the first bytes of what is written and counts the rest.
class HeaderSink final : public HostAudioSink {
public:
    // Keeps only the first 256 bytes but advances the position and size by the full length, so
    // header rewrites after a seek back land in head while the bulk data costs no memory.
    bool write(const void* data, std::size_t bytes) override {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes && position_ + i < head.size(); ++i)
            head[position_ + i] = p[i];
        position_ += bytes;
        size_ = std::max(size_, position_);
        return true;
    }
    bool seek(std::uint64_t position) override {
        position_ = position;
        return true;
    }
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return size_; }

    std::vector<unsigned char> head = std::vector<unsigned char>(256);

private:
    std::uint64_t position_ = 0, size_ = 0;
};

std::uint64_t le64(const unsigned char* p) {
    std::uint64_t v = 0;
    // Reads eight bytes as a little-endian 64-bit value, starting from the most significant byte.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

// Past 4 GiB of data a WAV gets an RF64 header whose ds64 chunk holds the
// whole length; nothing of that size is stored (the sink keeps the header).
TEST(HostAudioFile, AWavPastFourGibibytesIsWrittenAsRf64) {
    constexpr std::int64_t kFrames = (std::int64_t{1} << 29) + 1000;  // stereo float: 4 GiB + 8000 bytes
    HostAudioFormat f{44100, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kFrames};
    HeaderSink sink;
    HostAudioFileWriter w;
    std::string error;
    ASSERT_TRUE(w.open(sink, "big.wav", f, &error)) << error;
    // The format is already RF64 at open because the declared frame count exceeds what a plain WAV
    // header can hold.
    EXPECT_EQ(SF_FORMAT_RF64 | SF_FORMAT_FLOAT, w.format());
    const std::vector<float> block(2 * 65536, 0.25f);
    // Writes in 65536-frame blocks; kFrames mod 65536 is 1000, so the last block is 1000 frames.
    for (std::int64_t left = kFrames; left > 0; left -= 65536)
        ASSERT_TRUE(w.write(block.data(), std::min<std::int64_t>(left, 65536), &error)) << error;
    ASSERT_TRUE(w.commit(&error)) << error;

    const unsigned char* h = sink.head.data();
    // "RF64" is followed by a RIFF size of 0xFFFFFFFF, "WAVE" and the "ds64" chunk; its 64-bit
    // RIFF size, data size and sample count sit at offsets 20, 28 and 36.
    EXPECT_EQ(0, std::memcmp(h, "RF64\xff\xff\xff\xffWAVEds64", 16));
    const std::uint64_t dataBytes = le64(h + 28);
    const std::uint64_t sampleCount = le64(h + 36);
    EXPECT_EQ(static_cast<std::uint64_t>(kFrames) * 8, dataBytes);
    EXPECT_EQ(static_cast<std::uint64_t>(kFrames), sampleCount);
    // The RIFF size leaves out the 8 bytes of the tag and the size field itself.
    EXPECT_EQ(sink.size(), le64(h + 20) + 8) << "the RIFF size covers the file";

    // A short WAV of known length stays a plain WAV.
    HeaderSink small;
    f.frames = 100;
    ASSERT_TRUE(w.open(small, "small.wav", f, &error));
    ASSERT_TRUE(w.write(block.data(), 100, &error) && w.commit(&error));
    EXPECT_EQ(0, std::memcmp(small.head.data(), "RIFF", 4));
}

TEST(HostAudioFile, TheOutputFormatFollowsTheExtensionAndKeepsTheSampleFormat) {
    constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    constexpr int kWav24 = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    struct Case {
        const char* out;
        int in;
        int expected;
        bool noted;
    } cases[] = {
        {"o.wav", kWav24, kWav24, false},
        {"o.xyz", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false},
        {"noextension", kWavFloat, kWavFloat, false},
        {"dir.flac/o", kWav16, kWav16, false},
        {"o.FLAC", kWav24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, false},
        {"o.flac", kWavFloat, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true},
        {"o.aiff", kWavFloat, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, false},
        {"o.caf", kWav16, SF_FORMAT_CAF | SF_FORMAT_PCM_16, false},
        {"o.w64", kWav24, SF_FORMAT_W64 | SF_FORMAT_PCM_24, false},
        {"o.rf64", kWavFloat, SF_FORMAT_RF64 | SF_FORMAT_FLOAT, false},
        {"o.ogg", kWav16, kVorbis, false},
        {"o.oga", kWav16, kVorbis, false},
        {"o.opus", kVorbis, SF_FORMAT_OGG | SF_FORMAT_OPUS, false},
        {"o.ogg", kVorbis, kVorbis, false},
        {"o.wav", kVorbis, kWavFloat, true},
        {"o.flac", kVorbis, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, true},
    };
    for (const Case& c : cases) {
        std::string note;
        EXPECT_EQ(c.expected, hostOutputFormat(c.out, c.in, 2, 48000, &note)) << c.out << " from " << c.in;
        EXPECT_EQ(c.noted, !note.empty()) << c.out << ": " << note;
    }
}

TEST(HostAudioFile, IntegerWritesCountTheirClippedSamples) {
    testsupport::TempDir dir;
    const std::vector<float> data = {0.5f, -1.0f, 1.0f, 1.5f, -2.0f, 0.0f};
    struct Case {
        int format;
        std::int64_t clipped;
    } cases[] = {{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
                 {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2},
                 {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0}};
    for (const Case& c : cases) {
        HostAudioFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(dir.file("c"), HostAudioFormat{44100, 1, c.format, 0}, &error)) << error;
        ASSERT_TRUE(w.write(data.data(), 6, &error));
        EXPECT_EQ(c.clipped, w.clippedSamples()) << c.format;
        if (c.clipped > 0) {
            // peak() is the largest absolute sample written, here the 2.0 of -2.0.
            EXPECT_EQ(2.0f, w.peak());
        }
        // discard drops the file, so every case can reuse the name "c".
        w.discard();
    }
}

TEST(HostAudioFile, AFileCutInsideItsDataReadsWhatIsThereAndTellsWhatWasDeclared) {
    testsupport::TempDir dir;
    HostAudioFormat f{44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0};
    ASSERT_TRUE(writeFile(dir.file("whole.wav"), f, noise(2 * 1000, 3)));
    std::vector<unsigned char> bytes = testsupport::readFileBytes(dir.file("whole.wav"));
    // Stereo 16-bit frames take 4 bytes, so cutting 2402 bytes from the 1000 frames leaves 399
    // whole frames and half of the 400th.
    bytes.resize(bytes.size() - 600 * 4 - 2);  // 400 frames and half of the next
    testsupport::writeFileBytes(dir.file("cut.wav"), bytes);

    HostAudioFileReader r;
    std::string error;
    ASSERT_TRUE(r.open(dir.file("cut.wav"), &error)) << error;
    EXPECT_EQ(399, r.format().frames);
    // declaredFrames reports the header's 1000 even though only 399 frames can be read.
    EXPECT_EQ(1000, r.declaredFrames());
    ASSERT_TRUE(r.open(dir.file("whole.wav"), &error));
    EXPECT_EQ(1000, r.declaredFrames());
}
