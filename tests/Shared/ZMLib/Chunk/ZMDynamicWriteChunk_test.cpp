/*
 * Exercises a growable block chunk from three sides. A table of append cases fixes the capacity
 * reached after each growth and checks that earlier ints survive it. A counting-only run shows
 * which words still land in the buffer. A class saved through saveClass then reads back after its
 * header.
 */
#include "Shared/ZMLib/Chunk/ZMDynamicWriteChunk.h"
#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "tests/support/ScopedZMLIBValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(ZMDynamicWriteChunk, GrowsByDoublingFrom128AndKeepsWhatWasWritten) {
    // Doubling goes 128, 256, 512, and only 512 holds these 501 words.
    const std::string big(2000, 'z');  // 1 + 500 words
    struct Case {
        const char* name;
        std::uint32_t initial;
        // These ints are written first, so the append starts at that cursor, and their values are
        // rechecked after any growth.
        int intsBefore;
        std::function<void(ZMDynamicWriteChunk&)> append;
        std::uint32_t capacity;
    };
    // Growth happens once the cursor reaches the capacity: 127 + 1 = 128 doubles to 256, 126 + 1 =
    // 127 stays at 128, and 124 + 4 bitfield words = 128 doubles.
    const Case cases[] = {
        {"first int into an empty chunk", 0, 0, [](ZMDynamicWriteChunk& c) { c.addInt(1); }, 128},
        {"2,000-byte text into 128 words", 128, 0, [&](ZMDynamicWriteChunk& c) { c.addString(big.c_str()); }, 512},
        {"2,000-byte text into an empty chunk", 0, 0, [&](ZMDynamicWriteChunk& c) { c.addString(big.c_str()); }, 512},
        {"reaching the capacity doubles it", 128, 127, [](ZMDynamicWriteChunk& c) { c.addFloat(2.0f); }, 256},
        {"one word below it does not", 128, 126, [](ZMDynamicWriteChunk& c) { c.addInt(2); }, 128},
        {"a bitfield at the edge", 128, 124, [](ZMDynamicWriteChunk& c) { c.add128Bit(ZMBitfield128(1, 2, 3, 4)); },
         256},
        {"raw bytes", 0, 0,
         [](ZMDynamicWriteChunk& c) {
             // 1024 bytes are exactly 256 words, and reaching 256 doubles again, so the capacity
             // ends at 512.
             std::string s(1024, 'r');
             c.writeBytes(s.data(), 1024);
         },
         512},
        {"a byte block", 128, 0,
         [](ZMDynamicWriteChunk& c) {
             std::string s(600, 'b');
             // 600 bytes take a length word and 150 data words, 151 in all, which one doubling
             // from 128 covers.
             c.addBytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
         },
         256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZMDynamicWriteChunk chunk(c.initial);
        EXPECT_EQ(ZMChunk::kGrowableBlock, chunk.getKind());
        EXPECT_FALSE(chunk.isCountOnly());
        for (int i = 0; i < c.intsBefore; ++i)
            chunk.addInt(i * 3);
        c.append(chunk);
        EXPECT_EQ(c.capacity, chunk.getCapacity());
        EXPECT_FALSE(chunk.hasOverrun());
        for (int i = 0; i < c.intsBefore; ++i)
            ASSERT_EQ(static_cast<std::uint32_t>(i * 3), chunk.getWords()[i]);
    }
}

TEST(ZMDynamicWriteChunk, IntsAndFloatsStoreEvenWhileCountingTextsDoNot) {
    ZMDynamicWriteChunk chunk(4);
    chunk.setCountOnly(true);
    chunk.addInt(11);
    chunk.addFloat(1.0f);
    chunk.addString("abcdefgh");  // 3 words, grows; only the length word (an int) is stored
    chunk.addInt(12);
    // One int, one float, three text words and one more int make 6; passing the capacity of 4
    // doubled it once to 8.
    EXPECT_EQ(6u, chunk.getCursor());
    EXPECT_EQ(8u, chunk.getCapacity());
    EXPECT_EQ(11u, chunk.getWords()[0]);
    EXPECT_EQ(0x3F800000u, chunk.getWords()[1]);
    EXPECT_EQ(8u, chunk.getWords()[2]);
    // The two text words were only counted, never written, so they read zero.
    EXPECT_EQ(0u, chunk.getWords()[3]);
    EXPECT_EQ(0u, chunk.getWords()[4]);
    EXPECT_EQ(12u, chunk.getWords()[5]);
}

TEST(ZMDynamicWriteChunk, ASinglePassSnapshotReadsBack) {
    testsupport::ScopedZMLIBValues values("Stepcairn", 15);
    struct Section : ZMChunkableClass {
        int read(ZMChunk& c, bool) override { return c.getInt() == 554534 ? 1 : 0; }
        void write(ZMChunk& c) override {
            c.addInt(554534);
            c.addString("name");
        }
    } section;
    ZMDynamicWriteChunk chunk(1200);
    ASSERT_TRUE(saveClass(&section, chunk));
    // The int and the two words of "name" are three of these 8.
    EXPECT_EQ(8, chunk.getTotalWords());
    // The header must be passed before the section's own read, which expects 554534 as the next
    // word.
    ASSERT_TRUE(chunk.readHeader(true));
    EXPECT_EQ(1, section.read(chunk, false));
    std::string name;
    EXPECT_TRUE(chunk.getString(name));
    EXPECT_EQ("name", name);
}
