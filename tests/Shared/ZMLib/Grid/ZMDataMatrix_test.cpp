/*
 * Exercises the poly and mono data matrices against a ZMSystemInfo owned by the fixture. Poly
 * cells are addressed column then row on the current layer, and their up and down steps wrap at
 * valueCount. The mono matrix keeps a selected row and a counter for each column. The tests cover
 * stepping and wrap, inputs outside the matrix, whole-column shifts, paste through copy ids and
 * the dimensional clipboard, and randomize replayed from a fixed ZMLIB seed. They also cover init
 * and defaultize, and block write and read, including refusal of corrupt or shortened blocks with
 * the cell storage left in place.
 */
#include "Shared/ZMLib/Grid/ZMDataMatrixMonoFloat.h"
#include "Shared/ZMLib/Grid/ZMDataMatrixPolyFloat.h"

#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/GridModelStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace zmdatamatrix_test {
using testsupport::PolyState;
using testsupport::stateOf;
using testsupport::word;
using testsupport::Words;

namespace {

// Row y of every column of the current layer.
std::vector<float> rowOf(const ZMDataMatrixPolyFloat& m, unsigned long y = 0) {
    std::vector<float> v;
    for (unsigned long x = 0; x < m.columnCount; ++x)
        v.push_back(m.getCell(x, y));
    return v;
}

// A saved poly matrix: the six header words and the cells.
Words polyBlock(int columns, int rows, int layers, int values, const std::vector<float>& cells) {
    // The shape words run columns, rows, layers and then value count, unlike lineBlock's rows then
    // columns.
    Words w = {word(ZMDataMatrixPolyFloat::kChunkTag), word(1), word(columns), word(rows), word(layers), word(values)};
    for (float v : cells)
        w.push_back(word(v));
    return w;
}

class DataMatrixTest : public testing::Test {
protected:
    // Columns A B C D ... of rows values each: column x holds 3x, 3x + 1, ...
    static void fillColumns(ZMDataMatrixPolyFloat& m) {
        // setValue keeps these values even when 3x + y reaches valueCount: the 8-valued wide
        // matrix below reads 22 back in column 7, row 1.
        for (unsigned long x = 0; x < m.columnCount; ++x)
            for (unsigned long y = 0; y < m.rowCount; ++y)
                m.setValue(x, y, static_cast<int>(3 * x + y));
    }

    testsupport::GridModelScope scope;
    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
};

}  // namespace

// The answer and the animation state are both the new value. A step up from valueCount - 1 wraps
// to 0 and a step down from 0 wraps to valueCount - 1, so with a value count of 1 both land on 0;
// the neighbouring cell (1, 0) stays 0 throughout.
TEST_F(DataMatrixTest, PolyStepsWrapAtTheValueCount) {
    const struct {
        std::uint64_t valueCount;
        int start;
        bool up;
        int expected;
    } cases[] = {
        {5, 4, true, 0}, {5, 0, false, 4}, {5, 2, true, 3},  {5, 2, false, 1}, {2, 0, true, 1},
        {2, 1, true, 0}, {2, 0, false, 1}, {2, 1, false, 0}, {1, 0, true, 0},  {1, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.valueCount << ": " << c.start << (c.up ? " up" : " down"));
        ZMDataMatrixPolyFloat m(&info);
        ASSERT_TRUE(m.init(4, 2, 1, c.valueCount));
        m.setValue(1, 1, c.start);
        const int answer = c.up ? m.incValue(1, 1) : m.deIncValue(1, 1);
        EXPECT_EQ(c.expected, answer);
        EXPECT_EQ(static_cast<unsigned long>(c.expected), m.getValueAnimationState(1, 1));
        EXPECT_EQ(0.0f, m.getCell(1, 0));
    }
}

TEST_F(DataMatrixTest, CellsOutsideTheMatrixReadZeroAndAreNeverWritten) {
    ZMDataMatrixPolyFloat m(&info);
    EXPECT_EQ(0, m.incValue(0, 0));  // no cells before init
    ASSERT_TRUE(m.init(4, 2, 2, 3));
    fillColumns(m);
    const PolyState before = stateOf(m);
    // Each bad input is out by one: column 4 of 4, row 2 of 2, and below, layer 2 of 2. The shifts
    // use an end past the columns and a start after the end.
    m.setValue(4, 0, 1);
    m.setValue(0, 2, 1);
    EXPECT_EQ(0, m.incValue(4, 0));
    EXPECT_EQ(0, m.deIncValue(0, 2));
    m.swapValues(0, 0, 9, 9);
    EXPECT_EQ(0u, m.getValueAnimationState(7, 7));
    // With currentLayer past the last layer, even randomize, defaultize and leftShift write
    // nothing.
    m.currentLayer = 2;
    m.setValue(0, 0, 1);
    m.randomize();
    m.defaultize();
    m.leftShift(0, 0);
    m.currentLayer = 0;
    m.leftShift(2, 9);
    m.rightShift(3, 2);
    EXPECT_EQ(before, stateOf(m));
}

TEST_F(DataMatrixTest, MonoIncValueMovesTheSelectionThenStepsTheCounter) {
    ZMDataMatrixMonoFloat m(&info);
    EXPECT_EQ(16u, m.columnCount);
    EXPECT_EQ(1u, m.rowCount);
    EXPECT_EQ(1u, m.layerCount);
    EXPECT_EQ(2u, m.valueCount);
    for (unsigned long x = 0; x < 16; ++x) {
        EXPECT_EQ(0.0f, m.getSelectedRow(x));
        EXPECT_EQ(1.0f, m.getCounter(x));
    }
    // After init(8, 3, 1, 4), the counter runs from 1 to 3. Clicking the selected row steps it and
    // answers the new count. Clicking another row moves the selection and answers the counter
    // unchanged. Row 5, past the three rows, changes nothing and answers 0.
    ASSERT_TRUE(m.init(8, 3, 1, 4));
    // Column 2: select row 1 (old counter answered), then step 1 -> 2 -> 3 -> 1.
    const struct {
        unsigned long y;
        int answer;
        float row, counter;
    } clicks[] = {{1, 1, 1, 1}, {1, 2, 1, 2}, {1, 3, 1, 3}, {1, 1, 1, 1}, {2, 1, 2, 1}, {5, 0, 2, 1}};
    for (const auto& c : clicks) {
        EXPECT_EQ(c.answer, m.incValue(2, c.y)) << "row " << c.y;
        EXPECT_EQ(c.row, m.getSelectedRow(2));
        EXPECT_EQ(c.counter, m.getCounter(2));
    }
    EXPECT_EQ(0.0f, m.getSelectedRow(3));
    // For the mono matrix, setValue's third argument is the selected row. The cell itself still
    // reads 0 through getValueAnimationState and deIncValue, even on the selected row 2.
    m.setValue(3, 0, 2);
    EXPECT_EQ(2.0f, m.getSelectedRow(3));
    EXPECT_EQ(0u, m.getValueAnimationState(2, 2));
    EXPECT_EQ(0, m.deIncValue(2, 2));
    EXPECT_EQ(0, m.incValue(8, 0));  // no column 8
    // Both columns already select row 2, so the swap is only checked to leave them there.
    m.swapValues(2, 2, 3, 2);
    EXPECT_EQ(2.0f, m.getSelectedRow(2));
    EXPECT_EQ(2.0f, m.getSelectedRow(3));
}

TEST_F(DataMatrixTest, ShiftsRotateWholeColumnsOfTheCurrentLayer) {
    // Columns A B C D of 3 rows: A = 0 1 2, B = 3 4 5, C = 6 7 8, D = 9 10 11.
    const struct {
        const char* name;
        std::function<void(ZMDataMatrixPolyFloat&)> op;
        std::vector<int> order;  // the old column now at each place
    } cases[] = {
        {"rightShift(0, 0)", [](ZMDataMatrixPolyFloat& m) { m.rightShift(0, 0); }, {3, 0, 1, 2}},
        {"leftShift(0, 0)", [](ZMDataMatrixPolyFloat& m) { m.leftShift(0, 0); }, {1, 2, 3, 0}},
        {"leftShift(1, 3)", [](ZMDataMatrixPolyFloat& m) { m.doDimensionalLeftShift(1, 3); }, {0, 2, 1, 3}},
        {"rightShift(1, 4)", [](ZMDataMatrixPolyFloat& m) { m.doDimensionalRightShift(1, 4); }, {0, 3, 1, 2}},
        {"leftShift(2, 3)", [](ZMDataMatrixPolyFloat& m) { m.leftShift(2, 3); }, {0, 1, 2, 3}},
    };
    // Ranges exclude their end, so leftShift(1, 3) only swaps B and C, and (2, 3) changes nothing.
    // Layer 1 is filled with the same pattern, so a shift that leaked into it would show as its
    // row 0 no longer reading 3x.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZMDataMatrixPolyFloat m(&info);
        ASSERT_TRUE(m.init(4, 3, 2, 12));
        m.currentLayer = 1;
        fillColumns(m);
        m.currentLayer = 0;
        fillColumns(m);
        c.op(m);
        for (unsigned long x = 0; x < 4; ++x)
            for (unsigned long y = 0; y < 3; ++y)
                EXPECT_EQ(static_cast<float>(3 * c.order[x] + y), m.getCell(x, y)) << x << ", " << y;
        m.currentLayer = 1;
        for (unsigned long x = 0; x < 4; ++x)
            EXPECT_EQ(static_cast<float>(3 * x), m.getCell(x, 0)) << "layer 1 moved";
    }
}

TEST_F(DataMatrixTest, PasteRepeatsTheCopiedRangeInsideBothShapes) {
    ZMDataMatrixPolyFloat source(&info);
    ASSERT_TRUE(source.init(8, 1, 1, 8));
    for (unsigned long x = 0; x < 8; ++x)
        source.setValue(x, 0, static_cast<int>(x));
    source.copyId = 4;
    // copy(0, 2) takes columns 0 and 1, {0, 1}, under copyId 4. The target with the same copyId
    // repeats them across its whole width for paste(0, 0), and paste(3, 6) writes 0, 1, 0 into
    // columns 3 to 5.
    source.copy(0, 2);

    ZMDataMatrixPolyFloat target(&info);
    ASSERT_TRUE(target.init(8, 1, 1, 8));
    target.copyId = 4;
    target.paste(0, 0);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 0, 1, 0, 1}), rowOf(target));
    target.paste(3, 6);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1}), rowOf(target));

    // No clone under the key, no key at all: nothing changes.
    for (std::int64_t id : {std::int64_t{5}, ZMInitInterface::kNoCopyId}) {
        // Key 5 has no clone and kNoCopyId names none, so column 0 keeps its 7.
        ZMDataMatrixPolyFloat other(&info);
        ASSERT_TRUE(other.init(8, 1, 1, 8));
        other.setValue(0, 0, 7);
        other.copyId = id;
        other.paste(0, 0);
        EXPECT_EQ((std::vector<float>{7, 0, 0, 0, 0, 0, 0, 0}), rowOf(other)) << id;
    }

    // A 4 x 1 clone into an 8 x 3 matrix and an 8 x 3 clone into a 4 x 1
    // one, through the dimensional clipboard, on the current layers.
    ZMDataMatrixPolyFloat narrow(&info);
    ASSERT_TRUE(narrow.init(4, 1, 1, 8));
    for (unsigned long x = 0; x < 4; ++x)
        narrow.setValue(x, 0, static_cast<int>(x + 1));
    narrow.dimensionalCopyId = 9;
    narrow.doDimensionalCopy(0, 0);
    ZMDataMatrixPolyFloat wide(&info);
    ASSERT_TRUE(wide.init(8, 3, 2, 8));
    wide.currentLayer = 1;
    fillColumns(wide);
    wide.dimensionalCopyId = 9;
    // narrow's row {1, 2, 3, 4} repeats across wide's eight columns on layer 1 only. Wide's row 1
    // lies beyond the one-row clone and keeps the 3x + 1 from fillColumns.
    wide.doDimensionalPaste(0, 0);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4}), rowOf(wide, 0));
    EXPECT_EQ((std::vector<float>{1, 4, 7, 10, 13, 16, 19, 22}), rowOf(wide, 1));  // beyond the clone's rows
    wide.currentLayer = 0;
    EXPECT_EQ(std::vector<float>(8, 0.0f), rowOf(wide, 0));

    wide.currentLayer = 1;
    // As with (0, 0), an equal start and end copy the whole width, {1, 2, 3, 4, 1, 2, 3, 4}, of
    // which narrow's four columns take the first four.
    wide.doDimensionalCopy(2, 2);  // the whole width
    narrow.doDimensionalPaste(0, 0);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), rowOf(narrow));
    // Columns 6 and 7 give {3, 4}, repeated as 3, 4, 3 over narrow's columns 1 to 3.
    wide.doDimensionalCopy(6, 8);
    narrow.doDimensionalPaste(1, 4);
    EXPECT_EQ((std::vector<float>{1, 3, 4, 3}), rowOf(narrow));
}

TEST_F(DataMatrixTest, RandomizeDrawsOncePerCellAndTwiceOnlyPastTheEmptyChance) {
    const struct { float emptyChance; } cases[] = {{0.0f}, {1.0f}, {0.4f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emptyChance);
        ZMDataMatrixPolyFloat m(&info);
        m.emptyChance = c.emptyChance;
        ASSERT_TRUE(m.init(16, 3, 2, 5));
        m.currentLayer = 1;
        // The same draws by hand: x, then y.
        ZMLIB::randStart = 4711;
        std::vector<float> expected;
        for (int i = 0; i < 16 * 3; ++i) {
            const float r1 = ZMLIB::getRandValue(0);
            int v = static_cast<int>(r1 * 4.0f + 0.5f);
            if (c.emptyChance != 0.0f)
                v = r1 > c.emptyChance ? static_cast<int>(ZMLIB::getRandValue(0) * 4.0f + 0.5f) : 0;
            expected.push_back(static_cast<float>(v));
        }
        const std::int32_t after = ZMLIB::randStart;
        ZMLIB::randStart = 4711;
        m.doDimensionalRandomize();
        // An equal seed after both runs shows that randomize skips the second draw exactly when
        // the replay does.
        EXPECT_EQ(after, ZMLIB::randStart);
        std::vector<float> cells;
        for (unsigned long x = 0; x < 16; ++x)
            for (unsigned long y = 0; y < 3; ++y)
                cells.push_back(m.getCell(x, y));
        EXPECT_EQ(expected, cells);
        if (c.emptyChance == 1.0f) {
            EXPECT_EQ(std::vector<float>(48, 0.0f), cells);
        }
        // Randomize touched only layer 1; layer 0 still reads zeros.
        m.currentLayer = 0;
        EXPECT_EQ(std::vector<float>(16, 0.0f), rowOf(m));
    }
}

TEST_F(DataMatrixTest, InitFillsTheBitPatternAndDefaultizeTruncates) {
    ZMDataMatrixPolyFloat m(&info);
    m.defaultValue = 1.75f;
    ASSERT_TRUE(m.init(4, 2, 1, 3));
    // init fills every cell with the untruncated default 1.75, while the animation state reads it
    // as 1.
    EXPECT_EQ(1.75f, m.getCell(3, 1));
    EXPECT_EQ(1u, m.getValueAnimationState(3, 1));
    // A second init with the same shape keeps the same cell storage, as the unchanged pointer
    // shows.
    const float* cells = m.columnCells(0, 0);
    ASSERT_TRUE(m.init(4, 2, 1, 3));  // same shape: kept
    EXPECT_EQ(cells, m.columnCells(0, 0));
    m.setValue(0, 0, 0);
    // doDimensionalInit writes the default truncated to 1.0, and it covers row 1 as well as the
    // cleared cell.
    m.doDimensionalInit();
    EXPECT_EQ((std::vector<float>(4, 1.0f)), rowOf(m, 0));
    EXPECT_EQ((std::vector<float>(4, 1.0f)), rowOf(m, 1));
    ASSERT_TRUE(m.init(4, 2, 1, 4));  // another value count refills
    EXPECT_EQ(1.75f, m.getCell(0, 0));
    // An init whose column count is the largest uint64 fails and leaves the matrix with no
    // columns, not the old 4.
    EXPECT_FALSE(m.init(std::numeric_limits<std::uint64_t>::max(), 1, 2, 2));
    EXPECT_EQ(0u, m.columnCount);
}

TEST_F(DataMatrixTest, BlocksWriteTheirWordsAndReadBack) {
    ZMDataMatrixPolyFloat m(&info);
    ASSERT_TRUE(m.init(16, 1, 1, 2));
    for (unsigned long x = 0; x < 16; ++x)
        m.setValue(x, 0, static_cast<int>(x % 2));
    const Words words = testsupport::writtenWords([&](ZMChunk& c) { m.write(c); });
    std::vector<float> cells;
    for (int x = 0; x < 16; ++x)
        cells.push_back(static_cast<float>(x % 2));
    // The written block is exactly the header words followed by the cells.
    EXPECT_EQ(polyBlock(16, 1, 1, 2, cells), words);

    // Into the same shape: the cell blocks stay.
    ZMDataMatrixPolyFloat same(&info);
    ASSERT_TRUE(same.init(16, 1, 1, 2));
    // Reading a block of the matrix's own shape keeps the cell storage in place, as init does.
    const float* block = same.columnCells(5, 0);
    ZMChunk chunk;
    ASSERT_TRUE(testsupport::loadWords(chunk, words));
    EXPECT_EQ(ZMDataMatrixPolyFloat::kReadOk, same.read(chunk, false));
    EXPECT_EQ(block, same.columnCells(5, 0));
    EXPECT_EQ(cells, rowOf(same));

    // A layered matrix into a matrix of another shape.
    ZMDataMatrixPolyFloat layered(&info);
    ASSERT_TRUE(layered.init(5, 3, 2, 9));
    layered.currentLayer = 1;
    fillColumns(layered);
    ZMDataMatrixPolyFloat other(&info);
    ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::writtenWords([&](ZMChunk& c) { layered.write(c); })));
    // With keep true, the poly matrix still takes the layered block's 5 x 3 x 2 shape and cells,
    // and read stops at the block's last word.
    EXPECT_EQ(ZMDataMatrixPolyFloat::kReadOk, other.read(chunk, true));
    EXPECT_EQ(chunk.getBlockWords(), chunk.getCursor());
    EXPECT_EQ(stateOf(layered), stateOf(other));

    // The mono block: the shape alone; reading resets the arrays.
    ZMDataMatrixMonoFloat mono(&info);
    ASSERT_TRUE(mono.init(7, 3, 2, 5));
    const Words monoWords = testsupport::writtenWords([&](ZMChunk& c) { mono.write(c); });
    // A mono block carries the shape words and no cells.
    EXPECT_EQ((Words{word(ZMDataMatrixMonoFloat::kChunkTag), word(1), word(7), word(3), word(2), word(5)}), monoWords);
    ZMDataMatrixMonoFloat monoCopy(&info);
    monoCopy.incValue(0, 0);
    monoCopy.incValue(0, 0);
    ASSERT_TRUE(testsupport::loadWords(chunk, monoWords));
    EXPECT_EQ(ZMDataMatrixMonoFloat::kReadOk, monoCopy.read(chunk, false));
    EXPECT_EQ(7u, monoCopy.columnCount);
    EXPECT_EQ(3u, monoCopy.rowCount);
    EXPECT_EQ(2u, monoCopy.layerCount);
    EXPECT_EQ(5u, monoCopy.valueCount);
    for (unsigned long x = 0; x < 7; ++x) {
        EXPECT_EQ(0.0f, monoCopy.getSelectedRow(x));
        EXPECT_EQ(1.0f, monoCopy.getCounter(x));
    }
}

TEST_F(DataMatrixTest, ReadTurnsNonFiniteCellsIntoTheDefault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZMDataMatrixPolyFloat m(&info);
    m.defaultValue = 1.0f;
    ZMChunk chunk;
    ASSERT_TRUE(testsupport::loadWords(
        chunk, polyBlock(4, 1, 1, 2, {nan, 1e30f, -std::numeric_limits<float>::infinity(), -1e30f})));
    EXPECT_EQ(ZMDataMatrixPolyFloat::kReadOk, m.read(chunk, false));
    // NaN and -infinity become the default 1; the values of 1e30 and -1e30 are finite and kept as
    // read.
    EXPECT_EQ((std::vector<float>{1.0f, 1e30f, 1.0f, -1e30f}), rowOf(m));
    // Huge values stay defined for the view and the steps.
    EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), m.getValueAnimationState(1, 0));
    // With a value count of 2, -1e30 reads as state 0. Stepping 1e30 up wraps to 0, and stepping
    // -1e30 down gives the top value, 1.
    EXPECT_EQ(0u, m.getValueAnimationState(3, 0));
    EXPECT_EQ(0, m.incValue(1, 0));
    EXPECT_EQ(1, m.deIncValue(3, 0));
}

TEST_F(DataMatrixTest, CorruptBlocksAreRefusedAndChangeNothing) {
    const int words16 = 16;
    // The mono matrix reads only the header, so it refuses bad sizes, including 2^21 column-layer
    // pairs with no rows. It accepts blocks whose trouble lies in the cells: 2^32 cells, 17
    // columns against 16 cell words, or two layers with one layer's cells.
    const struct {
        const char* name;
        Words poly;  // the mono matrix reads the same header words
        bool monoRefuses;
    } cases[] = {
        {"negative columns", polyBlock(-1, 1, 1, 2, std::vector<float>(16)), true},
        {"negative rows", polyBlock(16, -1, 1, 2, std::vector<float>(16)), true},
        {"negative layers", polyBlock(16, 1, -1, 2, std::vector<float>(16)), true},
        {"negative value count", polyBlock(16, 1, 1, -1, std::vector<float>(16)), true},
        {"2^20 + 1 columns", polyBlock((1 << 20) + 1, 0, 1, 2, {}), true},
        {"2^20 + 1 rows", polyBlock(1, (1 << 20) + 1, 0, 2, {}), true},
        {"2^20 + 1 layers", polyBlock(0, 1, (1 << 20) + 1, 2, {}), true},
        {"2^11 columns x 2^10 layers of no rows", polyBlock(1 << 11, 0, 1 << 10, 2, {}), true},
        {"2^16 x 2^16 cells", polyBlock(1 << 16, 1 << 16, 1, 2, std::vector<float>(16)), false},
        {"words left + 1", polyBlock(words16 + 1, 1, 1, 2, std::vector<float>(16)), false},
        {"2 layers of 16, one given", polyBlock(16, 1, 2, 2, std::vector<float>(16)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZMDataMatrixPolyFloat poly(&info);
        ASSERT_TRUE(poly.init(16, 1, 1, 2));
        poly.setValue(3, 0, 1);
        const PolyState before = stateOf(poly);
        // A refused read must leave the same cell storage in place, not just equal values.
        const float* block = poly.columnCells(0, 0);
        ZMChunk chunk;
        ASSERT_TRUE(testsupport::loadWords(chunk, c.poly));
        EXPECT_EQ(ZMDataMatrixPolyFloat::kReadRefused, poly.read(chunk, false));
        EXPECT_EQ(before, stateOf(poly));
        EXPECT_EQ(block, poly.columnCells(0, 0));

        ZMDataMatrixMonoFloat mono(&info);
        mono.incValue(3, 0);
        const auto monoBefore = stateOf(mono);
        ASSERT_TRUE(testsupport::loadWords(chunk, c.poly));
        EXPECT_EQ(c.monoRefuses ? ZMDataMatrixMonoFloat::kReadRefused : ZMDataMatrixMonoFloat::kReadOk,
                  mono.read(chunk, false));
        // Only a refused mono read promises no change; an accepted one takes the block's shape.
        if (c.monoRefuses) {
            EXPECT_EQ(monoBefore, stateOf(mono));
        }
    }

    // Every block cut after each of its words.
    ZMDataMatrixPolyFloat source(&info);
    ASSERT_TRUE(source.init(3, 2, 2, 4));
    fillColumns(source);
    ZMDataMatrixMonoFloat monoSource(&info);
    const Words polyWords = testsupport::writtenWords([&](ZMChunk& c) { source.write(c); });
    const Words monoWords = testsupport::writtenWords([&](ZMChunk& c) { monoSource.write(c); });
    // Every shortened poly block is refused. The mono block is shorter, so only cuts below its own
    // length are tried on the mono matrix.
    for (std::size_t keep = 0; keep < polyWords.size(); ++keep) {
        SCOPED_TRACE(keep);
        ZMDataMatrixPolyFloat poly(&info);
        ASSERT_TRUE(poly.init(3, 2, 2, 4));
        const PolyState before = stateOf(poly);
        ZMChunk chunk;
        ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::cut(polyWords, keep)));
        EXPECT_EQ(ZMDataMatrixPolyFloat::kReadRefused, poly.read(chunk, false));
        EXPECT_EQ(before, stateOf(poly));
        if (keep < monoWords.size()) {
            ZMDataMatrixMonoFloat mono(&info);
            ASSERT_TRUE(mono.init(5, 1, 1, 3));
            mono.incValue(1, 0);
            const auto monoBefore = stateOf(mono);
            ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::cut(monoWords, keep)));
            EXPECT_EQ(ZMDataMatrixMonoFloat::kReadRefused, mono.read(chunk, false));
            EXPECT_EQ(monoBefore, stateOf(mono));
        }
    }
}

}  // namespace zmdatamatrix_test
