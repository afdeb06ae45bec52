// The media decoder kind, opened through ZMAudioFiles as the sample loaders
// open it: compressed files made in the test by the same libraries, read
// back at a requested rate and measured as a listener would hear them.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileDecoder.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "tests/support/EffectMeasure.h"
#include "tests/support/MediaEncoder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

using testsupport::MediaFormat;
using Bytes = std::vector<unsigned char>;

constexpr double kTwoPi = 6.283185307179586;

std::vector<float> sine(int frames, int rate, double freq = 440.0, float amplitude = 0.5f) {
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = amplitude * static_cast<float>(std::sin(kTwoPi * freq * i / rate));
    return x;
}

// What getData delivered into buffers that held 7.0 before.
struct Decoded {
    std::uint32_t count = 0;
    bool read = false;
    std::vector<float> left, right;
};

Decoded decode(ZMAudioFiles& files, const std::string& path, float rate, std::string* title = nullptr) {
    Decoded d;
    d.count = files.openFile(path.c_str(), title, rate);
    if (d.count == 0)
        return d;
    d.left.assign(d.count, 7.0f);
    d.right.assign(d.count, 7.0f);
    float* channels[2] = {d.left.data(), d.right.data()};
    d.read = files.audioFile->getData(channels);
    return d;
}

bool anyLeftAs(const std::vector<float>& x, float value) {
    for (float v : x)
        if (v == value)
            return true;
    return false;
}

class MediaFormats : public ::testing::TestWithParam<MediaFormat> {};

// A mono sine in every format comes back on both channels at unity, at the
// requested rate, with every buffer frame written.
TEST_P(MediaFormats, MonoSineComesBackAtTheRequestedRate) {
    testsupport::TempDir dir;
    const std::string path = dir.file(std::string("sine") + testsupport::mediaExtension(GetParam()));
    ASSERT_TRUE(testsupport::encodeMedia(path, GetParam(), sine(48000, 48000), 1, 48000));
    ZMAudioFiles files;
    const Decoded d = decode(files, path, 44100.0f);
    EXPECT_GE(d.count, 44100u);
    EXPECT_LE(d.count, 48196u);
    ASSERT_TRUE(d.read);
    ASSERT_NE(dynamic_cast<ZMAudioFileDecoder*>(files.audioFile.get()), nullptr);
    EXPECT_EQ(files.audioFile->sampleRate, 44100u);
    EXPECT_EQ(files.audioFile->sampleFormat, kZMStereo32BitFloat);
    EXPECT_EQ(d.left, d.right);
    EXPECT_FALSE(anyLeftAs(d.left, 7.0f)) << "frames after the last delivered one are not cleared";
    EXPECT_TRUE(testsupport::allFinite(d.left));
    // The middle of the second, away from the codec's edges.
    const std::span<const float> middle(d.left.data() + 4410, 35280);
    EXPECT_NEAR(testsupport::dominantFrequency(middle, 44100.0), 440.0, 2.0);
    EXPECT_NEAR(testsupport::toDb(testsupport::rms(middle) / (0.5 / std::sqrt(2.0))), 0.0, 0.5);
}

// Only one getData per open.
TEST_P(MediaFormats, SecondGetDataIsRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.file(std::string("s") + testsupport::mediaExtension(GetParam()));
    ASSERT_TRUE(testsupport::encodeMedia(path, GetParam(), sine(4800, 48000), 1, 48000));
    ZMAudioFiles files;
    const Decoded d = decode(files, path, 48000.0f);
    ASSERT_TRUE(d.read);
    std::vector<float> left(d.count), right(d.count);
    float* channels[2] = {left.data(), right.data()};
    EXPECT_FALSE(files.audioFile->getData(channels));
}

// A "title" tag in every container reaches the caller.
TEST_P(MediaFormats, TitleTagIsRead) {
    testsupport::TempDir dir;
    const std::string path = dir.file(std::string("tagged") + testsupport::mediaExtension(GetParam()));
    ASSERT_TRUE(testsupport::encodeMedia(path, GetParam(), sine(4800, 48000), 1, 48000, "Snare Hit"));
    ZMAudioFiles files;
    std::string title;
    EXPECT_NE(files.openFile(path.c_str(), title, 44100.0f), 0u);
    EXPECT_EQ(title, "Snare Hit");
}

INSTANTIATE_TEST_SUITE_P(ZMAudioFileDecoder, MediaFormats, ::testing::ValuesIn(testsupport::allMediaFormats()),
                         [](const auto& info) { return std::string(testsupport::mediaName(info.param)); });

// Lossless at the file's own rate: the 16-bit samples as they were, each
// channel in its place, and exactly the file's frames.
TEST(ZMAudioFileDecoder, FlacAtItsOwnRateIsExact) {
    testsupport::TempDir dir;
    const std::string path = dir.file("exact.flac");
    const int frames = 44100;
    const std::vector<float> left = sine(frames, 44100, 440.0, 0.7f);
    const std::vector<float> right = sine(frames, 44100, 1234.5, 0.3f);
    std::vector<float> interleaved;
    for (int i = 0; i < frames; ++i) {
        interleaved.push_back(left[static_cast<std::size_t>(i)]);
        interleaved.push_back(right[static_cast<std::size_t>(i)]);
    }
    ASSERT_TRUE(testsupport::encodeMedia(path, MediaFormat::Flac, interleaved, 2, 44100));
    ZMAudioFiles files;
    const Decoded d = decode(files, path, 44100.0f);
    ASSERT_EQ(d.count, static_cast<std::uint32_t>(frames));
    ASSERT_TRUE(d.read);
    for (int i = 0; i < frames; ++i) {
        ASSERT_NEAR(d.left[static_cast<std::size_t>(i)], left[static_cast<std::size_t>(i)], 1.0 / 32768) << i;
        ASSERT_NEAR(d.right[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)], 1.0 / 32768) << i;
    }
}

// The count and the member rate follow the requested rate (truncated), not
// the file's.
TEST(ZMAudioFileDecoder, CountAndRateFollowTheRequestedRate) {
    testsupport::TempDir dir;
    const std::string path = dir.file("rate.flac");
    ASSERT_TRUE(testsupport::encodeMedia(path, MediaFormat::Flac, sine(48000, 48000), 1, 48000));
    for (const float rate : {22050.7f, 96000.0f}) {
        ZMAudioFiles files;
        const Decoded d = decode(files, path, rate);
        const auto wanted = static_cast<std::uint32_t>(rate);
        EXPECT_EQ(files.audioFile->sampleRate, wanted);
        EXPECT_EQ(d.count, wanted) << rate;
        ASSERT_TRUE(d.read);
        EXPECT_NEAR(testsupport::dominantFrequency(d.left, wanted), 440.0, 2.0) << rate;
        // The resampler's last frames are flushed out, not lost.
        const std::span<const float> last(d.left.data() + d.count - d.count / 200, d.count / 200);
        EXPECT_GT(testsupport::rms(last), 0.3) << rate;
    }
}

// The codec's priming is dropped: a click keeps its time.
TEST(ZMAudioFileDecoder, LossyFilesKeepTheTimingOfTheSource) {
    std::vector<float> clicked(48000, 0.0f);
    for (int i = 0; i < 8; ++i)
        clicked[4800 + static_cast<std::size_t>(i)] = i % 2 ? -0.9f : 0.9f;
    for (const MediaFormat format : {MediaFormat::Mp3, MediaFormat::M4a, MediaFormat::OggVorbis}) {
        testsupport::TempDir dir;
        const std::string path = dir.file(std::string("click") + testsupport::mediaExtension(format));
        ASSERT_TRUE(testsupport::encodeMedia(path, format, clicked, 1, 48000));
        ZMAudioFiles files;
        const Decoded d = decode(files, path, 44100.0f);
        ASSERT_TRUE(d.read) << testsupport::mediaName(format);
        std::size_t loudest = 0;
        for (std::size_t i = 0; i < d.left.size(); ++i)
            if (std::fabs(d.left[i]) > std::fabs(d.left[loudest]))
                loudest = i;
        EXPECT_NEAR(static_cast<double>(loudest) / 44.1, 100.0, 1.0) << testsupport::mediaName(format);
    }
}

// Titles: the file name stands in for a missing tag only when the caller's
// title is empty; without a title pointer nothing is read or written.
TEST(ZMAudioFileDecoder, TitleFallsBackToTheFileName) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("kit.d"));
    const std::string untagged = dir.file("kit.d/kick 01.mp3");
    const std::string tagged = dir.file("tagged.mp3");
    ASSERT_TRUE(testsupport::encodeMedia(untagged, MediaFormat::Mp3, sine(4800, 48000), 1, 48000));
    ASSERT_TRUE(testsupport::encodeMedia(tagged, MediaFormat::Mp3, sine(4800, 48000), 1, 48000, "Snare Hit"));
    struct Case {
        const std::string& path;
        std::string incoming;
        std::string expected;
    };
    const Case cases[] = {
        {untagged, "", "kick 01"},
        {untagged, "Keep", "Keep"},
        {tagged, "Keep", "Snare Hit"},
    };
    for (const Case& c : cases) {
        ZMAudioFiles files;
        std::string title = c.incoming;
        EXPECT_NE(files.openFile(c.path.c_str(), &title, 44100.0f), 0u);
        EXPECT_EQ(title, c.expected) << c.path << " with " << c.incoming;
    }
    ZMAudioFiles withTitle, without;
    std::string title;
    const std::uint32_t count = withTitle.openFile(tagged.c_str(), &title, 44100.0f);
    EXPECT_EQ(without.openFile(tagged.c_str(), nullptr, 44100.0f), count);
}

// Nothing but an existing regular local file opens: no URL or protocol of
// the libraries, no FIFO (which would block), no folder, nothing empty or
// undecodable.
TEST(ZMAudioFileDecoder, RefusesWhatIsNoDecodableLocalFile) {
    testsupport::TempDir dir;
    const std::string a = dir.file("a.mp3");
    const std::string b = dir.file("b.mp3");
    ASSERT_TRUE(testsupport::encodeMedia(a, MediaFormat::Mp3, sine(4800, 48000), 1, 48000));
    ASSERT_TRUE(testsupport::encodeMedia(b, MediaFormat::Mp3, sine(4800, 48000), 1, 48000));
    ASSERT_EQ(::mkfifo(dir.file("pipe.mp3").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.mp3"));
    testsupport::writeFileBytes(dir.file("empty.mp3"), {});
    const std::string text = "Not audio at all, just a line of text.\n";
    testsupport::writeFileBytes(dir.file("notes.ogg"), Bytes(text.begin(), text.end()));
    const std::string paths[] = {
        dir.file("missing.mp3"),    dir.file("folder.mp3"),  dir.file("pipe.mp3"),
        "http://127.0.0.1:9/a.mp3", "concat:" + a + "|" + b, "file:" + a,
        dir.file("empty.mp3"),      dir.file("notes.ogg"),
    };
    for (const std::string& path : paths) {
        ZMAudioFiles files;
        EXPECT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), 0u) << path;
        float x = 0.0f;
        float* channels[2] = {&x, &x};
        EXPECT_FALSE(files.audioFile->getData(channels)) << path;
    }
    // Bad requested rates.
    for (const float rate : {0.0f, -44100.0f, NAN}) {
        ZMAudioFiles files;
        EXPECT_EQ(files.openFile(a.c_str(), nullptr, rate), 0u) << rate;
    }
}

// More than two channels are mixed down to two that both sound.
TEST(ZMAudioFileDecoder, SurroundFileIsMixedDownToStereo) {
    testsupport::TempDir dir;
    const std::string path = dir.file("six.flac");
    const int frames = 4800;
    std::vector<float> interleaved;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 6; ++c)
            interleaved.push_back(0.3f * static_cast<float>(std::sin(kTwoPi * (200.0 + 100.0 * c) * i / 48000)));
    ASSERT_TRUE(testsupport::encodeMedia(path, MediaFormat::Flac, interleaved, 6, 48000));
    ZMAudioFiles files;
    const Decoded d = decode(files, path, 44100.0f);
    ASSERT_TRUE(d.read);
    EXPECT_TRUE(testsupport::allFinite(d.left) && testsupport::allFinite(d.right));
    EXPECT_GT(testsupport::rms(d.left), 0.05);
    EXPECT_GT(testsupport::rms(d.right), 0.05);
    EXPECT_NE(d.left, d.right);
}

// A compressed file is exactly as long as the audio it holds: the count is
// the frames the libraries' decoder delivers once the container's delay and
// padding are removed (as FFmpeg's own tools decode it), whether the file
// states its length with them (an MP3's information frame, Opus, AAC in
// MPEG-4), states none (an MP3 without that frame, ADTS AAC: the length is
// only estimated from the bit rate) or was cut short. So the last frame holds
// the decoded audio, not the silence a longer count would add.
TEST(ZMAudioFileDecoder, TheCountIsTheAudioTheDecoderDelivers) {
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        MediaFormat format;
        int rate;
        int frames;
        bool cut;           // the second half of the bytes removed
        bool sourceLength;  // the count is also the source's length
    };
    const Case cases[] = {
        {"MP3 with its information frame", MediaFormat::Mp3, 44100, 44100, false, true},
        {"Opus", MediaFormat::OggOpus, 48000, 48000, false, true},
        {"AAC in MPEG-4", MediaFormat::M4a, 44100, 44100, false, false},
        {"Ogg Vorbis", MediaFormat::OggVorbis, 44100, 44100, false, false},
        {"MP3 without an information frame", MediaFormat::Mp3WithoutInfo, 44100, 44100, false, false},
        {"cut MP3", MediaFormat::Mp3, 48000, 48000, true, false},
        {"ADTS AAC", MediaFormat::AdtsAac, 44100, 44100, false, false},
        {"5 s constant-bit-rate MP3", MediaFormat::Mp3WithoutInfo, 44100, 5 * 44100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(testsupport::mediaName(c.format)) + (c.cut ? "_cut" : "")
                                          + std::to_string(c.frames) + testsupport::mediaExtension(c.format));
        ASSERT_TRUE(testsupport::encodeMedia(path, c.format, sine(c.frames, c.rate), 1, c.rate));
        if (c.cut) {
            const Bytes bytes = testsupport::readFileBytes(path);
            testsupport::writeFileBytes(path,
                                        Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
        }
        const testsupport::ReferenceDecode reference = testsupport::referenceDecode(path);
        ASSERT_GT(reference.frames, 0);
        ASSERT_EQ(reference.rate, c.rate);
        ZMAudioFiles files;
        const Decoded d = decode(files, path, static_cast<float>(c.rate));
        ASSERT_TRUE(d.read);
        EXPECT_EQ(static_cast<long long>(d.count), reference.frames);
        if (c.sourceLength) {
            EXPECT_NEAR(static_cast<double>(d.count), c.frames, 1.0);
        }
        // The last frames are the decoder's, sample for sample.
        const std::size_t tail = std::min<std::size_t>(1000, std::min(d.left.size(), reference.first.size()));
        double worst = 0.0;
        for (std::size_t i = 1; i <= tail; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(d.left[d.left.size() - i])
                                              - reference.first[reference.first.size() - i]));
        EXPECT_LE(worst, 1e-6) << "the last frames are not the decoded audio";
    }
}

// Damaged MP3 files still read: what decodes is delivered, packets that do
// not decode are skipped, and the count is what was delivered.
TEST(ZMAudioFileDecoder, DamagedMp3ReadsWhatDecodes) {
    testsupport::TempDir dir;
    const std::string whole = dir.file("whole.mp3");
    ASSERT_TRUE(testsupport::encodeMedia(whole, MediaFormat::Mp3, sine(48000, 48000), 1, 48000));
    const Bytes bytes = testsupport::readFileBytes(whole);
    Bytes noisy = bytes;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < 1024; ++i) {
        state = state * 1664525u + 1013904223u;
        noisy[bytes.size() / 2 + i] = static_cast<unsigned char>(state >> 24);
    }
    testsupport::writeFileBytes(dir.file("noisy.mp3"), noisy);
    ZMAudioFiles files;
    const Decoded d = decode(files, dir.file("noisy.mp3"), 44100.0f);
    ASSERT_TRUE(d.read);
    EXPECT_TRUE(testsupport::allFinite(d.left) && testsupport::allFinite(d.right));
    EXPECT_FALSE(anyLeftAs(d.left, 7.0f) || anyLeftAs(d.right, 7.0f));
    EXPECT_GT(testsupport::rms(std::span<const float>(d.left.data(), 11025)), 0.3);
    EXPECT_GT(testsupport::rms(std::span<const float>(d.left.data() + d.left.size() - 2000, 1000)), 0.3);
    EXPECT_GT(d.count, 30000u);
}

// getData needs an open and two buffers; a failed pointer check does not
// use up the data.
TEST(ZMAudioFileDecoder, GetDataNeedsAnOpenFileAndTwoBuffers) {
    ZMAudioFileDecoder unopened;
    float x[4] = {};
    float* channels[2] = {x, x};
    EXPECT_FALSE(unopened.getData(channels));
    EXPECT_EQ(unopened.writeFile("/dev/null", 1, 44100, 0), 0);
    EXPECT_EQ(unopened.writeHeader(1, 44100, 0), 0);

    testsupport::TempDir dir;
    const std::string path = dir.file("s.flac");
    ASSERT_TRUE(testsupport::encodeMedia(path, MediaFormat::Flac, sine(4800, 48000), 1, 48000));
    ZMAudioFileDecoder decoder;
    const std::uint32_t count = decoder.openFile(path.c_str(), nullptr, 48000.0f);
    ASSERT_EQ(count, 4800u);
    EXPECT_EQ(decoder.frameCount, count);
    EXPECT_EQ(decoder.file, nullptr);
    std::vector<float> left(count);
    float* missing[2] = {left.data(), nullptr};
    EXPECT_FALSE(decoder.getData(missing));
    EXPECT_FALSE(decoder.getData(nullptr));
    // Both channels into one buffer, as a mono caller may ask.
    float* same[2] = {left.data(), left.data()};
    EXPECT_TRUE(decoder.getData(same));
    EXPECT_NEAR(testsupport::rms(left), 0.5 / std::sqrt(2.0), 0.01);
}

}  // namespace
