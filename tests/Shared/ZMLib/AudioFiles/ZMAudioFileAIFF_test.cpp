// The AIFF header reader and the 80-bit rate field.
#include "Shared/ZMLib/AudioFiles/ZMAudioFileAIFF.h"
#include "tests/support/AudioFileBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::aiffCommBody;
using testsupport::aiffSsndBody;
using testsupport::AudioFileBuilder;
using testsupport::Bytes;

Bytes zeros(std::size_t n) {
    return Bytes(n, 0);
}

// Pads the listed leading bytes with zeros to the 10 bytes of a rate field, so the tables below
// can list only the leading bytes; {0x40, 0x00, 0x80} becomes those three followed by seven zeros.
Bytes tenBytes(std::initializer_list<unsigned char> first) {
    Bytes b(first);
    b.resize(10, 0);
    return b;
}

// The test checks encodeSamplerate and decodeSamplerate against the same table in both directions,
// then the fields decodeSamplerate must refuse, then encodeSamplerate over the whole 32-bit range
// against the extended80 helper.
TEST(ZMAudioFileAIFF, RateFieldsBothWays) {
    struct Rate {
        std::uint32_t rate;
        Bytes bytes;
    };
    // Each rate is paired with its full expected field; 1073741823 is 2^30 - 1 and 2 is the lowest
    // rate, the two ends of the range that decodes.
    const Rate rates[] = {
        {44100, tenBytes({0x40, 0x0E, 0xAC, 0x44})}, {48000, tenBytes({0x40, 0x0E, 0xBB, 0x80})},
        {22050, tenBytes({0x40, 0x0D, 0xAC, 0x44})}, {96000, tenBytes({0x40, 0x0F, 0xBB, 0x80})},
        {8000, tenBytes({0x40, 0x0B, 0xFA, 0x00})},  {1073741823, tenBytes({0x40, 0x1C, 0xFF, 0xFF, 0xFF, 0xFC})},
        {2, tenBytes({0x40, 0x00, 0x80})},
    };
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.rate);
        // The buffer starts zeroed and the whole 10 bytes are compared, so any nonzero byte
        // written past the listed ones fails the case.
        Bytes encoded(10, 0);
        // Both conversions are static and work on a raw 10-byte field, so no reader instance or
        // open file is involved.
        ZMAudioFileAIFF::encodeSamplerate(r.rate, encoded.data());
        EXPECT_EQ(encoded, r.bytes);
        EXPECT_EQ(ZMAudioFileAIFF::decodeSamplerate(r.bytes.data()), r.rate);
    }
    // Fractions are cut off; values outside 2 to 2^30 - 1 decode to 0.
    EXPECT_EQ(ZMAudioFileAIFF::decodeSamplerate(tenBytes({0x40, 0x0E, 0xAC, 0x44, 0x80}).data()), 44100u);
    // This field and the next two must decode to 0; since no accepted rate is below 2, 0 is the
    // failure value.
    EXPECT_EQ(ZMAudioFileAIFF::decodeSamplerate(tenBytes({0x3F, 0xFF, 0x80}).data()), 0u);
    EXPECT_EQ(ZMAudioFileAIFF::decodeSamplerate(tenBytes({0x40, 0x1D, 0x80}).data()), 0u);
    EXPECT_EQ(ZMAudioFileAIFF::decodeSamplerate(tenBytes({0xC0, 0x0E, 0xAC, 0x44}).data()), 0u);
    // 0 and 1 are stored as 1.0; every other rate, up to 2^32 - 1, exactly.
    for (std::uint32_t rate : {0u, 1u, 3u, 44100u, 1u << 30, (1u << 31) + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rate);
        Bytes encoded(10, 0);
        ZMAudioFileAIFF::encodeSamplerate(rate, encoded.data());
        // The rate < 2 choice mirrors the rule that 0 and 1 are written as 1.0.
        EXPECT_EQ(encoded, testsupport::extended80(rate < 2 ? 1.0 : rate));
    }
}

// what labels the case in the trace, file is the whole file image, result is the frame count
// openFile must return (0 for a refused header), and format and bigEndian are checked only when
// result is nonzero.
struct HeaderCase {
    const char* what;
    Bytes file;
    std::uint32_t result;
    int format;
    int bigEndian;
};

// aiff() and aifc() start a builder for a plain AIFF or an AIFF-C form; chunk appends chunks in
// the given order and bytes returns the image.
AudioFileBuilder aiff() {
    return AudioFileBuilder(AudioFileBuilder::Aiff);
}
AudioFileBuilder aifc() {
    return AudioFileBuilder(AudioFileBuilder::Aifc);
}

TEST(ZMAudioFileAIFF, HeaderTable) {
    // Only "sowt" gives little-endian data; a 16-bit COMM with type fl32 still reads as 16-bit
    // integer; the type is read only when COMM's size suits its form; SSND before COMM, 12-bit
    // samples, no SSND or a COMM shorter than it claims all give 0; a later COMM replaces an
    // earlier one while only the first SSND counts.
    const HeaderCase cases[] = {
        {"sowt 16-bit stereo",
         aifc().chunk("COMM", aiffCommBody(2, 10, 16, 44100, "sowt")).chunk("SSND", aiffSsndBody(zeros(40))).bytes(),
         10, kZMStereo16Bit, 0},
        {"fl32 32-bit mono",
         aifc().chunk("COMM", aiffCommBody(1, 10, 32, 44100, "fl32")).chunk("SSND", aiffSsndBody(zeros(40))).bytes(),
         10, kZMMono32BitFloat, 1},
        {"FL32, the upper-case spelling",
         aifc().chunk("COMM", aiffCommBody(2, 10, 32, 44100, "FL32")).chunk("SSND", aiffSsndBody(zeros(80))).bytes(),
         10, kZMStereo32BitFloat, 1},
        {"fl32 with 16-bit samples",
         aifc().chunk("COMM", aiffCommBody(1, 10, 16, 44100, "fl32")).chunk("SSND", aiffSsndBody(zeros(20))).bytes(),
         10, kZMMono16Bit, 1},
        {"fl64 64-bit stereo",
         aifc().chunk("COMM", aiffCommBody(2, 2, 64, 44100, "fl64")).chunk("SSND", aiffSsndBody(zeros(32))).bytes(), 2,
         kZMStereo64BitFloat, 1},
        {"NONE with a name string",
         aifc()
             .chunk("COMM", aiffCommBody(2, 10, 24, 44100, "NONE", 14))
             .chunk("SSND", aiffSsndBody(zeros(60)))
             .bytes(),
         10, kZMStereo24Bit, 1},
        {"ima4 refused",
         aifc().chunk("COMM", aiffCommBody(1, 10, 16, 44100, "ima4")).chunk("SSND", aiffSsndBody(zeros(20))).bytes(), 0,
         kZMSampleFormatNone, 1},
        {"a 22-byte COMM in an AIFF form reads no type",
         aiff().chunk("COMM", aiffCommBody(2, 10, 16, 44100, "ima4")).chunk("SSND", aiffSsndBody(zeros(40))).bytes(),
         10, kZMStereo16Bit, 1},
        {"an 18-byte COMM in an AIFC form reads no type",
         aifc().chunk("COMM", aiffCommBody(1, 10, 8, 44100)).chunk("SSND", aiffSsndBody(zeros(10))).bytes(), 10,
         kZMMono8Bit, 1},
        {"SSND before COMM",
         aiff().chunk("SSND", aiffSsndBody(zeros(40))).chunk("COMM", aiffCommBody(2, 10, 16, 44100)).bytes(), 0,
         kZMSampleFormatNone, 1},
        {"MARK, INST and COMT chunks skipped, one odd-sized",
         aiff()
             .chunk("MARK", zeros(7))
             .chunk("COMM", aiffCommBody(2, 10, 16, 44100))
             .chunk("INST", zeros(20))
             .chunk("COMT", zeros(9))
             .chunk("SSND", aiffSsndBody(zeros(40)))
             .bytes(),
         10, kZMStereo16Bit, 1},
        {"a second COMM replaces the first",
         aifc()
             .chunk("COMM", aiffCommBody(2, 10, 16, 44100, "sowt"))
             .chunk("COMM", aiffCommBody(1, 20, 16, 44100, "NONE"))
             .chunk("SSND", aiffSsndBody(zeros(40)))
             .bytes(),
         20, kZMMono16Bit, 1},
        {"only the first SSND counts",
         aiff()
             .chunk("COMM", aiffCommBody(1, 5, 8, 44100))
             .chunk("SSND", aiffSsndBody(zeros(5)))
             .chunk("SSND", aiffSsndBody(zeros(50)))
             .bytes(),
         5, kZMMono8Bit, 1},
        {"12-bit samples",
         aiff().chunk("COMM", aiffCommBody(1, 10, 12, 44100)).chunk("SSND", aiffSsndBody(zeros(20))).bytes(), 0,
         kZMSampleFormatNone, 1},
        {"no SSND", aiff().chunk("COMM", aiffCommBody(1, 10, 16, 44100)).bytes(), 0, kZMSampleFormatNone, 1},
        {"COMM cut short", aiff().chunkClaiming("COMM", zeros(10), 18).bytes(), 0, kZMSampleFormatNone, 1},
    };
    // Every case rewrites the same file name, and a fresh reader is made for each, so no state
    // carries between cases.
    testsupport::TempDir dir;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("h.aif");
        testsupport::writeFileBytes(path, c.file);
        ZMAudioFileAIFF f;
        // openFile returns the frame count, which is 0 when the header is refused.
        EXPECT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), c.result);
        // A file stays open exactly when the open succeeded, so a refused header never leaves a
        // handle behind.
        EXPECT_EQ(f.file != nullptr, c.result != 0);
        if (c.result != 0) {
            EXPECT_EQ(f.sampleFormat, c.format);
            EXPECT_EQ(f.bigEndian, c.bigEndian);
            EXPECT_EQ(f.frameCount, c.result);
        } else {
            // A refusal must also leave frameCount and dataOffset at 0, not the values of a
            // half-read header.
            EXPECT_EQ(f.frameCount, 0u);
            EXPECT_EQ(f.dataOffset, 0);
        }
    }
}

// The COMT chunk after SSND must not be taken for samples, and the SSND offset field must be
// skipped.
TEST(ZMAudioFileAIFF, SamplesEndWhereTheSoundChunkEnds) {
    // An offset field of 6 puts six bytes between the fields and the samples.
    testsupport::TempDir dir;
    const std::string path = dir.file("o.aif");
    const Bytes samples = {0x40, 0x00, 0xC0, 0x00, 0x20, 0x00};
    aiff()
        .chunk("COMM", aiffCommBody(1, 3, 16, 22050))
        .chunk("SSND", aiffSsndBody(samples, 6))
        .chunk("COMT", zeros(4))
        .write(path);
    ZMAudioFileAIFF f;
    // fileType is already set before any file is opened.
    EXPECT_EQ(f.fileType, kZMAudioFileAIFF);
    ASSERT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), 3u);
    // 12 bytes of FORM header, 8 of COMM header, 18 of COMM body, 8 of SSND header, 8 of SSND
    // offset and block-size fields, then the 6 offset bytes: 60 in all.
    EXPECT_EQ(f.dataOffset, 12 + 8 + 18 + 8 + 8 + 6);
    // dataBytes counts only the three 16-bit frames, neither the offset bytes nor the COMT chunk
    // after them.
    EXPECT_EQ(f.dataBytes, 6u);
    EXPECT_EQ(f.sampleRate, 22050u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.channels, 1);
    std::vector<float> buffer(3);
    // A mono file gets the same buffer as both channel pointers.
    float* ch[2] = {buffer.data(), buffer.data()};
    ASSERT_TRUE(f.getData(ch));
    // Big-endian 16-bit values over 32768: 0x40, 0x00 is 16384, giving 0.5.
    EXPECT_EQ(buffer, (std::vector<float>{0.5f, -0.5f, 0.25f}));
}

// Rates 0, 1 and 2^30 (just above the top) decode to 0, yet the file still opens with its one
// frame and sampleRate is left at 0.
TEST(ZMAudioFileAIFF, RateOutsideTheFieldsRangeIsNoFailure) {
    testsupport::TempDir dir;
    const std::string path = dir.file("r.aif");
    for (double rate : {0.0, 1.0, 1073741824.0}) {
        aiff().chunk("COMM", aiffCommBody(2, 1, 16, rate)).chunk("SSND", aiffSsndBody(zeros(4))).write(path);
        ZMAudioFileAIFF f;
        EXPECT_EQ(f.openFile(path.c_str(), nullptr, 44100.0f), 1u) << rate;
        EXPECT_EQ(f.sampleRate, 0u) << rate;
    }
}

}  // namespace
