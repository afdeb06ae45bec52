/*
 * Tests ZMGlideTable, a grid whose rows hold a float value and an integer glide flag per step. The
 * tests cover editing calls, random draws seeded through ZMLIB::randStart, copy and paste keyed by
 * copyId and dimensionalCopyId, and its chunk write and read. Rows are filled with setValue and
 * setGlide, and state is captured whole with testsupport::stateOf. Comparing state before and
 * after each call shows exactly which rows an operation touched. Expected saved blocks are built
 * word by word, so the tests pin the stored format, the refusal of bad blocks, and that a refused
 * read leaves the table unchanged.
 */
#include "Shared/ZMLib/Grid/ZMGlideTable.h"

#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/GridModelStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace zmglidetable_test {
using testsupport::GlideState;
using testsupport::stateOf;
using testsupport::word;
using testsupport::Words;

namespace {

// Values and flags of one row.
void fillRow(ZMGlideTable& t, std::uint64_t row, const std::vector<float>& values,
             const std::vector<std::uint64_t>& glides) {
    // The loop runs over values' length and indexes glides with the same i, so glides must have at
    // least as many entries; step i gets values[i] and glides[i].
    for (std::uint64_t i = 0; i < values.size(); ++i) {
        t.setValue(row, i, values[i]);
        t.setGlide(row, i, glides[i]);
    }
}

std::vector<float> valuesOf(const ZMGlideTable& t, std::uint64_t row) {
    return stateOf(t).values.at(row);
}

std::vector<std::uint64_t> glidesOf(const ZMGlideTable& t, std::uint64_t row) {
    return stateOf(t).glides.at(row);
}

// A saved table: the six header words, then a value and a flag per step.
Words glideBlock(int rows, int steps, int maxValue, const std::vector<std::pair<float, int>>& pairs) {
    // Header order is tag, 1, rows, steps, 0, maxValue as an int, followed by one value word and
    // one flag word per pair. A 1 x 16 table therefore takes 6 + 32 words.
    Words w = {word(ZMGlideTable::kChunkTag), word(1), word(rows), word(steps), word(0), word(maxValue)};
    for (auto [v, g] : pairs) {
        w.push_back(word(v));
        w.push_back(word(g));
    }
    return w;
}

// Every table in a test is built on this ZMSystemInfo, and the GridModelScope lives as long as the
// fixture.
class GlideTableTest : public testing::Test {
protected:
    testsupport::GridModelScope scope;
    ZMSystemInfo info{64, nullptr, nullptr, nullptr};
};

}  // namespace

// Each operation runs with editRow 1 and activeRow 2 on three identical rows. The test checks that
// values and flags change in exactly the listed rows and no others, so an operation reaching into
// a neighbouring row fails. It then checks that getYData hands out the values of row 2.
TEST_F(GlideTableTest, EachOperationTouchesItsOwnRows) {
    using Op = std::function<void(ZMGlideTable&)>;
    const struct {
        const char* name;
        Op op;
        std::set<std::uint64_t> valueRows, glideRows;
    } cases[] = {
        {"incValue", [](ZMGlideTable& t) { t.incValue(0); }, {1}, {}},
        {"deIncValue", [](ZMGlideTable& t) { t.deIncValue(0); }, {1}, {}},
        {"mutate", [](ZMGlideTable& t) { t.mutate(); }, {1}, {}},
        {"incBtnValue", [](ZMGlideTable& t) { t.incBtnValue(0); }, {}, {1}},
        {"defaultize", [](ZMGlideTable& t) { t.defaultize(); }, {1}, {2}},
        {"doDimensionalInit", [](ZMGlideTable& t) { t.doDimensionalInit(); }, {1}, {2}},
        {"randomize", [](ZMGlideTable& t) { t.randomize(); }, {1}, {2}},
        {"leftShift", [](ZMGlideTable& t) { t.leftShift(0, 0); }, {1}, {2}},
        {"rightShift", [](ZMGlideTable& t) { t.doDimensionalRightShift(0, 0); }, {1}, {2}},
        {"paste", [](ZMGlideTable& t) { t.paste(0, 0); }, {1}, {1}},
    };
    // A clipboard table of other values and flags, copied from its row 0.
    ZMGlideTable clip(&info);
    // The one-row clipboard table copies its row 0 under copyId 2, the same id every t below uses,
    // so the paste case finds these 3s and alternating flags.
    ASSERT_TRUE(clip.init(4, 1));
    fillRow(clip, 0, {3, 3, 3, 3}, {0, 1, 0, 1});
    clip.copyId = 2;
    clip.copy(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZMGlideTable t(&info);
        ASSERT_TRUE(t.init(4, 3));
        t.maxValue = 4.0f;
        t.editRow = 1;
        t.activeRow = 2;
        t.emptyChance = 0.5f;
        t.copyId = 2;
        for (std::uint64_t r = 0; r < 3; ++r)
            fillRow(t, r, {0.5f, 1.5f, 2.5f, 1.25f}, {1, 0, 1, 1});
        const GlideState before = stateOf(t);
        // A fixed seed makes randomize and mutate draw the same numbers on every run, so their
        // changed-row sets are stable.
        ZMLIB::randStart = 31337;
        c.op(t);
        const GlideState after = stateOf(t);
        for (std::uint64_t r = 0; r < 3; ++r) {
            // count(r) == 1 turns membership in the expected set into a bool, which must equal
            // whether that row changed.
            EXPECT_EQ(c.valueRows.count(r) == 1, before.values[r] != after.values[r]) << "values of row " << r;
            EXPECT_EQ(c.glideRows.count(r) == 1, before.glides[r] != after.glides[r]) << "flags of row " << r;
        }
        // Four floats match the four steps, and these should equal row 2's values after the call.
        float out[4] = {};
        t.getYData(out);
        EXPECT_EQ(after.values[2], std::vector<float>(out, out + 4));
    }
}

TEST_F(GlideTableTest, StepsAndShifts) {
    using Op = std::function<void(ZMGlideTable&)>;
    // Each case starts one 4-step row with no maxValue set and runs a single call. incValue turns
    // 0.5 into 1.5 and 0 into 1 but wraps 1 to 0, and deIncValue wraps 0 to 1. incBtnValue toggles
    // one flag. Ranges are step indices, where (0, 0) means the whole row and (1, 3) rotates steps
    // 1 and 2. A range ending past the last step, such as (2, 5) on 4 steps, or step 9 must leave
    // the row untouched.
    const struct {
        const char* name;
        std::vector<float> values;
        std::vector<std::uint64_t> glides;
        Op op;
        std::vector<float> expectedValues;
        std::vector<std::uint64_t> expectedGlides;
    } cases[] = {
        {"incValue on 0.5",
         {0.5f, 0, 0, 0},
         {0, 0, 0, 0},
         [](ZMGlideTable& t) { t.incValue(0); },
         {1.5f, 0, 0, 0},
         {0, 0, 0, 0}},
        {"incValue on max",
         {1, 0, 0, 0},
         {0, 0, 0, 0},
         [](ZMGlideTable& t) { t.incValue(0); },
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"incValue on 0",
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         [](ZMGlideTable& t) { t.incValue(0); },
         {1, 0, 0, 0},
         {0, 0, 0, 0}},
        {"deIncValue on 0",
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         [](ZMGlideTable& t) { t.deIncValue(0); },
         {1, 0, 0, 0},
         {0, 0, 0, 0}},
        {"deIncValue on 1",
         {1, 0, 0, 0},
         {0, 0, 0, 0},
         [](ZMGlideTable& t) { t.deIncValue(0); },
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
        {"incBtnValue",
         {0, 0, 0, 0},
         {1, 0, 0, 0},
         [](ZMGlideTable& t) { t.incBtnValue(0), t.incBtnValue(1); },
         {0, 0, 0, 0},
         {0, 1, 0, 0}},
        {"leftShift(0, 0)",
         {1, 2, 3, 4},
         {1, 1, 1, 1},
         [](ZMGlideTable& t) { t.leftShift(0, 0); },
         {2, 3, 4, 1},
         {0, 0, 0, 1}},
        {"rightShift(0, 0)",
         {1, 2, 3, 4},
         {1, 0, 0, 0},
         [](ZMGlideTable& t) { t.rightShift(0, 0); },
         {4, 1, 2, 3},
         {0, 1, 0, 0}},
        {"leftShift(1, 3)",
         {1, 2, 3, 4},
         {1, 1, 1, 1},
         [](ZMGlideTable& t) { t.doDimensionalLeftShift(1, 3); },
         {1, 3, 2, 4},
         {1, 0, 1, 1}},
        {"rightShift(2, 5): no step 4",
         {1, 2, 3, 4},
         {1, 0, 0, 0},
         [](ZMGlideTable& t) { t.rightShift(2, 5); },
         {1, 2, 3, 4},
         {1, 0, 0, 0}},
        {"step 9",
         {1, 2, 3, 4},
         {1, 0, 0, 0},
         [](ZMGlideTable& t) { t.incValue(9), t.incBtnValue(9); },
         {1, 2, 3, 4},
         {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZMGlideTable t(&info);
        ASSERT_TRUE(t.init(4, 1));
        fillRow(t, 0, c.values, c.glides);
        c.op(t);
        EXPECT_EQ(c.expectedValues, valuesOf(t, 0));
        EXPECT_EQ(c.expectedGlides, glidesOf(t, 0));
    }
}

// doDimensionalRandomize must match a hand recomputation of its draws from the same seed in
// values, flags and the generator state it leaves, so one extra or missing draw per step fails.
TEST_F(GlideTableTest, RandomDrawsAsCounted) {
    for (float emptyChance : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(emptyChance);
        ZMGlideTable t(&info);
        ASSERT_TRUE(t.init(64, 1));
        t.maxValue = 3.0f;
        t.emptyChance = emptyChance;
        // By hand: r1, r2 only when emptyChance is not 0 and r1 exceeds it, r3.
        ZMLIB::randStart = 2024;
        std::vector<float> values;
        std::vector<std::uint64_t> glides;
        for (int i = 0; i < 64; ++i) {
            const float r1 = ZMLIB::getRandValue(0);
            // Adding 0.5 and truncating rounds to the nearest step of maxValue 3; for example r1 =
            // 0.6 gives 1.8 + 0.5 = 2.3, which is step 2.
            int v = static_cast<int>(r1 * 3.0f + 0.5f);
            // With a non-zero emptyChance the first draw only decides whether the step is empty,
            // and a second draw picks its value.
            if (emptyChance != 0.0f)
                v = r1 > emptyChance ? static_cast<int>(ZMLIB::getRandValue(0) * 3.0f + 0.5f) : 0;
            values.push_back(static_cast<float>(v));
            glides.push_back(ZMLIB::getRandValue(0) > emptyChance ? 1 : 0);
        }
        // This is the generator state after 64 steps of hand-made draws, which the real call must
        // also end on.
        const std::int32_t after = ZMLIB::randStart;
        ZMLIB::randStart = 2024;
        t.doDimensionalRandomize();
        EXPECT_EQ(after, ZMLIB::randStart);
        EXPECT_EQ(values, valuesOf(t, 0));
        EXPECT_EQ(glides, glidesOf(t, 0));
        // At emptyChance 0.5, zeros and set flags must each fall strictly between 16 and 48 of the
        // 64 steps, a quarter and three quarters.
        if (emptyChance == 0.5f) {
            const auto zeros = std::count(values.begin(), values.end(), 0.0f);
            const auto gliding = std::count(glides.begin(), glides.end(), 1u);
            EXPECT_GT(zeros, 16);
            EXPECT_LT(zeros, 48);
            EXPECT_GT(gliding, 16);
            EXPECT_LT(gliding, 48);
        }
    }

    // mutate: one draw per non-zero step, each value moved as the formula
    // says (7 wraps to 1 above the top, -3 to the top step 7), zeros
    // untouched.
    ZMGlideTable t(&info);
    ASSERT_TRUE(t.init(6, 1));
    t.maxValue = 8.0f;
    fillRow(t, 0, {0, 2, 0, 7, -3, 0}, {0, 0, 0, 0, 0, 0});
    // mutatedRow builds the expected row from seed x and leaves x where mutate should leave
    // randStart, as checked at 246.
    std::int32_t x = 5;
    const std::vector<float> expected = testsupport::mutatedRow({0, 2, 0, 7, -3, 0}, 8.0f, x);
    ASSERT_EQ(1.0f, expected[3]);
    ASSERT_EQ(7.0f, expected[4]);
    ZMLIB::randStart = 5;
    t.mutate();
    EXPECT_EQ(x, ZMLIB::randStart);
    const auto mutated = valuesOf(t, 0);
    // EXPECT_FLOAT_EQ allows a few units of rounding in the formula's result.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(expected[i], mutated[i]) << i;

    // Repeated mutation reaches the top step (maxValue - 1 up to maxValue)
    // and never leaves 0 ... maxValue.
    ZMGlideTable walk(&info);
    ASSERT_TRUE(walk.init(16, 1));
    walk.maxValue = 4.0f;
    fillRow(walk, 0, std::vector<float>(16, 1.0f), std::vector<std::uint64_t>(16, 0));
    // Mutation runs on 16 steps that all start at 1 with maxValue 4, and the highest value seen is
    // collected.
    const float highest =
        testsupport::highestOverMutations(walk, 40, [](const ZMGlideTable& table) { return valuesOf(table, 0); });
    EXPECT_GE(highest, 3.0f);
    EXPECT_LT(highest, 4.0f);
}

// The clipboard copies row 1, the edit row, of a 4-step table and is pasted into an 8-step table,
// where values and flags repeat together to fill it.
TEST_F(GlideTableTest, PasteTakesValuesAndFlagsInsideBothTables) {
    ZMGlideTable clip(&info);
    ASSERT_TRUE(clip.init(4, 2));
    clip.editRow = 1;
    fillRow(clip, 1, {1, 2, 3, 4}, {1, 0, 0, 1});
    clip.dimensionalCopyId = 6;
    clip.doDimensionalCopy(0, 0);

    ZMGlideTable t(&info);
    ASSERT_TRUE(t.init(8, 1));
    t.dimensionalCopyId = 6;
    t.doDimensionalPaste(0, 0);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4}), valuesOf(t, 0));
    EXPECT_EQ((std::vector<std::uint64_t>{1, 0, 0, 1, 1, 0, 0, 1}), glidesOf(t, 0));

    // copy(1, 3) holds {2, 3}, and pasting over 5..8 writes 2, 3, 2 to steps 5, 6 and 7 and stops
    // at the table's end. So only step 7 visibly changes, from 4.
    clip.doDimensionalCopy(1, 3);
    t.doDimensionalPaste(5, 8);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 1, 2, 3, 2}), valuesOf(t, 0));
    t.paste(0, 0);  // no copy id
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 1, 2, 3, 2}), valuesOf(t, 0));
}

TEST_F(GlideTableTest, BlocksWriteTheirWordsAndReadBack) {
    ZMGlideTable t(&info);
    ASSERT_TRUE(t.init(16, 1));
    // maxValue 3.7 is saved as the int 3, which is why the table read back at 307 reports 3.0.
    t.maxValue = 3.7f;
    t.editRow = 0;
    std::vector<std::pair<float, int>> pairs;
    for (int i = 0; i < 16; ++i) {
        t.setValue(0, i, static_cast<float>(i) * 0.25f);
        // A flag is set on every third step (0, 3, 6, ...), giving a mix of set and clear flags in
        // the written block.
        t.setGlide(0, i, i % 3 == 0);
        pairs.emplace_back(static_cast<float>(i) * 0.25f, i % 3 == 0 ? 1 : 0);
    }
    const Words words = testsupport::writtenWords([&](ZMChunk& c) { t.write(c); });
    EXPECT_EQ(glideBlock(1, 16, 3, pairs), words);

    // keep false: another table takes the size and maxValue.
    ZMGlideTable other(&info);
    ASSERT_TRUE(other.init(5, 3));
    ZMChunk chunk;
    ASSERT_TRUE(testsupport::loadWords(chunk, words));
    // With keep false the reading table drops its own 5 x 3 shape for the block's 16 x 1.
    EXPECT_EQ(ZMGlideTable::kReadOk, other.read(chunk, false));
    EXPECT_EQ(16u, other.stepCount);
    EXPECT_EQ(1u, other.rowCount);
    EXPECT_EQ(3.0f, other.maxValue);
    EXPECT_EQ(stateOf(t).values, stateOf(other).values);
    EXPECT_EQ(stateOf(t).glides, stateOf(other).glides);

    // keep true with other dimensions: the whole block is consumed, the
    // table unchanged, and a following word reads right.
    Words followed = words;
    followed.push_back(word(424242));
    ZMGlideTable kept(&info);
    ASSERT_TRUE(kept.init(5, 3));
    kept.setValue(2, 4, 0.5f);
    const GlideState before = stateOf(kept);
    ASSERT_TRUE(testsupport::loadWords(chunk, followed));
    EXPECT_EQ(ZMGlideTable::kReadOk, kept.read(chunk, true));
    EXPECT_EQ(before, stateOf(kept));
    // The next getInt returns the word after the block, which shows the skipped read stopped
    // exactly at the block's end.
    EXPECT_EQ(424242, chunk.getInt());

    // A round trip of several rows.
    ZMGlideTable rows(&info);
    ASSERT_TRUE(rows.init(3, 4));
    rows.maxValue = 5.0f;
    for (std::uint64_t r = 0; r < 4; ++r)
        fillRow(rows, r, {static_cast<float>(r), 0.5f, -1.0f}, {r % 2, 1, 0});
    ZMGlideTable back(&info);
    ASSERT_TRUE(testsupport::loadWords(chunk, testsupport::writtenWords([&](ZMChunk& c) { rows.write(c); })));
    EXPECT_EQ(ZMGlideTable::kReadOk, back.read(chunk, false));
    EXPECT_EQ(stateOf(rows), stateOf(back));
}

// A NaN value reads as 0 while 1e30 is kept. Flags 2 and -1 read as 0, and only a stored 1 stays
// set.
TEST_F(GlideTableTest, ReadCleansValuesAndFlags) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZMGlideTable t(&info);
    ZMChunk chunk;
    ASSERT_TRUE(testsupport::loadWords(chunk, glideBlock(1, 4, 1, {{nan, 1}, {1e30f, 2}, {0.5f, -1}, {1.0f, 0}})));
    EXPECT_EQ(ZMGlideTable::kReadOk, t.read(chunk, false));
    EXPECT_EQ((std::vector<float>{0.0f, 1e30f, 0.5f, 1.0f}), valuesOf(t, 0));
    EXPECT_EQ((std::vector<std::uint64_t>{1, 0, 0, 0}), glidesOf(t, 0));
}

// Every block here is invalid, whether by negative counts, counts above 2^20, rows x steps of
// 2^32, or fewer pair words than the counts need. Each must return kReadRefused with keep false
// and true and leave the table's state as it was.
TEST_F(GlideTableTest, CorruptBlocksAreRefusedAndChangeNothing) {
    const std::vector<std::pair<float, int>> sixteen(16, {0.5f, 1});
    const struct {
        const char* name;
        Words words;
    } cases[] = {
        {"negative rows", glideBlock(-1, 16, 1, sixteen)},
        {"negative steps", glideBlock(1, -16, 1, sixteen)},
        {"2^20 + 1 rows", glideBlock((1 << 20) + 1, 0, 1, {})},
        {"2^20 + 1 steps", glideBlock(0, (1 << 20) + 1, 1, {})},
        {"2^16 x 2^16 steps", glideBlock(1 << 16, 1 << 16, 1, sixteen)},
        {"words left + 1", glideBlock(1, 17, 1, sixteen)},
        {"half a pair short", testsupport::cut(glideBlock(1, 16, 1, sixteen), 6 + 31)},
    };
    ZMGlideTable source(&info);
    ASSERT_TRUE(source.init(3, 2));
    fillRow(source, 1, {1, 2, 3}, {1, 0, 1});
    const Words written = testsupport::writtenWords([&](ZMChunk& c) { source.write(c); });
    std::vector<std::pair<std::string, Words>> blocks;
    for (const auto& c : cases)
        blocks.emplace_back(c.name, c.words);
    // Every proper prefix of a valid written block, from 0 words to one short of the whole, must
    // also be refused.
    for (std::size_t keep = 0; keep < written.size(); ++keep)
        blocks.emplace_back("cut after word " + std::to_string(keep), testsupport::cut(written, keep));

    for (bool keep : {false, true}) {
        for (const auto& [name, words] : blocks) {
            SCOPED_TRACE(testing::Message() << name << (keep ? ", keep" : ""));
            ZMGlideTable t(&info);
            ASSERT_TRUE(t.init(4, 2));
            t.maxValue = 2.0f;
            fillRow(t, 0, {1, 2, 0, 1}, {0, 1, 1, 0});
            const GlideState before = stateOf(t);
            ZMChunk chunk;
            ASSERT_TRUE(testsupport::loadWords(chunk, words));
            EXPECT_EQ(ZMGlideTable::kReadRefused, t.read(chunk, keep));
            EXPECT_EQ(before, stateOf(t));
        }
    }
}

}  // namespace zmglidetable_test
