// The 16-bit stereo writers of both kinds: headers, sample conversion read
// back through libsndfile, and failures that keep the old file.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "tests/support/FileFaults.h"
#include "tests/support/SndfileReference.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zmaudiofilewriters_test {
namespace {

using Bytes = std::vector<unsigned char>;

// One writer type: its name, which is also the extension of its files; whether it is the WAV
// writer; and the size of the header it writes before the first sample.
struct Kind {
    const char* name;
    bool wav;
    std::size_t headerBytes;
    // A fresh writer of this kind, owned by the caller through the base-class pointer, so each
    // test drives both formats through the same interface.
    std::unique_ptr<ZMAudioFileBase> make() const {
        if (wav)
            return std::make_unique<ZMAudioFileWAV>();
        return std::make_unique<ZMAudioFileAIFF>();
    }
};
// Both header sizes are what a 0-frame file must be exactly, and the offset where the first sample
// begins.
const Kind kKinds[] = {{"wav", true, 44}, {"aif", false, 54}};

// Reads a 32-bit size field at offset at in the file's byte order: big-endian for AIFF,
// little-endian for WAV. For example, the bytes 24 00 00 00 read little-endian give 36.
std::uint32_t field(const Bytes& b, std::size_t at, bool bigEndian) {
    if (bigEndian)
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
    return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 | b[at];
}

TEST(ZMAudioFileWriters, EmptyFileIsAWholeHeader) {
    testsupport::TempDir dir;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(std::string("empty.") + k.name);
        auto f = k.make();
        // With 0 frames, writeFile answers 1 once the header is on disk.
        ASSERT_EQ(f->writeFile(path.c_str(), 0, 44100, 0), 1);
        EXPECT_TRUE(f->writeMode);
        float* none[2] = {nullptr, nullptr};
        // Null channel pointers are refused even for 0 frames.
        EXPECT_FALSE(f->setData(none, 0, false));
        float sample = 0.0f;
        float* ch[2] = {&sample, &sample};
        // The final flag with 0 frames finishes the file and clears file, leaving only the header.
        ASSERT_TRUE(f->setData(ch, 0, true));
        EXPECT_EQ(f->file, nullptr);
        const Bytes b = testsupport::readFileBytes(path);
        ASSERT_EQ(b.size(), k.headerBytes);
        if (k.wav) {
            // RIFF size 36 = 44 - 8; the data size at offset 40 is 0.
            EXPECT_EQ(field(b, 4, false), 36u);
            EXPECT_EQ(field(b, 40, false), 0u);
        } else {
            // FORM size 46 = 54 - 8. The SSND size at offset 42 is 8, its offset and block-size
            // fields with no samples after them.
            EXPECT_EQ(field(b, 4, true), 46u);
            EXPECT_EQ(field(b, 42, true), 8u);
        }
    }
}

TEST(ZMAudioFileWriters, HeadersByteForByte) {
    testsupport::TempDir dir;
    const Bytes wav = {'R', 'I', 'F', 'F', 0xD4, 0x04, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm', 't',
                       ' ', 16,  0,   0,   0,    1,    0,   2,   0,   0x80, 0xBB, 0,    0,   0,   0xEE,
                       2,   0,   4,   0,   16,   0,    'd', 'a', 't', 'a',  0xB0, 0x04, 0,   0};
    const Bytes aif = {'F', 'O', 'R', 'M', 0,   0,   0x04, 0xDE, 'A',  'I',  'F',  'F',  'C',  'O',  'M', 'M', 0, 0,
                       0,   18,  0,   2,   0,   0,   0x01, 0x2C, 0,    16,   0x40, 0x0E, 0xBB, 0x80, 0,   0,   0, 0,
                       0,   0,   'S', 'S', 'N', 'D', 0,    0,    0x04, 0xB8, 0,    0,    0,    0,    0,   0,   0, 0};
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(std::string("h.") + k.name);
        auto f = k.make();
        // A rate preset that differs from the one passed below, so the check after writeFile shows
        // which writer stores the rate.
        f->sampleRate = 1234;
        ASSERT_EQ(f->writeFile(path.c_str(), 300, 48000, 77), 1);
        // The WAV writer takes the rate; the AIFF writer leaves the member alone.
        EXPECT_EQ(f->sampleRate, k.wav ? 48000u : 1234u);
        f->closeFile();
        // closeFile with no samples written keeps what writeFile wrote, so the file must be
        // exactly the expected header.
        EXPECT_EQ(testsupport::readFileBytes(path), k.wav ? wav : aif);
    }
    // Rates 0 and 1 are stored as 1.0.
    for (std::uint32_t rate : {0u, 1u}) {
        ZMAudioFileAIFF f;
        ASSERT_EQ(f.writeFile(dir.file("one.aif").c_str(), 0, rate, 0), 1);
        f.closeFile();
        const Bytes b = testsupport::readFileBytes(dir.file("one.aif"));
        // The ten bytes from offset 28 are the COMM chunk's 80-bit extended-precision rate: 12
        // (FORM) + 8 (COMM header) + 2 (channels) + 4 (frames) + 2 (bits) = 28.
        EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 38), (Bytes{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST(ZMAudioFileWriters, SamplesReadBackThroughLibsndfile) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {1.5f, nan, -1.0f, -7.0f, 0.99999f, -0.5f, 1.0f, 0.0f, -0.0f, 0.25f};
    // Values are clipped to ±1, scaled by 32767 and truncated toward zero. 0.99999 gives 32766.67,
    // then 32766; -0.5 gives -16383.5, then -16383; 0.25 gives 8191.75, then 8191; -7 clips to
    // -32767. NaN is written as 32767.
    const short want[] = {32767, 32767, -32767, -32767, 32766, -16383, 32767, 0, 0, 8191};
    constexpr std::uint32_t kFrames = 300;
    std::vector<float> left(kFrames), right(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        left[i] = values[i % 10];
        // The right channel is the same pattern shifted by three, so swapped channels would fail
        // the comparison.
        right[i] = values[(i + 3) % 10];
    }
    testsupport::TempDir dir;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string path = dir.file(std::string("s.") + k.name);
        auto f = k.make();
        ASSERT_EQ(f->writeFile(path.c_str(), kFrames, 22050, 0), 1);
        // Three calls, the first longer than one chunk of 256 frames.
        for (std::uint32_t start : {0u, 260u, 290u}) {
            // 300 frames go out as 260 + 30 + 10. Only the last call passes the final flag, which
            // closes the file.
            const std::uint32_t n = start == 0 ? 260 : start == 260 ? 30 : 10;
            float* ch[2] = {left.data() + start, right.data() + start};
            ASSERT_TRUE(f->setData(ch, n, start == 290));
        }
        EXPECT_EQ(f->file, nullptr);
        // libsndfile reads the finished file as an independent check of both header and samples.
        const testsupport::SndfileAudio a = testsupport::sndfileRead(path, true);
        ASSERT_EQ(a.frames, static_cast<int>(kFrames));
        EXPECT_EQ(a.channels, 2);
        EXPECT_EQ(a.rate, 22050);
        EXPECT_EQ(a.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(a.shorts[2 * i], want[i % 10]) << "frame " << i;
            ASSERT_EQ(a.shorts[2 * i + 1], want[(i + 3) % 10]) << "frame " << i;
        }
        // AIFF samples are big-endian: 32767 is 7F FF.
        const Bytes b = testsupport::readFileBytes(path);
        // Frame 0 left is 1.5, written as 32767, so WAV starts with FF 7F.
        EXPECT_EQ(b[k.headerBytes], k.wav ? 0xFF : 0x7F);
        EXPECT_EQ(b[k.headerBytes + 1], k.wav ? 0x7F : 0xFF);
    }
}

// Each failure keeps the old file byte for byte and leaves nothing else in the folder.
TEST(ZMAudioFileWriters, FailedWriteKeepsTheOldFile) {
    // failWrite(n) fails the n-th write: 1 is the header and 3 the second chunk of samples.
    // headerWritten tells whether writeFile gets past the fault.
    struct Fault {
        const char* what;
        OSFileFaultPlan plan;
        bool headerWritten;  // writeFile answers 1
    };
    using testsupport::ScopedFileFaults;
    const Fault faults[] = {
        {"the header's write", ScopedFileFaults::failWrite(1), false},
        {"the second chunk's write", ScopedFileFaults::failWrite(3), true},
        {"the close", ScopedFileFaults::failClose(), true},
        {"the rename", ScopedFileFaults::failRename(), true},
    };
    // 600 frames take three chunks of at most 256 frames, so the third write is the second chunk.
    std::vector<float> samples(600, 0.25f);
    for (const Kind& k : kKinds) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(k.name) + ": " + fault.what);
            testsupport::TempDir dir;
            const std::string path = dir.file(std::string("old.") + k.name);
            // Five bytes that no writer produces, so any change to the path shows.
            const Bytes old = {1, 2, 3, 4, 5};
            testsupport::writeFileBytes(path, old);
            auto f = k.make();
            {
                // Faults last only for this scope. The path is checked after the scope ends.
                ScopedFileFaults faults(fault.plan);
                ASSERT_EQ(f->writeFile(path.c_str(), 600, 44100, 0), fault.headerWritten ? 1 : 0);
                if (fault.headerWritten) {
                    float* ch[2] = {samples.data(), samples.data()};
                    // The final flag asks setData to close and rename. Any fault injected there
                    // must make it answer false.
                    EXPECT_FALSE(f->setData(ch, 600, true));
                }
                EXPECT_EQ(f->file, nullptr);
            }
            EXPECT_EQ(testsupport::readFileBytes(path), old);
            // Only the old file remains: no temporary file survives the failure.
            EXPECT_EQ(dir.entries(), std::vector<std::string>{std::string("old.") + k.name});
        }
    }
}

TEST(ZMAudioFileWriters, FrameCountsTheHeaderCannotHoldAreRefused) {
    testsupport::TempDir dir;
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        // The largest count whose sizes fit in 32 bits, and the next one.
        const std::uint32_t largest = k.wav ? (0xFFFFFFFFu - 36) / 4 : (0xFFFFFFFFu - 46) / 4;
        const std::string path = dir.file(std::string("big.") + k.name);
        auto f = k.make();
        // One frame more is refused before any file is created at the path.
        EXPECT_EQ(f->writeFile(path.c_str(), largest + 1, 44100, 0), 0);
        EXPECT_EQ(f->file, nullptr);
        EXPECT_FALSE(testsupport::fileExists(path));
        // The largest count is accepted. Only the header is written, since no samples follow.
        ASSERT_EQ(f->writeFile(path.c_str(), largest, 44100, 0), 1);
        f->closeFile();
        const Bytes b = testsupport::readFileBytes(path);
        // The stored size equals the formula exactly, read in each format's byte order.
        EXPECT_EQ(field(b, 4, !k.wav), k.wav ? 36 + 4 * largest : 46 + 4 * largest);
    }
    // No file open: nothing to write.
    ZMAudioFileWAV w;
    // writeHeader with no file open answers 0 for both writers.
    EXPECT_EQ(w.writeHeader(10, 44100, 0), 0);
    ZMAudioFileAIFF a;
    EXPECT_EQ(a.writeHeader(10, 44100, 0), 0);
    // A path whose folder does not exist makes writeFile answer 0.
    EXPECT_EQ(w.writeFile(dir.file("no/such/folder.wav").c_str(), 10, 44100, 0), 0);
}

}  // namespace

}  // namespace zmaudiofilewriters_test
