/*
 * Exercises ZMBtnLine, a grid of buttons addressed row then column, against a ZMSystemInfo owned
 * by the fixture. The helpers read and write whole rows through getValue and setValue, and build
 * saved blocks word by word that testsupport loads into a ZMChunk for read. Stepping and
 * initialising are checked by value. Randomize and mutate are checked by replaying the same ZMLIB
 * draws from a fixed randStart. Read is checked case by case for shape, size lock and keep,
 * against ZMListLine blocks, and for refusing every malformed or shortened block while leaving the
 * line unchanged.
 */
#include "Shared/ZMLib/Grid/ZMBtnLine.h"

#include "Shared/ZMLib/Grid/ZMListLine.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/GridModelStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using testsupport::LineState;
using testsupport::stateOf;
using testsupport::word;
using testsupport::Words;

namespace {

// Only columnCount columns are read, so a line with no columns gives an empty vector.
std::vector<float> rowOf(const ZMBtnLine& line, std::uint64_t row) {
    std::vector<float> v;
    for (std::uint64_t c = 0; c < line.columnCount; ++c)
        v.push_back(line.getValue(row, c));
    return v;
}

// Writes just values.size() columns; a shorter vector leaves the rest of the row alone.
void fillRow(ZMBtnLine& line, std::uint64_t row, const std::vector<float>& values) {
    for (std::uint64_t c = 0; c < values.size(); ++c)
        line.setValue(row, c, values[c]);
}

// For example, counting(4, 1) gives {1, 2, 3, 4}.
std::vector<float> counting(int n, float start = 0.0f) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(start + static_cast<float>(i));
    return v;
}

// A saved line: the six header words and the values.
Words lineBlock(int rows, int columns, int maxValue, const std::vector<float>& values) {
    // Rows come before columns here, and the values follow row by row: in the read cases,
    // counting(16, 1) as a 2 x 8 block puts 1 .. 8 in row 0.
    Words w = {word(ZMBtnLine::kChunkTag), word(1), word(rows), word(columns), word(0), word(maxValue)};
    for (float v : values)
        w.push_back(word(v));
    return w;
}

class BtnLineTest : public testing::Test {
protected:
    testsupport::GridModelScope scope;
    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
};

}  // namespace

// incValue and deIncValue act on currentRow and wrap between 0 and maxValue. Each list records the
// value before its step, so five steps up from 0 end on 1 and five steps down end on 3.
TEST_F(BtnLineTest, ButtonsStepThroughZeroToMaxValue) {
    ZMBtnLine line(&info);
    ASSERT_TRUE(line.init(4, 2));
    line.maxValue = 3.0f;
    line.currentRow = 1;
    std::vector<float> up, down;
    for (int i = 0; i < 5; ++i) {
        up.push_back(line.getValue(1, 0));
        line.incValue(0);
        down.push_back(line.getValue(1, 1));
        line.deIncValue(1);
    }
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 0}), up);
    EXPECT_EQ((std::vector<float>{0, 3, 2, 1, 0}), down);
    EXPECT_EQ(std::vector<float>(4, 0.0f), rowOf(line, 0));
    // A column past the end and a currentRow past the two rows are both ignored, so the buttons,
    // listed row by row, still show only row 1's {1, 3}.
    line.incValue(4);  // no such button
    line.currentRow = 2;
    line.incValue(0);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 1, 3, 0, 0}), stateOf(line).buttons);
}

TEST_F(BtnLineTest, InitialisingWritesTheDefaultOrAnAlternatingPattern) {
    const struct {
        bool alternate;
        float defaultValue;
        std::vector<float> expected;
    } cases[] = {
        {true, 1.0f, {0, 1, 0, 1, 0}},
        {true, 0.0f, {1, 0, 1, 0, 1}},
        {false, 2.0f, {2, 2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        ZMBtnLine line(&info);
        ASSERT_TRUE(line.init(5, 1));
        // With alternateInit, both traced defaults give odd columns the default and even columns
        // the other of 0 and 1; without it, every button takes the default.
        line.alternateInit = c.alternate;
        line.defaultValue = c.defaultValue;
        line.doDimensionalInit();
        EXPECT_EQ(c.expected, rowOf(line, 0)) << c.alternate << " " << c.defaultValue;
        // Overwriting with 7 first shows that doFullInit rewrites the same pattern rather than
        // keeping the old values.
        fillRow(line, 0, std::vector<float>(5, 7.0f));
        line.doFullInit();
        EXPECT_EQ(c.expected, rowOf(line, 0));
    }
}

TEST_F(BtnLineTest, ShiftsAndPasteStayInsideBothLines) {
    using Op = std::function<void(ZMBtnLine&)>;
    const struct {
        const char* name;
        Op op;
        std::vector<float> expected;
    } cases[] = {
        {"leftShift(0, 0)", [](ZMBtnLine& l) { l.leftShift(0, 0); }, {1, 2, 3, 4, 5, 0}},
        {"rightShift(0, 0)", [](ZMBtnLine& l) { l.rightShift(0, 0); }, {5, 0, 1, 2, 3, 4}},
        {"leftShift(1, 4)", [](ZMBtnLine& l) { l.doDimensionalLeftShift(1, 4); }, {0, 2, 3, 1, 4, 5}},
        {"rightShift(1, 4)", [](ZMBtnLine& l) { l.doDimensionalRightShift(1, 4); }, {0, 3, 1, 2, 4, 5}},
        {"rightShift(4, 9)", [](ZMBtnLine& l) { l.rightShift(4, 9); }, {0, 1, 2, 3, 4, 5}},
        {"paste of 3 buttons", [](ZMBtnLine& l) { l.paste(0, 0); }, {7, 8, 9, 7, 8, 9}},
        {"paste into 2 .. 5", [](ZMBtnLine& l) { l.paste(2, 5); }, {0, 1, 7, 8, 9, 5}},
        {"paste past the end", [](ZMBtnLine& l) { l.paste(4, 7); }, {0, 1, 2, 3, 4, 5}},
        {"dimensional paste without a clone", [](ZMBtnLine& l) { l.doDimensionalPaste(0, 0); }, {0, 1, 2, 3, 4, 5}},
    };
    // Shift and paste ranges run from start up to, not including, end, so leftShift(1, 4) rotates
    // only columns 1 to 3. The clipboard line copies from its currentRow, row 1, under copyId 1,
    // which each target also uses, and paste repeats {7, 8, 9} across its range.
    ZMBtnLine clip(&info);
    ASSERT_TRUE(clip.init(3, 2));
    clip.currentRow = 1;
    fillRow(clip, 1, {7, 8, 9});
    clip.copyId = 1;
    clip.copy(0, 0);
    for (const auto& c : cases) {
        ZMBtnLine line(&info);
        ASSERT_TRUE(line.init(6, 1));
        fillRow(line, 0, counting(6));
        line.copyId = 1;
        // No dimensional copy was ever made under id 1, so the dimensional paste finds nothing and
        // leaves 0 .. 5.
        line.dimensionalCopyId = 1;
        c.op(line);
        EXPECT_EQ(c.expected, rowOf(line, 0)) << c.name;
    }
}

TEST_F(BtnLineTest, RandomDrawsAsCounted) {
    for (float emptyChance : {0.0f, 1.0f, 0.3f}) {
        SCOPED_TRACE(emptyChance);
        ZMBtnLine line(&info);
        ASSERT_TRUE(line.init(32, 1));
        line.maxValue = 4.0f;
        line.emptyChance = emptyChance;
        // Seeding both the replay and randomize with 8080 makes their draw sequences the same.
        ZMLIB::randStart = 8080;
        std::vector<float> expected;
        for (int i = 0; i < 32; ++i) {
            const float r1 = ZMLIB::getRandValue(0);
            int v = static_cast<int>(r1 * 4.0f + 0.5f);
            if (emptyChance != 0.0f)
                v = r1 > emptyChance ? static_cast<int>(ZMLIB::getRandValue(0) * 4.0f + 0.5f) : 0;
            expected.push_back(static_cast<float>(v));
        }
        const std::int32_t after = ZMLIB::randStart;
        ZMLIB::randStart = 8080;
        line.doDimensionalRandomize();
        // An equal randStart afterwards shows the line made exactly as many draws as the replay,
        // including a skipped second draw for each empty button.
        EXPECT_EQ(after, ZMLIB::randStart);
        EXPECT_EQ(expected, rowOf(line, 0));
    }

    // mutate: a draw per non-zero button, each value moved as the formula
    // says; with maxValue 1 an on button stays on.
    const struct {
        float maxValue;
        std::vector<float> before;
    } mutations[] = {{1.0f, {1, 0, 1, 1, 0}}, {6.0f, {0, 5, 2, 0, -1}}};
    for (const auto& m : mutations) {
        ZMBtnLine line(&info);
        ASSERT_TRUE(line.init(5, 1));
        line.maxValue = m.maxValue;
        fillRow(line, 0, m.before);
        // mutatedRow works out the expected row from seed x and leaves x where the line's draws
        // should leave randStart.
        std::int32_t x = 5;
        const std::vector<float> expected = testsupport::mutatedRow(m.before, m.maxValue, x);
        ZMLIB::randStart = 5;
        line.mutate();
        EXPECT_EQ(x, ZMLIB::randStart) << m.maxValue;
        const auto mutated = rowOf(line, 0);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(expected[k], mutated[k]) << m.maxValue << " " << k;
            if (m.maxValue == 1.0f) {
                EXPECT_EQ(m.before[k], mutated[k]);
            }
        }
    }

    // Repeated mutation reaches the top step (maxValue - 1 up to maxValue)
    // and never leaves 0 ... maxValue.
    ZMBtnLine walk(&info);
    ASSERT_TRUE(walk.init(16, 1));
    walk.maxValue = 3.0f;
    fillRow(walk, 0, std::vector<float>(16, 1.0f));
    const float highest =
        testsupport::highestOverMutations(walk, 40, [](const ZMBtnLine& line) { return rowOf(line, 0); });
    EXPECT_GE(highest, 2.0f);
    EXPECT_LT(highest, 3.0f);
}

TEST_F(BtnLineTest, ReadTakesTheBlockAsTheLineAllows) {
    const struct {
        const char* name;
        Words words;
        bool locked, keep;
        std::uint64_t columns, rows;
        float maxValue;
        std::vector<float> row0;
    } cases[] = {
        {"locked 1 x 4 from 2 x 8", lineBlock(2, 8, 3, counting(16, 1)), true, false, 4, 1, 1, {1, 2, 3, 4}},
        {"unlocked 1 x 4 from 2 x 8",
         lineBlock(2, 8, 3, counting(16, 1)),
         false,
         false,
         8,
         2,
         3,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"locked from a smaller block", lineBlock(1, 2, 3, {8, 9}), true, false, 4, 1, 1, {8, 9, 0, 0}},
        {"0 rows, locked", lineBlock(0, 8, 3, {}), true, false, 4, 1, 1, {0, 0, 0, 0}},
        {"0 rows, unlocked", lineBlock(0, 8, 3, {}), false, false, 8, 0, 3, {}},
        {"0 columns", lineBlock(5, 0, 2, {}), false, false, 0, 5, 2, {}},
        {"keep", lineBlock(2, 8, 3, counting(16, 1)), false, true, 4, 1, 1, {0, 0, 0, 0}},
    };
    // Each case starts from a 1 x 4 line with its default maxValue. A locked line keeps that shape
    // and maxValue, fills what fits and zeroes the rest. An unlocked line takes the block's rows,
    // columns and maxValue.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZMBtnLine line(&info);
        ASSERT_TRUE(line.init(4, 1));
        line.sizeLock = c.locked;
        ZMChunk chunk;
        ASSERT_TRUE(testsupport::loadWords(chunk, c.words));
        EXPECT_EQ(ZMBtnLine::kReadOk, line.read(chunk, c.keep));
        // Whatever is used, read consumes the whole block, even for keep, which changes nothing
        // yet still answers kReadOk.
        EXPECT_EQ(c.words.size(), chunk.getCursor());
        EXPECT_EQ(c.columns, line.columnCount);
        EXPECT_EQ(c.rows, line.rowCount);
        EXPECT_EQ(c.maxValue, line.maxValue);
        // A line with no rows has no row 0 to compare, so the row check is skipped in those cases.
        if (line.rowCount > 0) {
            EXPECT_EQ(c.row0, rowOf(line, 0));
        }
    }

    // Non-finite values become the default; a round trip restores every button.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // This line is never initialised, so its 1 x 3 shape comes from the block alone. NaN becomes
    // the default 1, while 1e30, though huge, is finite and kept.
    ZMBtnLine line(&info);
    line.defaultValue = 1.0f;
    ZMChunk chunk;
    ASSERT_TRUE(testsupport::loadWords(chunk, lineBlock(1, 3, 2, {nan, 1e30f, 2})));
    EXPECT_EQ(ZMBtnLine::kReadOk, line.read(chunk, false));
    EXPECT_EQ((std::vector<float>{1, 1e30f, 2}), rowOf(line, 0));
    ZMBtnLine source(&info);
    ASSERT_TRUE(source.init(5, 3));
    source.maxValue = 4.0f;
    for (std::uint64_t r = 0; r < 3; ++r)
        fillRow(source, r, counting(5, static_cast<float>(r)));
    // Reloading the same chunk with the source's written words and reading again replaces the 1 x
    // 3 shape with the source's 5 x 3 one.
    ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::writtenWords([&](ZMChunk& c) { source.write(c); })));
    EXPECT_EQ(ZMBtnLine::kReadOk, line.read(chunk, false));
    EXPECT_EQ(stateOf(source), stateOf(line));
}

TEST_F(BtnLineTest, StepListBlocksReadBothWays) {
    ZMListLine list(&info);
    list.listSize = 17.0f;
    ASSERT_TRUE(list.init(16, 1));
    for (unsigned long c = 0; c < 16; ++c)
        list.setValue(0, c, static_cast<float>((c * 5) % 17));

    ZMBtnLine line(&info);
    ASSERT_TRUE(line.init(16, 1));
    line.sizeLock = true;
    line.maxValue = 16.0f;
    ZMChunk chunk;
    ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::writtenWords([&](ZMChunk& c) { list.write(c); })));
    EXPECT_EQ(ZMBtnLine::kReadOk, line.read(chunk, false));
    std::vector<float> listRow;
    for (unsigned long c = 0; c < 16; ++c)
        listRow.push_back(list.getValue(0, c));
    EXPECT_EQ(listRow, rowOf(line, 0));

    // Each column steps up once, so column 10 wraps from 16 to 0 before the line's block goes back
    // into the size-locked list.
    for (std::uint64_t c = 0; c < 16; ++c)
        line.incValue(c);
    ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::writtenWords([&](ZMChunk& c) { line.write(c); })));
    list.sizeLocked = true;
    EXPECT_EQ(ZMListLine::kReadOk, list.read(chunk, false));
    for (unsigned long c = 0; c < 16; ++c)
        EXPECT_EQ(line.getValue(0, c), list.getValue(0, c)) << c;
}

TEST_F(BtnLineTest, CorruptBlocksAreRefusedAndChangeNothing) {
    const struct {
        const char* name;
        Words words;
    } cases[] = {
        {"negative rows", lineBlock(-1, 16, 1, counting(16))},
        {"negative columns", lineBlock(1, -16, 1, counting(16))},
        {"2^20 + 1 rows", lineBlock((1 << 20) + 1, 0, 1, {})},
        {"2^20 + 1 columns", lineBlock(0, (1 << 20) + 1, 1, {})},
        {"2^16 x 2^16 buttons", lineBlock(1 << 16, 1 << 16, 1, counting(16))},
        {"words left + 1", lineBlock(1, 17, 1, counting(16))},
    };
    // Refused are negative sizes, either size above 2^20, a block of 2^32 buttons, 17 columns
    // backed by only 16 values, and each shortened copy of a valid block.
    ZMBtnLine source(&info);
    ASSERT_TRUE(source.init(3, 2));
    fillRow(source, 1, {1, 0, 1});
    const Words written = testsupport::writtenWords([&](ZMChunk& c) { source.write(c); });
    std::vector<std::pair<std::string, Words>> blocks;
    for (const auto& c : cases)
        blocks.emplace_back(c.name, c.words);
    // One shortened block for each word count below the written block's full length.
    for (std::size_t keep = 0; keep < written.size(); ++keep)
        blocks.emplace_back("cut after word " + std::to_string(keep), testsupport::cut(written, keep));

    // Neither a size lock nor keep lets a malformed block through: every combination must answer
    // kReadRefused and leave stateOf unchanged.
    for (bool locked : {false, true}) {
        for (bool keep : {false, true}) {
            for (const auto& [name, words] : blocks) {
                SCOPED_TRACE(testing::Message() << name << (locked ? ", locked" : "") << (keep ? ", keep" : ""));
                ZMBtnLine line(&info);
                ASSERT_TRUE(line.init(4, 2));
                line.sizeLock = locked;
                line.maxValue = 2.0f;
                fillRow(line, 0, {1, 2, 0, 1});
                const LineState before = stateOf(line);
                ZMChunk chunk;
                ASSERT_TRUE(testsupport::loadWords(chunk, words));
                EXPECT_EQ(ZMBtnLine::kReadRefused, line.read(chunk, keep));
                EXPECT_EQ(before, stateOf(line));
            }
        }
    }
}
