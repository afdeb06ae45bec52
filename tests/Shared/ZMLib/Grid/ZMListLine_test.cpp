/*
 * Tests ZMListLine, a grid of float cells, rows by columns, whose stepping wraps at listSize. The
 * tests cover its saved words and how read treats locked and unlocked sizes, skipping, non-finite
 * values and corrupt blocks, and the shifts and stepping on the edit row. They also cover paste
 * through the static copy helpers, random and mutate draws from ZMLIB::randStart, output of the
 * play row, init and deInit, and clones. The fixture saves randStart and restores it, clearing
 * both copy helpers after each test, because those statics outlive a single list. Snapshot holds
 * rows, columns and every cell, so a test can show that a call or refused read left a list
 * unchanged.
 */
#include "Shared/ZMLib/Grid/ZMListLine.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zmlistline_test {
namespace {

// Reads one row through getValue across the list's current column count.
std::vector<float> rowOf(const ZMListLine& list, unsigned long row) {
    std::vector<float> v;
    for (unsigned long c = 0; c < list.columns; ++c)
        v.push_back(list.getValue(row, c));
    return v;
}

std::vector<float> counting(int n, float start = 0.0f) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(start + static_cast<float>(i));
    return v;
}

void fillRow(ZMListLine& list, unsigned long row, const std::vector<float>& values) {
    for (unsigned long c = 0; c < values.size(); ++c)
        list.setValue(row, c, values[c]);
}

// Everything a reader could change.
struct Snapshot {
    unsigned long rows, columns;
    std::vector<std::vector<float>> cells;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const ZMListLine& list) {
    Snapshot s{list.rows, list.columns, {}};
    for (unsigned long r = 0; r < list.rows; ++r)
        s.cells.push_back(rowOf(list, r));
    return s;
}

// The int's bits are kept as they are, so -1 becomes 0xFFFFFFFF, which lets the tests store
// negative counts.
std::uint32_t word(int v) {
    return static_cast<std::uint32_t>(v);
}

// bit_cast stores a float as its exact 32-bit pattern, NaN and infinity included.
std::uint32_t word(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// A saved block: header words, then the values.
std::vector<std::uint32_t> block(int rows, int columns, const std::vector<float>& values) {
    // The sixth header word is where write puts listSize as an int (checked at 492). Blocks built
    // here carry 17 there.
    std::vector<std::uint32_t> w = {word(ZMListLine::kChunkTag), word(1), word(rows), word(columns), word(0), word(17)};
    for (float v : values)
        w.push_back(word(v));
    return w;
}

void load(ZMChunk& chunk, const std::vector<std::uint32_t>& words) {
    // assignCopy takes a byte count, 4 bytes per word.
    ASSERT_TRUE(chunk.assignCopy(words.data(), words.size() * 4));
}

class ListLineTest : public testing::Test {
protected:
    // randStart is global, so its value is saved here and put back in TearDown.
    void SetUp() override { savedRandStart = ZMLIB::randStart; }
    // Clearing both static copy helpers keeps one test's clipboard from reaching the next test's
    // paste.
    void TearDown() override {
        ZMLIB::randStart = savedRandStart;
        s_listlinetableCopyHelper.clear();
        s_listlineDimensionalCopyHelper.clear();
    }

    // An engine list: one row of 16 columns.
    void makeEngineList(ZMListLine& list, float size, const std::vector<float>& values) {
        // listSize must be set before init, which takes columns first and then rows.
        list.listSize = size;
        ASSERT_TRUE(list.init(16, 1));
        fillRow(list, 0, values);
    }

    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
    std::int32_t savedRandStart = 0;
};

}  // namespace

// A 1 x 16 list saves 6 header words plus 16 values, 22 words after the chunk header. Every word
// matches block() except word 5, which carries listSize 26.
TEST_F(ListLineTest, WriteOfAnEngineListGivesTwentyTwoWords) {
    ZMListLine list(&info);
    makeEngineList(list, 26.0f, counting(16, 3.0f));
    ZMChunk chunk;
    ASSERT_TRUE(saveClass(&list, chunk));
    ASSERT_EQ(ZMChunk::kHeaderWords + 22, chunk.getBlockWords());
    const std::uint32_t* w = chunk.getWords() + ZMChunk::kHeaderWords;
    const std::vector<std::uint32_t> expected = block(1, 16, counting(16, 3.0f));
    for (std::size_t i = 0; i < 22; ++i)
        EXPECT_EQ(i == 5 ? word(26) : expected[i], w[i]) << "word " << i;
}

// Unlocked, the list takes the block's 2 x 8 shape. Locked, it keeps 1 x 16, takes the 8
// overlapping cells of row 0 and leaves the other 8 at 5. In both cases the cursor ends at the
// block's end.
TEST_F(ListLineTest, ReadResizesAnUnlockedListAndFillsTheOverlapOfALockedOne) {
    ZMChunk chunk;
    load(chunk, block(2, 8, counting(16, 1.0f)));

    ZMListLine unlocked(&info);
    makeEngineList(unlocked, 17.0f, std::vector<float>(16, 5.0f));
    EXPECT_EQ(ZMListLine::kReadOk, unlocked.read(chunk, false));
    EXPECT_EQ(2u, unlocked.rows);
    EXPECT_EQ(8u, unlocked.columns);
    EXPECT_EQ(counting(8, 1.0f), rowOf(unlocked, 0));
    EXPECT_EQ(counting(8, 9.0f), rowOf(unlocked, 1));
    EXPECT_EQ(chunk.getBlockWords(), chunk.getCursor());

    ZMListLine locked(&info);
    makeEngineList(locked, 17.0f, std::vector<float>(16, 5.0f));
    locked.sizeLocked = true;
    // The same chunk is rewound so the locked list reads the identical block.
    chunk.setCursor(0);
    EXPECT_EQ(ZMListLine::kReadOk, locked.read(chunk, false));
    EXPECT_EQ(1u, locked.rows);
    EXPECT_EQ(16u, locked.columns);
    std::vector<float> expected = counting(8, 1.0f);
    expected.resize(16, 5.0f);
    EXPECT_EQ(expected, rowOf(locked, 0));
    EXPECT_EQ(chunk.getBlockWords(), chunk.getCursor());  // row 1 was read and dropped
}

TEST_F(ListLineTest, ReadVariants) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<std::uint32_t> words;
        bool locked;
        bool skip;
        unsigned long rows, columns;
        std::vector<float> row0;
    };
    std::vector<float> longer = counting(20, 1.0f);
    std::vector<float> withBad = counting(16);
    withBad[2] = nan;
    withBad[3] = inf;
    std::vector<float> cleaned = withBad;
    cleaned[2] = cleaned[3] = 4.0f;  // the list's default value
    const std::vector<float> before(16, 7.0f);
    // Cases cover a locked list keeping the first 16 of 20 values and NaN or infinity replaced by
    // defaultValue 4. A skip read consumes the block but keeps the 7s. A 0-row block leaves an
    // unlocked list with 0 rows and 16 columns, and a 0-column block leaves a locked list as it
    // was.
    const Case cases[] = {
        {"same size", block(1, 16, counting(16, 2.0f)), false, false, 1, 16, counting(16, 2.0f)},
        {"locked, longer row", block(1, 20, longer), true, false, 1, 16, counting(16, 1.0f)},
        {"non-finite values", block(1, 16, withBad), true, false, 1, 16, cleaned},
        {"skip", block(2, 8, counting(16)), false, true, 1, 16, before},
        {"no rows", block(0, 16, {}), false, false, 0, 16, {}},
        {"no columns, locked", block(3, 0, {}), true, false, 1, 16, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZMListLine list(&info);
        list.defaultValue = 4.0f;
        makeEngineList(list, 26.0f, before);
        list.sizeLocked = c.locked;
        ZMChunk chunk;
        load(chunk, c.words);
        EXPECT_EQ(ZMListLine::kReadOk, list.read(chunk, c.skip));
        // Every case must consume the whole block, so a following block would read correctly.
        EXPECT_EQ(c.words.size(), chunk.getCursor());
        EXPECT_EQ(c.rows, list.rows);
        EXPECT_EQ(c.columns, list.columns);
        if (list.rows > 0) {
            EXPECT_EQ(c.row0, rowOf(list, 0));
        }
    }
}

TEST_F(ListLineTest, WrittenListReadsBackWhole) {
    ZMListLine source(&info);
    source.listSize = 26.0f;
    ASSERT_TRUE(source.init(5, 3));
    for (unsigned long r = 0; r < 3; ++r)
        fillRow(source, r, counting(5, 10.0f * static_cast<float>(r)));
    ZMChunk chunk;
    ASSERT_TRUE(saveClass(&source, chunk));
    // saveClass also writes the chunk header, so readHeader moves the cursor past it before read
    // sees the block's own words.
    ASSERT_TRUE(chunk.readHeader(true));
    ZMListLine copy(&info);
    EXPECT_EQ(ZMListLine::kReadOk, copy.read(chunk, false));
    EXPECT_EQ(snapshotOf(source), snapshotOf(copy));
}

TEST_F(ListLineTest, CorruptBlocksAreRefusedAndChangeNothing) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"2^20 rows", block(1 << 20, 16, counting(16))},
        {"rows x columns beyond 32 bits", block(65536, 65537, counting(16))},
        {"largest counts", block(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), {})},
        // No values to read, yet rows or columns by the billion to allocate
        // and walk (found by fuzzing: the read ran for minutes).
        {"2^30 rows of no columns", block(1 << 30, 0, {})},
        {"2^30 columns of no rows", block(0, 1 << 30, {})},
        {"more rows than any list has", block((1 << 20) + 1, 0, {})},
        {"negative rows", block(-1, 16, counting(16))},
        {"negative columns", block(1, -16, counting(16))},
        {"too few values", block(1, 16, counting(10))},
        {"too few values for a second row", block(2, 8, counting(12))},
        {"cut inside the header", {word(ZMListLine::kChunkTag), word(1), word(1)}},
        {"empty block", {}},
    };
    // Each block is read twice, plain and with skip, on both unlocked and locked lists. Neither
    // read may return kReadOk or change the snapshot.
    for (bool locked : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (locked ? ", locked" : ", unlocked"));
            ZMListLine list(&info);
            makeEngineList(list, 26.0f, counting(16, 3.0f));
            list.sizeLocked = locked;
            const Snapshot before = snapshotOf(list);
            ZMChunk chunk;
            load(chunk, c.words);
            EXPECT_NE(ZMListLine::kReadOk, list.read(chunk, false));
            EXPECT_EQ(before, snapshotOf(list));
            // The cursor and the chunk's overrun mark are reset so the skip read starts on the
            // same words.
            chunk.setCursor(0);
            chunk.clearOverrun();
            EXPECT_NE(ZMListLine::kReadOk, list.read(chunk, true));
            EXPECT_EQ(before, snapshotOf(list));
        }
    }
}

TEST_F(ListLineTest, SteppingWrapsAtTheListSize) {
    // With listSize 17 the values run 0..16. Stepping up from 16 or anything above it gives 0, and
    // stepping down from 0 or below gives 16; 5 simply moves to 6 or 4.
    const struct {
        float value;
        bool up;
        float expected;
    } cases[] = {{16, true, 0}, {0, false, 16}, {5, true, 6}, {5, false, 4}, {-3, false, 16}, {20, true, 0}};
    for (const auto& c : cases) {
        ZMListLine list(&info);
        makeEngineList(list, 17.0f, std::vector<float>(16, c.value));
        if (c.up)
            list.incValue(3);
        else
            list.deIncValue(3);
        EXPECT_EQ(c.expected, list.getValue(0, 3)) << c.value << (c.up ? " up" : " down");
        // Column 4 keeps its value, so the step touched column 3 alone.
        EXPECT_EQ(c.value, list.getValue(0, 4));
    }
}

TEST_F(ListLineTest, ShiftsMoveTheEditRow) {
    auto with = [](std::vector<float> v, std::initializer_list<std::pair<int, float>> changes) {
        for (auto [i, x] : changes)
            v[static_cast<std::size_t>(i)] = x;
        return v;
    };
    const std::vector<float> row = counting(16);
    // This builds {1, 2, ..., 14, 0, 15}, with columns 0..14 rotated left by one and column 15
    // unmoved.
    std::vector<float> rotatedLeft15 = counting(15, 1.0f);
    rotatedLeft15.back() = 0.0f;
    rotatedLeft15.push_back(15.0f);
    // This builds {15, 0, 1, ..., 14}, the whole row rotated right by one.
    std::vector<float> rotatedRight = counting(15);
    rotatedRight.insert(rotatedRight.begin(), 15.0f);
    // Ranges are [from, to) over the edit row's columns. leftShift(2, 6) turns 2,3,4,5 into
    // 3,4,5,2 and rightShift gives 5,2,3,4. The reversed (5, 3) writes only column 2, and the
    // one-column (4, 5) changes nothing. downShift(0, 3) copies each column from its right
    // neighbour, giving 1,2,3, and upShift(14, 16) from its left, giving 13,14.
    const struct {
        const char* name;
        std::function<void(ZMListLine&)> op;
        std::vector<float> expected;
    } cases[] = {
        {"leftShift(0, 0)", [](ZMListLine& l) { l.leftShift(0, 0); }, rotatedLeft15},
        {"rightShift(0, 0)", [](ZMListLine& l) { l.rightShift(0, 0); }, rotatedRight},
        {"leftShift(2, 6)", [](ZMListLine& l) { l.leftShift(2, 6); }, with(row, {{2, 3}, {3, 4}, {4, 5}, {5, 2}})},
        {"rightShift(2, 6)", [](ZMListLine& l) { l.doDimensionalRightShift(2, 6); },
         with(row, {{2, 5}, {3, 2}, {4, 3}, {5, 4}})},
        {"leftShift(5, 3): only the last write", [](ZMListLine& l) { l.doDimensionalLeftShift(5, 3); },
         with(row, {{2, 5}})},
        {"rightShift(4, 5): nothing", [](ZMListLine& l) { l.rightShift(4, 5); }, row},
        {"downShift(0, 3)", [](ZMListLine& l) { l.downShift(0, 3); }, with(row, {{0, 1}, {1, 2}, {2, 3}})},
        {"upShift(14, 16)", [](ZMListLine& l) { l.upShift(14, 16); }, with(row, {{14, 13}, {15, 14}})},
        {"downShift(15, 14): nothing", [](ZMListLine& l) { l.downShift(15, 14); }, row},
        {"downShift(15, 40): existing columns only", [](ZMListLine& l) { l.downShift(15, 40); }, with(row, {{15, 0}})},
    };
    for (const auto& c : cases) {
        ZMListLine list(&info);
        makeEngineList(list, 16.0f, row);
        c.op(list);
        EXPECT_EQ(c.expected, rowOf(list, 0)) << c.name;
    }
}

// copy(0, 4) under id 7 holds 0..3 and doDimensionalCopy(4, 8) under id 8 holds 4..7, taken before
// the row is overwritten with 20s.
TEST_F(ListLineTest, PasteRepeatsAShortCopiedRange) {
    ZMListLine list(&info);
    makeEngineList(list, 26.0f, counting(16));
    list.copyId = 7;
    list.dimensionalCopyId = 8;
    list.copy(0, 4);
    list.doDimensionalCopy(4, 8);
    fillRow(list, 0, std::vector<float>(16, 20.0f));

    // paste(0, 0) fills all 16 columns by repeating the four copied values.
    list.paste(0, 0);
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i)
        for (float v : {0.0f, 1.0f, 2.0f, 3.0f})
            expected.push_back(v);
    EXPECT_EQ(expected, rowOf(list, 0));

    list.doDimensionalPaste(2, 7);
    // Columns 2..6 get 4 + (i - 2) % 4, that is 4, 5, 6, 7, 4, with the short range repeating from
    // its start.
    for (int i = 2; i < 7; ++i)
        expected[static_cast<std::size_t>(i)] = static_cast<float>(4 + (i - 2) % 4);
    EXPECT_EQ(expected, rowOf(list, 0));

    // Without an id nothing is copied or pasted.
    ZMListLine other(&info);
    makeEngineList(other, 26.0f, std::vector<float>(16, 9.0f));
    other.copy(0, 16);
    other.paste(0, 0);
    EXPECT_EQ(std::vector<float>(16, 9.0f), rowOf(other, 0));
    // The table helper still holds only the clone from copyId 7.
    EXPECT_EQ(1u, s_listlinetableCopyHelper.getNumClones());
}

// Pasting must use only columns that exist in the copied list, whatever range was asked for.
TEST_F(ListLineTest, PasteNeverReadsPastTheClonesRow) {
    ZMListLine small(&info);
    small.listSize = 26.0f;
    ASSERT_TRUE(small.init(4, 1));
    fillRow(small, 0, {10, 11, 12, 13});
    small.copyId = 3;
    const struct {
        unsigned long from, to;
        std::vector<float> row0;
    } cases[] = {
        {2, 12, {12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13, 12, 13}},
        {0, 0, {10, 11, 12, 13, 10, 11, 12, 13, 10, 11, 12, 13, 10, 11, 12, 13}},
        {6, 12, std::vector<float>(16, 1.0f)},  // nothing of the range exists
    };
    for (const auto& c : cases) {
        // doCopy is called on the helper directly, with the 4-column list as the source.
        s_listlinetableCopyHelper.doCopy(&small, c.from, c.to);
        ZMListLine list(&info);
        makeEngineList(list, 26.0f, std::vector<float>(16, 1.0f));
        list.copyId = 3;
        list.paste(0, 16);
        EXPECT_EQ(c.row0, rowOf(list, 0)) << c.from << ".." << c.to;
    }

    // A list never init'ed has no cells, so copying from it gives paste nothing and the row keeps
    // its 1s.
    ZMListLine empty(&info);
    empty.copyId = 3;
    s_listlinetableCopyHelper.doCopy(&empty, 0, 4);
    ZMListLine list(&info);
    makeEngineList(list, 26.0f, std::vector<float>(16, 1.0f));
    list.copyId = 3;
    list.paste(0, 0);
    EXPECT_EQ(std::vector<float>(16, 1.0f), rowOf(list, 0));
}

TEST_F(ListLineTest, RandomizeDrawsFromTheSharedGenerator) {
    ZMListLine list(&info);
    makeEngineList(list, 26.0f, std::vector<float>(16, 0.0f));
    ZMLIB::randStart = 1;
    list.doDimensionalRandomize();
    // From seed 1, the first draw scaled to listSize 26 must give 13.
    EXPECT_EQ(13.0f, list.getValue(0, 0));
    // One draw per column, the state written back after the row.
    ZMLIB::randStart = 1;
    // Sixteen draws by hand, one per column of the row, give the state randomize must leave.
    for (int i = 0; i < 16; ++i)
        ZMLIB::getRandValue(0);
    const std::int32_t after = ZMLIB::randStart;
    ZMLIB::randStart = 1;
    list.randomize();
    EXPECT_EQ(after, ZMLIB::randStart);
}

TEST_F(ListLineTest, RandomizeByProbability) {
    // Over 4096 columns with listSize 26, probability 0 gives whole values 0..25 with 0 in 0.5% to
    // 5% of cells. A negative probability keeps values in 1..24 with no zeros, and 0.5 makes 45%
    // to 58% of cells 0. Each case must reach its top value.
    const struct {
        float probability;
        float low, high;            // range of the values
        double zerosMin, zerosMax;  // share of default values
    } cases[] = {
        {0.0f, 0, 25, 0.005, 0.05},
        {-1.0f, 1, 24, 0.0, 0.0},
        {0.5f, 0, 25, 0.45, 0.58},
    };
    for (const auto& c : cases) {
        ZMListLine list(&info);
        list.listSize = 26.0f;
        list.randomProbability = c.probability;
        ASSERT_TRUE(list.init(4096, 1));
        ZMLIB::randStart = 12345;
        list.randomize();
        int zeros = 0;
        float highest = 0.0f;
        for (float v : rowOf(list, 0)) {
            // Each value must be whole, so trunc(v) equals v.
            ASSERT_EQ(v, std::trunc(v));
            ASSERT_GE(v, c.low);
            ASSERT_LE(v, c.high);
            zeros += v == 0.0f ? 1 : 0;
            highest = std::max(highest, v);
        }
        EXPECT_EQ(c.high, highest) << c.probability;
        EXPECT_GE(zeros / 4096.0, c.zerosMin) << c.probability;
        EXPECT_LE(zeros / 4096.0, c.zerosMax) << c.probability;
    }
}

TEST_F(ListLineTest, RandomizeAvoidingTheEndsSurvivesADrawOfExactlyOne) {
    ZMListLine list(&info);
    makeEngineList(list, 26.0f, std::vector<float>(16, 0.0f));
    list.randomProbability = -1.0f;
    // The second draw from this state is exactly 1.
    ZMLIB::randStart = 57218014;
    list.randomize();
    // Even when the draw is exactly 1, the value stays at 24, the top of the 1..24 range.
    EXPECT_EQ(24.0f, list.getValue(0, 0));
}

// Zeros must stay 0, and every other cell must stay inside 1..25 after one mutate.
TEST_F(ListLineTest, MutateMovesNonZeroCellsWithinTheChoices) {
    ZMListLine list(&info);
    std::vector<float> row = counting(16, 10.0f);
    row[0] = row[5] = 0.0f;
    makeEngineList(list, 26.0f, row);
    ZMLIB::randStart = 777;
    list.mutate();
    const std::vector<float> after = rowOf(list, 0);
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        if (row[c] == 0.0f) {
            EXPECT_EQ(0.0f, after[c]);
            continue;
        }
        EXPECT_GT(after[c], 0.0f);
        EXPECT_LT(after[c], 26.0f);
        // Up by at most half the choices, or wrapped to 1.
        EXPECT_TRUE(after[c] == 1.0f || (after[c] >= row[c] && after[c] <= row[c] + 12.5f)) << after[c];
    }
    // One draw per non-zero cell.
    ZMLIB::randStart = 777;
    // Sixteen columns minus the two zero cells give 14 draws.
    for (int i = 0; i < 14; ++i)
        ZMLIB::getRandValue(0);
    const std::int32_t expected = ZMLIB::randStart;
    ZMLIB::randStart = 777;
    list.mutate();
    EXPECT_EQ(expected, ZMLIB::randStart);
}

// On each odd list, every operation must leave the snapshot unchanged and randStart at 99, so it
// neither writes a cell nor takes a draw.
TEST_F(ListLineTest, OperationsOnRowsAndColumnsThatDoNotExistChangeNothing) {
    using Op = std::function<void(ZMListLine&)>;
    const struct {
        const char* name;
        Op op;
    } ops[] = {
        {"defaultize", [](ZMListLine& l) { l.defaultize(); }},
        {"doFullInit", [](ZMListLine& l) { l.doFullInit(); }},
        {"randomize", [](ZMListLine& l) { l.randomize(); }},
        {"mutate", [](ZMListLine& l) { l.mutate(); }},
        {"incValue(20)", [](ZMListLine& l) { l.incValue(20); }},
        {"deIncValue(20)", [](ZMListLine& l) { l.deIncValue(20); }},
        {"setValue(0, 20)", [](ZMListLine& l) { l.setValue(0, 20, 3.0f); }},
        {"leftShift(0, 0)", [](ZMListLine& l) { l.leftShift(0, 0); }},
        {"leftShift(20, 0)", [](ZMListLine& l) { l.leftShift(20, 0); }},
        {"leftShift(0, 20)", [](ZMListLine& l) { l.leftShift(0, 20); }},
        {"rightShift(0, 0)", [](ZMListLine& l) { l.rightShift(0, 0); }},
        {"rightShift(0, 20)", [](ZMListLine& l) { l.rightShift(0, 20); }},
        {"rightShift(max, 0)", [](ZMListLine& l) { l.rightShift(std::numeric_limits<unsigned long>::max(), 0); }},
        {"downShift(20, 24)", [](ZMListLine& l) { l.downShift(20, 24); }},
        {"paste(20, 24)", [](ZMListLine& l) { l.paste(20, 24); }},
        {"paste(0, 20)", [](ZMListLine& l) { l.paste(0, 20); }},
    };
    // A list with 0 rows, one whose edit row is beyond its rows, one without
    // cells after deInit, and an ordinary list for the column-20 calls.
    const struct {
        const char* name;
        unsigned long columns, rows, editRow;
        bool deInit;
        bool columnCallsOnly;
    } lists[] = {
        {"0 rows", 16, 0, 0, false, false},          {"0 columns", 0, 1, 0, false, false},
        {"edit row 3 of 1", 16, 1, 3, false, false}, {"after deInit", 16, 1, 0, true, false},
        {"1 x 16", 16, 1, 0, false, true},
    };
    ZMListLine source(&info);
    makeEngineList(source, 26.0f, counting(16));
    source.copyId = 5;
    source.copy(0, 0);
    for (const auto& l : lists) {
        for (const auto& o : ops) {
            const std::string name = o.name;
            // Only calls naming 20 or max reach past the ordinary 1 x 16 list, so only those run
            // on it, since the others would change it.
            const bool columnCall = name.find("20") != std::string::npos || name.find("max") != std::string::npos;
            if (l.columnCallsOnly && !columnCall)
                continue;
            SCOPED_TRACE(testing::Message() << l.name << ": " << o.name);
            ZMListLine list(&info);
            list.listSize = 26.0f;
            list.defaultValue = 2.0f;
            list.randomProbability = 0.5f;
            list.copyId = 5;
            // init accepts 0 columns or 0 rows, giving lists that have no cells to touch.
            ASSERT_TRUE(list.init(l.columns, l.rows));
            for (unsigned long r = 0; r < l.rows; ++r)
                fillRow(list, r, counting(static_cast<int>(l.columns), 5.0f));
            list.editRow = l.editRow;
            if (l.deInit)
                list.deInit();
            const Snapshot before = snapshotOf(list);
            ZMLIB::randStart = 99;
            o.op(list);
            EXPECT_EQ(before, snapshotOf(list));
            // An unchanged seed shows that randomize and mutate drew nothing when there was
            // nothing to change.
            EXPECT_EQ(99, ZMLIB::randStart);
        }
    }
}

// getYData copies the cells of playRow into the buffer. When playRow 2 names no row of a 2-row
// list, the buffer keeps its -1s.
TEST_F(ListLineTest, PlayRowGoesToTheReader) {
    ZMListLine list(&info);
    list.listSize = 26.0f;
    ASSERT_TRUE(list.init(4, 2));
    fillRow(list, 0, {1, 2, 3, 4});
    fillRow(list, 1, {5, 6, 7, 8});
    float out[4] = {0, 0, 0, 0};
    list.playRow = 1;
    list.getYData(out);
    EXPECT_EQ((std::vector<float>{5, 6, 7, 8}), std::vector<float>(out, out + 4));
    float untouched[4] = {-1, -1, -1, -1};
    list.playRow = 2;
    list.getYData(untouched);
    EXPECT_EQ(std::vector<float>(4, -1.0f), std::vector<float>(untouched, untouched + 4));
}

// A first init fills the cells with defaultValue 3, and a second init of the same size keeps
// edits.
TEST_F(ListLineTest, InitKeepsOrRefillsTheCells) {
    ZMListLine list(&info);
    list.defaultValue = 3.0f;
    ASSERT_TRUE(list.init(4, 1));
    EXPECT_EQ(std::vector<float>(4, 3.0f), rowOf(list, 0));
    list.setValue(0, 1, 9.0f);
    ASSERT_TRUE(list.init(4, 1));  // same size: kept
    EXPECT_EQ(9.0f, list.getValue(0, 1));
    // deInit keeps the column count but frees the rows, so rowExists(0) is false until init runs
    // again.
    list.deInit();
    EXPECT_EQ(4u, list.columns);
    EXPECT_FALSE(list.rowExists(0));
    ASSERT_TRUE(list.init(4, 1));  // allocates again
    EXPECT_EQ(std::vector<float>(4, 3.0f), rowOf(list, 0));
    // A column count too large to allocate makes init fail and leaves the list 0 x 0.
    EXPECT_FALSE(list.init(std::numeric_limits<unsigned long>::max(), 1));
    EXPECT_EQ(0u, list.columns);
    EXPECT_EQ(0u, list.rows);
}

// A clone copies the cells, editRow, initLayer and both copy ids, and is marked isClone with the
// same systemInfo. It gets playRow 0, listSize 1, no default, no probability or marked column, and
// an unlocked size. Neither creating nor deleting it changes the init module list.
TEST_F(ListLineTest, ClonesCopyCellsAndIdsOnlyAndStayUnregistered) {
    ZMListLine list(&info);
    list.listSize = 26.0f;
    list.defaultValue = 4.0f;
    list.randomProbability = 0.5f;
    list.markedColumn = 3;
    list.sizeLocked = true;
    ASSERT_TRUE(list.init(8, 2));
    fillRow(list, 1, counting(8, 1.0f));
    list.editRow = 1;
    list.playRow = 1;
    list.copyId = 11;
    list.dimensionalCopyId = 12;
    list.setInitLayer(2);
    info.addInitModule(&list);
    const std::size_t registered = info.initModules.size();

    {
        auto* clone = dynamic_cast<ZMListLine*>(list.createClone());
        ASSERT_NE(nullptr, clone);
        EXPECT_TRUE(clone->isClone);
        EXPECT_EQ(&info, clone->systemInfo);
        EXPECT_EQ(snapshotOf(list), snapshotOf(*clone));
        EXPECT_EQ(1u, clone->editRow);
        EXPECT_EQ(0u, clone->playRow);
        EXPECT_EQ(2u, clone->initLayer);
        EXPECT_EQ(11, clone->copyId);
        EXPECT_EQ(12, clone->dimensionalCopyId);
        EXPECT_EQ(1.0f, clone->listSize);
        EXPECT_EQ(0.0f, clone->defaultValue);
        EXPECT_EQ(0.0f, clone->randomProbability);
        EXPECT_EQ(0, clone->markedColumn);
        EXPECT_FALSE(clone->sizeLocked);
        EXPECT_EQ(registered, info.initModules.size());
        delete clone;
        EXPECT_EQ(registered, info.initModules.size());  // a clone removes nothing
    }

    // A destroyed list removes only the first entry pointing to it.
    auto* twice = new ZMListLine(&info);
    info.addInitModule(twice);
    info.addInitModule(twice);
    // The list was registered twice, and destroying it removes one entry, leaving registered + 1.
    delete twice;
    ASSERT_EQ(registered + 1, info.initModules.size());
    // The entry still naming the deleted list is removed, then the one for list, before the
    // fixture's info outlives them.
    info.removeInitModule(info.initModules.back());
    info.removeInitModule(&list);
}

}  // namespace zmlistline_test
