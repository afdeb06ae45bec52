/*
 * Checks how the chunk serializer lays values out as 32-bit words after a five-word header: total
 * words, preset version, tempo bits, sample-rate bits and format id. It covers saveClass's two
 * write passes, the header reader's id check, loading from files, and refusal of short or hostile
 * input read from a memory block and from a ZMStreamChunk file. The fixture sets the library name
 * and version 15 for each test and records every user message, so tests can demand silence or one
 * exact text. The helpers build headers and exactly sized heap blocks, so a read past the end
 * shows up under ASan.
 */
#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/Chunk/ZMStreamChunk.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Words = std::vector<std::uint32_t>;

// Compares floats by their bits, so -0.0 against 0.0 and NaN payloads, which float == cannot tell
// apart, are still checked word for word.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// The exact text expected whenever the header reader refuses a format id without the quiet flag.
const std::string kInvalid = "\t This is no valid Stepcairn format!";

class ChunkTest : public testing::Test {
protected:
    ScopedZMLIBValues values{"Stepcairn", 15};
    RecordingMessageSink sink;
};

// A saved object made of a list of appends.
struct ItemWriter : ZMChunkableClass {
    // Replayed once per saveClass pass; the encoding cases expect exactly two passes.
    std::function<void(ZMChunk&)> items;
    // Counts write calls; the greedy writer below reads it to append more in its second pass than
    // in its first.
    int calls = 0;
    int read(ZMChunk&, bool) override { return 1; }
    void write(ZMChunk& chunk) override {
        ++calls;
        items(chunk);
    }
};

// With one body word, header(6) describes a six-word block: the total counts the header itself,
// then version 15, tempo 120 and rate 44100 as float bits, then the id.
Words header(std::uint32_t total, std::int32_t id = ZMChunk::kFormatPlain) {
    return {total, 15u, bits(120.0f), bits(44100.0f), static_cast<std::uint32_t>(id)};
}

// Takes a by value so the caller's vector stays unchanged.
Words concat(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A chunk owning an exactly sized heap copy of words (ASan sees any overrun).
std::unique_ptr<ZMChunk> chunkOf(const Words& words) {
    auto chunk = std::make_unique<ZMChunk>();
    // Counting mode is switched off first, so the adopted block serves as real storage instead of
    // the chunk only counting words.
    chunk->setCountOnly(false);
    auto* block = new std::uint32_t[words.size()];
    std::memcpy(block, words.data(), words.size() * 4);
    chunk->adoptBlock(block, static_cast<std::uint32_t>(words.size()));
    return chunk;
}

}  // namespace

// ---------------------------------------------------------------- encodings

TEST_F(ChunkTest, EveryEncodingSurvivesATwoPassWriteBitForBit) {
    // Three bytes fit one word with zero padding (0x00030201); five need a second word, which
    // shows the rounding up.
    const unsigned char three[] = {1, 2, 3};
    const unsigned char five[] = {1, 2, 3, 4, 5};
    const unsigned char none[] = {0};
    // body holds the exact words expected after the header; readBack reads them again and reports
    // whether they matched.
    struct Case {
        const char* name;
        std::function<void(ZMChunk&)> write;
        Words body;
        std::function<bool(ZMChunk&)> readBack;
    };
    const Case cases[] = {
        {"int", [](ZMChunk& c) { c.addInt(-123456); }, {0xFFFE1DC0u}, [](ZMChunk& c) { return c.getInt() == -123456; }},
        {"float", [](ZMChunk& c) { c.addFloat(1.5f); }, {0x3FC00000u}, [](ZMChunk& c) { return c.getFloat() == 1.5f; }},
        {"negative zero",
         [](ZMChunk& c) { c.addFloat(-0.0f); },
         {0x80000000u},
         [](ZMChunk& c) { return bits(c.getFloat()) == 0x80000000u; }},
        {"NaN payload",
         [](ZMChunk& c) { c.addFloat(std::bit_cast<float>(0x7FC00123u)); },
         {0x7FC00123u},
         [](ZMChunk& c) {
             float f;
             // The bool overload hands the NaN over through its out parameter, so its payload bits
             // can be checked.
             return c.getFloat(f) && bits(f) == 0x7FC00123u;
         }},
        {"addVal forms",
         [](ZMChunk& c) {
             c.addVal(7);
             c.addVal(4000000000u);
             c.addVal(0.25f);
         },
         {7u, 4000000000u, bits(0.25f)},
         [](ZMChunk& c) {
             int i;
             unsigned u;
             float f;
             return c.getVal(i) && i == 7 && c.getVal(u) && u == 4000000000u && c.getVal(f) && f == 0.25f;
         }},
        {"bitfield",
         [](ZMChunk& c) { c.add128Bit(ZMBitfield128(1, 0x80000000u, 0xDEADBEEFu, 7)); },
         {1u, 0x80000000u, 0xDEADBEEFu, 7u},
         [](ZMChunk& c) { return c.get128Bit() == ZMBitfield128(1, 0x80000000u, 0xDEADBEEFu, 7); }},
        {"text of 0 bytes",
         [](ZMChunk& c) { c.addString(""); },
         {0u},
         [](ZMChunk& c) { return c.getString() == nullptr; }},
        {"text of 1 byte",
         [](ZMChunk& c) { c.addString("a"); },
         {1u, 0x61u},
         [](ZMChunk& c) {
             // Text is stored as a length word and then its bytes, packed little-end first and
             // rounded up to whole words, e.g. "abcde" takes 5, 0x64636261, 0x65.
             std::string s;
             return c.getString(s) && s == "a";
         }},
        {"text of 4 bytes",
         [](ZMChunk& c) { c.addString("abcd"); },
         {4u, 0x64636261u},
         [](ZMChunk& c) {
             char b[8];
             return c.getString(b) && std::string(b) == "abcd";
         }},
        {"text of 5 bytes",
         [](ZMChunk& c) { c.addString("abcde"); },
         {5u, 0x64636261u, 0x65u},
         [](ZMChunk& c) {
             // The argument-free getString returns a new[] array that the caller owns, so it goes
             // into unique_ptr<char[]>.
             std::unique_ptr<char[]> s(c.getString());
             return s && std::string(s.get()) == "abcde";
         }},
        {"null text",
         [](ZMChunk& c) { c.addString(nullptr); },
         {0u},
         [](ZMChunk& c) { return c.getString() == nullptr; }},
        {"empty byte block",
         [&](ZMChunk& c) { c.addBytes(none, 0); },
         {0u},
         [](ZMChunk& c) { return c.getInt() == 0; }},
        {"byte block of 3",
         [&](ZMChunk& c) { c.addBytes(three, 3); },
         {3u, 0x00030201u},
         [&](ZMChunk& c) {
             unsigned char b[3] = {};
             // A byte block starts with its length word, so readBack takes that with getInt before
             // getBytes copies the packed bytes.
             return c.getInt() == 3 && c.getBytes(b, 3) && !std::memcmp(b, three, 3);
         }},
        {"byte block of 5",
         [&](ZMChunk& c) { c.addBytes(five, 5); },
         {5u, 0x04030201u, 0x05u},
         [&](ZMChunk& c) {
             unsigned char b[5] = {};
             return c.getInt() == 5 && c.getBytes(b, 5) && !std::memcmp(b, five, 5);
         }},
        {"null byte block",
         [](ZMChunk& c) { c.addBytes(nullptr, 12); },
         {0u},
         [](ZMChunk& c) { return c.getInt() == 0; }},
        {"raw bytes",
         [](ZMChunk& c) {
             // writeBytes and the two-argument addString store bare bytes with no length word (the
             // body has none), so they are read back by known size.
             c.writeBytes("WXYZabcd", 8);
             c.addString("1234", 4);
         },
         {0x5A595857u, 0x64636261u, 0x34333231u},
         [](ZMChunk& c) {
             char b[12];
             return c.readNextBytes(b, 8) && c.getString(b + 8, 4) && !std::memcmp(b, "WXYZabcd1234", 12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counting pass runs over a sentinel block it must not touch.
        Words sentinel(64, 0xA5A5A5A5u);
        ZMChunk chunk;
        // saveClass starts on a chunk wrapping host memory; afterwards the chunk must own a new
        // block and the sentinel words must be unchanged.
        chunk.attachExternal(sentinel.data(), 64);
        ItemWriter writer;
        writer.items = c.write;
        // The first write pass only counts words to size the block; the second stores them, hence
        // two calls.
        ASSERT_TRUE(saveClass(&writer, chunk));
        EXPECT_EQ(2, writer.calls);
        EXPECT_EQ(Words(64, 0xA5A5A5A5u), sentinel);

        const Words expected = concat(header(5 + c.body.size()), c.body);
        ASSERT_EQ(expected.size(), chunk.getBlockWords());
        // After saving, the cursor rests at the end of the block.
        EXPECT_EQ(chunk.getCursor(), chunk.getBlockWords());
        EXPECT_FALSE(chunk.isExternal());
        EXPECT_EQ(expected, Words(chunk.getWords(), chunk.getWords() + chunk.getBlockWords()));
        EXPECT_FALSE(chunk.hasOverrun());

        // The header is read from the block's start despite the cursor saving left at the end, and
        // the cursor ends just after it.
        ASSERT_TRUE(chunk.readHeader(true));
        EXPECT_EQ(static_cast<std::int32_t>(expected.size()), chunk.getTotalWords());
        EXPECT_TRUE(c.readBack(chunk));
        // No words left means readBack consumed exactly the body, neither less nor more.
        EXPECT_EQ(0u, chunk.wordsLeft());
        EXPECT_FALSE(chunk.hasOverrun());
    }
}

TEST_F(ChunkTest, AFreshChunkCountsOnlyAndHoldsTheFreshHeaderValues) {
    ZMChunk chunk;
    EXPECT_EQ(ZMChunk::kMemoryBlock, chunk.getKind());
    // The fresh id, which the header reader refuses (see the next test).
    EXPECT_EQ(26453978, chunk.getFormatId());
    EXPECT_EQ(120.0f, chunk.getTempo());
    EXPECT_EQ(44100.0f, chunk.getSampleRate());
    EXPECT_TRUE(chunk.isCountOnly());
    EXPECT_FALSE(chunk.isBusy());
    EXPECT_EQ(nullptr, chunk.getWords());
    // Without a block the header reader fails at once and posts no message, even though quiet is
    // false.
    EXPECT_FALSE(chunk.readHeader(false));  // no block: refused at once, silently
    EXPECT_TRUE(sink.messages.empty());
    chunk.addInt(5);
    chunk.addString("hello");
    // One word for the int, plus a length word and two words for the five bytes of "hello": 1 + 1
    // + 2 = 4.
    EXPECT_EQ(4u, chunk.getCursor());  // counted, nothing stored
    EXPECT_EQ(nullptr, chunk.getWords());
}

TEST_F(ChunkTest, TheHeaderReaderAcceptsFourIdsAndNamesTheApplicationForOthers) {
    struct Case {
        std::int32_t id;
        bool accepted;
    };
    const Case cases[] = {{26101977, true},  {26101978, true},  {26453980, true}, {26453981, true},
                          {26453978, false}, {26101979, false}, {0, false},       {-1, false}};
    for (const Case& c : cases) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::to_string(c.id) + (quiet ? " quiet" : ""));
            sink.messages.clear();
            // Header of total 5, version 9, tempo 98.5 and rate 48000, then 77 as the first body
            // word.
            auto chunk = chunkOf({5u, 9u, bits(98.5f), bits(48000.0f), static_cast<std::uint32_t>(c.id), 77u});
            EXPECT_EQ(c.accepted, chunk->readHeader(quiet));
            // The header fields are stored even when the id is refused.
            EXPECT_EQ(c.id, chunk->getFormatId());
            EXPECT_EQ(9, chunk->getPresetVersion());
            EXPECT_EQ(98.5f, chunk->getTempo());
            EXPECT_EQ(48000.0f, chunk->getSampleRate());
            if (c.accepted) {
                EXPECT_EQ(5u, chunk->getCursor());
                EXPECT_EQ(77, chunk->getInt());
            }
            // A refused id yields one message only when quiet is false.
            if (c.accepted || quiet) {
                EXPECT_TRUE(sink.messages.empty());
            } else {
                ASSERT_EQ(1u, sink.messages.size());
                EXPECT_EQ("Stepcairn", sink.messages[0].title);
                EXPECT_EQ(kInvalid, sink.messages[0].text);
            }
        }
    }
}

TEST_F(ChunkTest, AnEmptyTextReadsAsNullAsEmptyOrAsNoChange) {
    for (const char* stored : {"", static_cast<const char*>(nullptr)}) {
        ItemWriter writer;
        // Three copies, so each reader overload below gets one; the 9 after them shows that each
        // read consumed only the zero length word.
        writer.items = [&](ZMChunk& c) {
            c.addString(stored);
            c.addString(stored);
            c.addString(stored);
            c.addInt(9);
        };
        ZMChunk chunk;
        ASSERT_TRUE(saveClass(&writer, chunk));
        ASSERT_TRUE(chunk.readHeader(true));
        EXPECT_EQ(nullptr, chunk.getString());
        char buffer[8] = "junk";
        EXPECT_TRUE(chunk.getString(buffer));
        EXPECT_STREQ("", buffer);
        std::string kept = "old";
        EXPECT_TRUE(chunk.getString(kept));
        EXPECT_EQ("old", kept);
        EXPECT_EQ(9, chunk.getInt());
    }
}

TEST_F(ChunkTest, RawReadsAdvanceRoundedDownAndBlockReadsRoundedUp) {
    for (unsigned n = 0; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // Bytes 0 to 15 in order, so each copied byte can be checked against its index.
        auto chunk = chunkOf({0x03020100u, 0x07060504u, 0x0B0A0908u, 0x0F0E0D0Cu});
        char raw[9];
        ASSERT_TRUE(chunk->readNextBytes(raw, n));
        // Raw reads advance whole words only, rounding down: n = 5 leaves the cursor at 1, n = 3
        // at 0.
        EXPECT_EQ(n / 4, chunk->getCursor());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_EQ(static_cast<char>(i), raw[i]);
        chunk->setCursor(0);
        ASSERT_TRUE(chunk->getString(raw, static_cast<int>(n)));
        EXPECT_EQ(n / 4, chunk->getCursor());
        chunk->setCursor(0);
        unsigned char block[9];
        ASSERT_TRUE(chunk->getBytes(block, n));
        // Block reads round up instead: n = 5 moves the cursor to 2 and n = 1 to 1.
        EXPECT_EQ((n + 3) / 4, chunk->getCursor());
    }
}

TEST_F(ChunkTest, SaveClassUsesTheChunksTempoAndSampleRateAndReportsMismatchedPasses) {
    ZMChunk chunk;
    // saveClass puts these values into the header instead of the fresh 120 and 44100.
    chunk.setTempo(133.0f);
    chunk.setSampleRate(96000.0f);
    ItemWriter writer;
    writer.items = [](ZMChunk& c) { c.addInt(1); };
    ASSERT_TRUE(saveClass(&writer, chunk));
    EXPECT_EQ(header(6)[1], chunk.getWords()[1]);
    EXPECT_EQ(bits(133.0f), chunk.getWords()[2]);
    EXPECT_EQ(bits(96000.0f), chunk.getWords()[3]);
    EXPECT_EQ(ZMChunk::kFormatPlain, chunk.getFormatId());

    // A writer that appends more in its second pass must not write past the block.
    ItemWriter greedy;
    // The counting pass (calls == 1) appends one 2-word string, so the block has 5 + 2 = 7 words;
    // the second pass wants 9, so saveClass flags overrun and fails.
    greedy.items = [&](ZMChunk& c) {
        for (int i = 0; i < greedy.calls; ++i)
            c.addString("more");
    };
    ZMChunk other;
    EXPECT_FALSE(saveClass(&greedy, other));
    EXPECT_TRUE(other.hasOverrun());
    EXPECT_EQ(7u, other.getBlockWords());
}

TEST_F(ChunkTest, LoadFromFileReadsTheWholeFileAndKeepsTheOldBlockWhenItCannot) {
    TempDir dir;
    // good.zmS has an accepted id and total 7; bad.zmS has an id that the header reader refuses.
    writeFileWords(dir.file("good.zmS"), concat(header(7, 26101978), {1u, 2u}));
    writeFileWords(dir.file("bad.zmS"), concat(header(6, 12345), {1u}));
    writeFileBytes(dir.file("empty.zmS"), {});

    ZMChunk chunk;
    ASSERT_TRUE(chunk.LoadFromFile(dir.file("good.zmS").c_str()));
    EXPECT_TRUE(chunk.isLoaded());
    EXPECT_EQ(7u, chunk.getBlockWords());
    EXPECT_EQ(26101978, chunk.getFormatId());
    // A successful load also reads the header, leaving the cursor on the first body word.
    EXPECT_EQ(1, chunk.getInt());

    // A null path, an empty path and "a" are refused, as are a missing and an empty file, and none
    // of them replaces the block already loaded.
    for (const char* path : {static_cast<const char*>(nullptr), "", "a"})
        EXPECT_FALSE(chunk.LoadFromFile(path));
    EXPECT_FALSE(chunk.LoadFromFile(dir.file("missing.zmS").c_str()));
    EXPECT_FALSE(chunk.LoadFromFile(dir.file("empty.zmS").c_str()));
    EXPECT_EQ(7u, chunk.getBlockWords());  // still the good file's words
    EXPECT_TRUE(sink.messages.empty());

    // With quiet true the refused id posts nothing; without it, kInvalid is posted exactly once.
    EXPECT_FALSE(chunk.LoadFromFile(dir.file("bad.zmS").c_str(), true));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_FALSE(chunk.LoadFromFile(dir.file("bad.zmS").c_str()));
    EXPECT_EQ(std::vector<std::string>{kInvalid}, sink.texts());
}

// A preset, program list or any chunk file named by the user may be a FIFO,
// socket, device or folder: both file readers answer false at once (a FIFO
// would block the thread for ever), quietly, keeping what they held.
TEST_F(ChunkTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    writeFileWords(dir.file("good.zmS"), concat(header(7, 26101977), {1u, 2u}));
    // SpecialFiles makes the FIFO, socket, device and folder entries that paths() lists.
    testsupport::SpecialFiles special(dir.path(), ".zmS");
    ZMChunk chunk;
    ASSERT_TRUE(chunk.LoadFromFile(dir.file("good.zmS").c_str()));
    for (const std::string& path : special.paths()) {
        const auto loadBoth = [&] {
            EXPECT_FALSE(chunk.LoadFromFile(path.c_str())) << path;
            ZMStreamChunk stream;
            EXPECT_FALSE(stream.LoadFromFile(path.c_str())) << path;
            EXPECT_FALSE(stream.isOpenForRead()) << path;
        };
        // returnsWithoutBlocking runs both loads and fails the check if they do not return.
        EXPECT_TRUE(testsupport::returnsWithoutBlocking(special.fifo, loadBoth)) << path;
        EXPECT_EQ(7u, chunk.getBlockWords()) << path;
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ChunkTest, WrappedWordsAreNeverFreedAndMayBeUnaligned) {
    // The host's bytes: a header at an odd address.
    std::vector<unsigned char> host(4 * 6 + 1);
    const Words words = concat(header(6), {42u});
    std::memcpy(host.data() + 1, words.data(), 24);
    {
        ZMChunk chunk;
        // Wraps the host's bytes in place; the reads below go through this unaligned pointer.
        chunk.attachExternal(host.data() + 1, 6);
        ASSERT_TRUE(chunk.readHeader(true));
        EXPECT_EQ(42, chunk.getInt());
    }  // destruction leaves the host's bytes alone (ASan would report a bad free)
    ZMChunk copy;
    // 25 bytes copy to 6 whole words.
    ASSERT_TRUE(copy.assignCopy(host.data() + 1, 25));  // a trailing partial word is dropped
    EXPECT_EQ(6u, copy.getBlockWords());
    EXPECT_TRUE(copy.readHeader(true));
}

// ---------------------------------------------------------------- hostile input

namespace {

// The same words as a memory block and as a file read by the file chunk.
enum class Source { Memory, File };

// Keeps the temporary folder alive as long as the chunk, so the file exists while the chunk is
// used.
struct Opened {
    TempDir dir;
    std::unique_ptr<ZMChunk> chunk;
};

std::unique_ptr<Opened> openSource(Source source, const Words& words) {
    auto o = std::make_unique<Opened>();
    // The memory chunk needs its header read explicitly, while the file chunk's LoadFromFile has
    // already read it; both leave the cursor on the first body word.
    if (source == Source::Memory) {
        o->chunk = chunkOf(words);
        EXPECT_TRUE(o->chunk->readHeader(true));
    } else {
        writeFileWords(o->dir.file("in.zmS"), words);
        auto stream = std::make_unique<ZMStreamChunk>();
        EXPECT_TRUE(stream->LoadFromFile(o->dir.file("in.zmS").c_str()));
        // A ZMStreamChunk goes into a ZMChunk pointer, so the reads below run through the base
        // class interface.
        o->chunk = std::move(stream);
    }
    return o;
}

const char* name(Source s) {
    return s == Source::Memory ? "memory" : "file";
}

}  // namespace

TEST_F(ChunkTest, InputsShorterThanAHeaderAreRefusedWithoutReadingPastThem) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // A 3-word block whose total also says 3, 7 bytes, and 19 bytes (one short of a 20-byte
    // header); copying drops the partial word, leaving 3, 1 and 4 words, all shorter than a
    // header.
    std::vector<unsigned char> twelve(12), seven(7), nineteen(19);
    const Words three = {3u, 15u, bits(120.0f)};
    std::memcpy(twelve.data(), three.data(), 12);
    std::memcpy(seven.data(), three.data(), 7);
    const Words full = header(5);
    std::memcpy(nineteen.data(), full.data(), 19);
    const Case cases[] = {{"3-word block", twelve}, {"7-byte file", seven}, {"19-byte file", nineteen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("short.zmS");
        writeFileBytes(path, c.bytes);

        ZMChunk fromBytes;
        ASSERT_TRUE(fromBytes.assignCopy(c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(fromBytes.readHeader(true));
        EXPECT_TRUE(fromBytes.hasOverrun());
        // Refusal sets overrun and leaves the fields as they were, and later reads yield 0 or
        // nullptr.
        EXPECT_EQ(ZMChunk::kFormatFresh, fromBytes.getFormatId());  // fields untouched
        EXPECT_EQ(0, fromBytes.getInt());
        EXPECT_EQ(nullptr, fromBytes.getString());

        ZMChunk loaded;
        EXPECT_FALSE(loaded.LoadFromFile(path.c_str(), true));
        EXPECT_TRUE(loaded.hasOverrun());

        sink.messages.clear();
        // Only this load leaves quiet off, so only this one posts kInvalid.
        ZMStreamChunk stream;
        EXPECT_FALSE(stream.LoadFromFile(path.c_str()));
        EXPECT_TRUE(stream.hasOverrun());
        EXPECT_EQ(0, stream.getInt());
        EXPECT_EQ(0, stream.readNext4Bytes());
        EXPECT_EQ(std::vector<std::string>{kInvalid}, sink.texts());
    }
}

TEST_F(ChunkTest, StoredLengthsAreCheckedAgainstWhatIsLeftBeforeAnythingIsRead) {
    enum Reader { NewArray, Buffer, StdString };
    struct Case {
        const char* name;
        Words body;
        bool overrun;      // the length does not fit what is left
        std::string text;  // what a reader that succeeded yields
        int nextInt;       // the int after the text when it fits
    };
    // Length 0x7fffffff exceeds what is left; INT_MIN and -5 read as empty text with no overrun,
    // so the next word becomes the next int; a length of 5 needs two words but has one.
    const Case cases[] = {
        {"length 0x7fffffff", {0x7FFFFFFFu, 0x41414141u}, true, "", 0},
        {"length INT_MIN", {0x80000000u, 0x41414141u}, false, "", 0x41414141},
        {"length -5", {static_cast<std::uint32_t>(-5), 0x41414141u}, false, "", 0x41414141},
        {"pad word missing", {5u, 0x44434241u}, true, "", 0},
        {"length word missing", {}, true, "", 0},
        {"text that fits", {5u, 0x44434241u, 0x45u, 99u}, false, "ABCDE", 99},
    };
    for (Source source : {Source::Memory, Source::File}) {
        for (const Case& c : cases) {
            for (Reader reader : {NewArray, Buffer, StdString}) {
                SCOPED_TRACE(std::string(name(source)) + ", " + c.name + ", reader " + std::to_string(reader));
                auto o = openSource(source, concat(header(5 + c.body.size()), c.body));
                ZMChunk& chunk = *o->chunk;
                bool ok = false;
                std::string got;
                if (reader == NewArray) {
                    std::unique_ptr<char[]> s(chunk.getString());
                    // The array reader has no success result, so success is taken from the overrun
                    // flag.
                    ok = !chunk.hasOverrun();
                    got = s ? s.get() : "";
                    EXPECT_EQ(c.text.empty(), s == nullptr);
                } else if (reader == Buffer) {
                    auto buffer = std::make_unique<char[]>(16);  // exact heap size for ASan
                    std::strcpy(buffer.get(), "old");
                    ok = chunk.getStringInto(buffer.get(), 16);
                    got = buffer.get();
                    // On empty text the file chunk keeps "old" in the buffer while the memory
                    // chunk writes an empty string.
                    if (source == Source::File && !c.overrun && c.text.empty()) {
                        EXPECT_STREQ("old", buffer.get());  // the file chunk leaves it as it was
                    } else {
                        EXPECT_EQ(c.text, got);
                    }
                    // got is set to the expected text, so the shared checks below test only ok,
                    // overrun and the next int for this reader.
                    got = c.text;
                } else {
                    got = "old";
                    ok = chunk.getString(got);
                    if (c.text.empty()) {
                        EXPECT_EQ("old", got);
                    }
                    got = c.text;
                }
                EXPECT_EQ(!c.overrun, ok);
                EXPECT_EQ(c.overrun, chunk.hasOverrun());
                EXPECT_EQ(c.text, got);
                // After an overrun the next int reads as 0, which is why those cases expect 0.
                EXPECT_EQ(c.nextInt, chunk.getInt());
            }
        }
    }
}

TEST_F(ChunkTest, ATextLongerThanTheDestinationIsCutAndTheCursorMovesPastItAll) {
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(name(source));
        // "ABCDEFGHIJ", then 77
        auto o = openSource(source, concat(header(10), {10u, 0x44434241u, 0x48474645u, 0x4A49u, 77u}));
        auto buffer = std::make_unique<char[]>(4);
        // The 4-char buffer holds "ABC" and the terminator; the cut makes the read return false
        // but sets no overrun, and the cursor still skips all three text words.
        EXPECT_FALSE(o->chunk->getStringInto(buffer.get(), 4));
        EXPECT_STREQ("ABC", buffer.get());
        EXPECT_FALSE(o->chunk->hasOverrun());
        EXPECT_EQ(77, o->chunk->getInt());
        EXPECT_FALSE(o->chunk->hasOverrun());
    }
}

TEST_F(ChunkTest, ReadsPastTheEndReturnZeroAndLeaveBuffersAlone) {
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(name(source));
        auto o = openSource(source, concat(header(8), {1u, 2u, 3u}));
        ZMChunk& chunk = *o->chunk;
        EXPECT_EQ(3u, chunk.wordsLeft());
        ZMBitfield128 set(9, 9, 9, 9);
        // A bitfield needs four words and only three are left: it fails, zeroes set and flags
        // overrun.
        EXPECT_FALSE(chunk.get128Bit(set));  // 3 words left
        EXPECT_EQ(ZMBitfield128(), set);
        EXPECT_TRUE(chunk.hasOverrun());
        EXPECT_EQ(0.0f, chunk.getFloat());
        int i = 5;
        EXPECT_FALSE(chunk.getInt(i));
        EXPECT_EQ(0, i);
        // Clears the flag so the raw read's failure can be seen on its own; it leaves raw
        // untouched and sets the flag again.
        chunk.clearOverrun();
        char raw[4] = {'k', 'e', 'e', 'p'};
        EXPECT_FALSE(chunk.readNextBytes(raw, 4));
        EXPECT_EQ(0, std::memcmp(raw, "keep", 4));
        EXPECT_TRUE(chunk.hasOverrun());
    }
    // A stored block length far beyond the block: getBytes refuses before copying.
    auto chunk = chunkOf(concat(header(7), {0x7FFFFFFFu, 0x01020304u}));
    ASSERT_TRUE(chunk->readHeader(true));
    const int length = chunk->getInt();
    // 4 bytes are left against a stored length of 0x7fffffff.
    EXPECT_LT(chunk->wordsLeft() * 4u, static_cast<unsigned>(length));
    unsigned char small[4] = {7, 7, 7, 7};
    EXPECT_FALSE(chunk->getBytes(small, static_cast<unsigned>(length)));
    EXPECT_EQ(7, small[0]);
    EXPECT_TRUE(chunk->hasOverrun());
    // The failed read also moves the cursor to the end, so nothing after it can read stale words.
    EXPECT_EQ(0u, chunk->wordsLeft());
}
