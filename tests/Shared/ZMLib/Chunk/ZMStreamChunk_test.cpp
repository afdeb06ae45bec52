/*
 * Tests a chunk that writes straight to a file: WriteToFile puts down a five-word header, each add
 * goes to the file instead of the word buffer, and finish or the destructor patches the total word
 * count into the first word and replaces the target file. Files are read back both through the
 * same class and through a memory ZMChunk. Injected write, close and rename faults must leave an
 * existing file and the directory unchanged. Short paths, counting passes, foreign format ids and
 * chained WriteToFile calls are covered too.
 */
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "tests/support/FileFaults.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace zmstreamchunk_test {
using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;
using Bytes = std::vector<unsigned char>;

// Expected float words are compared by their bit patterns.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

class StreamChunkTest : public testing::Test {
protected:
    // The header's version word 15 and the name in the refusal message come from these values.
    ScopedZMLIBValues values{"Stepcairn", 15};
    RecordingMessageSink sink;
    TempDir dir;
};

Bytes bytesAfterHeader(const std::string& path) {
    Bytes all = readFileBytes(path);
    // The header is five 4-byte words; a shorter file gives an empty body.
    return all.size() >= 20 ? Bytes(all.begin() + 20, all.end()) : Bytes();
}

// The sequence the failure table writes: 5 header writes, then 1 + 3 + 1.
void writeSample(ZMStreamChunk& chunk) {
    chunk.addInt(-7);
    chunk.addString("hello");
    chunk.addFloat(0.5f);
}
// That makes 11 writes, so failing write 11 hits the final patch of the total.
constexpr unsigned kSampleWrites = 5 + 1 + 3 + 1 + 1;  // and the total patched at the end

}  // namespace

TEST_F(StreamChunkTest, TheFinishedFileHoldsItsLengthInWordsAndTheHeader) {
    const unsigned char block[] = {9, 8, 7};
    for (bool withDescription : {false, true}) {
        const std::string path = dir.file(withDescription ? "d.zmS" : "p.zmS");
        {
            ZMStreamChunk chunk;
            chunk.setTempo(140.0f);
            ASSERT_TRUE(chunk.WriteToFile(path.c_str(), withDescription));
            writeSample(chunk);
            chunk.addBytes(block, 3);
            chunk.add128Bit(ZMBitfield128(1, 2, 3, 4));
            EXPECT_EQ(0u, chunk.getCursor());  // the file chunk's cursor does not move
        }
        const Words words = readFileWords(path);
        // 16 words: five header words, then -7, three for "hello", 0.5, two for the 3-byte block
        // and four for the bitfield.
        ASSERT_EQ(readFileBytes(path).size() / 4, words[0]);
        // Header order: total, version 15, tempo, the 44100 sample rate, then a format id that is
        // one higher when a description was asked for.
        EXPECT_EQ((Words{16u, 15u, bits(140.0f), bits(44100.0f), withDescription ? 26101978u : 26101977u}),
                  Words(words.begin(), words.begin() + 5));
        // The text words are the padded bytes of "hello" from the table test below, read
        // little-endian; the block is its length 3, then bytes 9, 8, 7 and a zero pad.
        EXPECT_EQ((Words{static_cast<std::uint32_t>(-7), 5u, 0x6C6C6568u, 0x6C65686Fu, bits(0.5f), 3u, 0x00070809u, 1u,
                         2u, 3u, 4u}),
                  Words(words.begin() + 5, words.end()));
    }
}

TEST_F(StreamChunkTest, TextsArePaddedWithTheirFirstBytesAndBlocksWithZeros) {
    struct Case {
        const char* text;
        Bytes stored;
    };
    // Pads repeat the text's leading bytes, as many as the text has, and zeros fill the rest, so
    // "A" gets one 'A' and two zeros; empty and null texts store only a zero length word.
    const Case cases[] = {
        {"A", {1, 0, 0, 0, 'A', 'A', 0, 0}},
        {"ab", {2, 0, 0, 0, 'a', 'b', 'a', 'b'}},
        {"abc", {3, 0, 0, 0, 'a', 'b', 'c', 'a'}},
        {"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"hello", {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l'}},
        {"", {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const std::string path = dir.file("t.zmS");
        {
            ZMStreamChunk chunk;
            ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
            chunk.addString(c.text);
        }
        EXPECT_EQ(c.stored, bytesAfterHeader(path));
        // Read back, the pad bytes stay out of the caller's buffer.
        ZMStreamChunk reader;
        ASSERT_TRUE(reader.LoadFromFile(path.c_str()));
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        reader.getString(buffer);
        // The byte after the terminator must still be 'x', so the read copies the text and its
        // terminator only.
        if (c.text && *c.text) {
            EXPECT_STREQ(c.text, buffer);
            EXPECT_EQ('x', buffer[std::strlen(c.text) + 1]);
        } else {
            EXPECT_EQ('x', buffer[0]);  // an empty text leaves the buffer as it was
        }
        EXPECT_FALSE(reader.hasOverrun());
    }
    const unsigned char one[] = {0xEE};
    {
        ZMStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(dir.file("b.zmS").c_str(), false));
        chunk.addBytes(one, 1);
        // A null block stores one zero word and none of its 4 bytes.
        chunk.addBytes(nullptr, 4);
        // writeBytes adds the 3 bytes raw, with no length word and no padding.
        chunk.writeBytes("raw", 3);
    }
    EXPECT_EQ((Bytes{1, 0, 0, 0, 0xEE, 0, 0, 0, 0, 0, 0, 0, 'r', 'a', 'w'}), bytesAfterHeader(dir.file("b.zmS")));
}

TEST_F(StreamChunkTest, AFileWrittenHereReadsBackThroughBothReaders) {
    const std::string path = dir.file("round.zmS");
    {
        ZMStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
        writeSample(chunk);
        chunk.addString("second");
        chunk.writeBytes("WXYZ", 4);
        ASSERT_TRUE(chunk.finish());
        EXPECT_FALSE(chunk.finish());  // nothing left to finish
    }
    ZMStreamChunk stream;
    ASSERT_TRUE(stream.LoadFromFile(path.c_str()));
    EXPECT_EQ(15, stream.getPresetVersion());
    EXPECT_EQ(-7, stream.getInt());
    std::string s;
    EXPECT_TRUE(stream.getString(s));
    EXPECT_EQ("hello", s);
    EXPECT_EQ(0.5f, stream.getFloat());
    // This overload hands back an array the caller owns; unique_ptr<char[]> releases it.
    std::unique_ptr<char[]> second(stream.getString());
    EXPECT_STREQ("second", second.get());
    char raw[4];
    EXPECT_TRUE(stream.readNextBytes(raw, 4));
    EXPECT_EQ(0, std::memcmp(raw, "WXYZ", 4));
    EXPECT_FALSE(stream.hasOverrun());
    // Reading past the end gives 0 and sets the overrun flag.
    EXPECT_EQ(0, stream.readNext4Bytes());
    EXPECT_TRUE(stream.hasOverrun());

    ZMChunk memory;
    ASSERT_TRUE(memory.LoadFromFile(path.c_str()));
    // The loaded block's size matches the total patched into the file's first word.
    EXPECT_EQ(static_cast<std::int32_t>(memory.getBlockWords()), memory.getTotalWords());
    EXPECT_EQ(-7, memory.getInt());
    char text[16];
    EXPECT_TRUE(memory.getString(text));
    EXPECT_STREQ("hello", text);
}

TEST_F(StreamChunkTest, ADescriptionFileLoadsIntoMemoryButTheFileChunkRefusesItSilently) {
    const std::string described = dir.file("described.zmS");
    {
        ZMStreamChunk chunk;
        ASSERT_TRUE(chunk.WriteToFile(described.c_str(), true));
        chunk.addInt(1);
    }
    ZMChunk memory;
    EXPECT_TRUE(memory.LoadFromFile(described.c_str()));
    // The memory loader accepts the description format id; the stream loader rejects it without
    // any message, and only an unknown id below is reported.
    EXPECT_EQ(26101978, memory.getFormatId());
    ZMStreamChunk stream;
    EXPECT_FALSE(stream.LoadFromFile(described.c_str()));
    EXPECT_TRUE(sink.messages.empty());

    Words foreign = readFileWords(described);
    // Word 4 is the format id; this value is neither of the two ids written here.
    foreign[4] = 26453978;
    writeFileWords(dir.file("foreign.zmS"), foreign);
    EXPECT_FALSE(stream.LoadFromFile(dir.file("foreign.zmS").c_str()));
    EXPECT_EQ(std::vector<std::string>{"\t This is no valid Stepcairn format!"}, sink.texts());
}

TEST_F(StreamChunkTest, PathsShorterThanTwoCharactersAreRefused) {
    // Null, empty and one-character paths fail on every open and load call, and none marks a
    // header as written.
    for (const char* path : {static_cast<const char*>(nullptr), "", "a"}) {
        SCOPED_TRACE(path ? path : "(null)");
        ZMStreamChunk chunk;
        EXPECT_FALSE(chunk.WriteToFile(path, false));
        EXPECT_FALSE(chunk.LoadFromFile(path));
        EXPECT_FALSE(chunk.openForRead(path));
        EXPECT_FALSE(chunk.openForWrite(path));
        EXPECT_FALSE(chunk.isHeaderWritten());
        ZMChunk memory;
        EXPECT_FALSE(memory.LoadFromFile(path));
    }
    // The one-character path must not have created a file either.
    EXPECT_FALSE(fileExists("a"));
}

TEST_F(StreamChunkTest, AnyFailedWriteKeepsTheOldFileByteForByte) {
    const std::string path = dir.file("preset.zmS");
    const Bytes old = {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 'f', 'i', 'l', 'e', '!', '!', '!'};
    struct Case {
        const char* what;
        OSFileFaultPlan plan;
    };
    std::vector<Case> cases;
    // These fail writes across the header (1 to 5), the sample (6 to 10) and the final total (11),
    // each once with an explicit finish and once with destruction alone.
    for (unsigned n : {1u, 2u, 5u, 6u, 7u, 9u, 10u, kSampleWrites})
        cases.push_back({"write", ScopedFileFaults::failWrite(n)});
    cases.push_back({"close", ScopedFileFaults::failClose()});
    cases.push_back({"rename", ScopedFileFaults::failRename()});
    for (const Case& c : cases) {
        for (bool explicitFinish : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.plan.failWriteNumber)
                         + (explicitFinish ? ", finish" : ", destruction"));
            writeFileBytes(path, old);
            ScopedFileFaults faults(c.plan);
            {
                ZMStreamChunk chunk;
                ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
                writeSample(chunk);
                if (explicitFinish) {
                    EXPECT_FALSE(chunk.finish());
                }
            }
            EXPECT_EQ(old, readFileBytes(path));
            // No temporary or partial file may be left beside the target.
            EXPECT_EQ(std::vector<std::string>{"preset.zmS"}, dir.entries());
        }
    }
    // Without a fault the same sequence replaces the file.
    ZMStreamChunk chunk;
    ASSERT_TRUE(chunk.WriteToFile(path.c_str(), false));
    writeSample(chunk);
    EXPECT_TRUE(chunk.finish());
    // Five header words plus the sample's five give 10.
    EXPECT_EQ(10u, readFileWords(path)[0]);
}

TEST_F(StreamChunkTest, ACountingPassCreatesNoFile) {
    const std::string path = dir.file("counted.zmS");
    writeFileBytes(path, {1, 2, 3, 4});
    {
        ZMStreamChunk chunk;
        EXPECT_FALSE(chunk.isCountOnly());
        chunk.setCountOnly(true);
        // Counting succeeds and moves the cursor by the five header words, yet opens nothing, so
        // the old four bytes stay.
        EXPECT_TRUE(chunk.WriteToFile(path.c_str(), false));
        EXPECT_EQ(5u, chunk.getCursor());
        EXPECT_FALSE(chunk.isHeaderWritten());
        EXPECT_FALSE(chunk.finish());
    }
    EXPECT_EQ((Bytes{1, 2, 3, 4}), readFileBytes(path));
}

TEST_F(StreamChunkTest, StartingANewFileCompletesThePreviousOne) {
    ZMStreamChunk chunk;
    ASSERT_TRUE(chunk.WriteToFile(dir.file("first.zmS").c_str(), false));
    chunk.addInt(1);
    // Opening a second file first completes the first one, whose total of 6 and default tempo of
    // 120 are checked below.
    ASSERT_TRUE(chunk.WriteToFile(dir.file("second.zmS").c_str(), false));
    chunk.addInt(2);
    ASSERT_TRUE(chunk.finish());
    EXPECT_EQ((Words{6u, 15u, bits(120.0f), bits(44100.0f), 26101977u, 1u}), readFileWords(dir.file("first.zmS")));
    EXPECT_EQ(2u, readFileWords(dir.file("second.zmS"))[5]);
}

}  // namespace zmstreamchunk_test
