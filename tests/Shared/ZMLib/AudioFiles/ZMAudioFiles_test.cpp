// The opener: the last character of the path picks the reader, the holder
// keeps one object (a failed one too) and deletes it, with its open file,
// when the next file opens.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileDecoder.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFiles.h"
#include "Shared/ZMLib/AudioFiles/ZMAudiofile.h"
#include "tests/support/MediaEncoder.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

namespace zmaudiofiles_test {
namespace {

using testsupport::MediaFormat;

constexpr std::uint32_t kFrames = 480;

enum class Kind { Wav, Aiff, Decoder };

// A small file of each content, named as the case asks.
void writeContent(const std::string& path, Kind content) {
    std::vector<float> left(kFrames), right(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        left[i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
        right[i] = -left[i];
    }
    float* channels[2] = {left.data(), right.data()};
    if (content == Kind::Wav) {
        ZMAudioFileWAV w;
        ASSERT_EQ(w.writeFile(path.c_str(), kFrames, 48000, 0), 1);
        ASSERT_TRUE(w.setData(channels, kFrames, true));
    } else if (content == Kind::Aiff) {
        ZMAudioFileAIFF a;
        ASSERT_EQ(a.writeFile(path.c_str(), kFrames, 48000, 0), 1);
        ASSERT_TRUE(a.setData(channels, kFrames, true));
    } else {
        ASSERT_TRUE(testsupport::encodeMedia(path, MediaFormat::Flac, left, 1, 48000));
    }
}

bool isKind(const ZMAudioFileBase* f, Kind k) {
    switch (k) {
    case Kind::Wav:
        return dynamic_cast<const ZMAudioFileWAV*>(f) != nullptr;
    case Kind::Aiff:
        return dynamic_cast<const ZMAudioFileAIFF*>(f) != nullptr;
    case Kind::Decoder:
        return dynamic_cast<const ZMAudioFileDecoder*>(f) != nullptr;
    }
    return false;
}

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST(ZMAudioFiles, LastCharacterPicksTheReader) {
    struct Case {
        const char* name;
        Kind content;
        Kind reader;
        bool opens;
    };
    const Case cases[] = {
        {"a.WAV", Kind::Wav, Kind::Wav, true},
        {"a.wav", Kind::Wav, Kind::Wav, true},
        {"a.aif", Kind::Aiff, Kind::Aiff, true},
        {"a.AIFF", Kind::Aiff, Kind::Aiff, true},
        {"a.aifc", Kind::Decoder, Kind::Decoder, true},
        {"a.mp3", Kind::Decoder, Kind::Decoder, true},
        {"a.m4a", Kind::Decoder, Kind::Decoder, true},
        {"noextension", Kind::Decoder, Kind::Decoder, true},
        // A Core Audio file ends in 'f': the AIFF reader refuses it.
        {"a.caf", Kind::Decoder, Kind::Aiff, false},
        // A WAV file named ".mp3" goes to the decoder, which reads it too.
        {"wave.mp3", Kind::Wav, Kind::Decoder, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        writeContent(path, c.content);
        ZMAudioFiles files;
        const std::uint32_t frames = files.openFile(path.c_str(), nullptr, 48000.0f);
        EXPECT_EQ(frames, c.opens ? kFrames : 0u) << c.name;
        ASSERT_NE(files.audioFile, nullptr) << c.name;
        EXPECT_TRUE(isKind(files.audioFile.get(), c.reader)) << c.name;
        if (!c.opens)
            continue;
        std::vector<float> left(frames, 7.0f), right(frames, 7.0f);
        float* channels[2] = {left.data(), right.data()};
        EXPECT_TRUE(files.audioFile->getData(channels)) << c.name;
        EXPECT_NEAR(left[100], 0.5f * std::sin(5.0f), 1e-3) << c.name;
    }
}

TEST(ZMAudioFiles, NullAndEmptyPathsChangeNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.file("a.wav");
    writeContent(path, Kind::Wav);
    ZMAudioFiles files;
    ASSERT_EQ(files.openFile(path.c_str(), nullptr, 44100.0f), kFrames);
    const ZMAudioFileBase* held = files.audioFile.get();
    std::string title = "Keep";
    EXPECT_EQ(files.openFile(nullptr, &title, 44100.0f), 0u);
    EXPECT_EQ(files.openFile("", title, 44100.0f), 0u);
    EXPECT_EQ(files.audioFile.get(), held);
    EXPECT_NE(files.audioFile->file, nullptr);
    EXPECT_EQ(title, "Keep");
}

// Each open deletes the object before it, which closes its file; a failed
// object stays until the next open.
TEST(ZMAudioFiles, NextOpenClosesThePreviousFile) {
    testsupport::TempDir dir;
    writeContent(dir.file("a.wav"), Kind::Wav);
    writeContent(dir.file("b.aif"), Kind::Aiff);
    writeContent(dir.file("c.flac"), Kind::Decoder);
    const int before = openDescriptors();
    {
        ZMAudioFiles files;
        for (const char* name : {"a.wav", "b.aif", "c.flac", "a.wav", "c.flac"}) {
            EXPECT_EQ(files.openFile(dir.file(name).c_str(), nullptr, 48000.0f), kFrames) << name;
            EXPECT_EQ(openDescriptors(), before + 1) << name;
        }
        EXPECT_EQ(files.openFile(dir.file("missing.flac").c_str(), nullptr, 48000.0f), 0u);
        EXPECT_NE(files.audioFile, nullptr);
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_EQ(files.openFile(dir.file("a.wav").c_str(), nullptr, 48000.0f), kFrames);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace

// A path from a preset, a ROM list or a drop may name a FIFO, a socket, a
// device or a folder: every reader answers failure at once (a FIFO would
// block the loading thread for ever, a device never end).
TEST(ZMAudioFiles, EveryReaderRefusesWhatIsNoRegularFileAtOnce) {
    testsupport::TempDir dir;
    testsupport::SpecialFiles special(dir.path(), ".wav");
    for (const std::string& path : special.paths()) {
        const auto openEveryReader = [&] {
            ZMAudioFileWAV wav;
            ZMAudioFileAIFF aiff;
            ZMAudioFileDecoder decoder;
            EXPECT_EQ(wav.openFile(path.c_str(), nullptr, 44100.0f), 0u) << path;
            EXPECT_EQ(wav.file, nullptr) << path;
            EXPECT_EQ(aiff.openFile(path.c_str(), nullptr, 44100.0f), 0u) << path;
            EXPECT_EQ(decoder.openFile(path.c_str(), nullptr, 44100.0f), 0u) << path;
            ZMAudiofile classic(44100);
            std::string text = path;
            EXPECT_EQ(classic.openafread(text.data()), 3) << path;
        };
        EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, openEveryReader)) << path;
    }
}

}  // namespace zmaudiofiles_test
