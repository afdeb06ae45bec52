#include "Host/HostAudioFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<float> noise(std::size_t samples, std::uint32_t seed)
{
    std::vector<float> v(samples);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f * 0.9f;
    }
    return v;
}

bool writeFile(const std::string& path, const HostAudioFormat& f, const std::vector<float>& data)
{
    HostAudioFileWriter w;
    std::string error;
    return w.open(path, f, &error) && w.write(data.data(), static_cast<std::int64_t>(data.size() / f.channels), &error) &&
           w.commit(&error);
}

std::vector<float> readAll(const std::string& path, HostAudioFormat* format)
{
    HostAudioFileReader r;
    std::string error;
    EXPECT_TRUE(r.open(path, &error)) << error;
    *format = r.format();
    std::vector<float> data(static_cast<std::size_t>(r.format().frames * r.format().channels));
    EXPECT_EQ(r.format().frames, r.read(data.data(), r.format().frames, &error));
    float extra[2];
    EXPECT_EQ(0, r.read(extra, 1, &error));
    return data;
}

} // namespace

TEST(HostAudioFile, FloatRoundTripIsExactAndRepeatable)
{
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
    EXPECT_EQ(a.end(), std::search(a.begin(), a.end(), peak.begin(), peak.end()));
    EXPECT_EQ((std::vector<std::string>{"a.wav", "b.wav"}), dir.entries()) << "no temporary file is left";
}

TEST(HostAudioFile, IntegerFormatsKeepTheirSamplesAndClip)
{
    testsupport::TempDir dir;
    HostAudioFormat f;
    f.sampleRate = 44100;
    f.channels = 1;
    f.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<float> data = {0.0f, 1.0f / 32768.0f, -0.5f, 12345.0f / 32768.0f, -1.0f, 1.5f, -1.5f};
    ASSERT_TRUE(writeFile(dir.file("i.wav"), f, data));
    HostAudioFormat back;
    std::vector<float> read = readAll(dir.file("i.wav"), &back);
    ASSERT_EQ(data.size(), read.size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(data[i], read[i]) << i;
    EXPECT_GT(read[5], 0.99f) << "clipped, not wrapped";
    EXPECT_LE(read[6], -0.99f);

    // Rewriting what was read gives the same file.
    ASSERT_TRUE(writeFile(dir.file("j.wav"), f, read));
    EXPECT_EQ(testsupport::readFileBytes(dir.file("i.wav")), testsupport::readFileBytes(dir.file("j.wav")));
}

TEST(HostAudioFile, FailuresLeaveNoFile)
{
    testsupport::TempDir dir;
    std::string error;
    HostAudioFileReader r;
    EXPECT_FALSE(r.open(dir.file("missing.wav"), &error));
    EXPECT_NE(std::string::npos, error.find("missing.wav"));
    testsupport::writeFileBytes(dir.file("text.wav"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(r.open(dir.file("text.wav"), &error));

    HostAudioFormat f;
    f.sampleRate = 44100;
    f.channels = 2;
    f.format = SF_FORMAT_WAV | SF_FORMAT_GSM610; // mono only
    HostAudioFileWriter w;
    EXPECT_FALSE(w.open(dir.file("out.wav"), f, &error));
    f.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    EXPECT_FALSE(w.open(dir.file("no/such/folder/out.wav"), f, &error));

    testsupport::writeFileBytes(dir.file("old.wav"), {1, 2, 3});
    {
        HostAudioFileWriter abandoned;
        ASSERT_TRUE(abandoned.open(dir.file("old.wav"), f, &error));
        std::vector<float> data(64, 0.5f);
        ASSERT_TRUE(abandoned.write(data.data(), 32, &error));
    }
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), testsupport::readFileBytes(dir.file("old.wav")));
    EXPECT_EQ((std::vector<std::string>{"old.wav", "text.wav"}), dir.entries());
}
