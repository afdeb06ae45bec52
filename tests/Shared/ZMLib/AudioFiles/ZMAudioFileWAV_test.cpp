// The WAV header reader: chunk walk, the block-align table, the extensible
// format and the refusals.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileWAV.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zmaudiofilewav_test {
namespace {

using testsupport::AudioFileBuilder;
using testsupport::Bytes;
using testsupport::wavExtensibleFmtBody;
using testsupport::wavFmtBody;

Bytes zeros(std::size_t n) {
    return Bytes(n, 0);
}

struct HeaderCase {
    const char* what;
    Bytes file;
    std::uint32_t result;
    int format;
    std::uint32_t frames;  // frameCount after the read
    bool open;
};

AudioFileBuilder wav() {
    return AudioFileBuilder(AudioFileBuilder::Wav);
}

TEST(ZMAudioFileWAV, HeaderTable) {
    // A 16-byte fmt body grown by two zero bytes gives an 18-byte fmt chunk. The reader must step
    // over the two extra bytes to land on the data chunk header.
    Bytes fmt18 = wavFmtBody(1, 2, 44100, 4, 16);
    fmt18.insert(fmt18.end(), {0, 0});
    // Cut to 14 bytes, the body loses its bits-per-sample field. The reader then has only the
    // block align to go on: mono with align 2 must still come out as 16-bit (8 bytes / 2 = 4
    // frames).
    Bytes fmt14 = wavFmtBody(1, 1, 44100, 2, 16);
    fmt14.resize(14);
    // Expected frames are the data size divided by the block align, rounded down: 400/4 = 100,
    // 20/2 = 10, 65/6 = 10. A refused file answers 0 with the file closed and frameCount 0. An
    // unknown layout with a usable align answers 0 but keeps the file open and still counts frames
    // (80/8 = 10).
    const HeaderCase cases[] = {
        {"any 12 bytes at the start",
         wav().head(Bytes(12, 'x')).chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).chunk("data", zeros(400)).bytes(),
         100, kZMStereo16Bit, 100, true},
        {"list, fact and cue chunks, odd-sized, before and between",
         wav()
             .chunk("LIST", zeros(3))
             .chunk("fmt ", wavFmtBody(1, 1, 44100, 2, 16))
             .chunk("fact", zeros(4))
             .chunk("cue ", zeros(25))
             .chunk("data", zeros(20))
             .bytes(),
         10, kZMMono16Bit, 10, true},
        {"18-byte fmt", wav().chunk("fmt ", fmt18).chunk("data", zeros(40)).bytes(), 10, kZMStereo16Bit, 10, true},
        {"40-byte extensible fmt, integer",
         wav().chunk("fmt ", wavExtensibleFmtBody(2, 44100, 6, 24, 1)).chunk("data", zeros(60)).bytes(), 10,
         kZMStereo24Bit, 10, true},
        {"14-byte fmt: bits count as zero", wav().chunk("fmt ", fmt14).chunk("data", zeros(8)).bytes(), 4, kZMMono16Bit,
         4, true},
        {"mono 8-bit, 1,000 bytes",
         wav().chunk("fmt ", wavFmtBody(1, 1, 8000, 1, 8)).chunk("data", zeros(1000)).bytes(), 1000, kZMMono8Bit, 1000,
         true},
        {"align 2 with 0 channels is stereo 8-bit",
         wav().chunk("fmt ", wavFmtBody(1, 0, 8000, 2, 8)).chunk("data", zeros(10)).bytes(), 5, kZMStereo8Bit, 5, true},
        {"mono 64-bit float", wav().chunk("fmt ", wavFmtBody(3, 1, 44100, 8, 64)).chunk("data", zeros(80)).bytes(), 10,
         kZMMono64BitFloat, 10, true},
        {"align 8, two channels, tag 3: stereo 32-bit float",
         wav().chunk("fmt ", wavFmtBody(3, 2, 44100, 8, 32)).chunk("data", zeros(80)).bytes(), 10, kZMStereo32BitFloat,
         10, true},
        {"align 16 tag 1: stereo 64-bit integer",
         wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 16, 64)).chunk("data", zeros(32)).bytes(), 2, kZMStereo64Bit, 2,
         true},
        {"extensible float mono reads as float",
         wav().chunk("fmt ", wavExtensibleFmtBody(1, 44100, 4, 32, 3)).chunk("data", zeros(40)).bytes(), 10,
         kZMMono32BitFloat, 10, true},
        {"extensible float stereo reads as float",
         wav().chunk("fmt ", wavExtensibleFmtBody(2, 44100, 8, 32, 3)).chunk("data", zeros(80)).bytes(), 10,
         kZMStereo32BitFloat, 10, true},
        {"extensible tag without its extension: align 4 mono is integer",
         wav().chunk("fmt ", wavFmtBody(0xFFFE, 1, 44100, 4, 32)).chunk("data", zeros(40)).bytes(), 10, kZMMono32Bit,
         10, true},
        {"extensible tag without its extension: align 8 answers 0, file open",
         wav().chunk("fmt ", wavFmtBody(0xFFFE, 2, 44100, 8, 32)).chunk("data", zeros(80)).bytes(), 0,
         kZMSampleFormatNone, 10, true},
        {"align 8 with tag 2: 0, file open",
         wav().chunk("fmt ", wavFmtBody(2, 2, 44100, 8, 32)).chunk("data", zeros(80)).bytes(), 0, kZMSampleFormatNone,
         10, true},
        {"size not a multiple of the align rounds down",
         wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 6, 24)).chunk("data", zeros(65)).bytes(), 10, kZMStereo24Bit, 10,
         true},
        {"three channels", wav().chunk("fmt ", wavFmtBody(1, 3, 44100, 6, 16)).chunk("data", zeros(60)).bytes(), 0,
         kZMSampleFormatNone, 0, false},
        {"data before fmt", wav().chunk("data", zeros(40)).chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).bytes(), 0,
         kZMSampleFormatNone, 0, false},
        {"block align 5", wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 5, 16)).chunk("data", zeros(50)).bytes(), 0,
         kZMSampleFormatNone, 0, false},
        {"no data chunk", wav().chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16)).chunk("LIST", zeros(10)).bytes(), 0,
         kZMSampleFormatNone, 0, false},
        {"shorter than the RIFF header", Bytes{'R', 'I', 'F', 'F', 0}, 0, kZMSampleFormatNone, 0, false},
        {"a second fmt replaces the first",
         wav()
             .chunk("fmt ", wavFmtBody(1, 2, 44100, 4, 16))
             .chunk("fmt ", wavFmtBody(1, 1, 44100, 3, 24))
             .chunk("data", zeros(30))
             .bytes(),
         10, kZMMono24Bit, 10, true},
    };
    // One folder holds every case, and each case overwrites the same file name, so no earlier
    // row's file can be read by mistake.
    testsupport::TempDir dir;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("h.wav");
        testsupport::writeFileBytes(path, c.file);
        // A fresh reader for each row, so no format or position left over from the previous row
        // can make a case pass.
        ZMAudioFileWAV f;
        // openFile answers the frame count on success and 0 otherwise. The 44100 passed here must
        // not change the answer for files at 8000 or 96000 Hz.
        EXPECT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), c.result);
        // Compared separately from the answer because two rows answer 0 yet must leave the stream
        // open.
        EXPECT_EQ(f.file != nullptr, c.open);
        EXPECT_EQ(f.frameCount, c.frames);
        if (c.open) {
            EXPECT_EQ(f.sampleFormat, c.format);
            // Whatever the data chunk claims, the region the reader records must end inside the
            // file. This includes the row of 65 bytes that is not a whole number of frames.
            EXPECT_LE(f.dataOffset + f.dataBytes, c.file.size());
        }
    }
}

TEST(ZMAudioFileWAV, FieldsOfTheHeader) {
    testsupport::TempDir dir;
    const std::string path = dir.file("f.wav");
    // The 7-byte LIST chunk is odd-sized, so the walk must also skip its pad byte to find data.
    wav().chunk("fmt ", wavFmtBody(1, 2, 96000, 6, 24)).chunk("LIST", zeros(7)).chunk("data", zeros(600)).write(path);
    ZMAudioFileWAV f;
    // fileType and bigEndian are fixed at construction, before any open.
    EXPECT_EQ(f.fileType, kZMAudioFileWAV);
    EXPECT_EQ(f.bigEndian, 0);
    ASSERT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), 100u);
    EXPECT_EQ(f.sampleRate, 96000u);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.bitsPerSample, 24);
    // 12 for the RIFF header, plus 24 for fmt (8 header + 16 body), plus 16 for LIST (8 header + 7
    // body + 1 pad), plus 8 for the data chunk header, gives 60.
    EXPECT_EQ(f.dataOffset, 12 + 24 + 16 + 8);
    // dataBytes is the raw chunk size: 600 bytes, that is 100 frames of 6 bytes.
    EXPECT_EQ(f.dataBytes, 600u);
    EXPECT_FALSE(f.writeMode);
    // Opening again closes the first stream (the leak check would see it otherwise).
    ASSERT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), 100u);
    // closeFile clears the file and its position fields, nothing else.
    f.closeFile();
    EXPECT_EQ(f.file, nullptr);
    EXPECT_EQ(f.dataOffset, 0);
    EXPECT_EQ(f.frameCount, 0u);
    EXPECT_EQ(f.bitsPerSample, 0);
    EXPECT_EQ(f.dataBytes, 600u);
    EXPECT_EQ(f.sampleRate, 96000u);
    EXPECT_EQ(f.sampleFormat, kZMStereo24Bit);
    EXPECT_EQ(f.channels, 2);
    // A second closeFile with nothing open must do nothing harmful to the fields checked above.
    f.closeFile();
    // A missing file and a null path both answer 0 rather than throwing or crashing.
    EXPECT_EQ(f.openFile(dir.file("missing.wav").c_str(), nullptr, 44100.0f), 0u);
    EXPECT_EQ(f.openFile(nullptr, nullptr, 44100.0f), 0u);
}

}  // namespace

}  // namespace zmaudiofilewav_test
