// Damaged files through both header readers: every call returns, and a
// reader either refuses the file or opens it claiming no more than the file
// holds, so that getData into buffers of frameCount frames stays inside them.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/AudioFileChecks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zmaudiofiledamaged_test {
namespace {

using testsupport::aiffCommBody;
using testsupport::aiffSsndBody;
using testsupport::AudioFileBuilder;
using testsupport::Bytes;
using testsupport::wavFmtBody;

// Gives n zero bytes, used both as the body of filler chunks and as silent sample data.
Bytes zeros(std::size_t n) {
    return Bytes(n, 0);
}

// Opens path with the reader, checks the promise, reads into buffers of
// exactly frameCount frames; answers the frame count.
std::uint32_t openAndRead(ZMAudioFileBase& f, const std::string& path, std::uint64_t size) {
    // The title pointer is null and 44100 is the requested rate; the frame count it answers is
    // what the caller compares against each case's expectation.
    const std::uint32_t frames = f.openFile(path.c_str(), nullptr, 44100.0f);
    // Passes the answered frames and the size on disk, so the helper can weigh the reader's claims
    // against the bytes the file really has. An empty string means nothing was out of bounds.
    const std::string broken = testsupport::audioFileBoundsBroken(f, frames, size);
    EXPECT_TRUE(broken.empty()) << broken;
    // Reads only when the reader kept a file open and its claims passed the check. A refused file
    // or a failed check skips getData, so buffers sized from an unchecked frameCount are never
    // filled.
    if (f.file && broken.empty()) {
        // The buffers hold exactly frameCount frames with no spare room, so a reader that writes
        // past its own count overruns them.
        std::vector<float> left(f.frameCount), right(f.frameCount);
        float* ch[2] = {left.data(), right.data()};
        f.getData(ch);
    }
    return frames;
}

// One damaged file, the reader kind that opens it, and the label shown in the failure trace.
struct Damaged {
    const char* what;
    bool wav;
    Bytes file;
    std::uint32_t frames;  // what openFile answers
};

TEST(ZMAudioFileDamaged, EachReadReturnsWithinTheFile) {
    // Most sizes sit just below 2^32, where a position plus a size wraps in 32 bits: 0xFFFFFFF8
    // plus the 8-byte chunk header is 2^32, which becomes 0. Only two cases expect frames. The
    // 60-byte WAV is 12 bytes of RIFF header, 24 of fmt and 24 of data. Its 16 real data bytes at
    // block align 4 give 4 frames, whatever the data chunk claims. The 0-channel WAV gives the
    // same 16 / 4 = 4.
    const Damaged cases[] = {
        {"WAV chunk size 0xFFFFFFF8", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunkClaiming("LIST", zeros(8), 0xFFFFFFF8)
             .chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16))
             .chunk("data", zeros(16))
             .bytes(),
         0},
        {"WAV chunk size 0xFFFFFFFF", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16))
             .chunkClaiming("LIST", zeros(8), 0xFFFFFFFF)
             .chunk("data", zeros(16))
             .bytes(),
         0},
        {"WAV data size 2^32 - 1 in a 60-byte file", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16))
             .chunkClaiming("data", zeros(16), 0xFFFFFFFF)
             .bytes(),
         4},
        {"WAV fmt size 0xFFFFFFF8 before data", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunkClaiming("fmt ", wavFmtBody(1, 2, 44100, 4, 16), 0xFFFFFFF8)
             .chunk("data", zeros(16))
             .bytes(),
         0},
        {"WAV 65535 channels", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunk("fmt ", wavFmtBody(1, 65535, 44100, 4, 16))
             .chunk("data", zeros(16))
             .bytes(),
         0},
        {"WAV 0 channels", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunk("fmt ", wavFmtBody(1, 0, 44100, 4, 16))
             .chunk("data", zeros(16))
             .bytes(),
         4},
        {"WAV block align 0", true,
         AudioFileBuilder(AudioFileBuilder::Wav)
             .chunk("fmt ", wavFmtBody(1, 2, 44100, 0, 16))
             .chunk("data", zeros(16))
             .bytes(),
         0},
        {"AIFF chunk size 0xFFFFFFF8", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunkClaiming("MARK", zeros(8), 0xFFFFFFF8)
             .chunk("COMM", aiffCommBody(2, 4, 16, 44100))
             .chunk("SSND", aiffSsndBody(zeros(16)))
             .bytes(),
         0},
        {"AIFF chunk size 0xFFFFFFFF", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(2, 4, 16, 44100))
             .chunkClaiming("COMT", zeros(8), 0xFFFFFFFF)
             .chunk("SSND", aiffSsndBody(zeros(16)))
             .bytes(),
         0},
        {"AIFF COMM frames 2^31 with a 16-byte SSND", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(2, 0x80000000u, 16, 44100))
             .chunk("SSND", aiffSsndBody(zeros(8)))
             .bytes(),
         0},
        {"AIFF SSND size 2^32 - 1 past the end", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(2, 4, 16, 44100))
             .chunkClaiming("SSND", aiffSsndBody(zeros(16)), 0xFFFFFFFF)
             .bytes(),
         0},
        {"AIFF samples starting past the end of the file", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(1, 5, 8, 44100))
             .chunkClaiming("SSND", aiffSsndBody(zeros(5)), 0xFFFF)
             .bytes(),
         0},
        {"AIFF SSND body below its two fields", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(1, 0, 16, 44100))
             .chunkClaiming("SSND", zeros(8), 4)
             .bytes(),
         0},
        {"AIFF 0 channels", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(0, 4, 16, 44100))
             .chunk("SSND", aiffSsndBody(zeros(16)))
             .bytes(),
         0},
        {"AIFF 3 channels", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(3, 4, 16, 44100))
             .chunk("SSND", aiffSsndBody(zeros(24)))
             .bytes(),
         0},
        {"AIFF 65535 channels", false,
         AudioFileBuilder(AudioFileBuilder::Aiff)
             .chunk("COMM", aiffCommBody(65535, 1, 16, 44100))
             .chunk("SSND", aiffSsndBody(zeros(16)))
             .bytes(),
         0},
        {"AIFF frames 2^32 - 1 of 64-bit stereo", false,
         AudioFileBuilder(AudioFileBuilder::Aifc)
             .chunk("COMM", aiffCommBody(2, 0xFFFFFFFFu, 64, 44100, "fl64"))
             .chunk("SSND", aiffSsndBody(zeros(32)))
             .bytes(),
         0},
    };
    testsupport::TempDir dir;
    // Every case overwrites the same path, so nothing from an earlier case survives on disk.
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("d");
        testsupport::writeFileBytes(path, c.file);
        // A fresh reader for each case, so no state from a previous open carries into the next.
        std::unique_ptr<ZMAudioFileBase> f = c.wav ? std::unique_ptr<ZMAudioFileBase>(new ZMAudioFileWAV)
                                                   : std::unique_ptr<ZMAudioFileBase>(new ZMAudioFileAIFF);
        EXPECT_EQ(openAndRead(*f, path, c.file.size()), c.frames);
    }
}

// Every length of a real file, cut from the end: refused while a header is
// missing, then opened with the whole frames that are there.
TEST(ZMAudioFileDamaged, EveryTruncationOfARealFile) {
    // Stereo 24-bit samples are 6 bytes a frame, matching the block align of 6 given to
    // wavFmtBody.
    const testsupport::SampleLayout& layout = testsupport::sampleLayout(kZMStereo24Bit);
    const std::uint32_t frames = 40;
    // A 5-byte LIST chunk ahead of fmt makes the reader step over an odd-sized chunk before the
    // headers it needs. The 3-byte MARK chunk does the same in the AIFF file.
    const Bytes wav = AudioFileBuilder(AudioFileBuilder::Wav)
                          .chunk("LIST", zeros(5))
                          .chunk("fmt ", wavFmtBody(1, 2, 44100, 6, 24))
                          .chunk("data", testsupport::sampleBytes(layout, frames, testsupport::ByteOrder::Little))
                          .bytes();
    const Bytes aif =
        AudioFileBuilder(AudioFileBuilder::Aiff)
            .chunk("COMM", aiffCommBody(2, frames, 24, 44100))
            .chunk("MARK", zeros(3))
            .chunk("SSND", aiffSsndBody(testsupport::sampleBytes(layout, frames, testsupport::ByteOrder::Big)))
            .bytes();
    testsupport::TempDir dir;
    for (bool isWav : {true, false}) {
        const Bytes& whole = isWav ? wav : aif;
        // Sample bytes are last in both files, so they fill the final 40 * 6 = 240 bytes. For
        // AIFF, dataStart therefore falls after SSND's offset and block-size fields.
        const std::size_t dataStart = whole.size() - frames * 6;
        // Runs from the empty file up to and including the whole file, so every cut point is tried
        // once.
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(std::string(isWav ? "WAV" : "AIFF") + " cut to " + std::to_string(length));
            const std::string path = dir.file("t");
            // The length is cast to long for the iterator arithmetic.
            testsupport::writeFileBytes(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
            std::unique_ptr<ZMAudioFileBase> f = isWav ? std::unique_ptr<ZMAudioFileBase>(new ZMAudioFileWAV)
                                                       : std::unique_ptr<ZMAudioFileBase>(new ZMAudioFileAIFF);
            const std::uint32_t got = openAndRead(*f, path, length);
            // Readable once the sound chunk's header (and AIFF's two fields) is whole.
            const std::size_t headersEnd = dataStart;
            // Only whole frames count. For example, length = dataStart + 13 gives 13 / 6 = 2
            // frames, and the last 1-byte partial frame is dropped. Any cut before dataStart must
            // be refused with 0.
            const std::uint32_t want = length < headersEnd ? 0 : static_cast<std::uint32_t>((length - dataStart) / 6);
            EXPECT_EQ(got, want);
            // The reader keeps a file open exactly when the headers are complete. A cut that still
            // leaves zero frames opens with 0 frames rather than being refused.
            EXPECT_EQ(f->file != nullptr, length >= headersEnd);
        }
    }
}

}  // namespace

}  // namespace zmaudiofiledamaged_test
