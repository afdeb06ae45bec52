/*
 * Tests ZMTable, a float table with one extra slot after the last entry (the wrap copy, which
 * reads past the last entry move towards), and checks sizes and resize modes, interpolated and
 * truncated reads, writes, range passes, seeded random fills, stored blocks, paste, morph exchange
 * and memory registration. The helpers read the buffer including the wrap copy at index size,
 * write through setValue, and take a Snapshot of everything a block read could change. Block tests
 * build word streams whose header is default, maximum, minimum, then either a count (older blocks)
 * or the tag word, a version and a count, then the values. The fixture puts ZMLIB::randStart back
 * after each test, because randomize and mutate advance it, and clears the global copytable so a
 * copy in one test cannot reach a paste in another.
 */
#include "Shared/ZMLib/Grid/ZMTable.h"

#include "Shared/ZMLib/Chunk/ZMChunk.h"
#include "Shared/ZMLib/Grid/ZMMorphChunk.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "Shared/ZMLib/Services/ZMRandom.h"
#include "tests/support/ChunkWords.h"
#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zmtable_test {
namespace {

using testsupport::loadWords;
using testsupport::word;
using testsupport::writtenWords;

// Entries 0 ... size, the wrap copy last.
std::vector<float> entries(const ZMTable& t) {
    // A size-zero table has no buffer, as the first test checks, so there is nothing to read.
    if (!t.buffer)
        return {};
    // size + 1 floats: entries 0 ... size - 1 and then the wrap copy; a 4-entry table gives 5
    // values.
    return std::vector<float>(t.buffer, t.buffer + t.size + 1);
}

// Goes through setValue, so each value gets the same handling a normal write gives it, and writing
// entry 0 also updates the wrap copy; tests whose values go above 1 raise maximum before calling
// this, since a fresh table's range is 0 ... 1.
void fill(ZMTable& t, const std::vector<float>& values) {
    for (unsigned long i = 0; i < values.size(); ++i)
        t.setValue(i, values[i]);
}

// Everything a reader of a block could change.
struct Snapshot {
    std::vector<float> values;
    std::uint64_t size;
    float minimum, maximum, defaultValue;
    // The defaulted comparison checks every field, so a single EXPECT_EQ shows that a refused or
    // skipped read left the table as it was.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const ZMTable& t) {
    return {entries(t), t.size, t.minimum, t.maximum, t.defaultValue};
}

class TableTest : public testing::Test {
protected:
    void SetUp() override { savedRandStart = ZMLIB::randStart; }
    void TearDown() override {
        ZMLIB::randStart = savedRandStart;
        // The destruction check in the paste test relies on copytable being null at the start of
        // each test.
        copytable = nullptr;
    }

    testsupport::EffectContext ctx;  // 22050 samples per beat, control rate 32
    std::int32_t savedRandStart = 0;
};

// ---- Sizes ------------------------------------------------------------------

TEST_F(TableTest, SizeZeroHasNoBufferAndReadsZero) {
    // A zero-size table must answer every read with 0 and take every call below without creating a
    // buffer.
    ZMTable t(ctx.info, 0);
    EXPECT_EQ(nullptr, t.buffer);
    EXPECT_EQ(0.0f, t.getValue(0ul));
    EXPECT_EQ(0.0f, t.getValue(0.0f));
    EXPECT_EQ(0.0f, t.getValue());
    EXPECT_EQ(0.0f, t.getValueRelative(0ul));
    // Resizing to zero succeeds in each copy mode and still leaves no buffer.
    for (ZMTableCopyMode mode : {kTableReset, kTableKeep, kTableStretch}) {
        EXPECT_TRUE(t.setSize(0, mode));
        EXPECT_EQ(nullptr, t.buffer);
        EXPECT_EQ(0u, t.size);
    }
    t.setValue(0ul, 3.0f);  // nothing to write
    // Filling calls with no entries to fill must not allocate one.
    t.randomize();
    t.defaultize();
    EXPECT_EQ(nullptr, t.buffer);
}

TEST_F(TableTest, ResizeModesKeepOrStretchTheOldValues) {
    struct Case {
        ZMTableCopyMode mode;
        unsigned long to;
        std::vector<float> expected;  // wrap copy last
    };
    // [a, b, c, d] = [1, 2, 3, 4] on the range 0 ... 10 with default 7.
    const Case cases[] = {
        {kTableKeep, 8, {1, 2, 3, 4, 7, 7, 7, 7, 7}},
        {kTableStretch, 8, {1, 1, 2, 2, 3, 3, 4, 4, 1}},
        {kTableStretch, 2, {1, 3, 1}},
        {kTableKeep, 2, {1, 2, 7}},
        {kTableReset, 3, {7, 7, 7, 7}},
    };
    // Each case starts from a fresh 4-entry table. The stretch results match taking old entry
    // floor(i × 4 / to) for new entry i: growing to 8 gives old entries 0, 0, 1, 1, ..., shrinking
    // to 2 gives old entries 0 and 2, and the wrap copy then repeats entry 0.
    for (const Case& c : cases) {
        ZMTable t(ctx.info, 4);
        t.maximum = 10.0f;
        t.defaultValue = 7.0f;
        fill(t, {1, 2, 3, 4});
        ASSERT_TRUE(t.setSize(c.to, c.mode));
        EXPECT_EQ(c.expected, entries(t)) << "mode " << c.mode << " to " << c.to;
    }
}

// The range 2 ... 5 is set after construction, so the old entries (0, 1, NaN, 0) and the default 9
// are all outside it when setSize runs.
TEST_F(TableTest, ResizeLimitsEveryEntryToTheRange) {
    ZMTable t(ctx.info, 4);
    t.minimum = 2.0f;
    t.maximum = 5.0f;
    t.defaultValue = 9.0f;
    t.buffer[1] = 1.0f;
    t.buffer[2] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(t.setSize(6, kTableKeep));
    // Everything below the range, NaN included, ends at the minimum 2, and the new entries and
    // wrap copy take the default 9 limited to the maximum 5.
    EXPECT_EQ((std::vector<float>{2, 2, 2, 2, 5, 5, 5}), entries(t));
}

TEST_F(TableTest, LengthsInBeatsAndBars) {
    ZMTable t(ctx.info, 16);
    ASSERT_TRUE(t.setBeats(1.0f, kTableReset));
    EXPECT_EQ(689u, t.size);  // 22050 / 32
    ASSERT_TRUE(t.setBars(1.0f, kTableKeep));
    // With this context a bar is 4 × 22050 / 32 = 2756.25 entries, truncated to 2756.
    EXPECT_EQ(2756u, t.size);
    // Lengths a table refuses: nothing changes.
    for (float beats : {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e9f}) {
        EXPECT_FALSE(t.setBeats(beats, kTableReset)) << beats;
        EXPECT_EQ(2756u, t.size);
    }
    // One entry over the limit is refused just like the bad beat counts, and the size stays where
    // it was.
    EXPECT_FALSE(t.setSize(ZMTable::kMaxEntries + 1, kTableReset));
    EXPECT_EQ(2756u, t.size);
}

// ---- Entries ----------------------------------------------------------------

TEST_F(TableTest, ReadsInterpolateOrTruncate) {
    ZMTable t(ctx.info, 4);
    t.maximum = 10.0f;
    fill(t, {6, 0, 4, 8});
    struct Case {
        float position;
        float interpolated, truncated;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked cases on {6, 0, 4, 8}: at 2.25 the blend is 4 + 0.25 × (8 − 4) = 5; at 3.5 it is 8 +
    // 0.5 × (6 − 8) = 7, using the wrap copy of entry 0. At −0.5 truncation lands on entry 0 while
    // the blended read gives 0; positions from 4 on, below −0.5, NaN and ±1e30 read 0 either way.
    const Case cases[] = {
        {2.25f, 5.0f, 4.0f}, {3.5f, 7.0f, 8.0f},  // the last entry moves towards entry 0
        {-0.5f, 0.0f, 6.0f}, {0.0f, 6.0f, 6.0f},  {4.0f, 0.0f, 0.0f},   {-1.0f, 0.0f, 0.0f},
        {nan, 0.0f, 0.0f},   {1e30f, 0.0f, 0.0f}, {-1e30f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // The same position is read with the interpolate flag set and then cleared, so each case
        // checks both read paths.
        t.flags |= kTableInterpolate;
        EXPECT_EQ(c.interpolated, t.getValue(c.position)) << c.position;
        t.flags &= ~static_cast<std::uint32_t>(kTableInterpolate);
        EXPECT_EQ(c.truncated, t.getValue(c.position)) << c.position;
    }
    t.flags |= kTableInterpolate;
    t.getValue(2.25f);
    // The call without a position answers for the last read position, 2.25, so it repeats the
    // blended 5.
    EXPECT_EQ(5.0f, t.getValue());  // at the read position
    // Index 4 is the wrap copy, which is not readable as an entry.
    EXPECT_EQ(0.0f, t.getValue(4ul));
}

TEST_F(TableTest, WritesToEntryZeroReachTheWrapCopy) {
    ZMTable t(ctx.info, 4);
    // Each write path that can land on entry 0 is checked to carry its value into the wrap copy at
    // index 4.
    t.setValue(0ul, 0.25f);
    EXPECT_EQ(0.25f, t.buffer[4]);
    t.setValueRelative(0ul, 0.5f);
    EXPECT_EQ(0.5f, t.buffer[4]);
    // setValueFloat and setValueInteger write at writePos, so it is set first.
    t.writePos = 0.0f;
    t.setValueFloat(0.75f);
    EXPECT_EQ(0.75f, t.buffer[4]);
    t.setValueRelative(-0.5f, 0.125f);  // truncated to entry 0
    EXPECT_EQ(0.125f, t.buffer[4]);
    t.writePos = 2.0f;
    // At entry 2 with the default range 0 ... 1, the value 0.6 is stored as the whole value 1.
    t.setValueInteger(0.6f);
    EXPECT_EQ(1.0f, t.buffer[2]);
    t.setValue(4ul, 9.0f);  // the wrap copy is not an entry
    t.setValueRelative(4.0f, 1.0f);
    // Neither refused write touched the wrap copy, so it still holds entry 0's last value.
    EXPECT_EQ(0.125f, t.buffer[4]);
}

TEST_F(TableTest, NoRepeatComparesWithTheWrittenPredecessor) {
    ZMTable t(ctx.info, 6);
    t.defaultValue = 0.5f;
    t.flags |= kTableNoRepeat;
    t.defaultize();
    // With the flag set, each entry equal to the value just written before it is raised by 0.0001,
    // so the stored values alternate; the wrap copy follows entry 0.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5001f, 0.5f, 0.5001f, 0.5f, 0.5001f, 0.5f}), entries(t));
    // At the top of the range the nudge goes down.
    t.setValue(2ul, 1.0f);
    // Entry 3 gets 1.0, equal to entry 2 and already at the maximum, so the nudge goes to 0.9999.
    t.setValue(3ul, 1.0f);
    EXPECT_EQ(0.9999f, t.buffer[3]);
}

TEST_F(TableTest, IntegerModeRoundsToWholeSteps) {
    ZMTable t(ctx.info, 4);
    t.maximum = 15.0f;
    fill(t, {2.4f, 2.6f, 20.0f, -3.0f});
    // Switching integer mode on rounds the entries already stored: 2.4 to 2, 2.6 to 3, and the
    // values outside 0 ... 15 end at 15 and 0.
    t.setIntegerMode(true);
    EXPECT_EQ((std::vector<float>{2, 3, 15, 0}), std::vector<float>(t.buffer, t.buffer + 4));
    t.setValueRelative(1ul, 1.0f);
    EXPECT_EQ(15.0f, t.buffer[1]);
    t.setValueRelative(1ul, 0.5f);
    // A relative 0.5 on 0 ... 15 is 7.5, which integer mode rounds to 8; after switching it off
    // the same write keeps 7.5.
    EXPECT_EQ(8.0f, t.buffer[1]);
    t.setIntegerMode(false);
    t.setValueRelative(1ul, 0.5f);
    EXPECT_EQ(7.5f, t.buffer[1]);
}

TEST_F(TableTest, RelativeValuesMapTheRange) {
    ZMTable t(ctx.info, 4);
    t.minimum = 2.0f;
    t.maximum = 10.0f;
    // Relative 0.25 on 2 ... 10 gives 2 + 0.25 × 8 = 4, and reading it back by index or by
    // position gives 0.25 again.
    t.setValueRelative(1ul, 0.25f);
    EXPECT_EQ(4.0f, t.buffer[1]);
    EXPECT_EQ(0.25f, t.getValueRelative(1ul));
    EXPECT_EQ(0.25f, t.getValueRelative(1.0f));
    t.setValueRelative(2ul, std::numeric_limits<float>::quiet_NaN());
    // A NaN relative value is stored as the maximum, matching clip01 sending NaN to 1.
    EXPECT_EQ(10.0f, t.buffer[2]);
    EXPECT_EQ(0.0f, t.getValueRelative(-0.5f));
    EXPECT_EQ(1.0f, clip01(std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(TableTest, StepsUpAndDownStopAtTheRange) {
    struct Case {
        float maximum;
        bool up;
        std::vector<float> before, after;  // shifted over entries 0 ... 2
    };
    // With maximum 1 the cases move by 0.05, with maximum 15 by a whole 1; results stop at the
    // range ends, and entry 3 lies outside the shifted span 0 ... 2 so it is unchanged.
    const Case cases[] = {
        {1.0f, true, {0.5f, 0.98f, 0.2f, 0.3f}, {0.55f, 1.0f, 0.25f, 0.3f}},
        {15.0f, true, {3, 14.5f, 15, 4}, {4, 15, 15, 4}},
        {1.0f, false, {0.5f, 0.02f, 0.0f, 0.3f}, {0.45f, 0.0f, 0.0f, 0.3f}},
        {15.0f, false, {3, 0.5f, 0, 4}, {2, 0, 0, 4}},
    };
    for (const Case& c : cases) {
        ZMTable t(ctx.info, 4);
        t.maximum = c.maximum;
        fill(t, c.before);
        const float wrap = t.buffer[4];
        c.up ? t.upShift(0, 3) : t.downShift(0, 3);
        EXPECT_EQ(c.after, std::vector<float>(t.buffer, t.buffer + 4)) << c.maximum << " up " << c.up;
        EXPECT_EQ(wrap, t.buffer[4]);
    }
}

TEST_F(TableTest, RotationsMoveOnePlace) {
    struct Case {
        bool left;
        unsigned long first, end;
        std::vector<float> after;
    };
    // first and end 0, 0 rotate the whole table; 1, 3 rotate only entries 1 and 2, 1, 4 entries 1
    // to 3, and a one-entry span 2, 3 leaves the table as it was.
    const Case cases[] = {
        {true, 0, 0, {2, 3, 4, 1}},  {false, 0, 0, {4, 1, 2, 3}}, {true, 1, 3, {1, 3, 2, 4}},
        {false, 1, 4, {1, 4, 2, 3}}, {true, 2, 3, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        ZMTable t(ctx.info, 4);
        t.maximum = 10.0f;
        fill(t, {1, 2, 3, 4});
        c.left ? t.leftShift(c.first, c.end) : t.rightShift(c.first, c.end);
        EXPECT_EQ(c.after, std::vector<float>(t.buffer, t.buffer + 4)) << c.left << " " << c.first << " " << c.end;
    }
}

TEST_F(TableTest, SmoothingAndRepeatCheckOnWorkedVectors) {
    ZMTable t(ctx.info, 4);
    t.maximum = 10.0f;
    fill(t, {0, 10, 0, 10});
    t.middlefilter(0, 4);
    // 0.8 x 10; 0.1 x (8 + 10); 0.1 x (1.8 + wrap copy 0) + 0.8 x 10.
    const std::vector<float> smoothed = entries(t);
    // Entry 0 is left as it was, and entry 3's value shows that each entry uses its left neighbour
    // after that neighbour was smoothed (1.8, not the original 0).
    EXPECT_EQ(0.0f, smoothed[0]);
    EXPECT_FLOAT_EQ(8.0f, smoothed[1]);
    EXPECT_FLOAT_EQ(1.8f, smoothed[2]);
    EXPECT_FLOAT_EQ(8.18f, smoothed[3]);

    ZMTable r(ctx.info, 5);
    fill(r, {0.5f, 0.5f, 0.5f, 1.0f, 1.0f});
    r.checkForRepeat();  // without kTableNoRepeat: nothing
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f}), entries(r));
    r.flags |= kTableNoRepeat;
    // Entry 1 equals the 0.5 before it and goes up to 0.5001; entry 2 is then compared with 0.5001
    // and stays 0.5; entry 4 equals the 1.0 before it at the maximum and goes down to 0.9999.
    r.checkForRepeat();
    EXPECT_EQ((std::vector<float>{0.5f, 0.5001f, 0.5f, 1.0f, 0.9999f, 0.5f}), entries(r));

    // The wrap copy is set again from entry 0, even where it equals the last
    // entry or direct writes left it stale, so reads past the last entry
    // still move towards entry 0.
    for (float stale : {0.5f, 0.9f}) {
        ZMTable w(ctx.info, 3);
        fill(w, {0.5f, 1.0f, 0.5f});
        w.buffer[3] = stale;
        w.flags |= kTableNoRepeat;
        w.checkForRepeat();
        EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 0.5f, 0.5f}), entries(w)) << stale;
        EXPECT_EQ(0.5f, w.getValue(2.5f)) << stale;
    }
}

TEST_F(TableTest, RangePassesIncludeTheWrapCopy) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool fix : {false, true}) {
        ZMTable t(ctx.info, 3);
        t.minimum = 1.0f;
        t.maximum = 2.0f;
        t.defaultValue = 1.5f;
        t.buffer[0] = 0.0f;
        t.buffer[1] = 3.0f;
        t.buffer[2] = nan;
        t.buffer[3] = 9.0f;
        // normalize limits to 1 ... 2 with NaN going to the minimum, giving {1, 2, 1, 2};
        // outofrangefix instead replaces every entry outside the range, NaN and the wrap copy
        // included, with the default 1.5.
        fix ? t.outofrangefix() : t.normalize();
        EXPECT_EQ(fix ? (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f}) : (std::vector<float>{1, 2, 1, 2}), entries(t));
    }
}

// ---- Random -----------------------------------------------------------------

TEST_F(TableTest, RandomizeStoresThePredictedDraws) {
    for (float emptyProbability : {0.0f, 0.5f}) {
        ZMTable t(ctx.info, 16);
        t.defaultValue = 0.125f;
        t.emptyProbability = emptyProbability;
        ZMLIB::randStart = 12345;
        std::int32_t x = 12345;
        std::vector<float> expected;
        // The expected values repeat the generator from the same seed: one draw per entry, plus a
        // second draw when emptyProbability is above zero that turns the entry into the default if
        // it comes out below that probability.
        for (int i = 0; i < 16; ++i) {
            x = zmRandNext(x);
            float v = zmRandUnit(x);
            if (emptyProbability > 0.0f) {
                x = zmRandNext(x);
                if (zmRandUnit(x) < emptyProbability)
                    v = 0.125f;
            }
            expected.push_back(v);
        }
        t.randomize();
        // randomize leaves randStart at the last draw, so the next random call continues the
        // sequence rather than repeating it.
        EXPECT_EQ(x, ZMLIB::randStart) << emptyProbability;
        EXPECT_EQ(expected, std::vector<float>(t.buffer, t.buffer + 16)) << emptyProbability;
        EXPECT_FALSE(t.isBusy());
    }
}

TEST_F(TableTest, MutateMovesEachEntryByOneDraw) {
    ZMTable t(ctx.info, 32);
    t.defaultValue = 0.5f;
    t.defaultize();
    ZMLIB::randStart = 777;
    std::int32_t x = 777;
    t.mutate();
    // Each entry is the old 0.5 plus one scaled draw, limited to 0 ... 1; the second check bounds
    // every move to 0.1 either side.
    for (int i = 0; i < 32; ++i) {
        x = zmRandNext(x);
        const float d = static_cast<float>(x) * 4.6566129e-11f;
        EXPECT_EQ(clip01(0.5f + d), t.buffer[i]) << i;
        EXPECT_LE(std::fabs(t.buffer[i] - 0.5f), 0.1f);
    }
    EXPECT_EQ(x, ZMLIB::randStart);
}

TEST_F(TableTest, SliceIndexTablesRampUpToThePublishedCount) {
    struct Case {
        float published;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {5.0f, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}}, {-100.0f, std::vector<float>(12, 0.0f)},  // no slice sampler yet
    };
    for (const Case& c : cases) {
        // The published count is set before the table is built, and the default kSliceIndexDefault
        // makes defaultize write a ramp 0 ... count − 1 that starts again at 0; a count of 5 gives
        // 0 to 4 twice and then 0, 1.
        ctx.info.lastSliceIndex = c.published;
        ZMTable t(ctx.info, 12);
        t.defaultValue = ZMTable::kSliceIndexDefault;
        t.maximum = 15.0f;
        t.defaultize();
        EXPECT_EQ(c.expected, std::vector<float>(t.buffer, t.buffer + 12)) << c.published;
        // The wrap copy is 0, the same as entry 0 of the ramp.
        EXPECT_EQ(0.0f, t.buffer[12]);
    }
}

// ---- Blocks -----------------------------------------------------------------

TEST_F(TableTest, WriteGivesTheTaggedBlock) {
    ZMTable t(ctx.info, 3);
    t.defaultValue = 0.25f;
    fill(t, {0.1f, 0.2f, 0.3f});
    // Header order is default 0.25, maximum 1, minimum 0 (the fresh range), the tag word, version
    // 1 and count 3, followed by the entries as absolute values.
    EXPECT_EQ((std::vector<std::uint32_t>{word(0.25f), word(1.0f), word(0.0f), word(-3456378), word(1), word(3),
                                          word(0.1f), word(0.2f), word(0.3f)}),
              writtenWords(t));
}

TEST_F(TableTest, BlocksRoundTripExactlyWhateverTheRange) {
    struct Range {
        float minimum, maximum;
    };
    for (Range r : {Range{0, 1}, Range{2, 10}, Range{-10, -2}}) {
        ZMTable source(ctx.info, 7);
        source.minimum = r.minimum;
        source.maximum = r.maximum;
        source.defaultValue = r.minimum;
        for (unsigned long i = 0; i < 7; ++i)
            source.setValue(i, r.minimum + (r.maximum - r.minimum) * static_cast<float>(i) / 7.3f);
        ZMChunk chunk;
        loadWords(chunk, writtenWords(source));
        ZMTable copy(ctx.info, 2);
        // read returns 1 for an accepted block; the 2-entry copy takes size, range and default
        // from the block.
        ASSERT_EQ(1, copy.read(chunk, false));
        EXPECT_EQ(snapshotOf(source), snapshotOf(copy)) << r.minimum << " ... " << r.maximum;
    }
}

TEST_F(TableTest, UntaggedBlocksHoldRelativeValues) {
    ZMChunk chunk;
    // An older block: default 2, maximum 10, minimum 2, count 3, then relative values, so 0, 0.5
    // and 1 become 2, 6 and 10, and the 8-entry table shrinks to 3.
    loadWords(chunk, {word(2.0f), word(10.0f), word(2.0f), word(3), word(0.0f), word(0.5f), word(1.0f)});
    ZMTable t(ctx.info, 8);
    ASSERT_EQ(1, t.read(chunk, false));
    EXPECT_EQ((std::vector<float>{2, 6, 10, 2}), entries(t));
    // A tagged block of version 0 holds relative values too.
    loadWords(chunk, {word(2.0f), word(10.0f), word(2.0f), word(-3456378), word(0), word(2), word(0.25f), word(1.0f)});
    ASSERT_EQ(1, t.read(chunk, false));
    // Relative 0.25 and 1 on 2 ... 10 give 4 and 10, and the wrap copy repeats 4.
    EXPECT_EQ((std::vector<float>{4, 10, 4}), entries(t));
}

TEST_F(TableTest, SkipConsumesTheBlockAndChangesNothing) {
    ZMTable source(ctx.info, 5);
    source.maximum = 3.0f;
    fill(source, {1, 2, 3, 2, 1});
    ZMChunk chunk;
    loadWords(chunk, writtenWords(source));
    ZMTable t(ctx.info, 2);
    const Snapshot before = snapshotOf(t);
    // Skipping still returns 1 and uses up every word of the block, so a reader after it starts at
    // the next block.
    ASSERT_EQ(1, t.read(chunk, true));
    EXPECT_EQ(before, snapshotOf(t));
    EXPECT_EQ(0u, chunk.wordsLeft());
}

TEST_F(TableTest, DamagedBlocksAreRefusedAndChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::uint32_t> good = {word(0.0f), word(1.0f), word(0.0f), word(-3456378),
                                             word(1),    word(2),    word(0.5f), word(0.25f)};
    std::vector<std::vector<std::uint32_t>> damaged;
    for (std::uint32_t count : {word(-1), word(1 << 30), word(3)})  // 3: one more than the words left
        damaged.push_back(good), damaged.back()[5] = count;
    for (std::uint32_t header : {word(nan), word(std::numeric_limits<float>::infinity())})
        for (int field = 0; field < 3; ++field)
            damaged.push_back(good), damaged.back()[static_cast<std::size_t>(field)] = header;
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    // An older block whose count runs past the end.
    damaged.push_back({word(0.0f), word(1.0f), word(0.0f), word(5), word(0.5f)});
    // Finite ends whose relative values would not be: a span beyond the
    // largest float, and a minimum of 2^127 above a maximum of 1, where a
    // relative 1 maps to 2^128 (a fuzzer's find, an older block).
    damaged.push_back(good), damaged.back()[1] = word(3e38f), damaged.back()[2] = word(-3e38f);
    damaged.push_back({word(0.0f), word(1.0f), word(0x1p127f), word(3), word(2.33e-4f), word(7.1e22f), word(0.0f)});

    // Both reading and skipping must return 0 for each damaged block, so a skip checks the block
    // the same way a read does, and neither may change the table.
    for (const auto& block : damaged) {
        for (bool skip : {false, true}) {
            ZMTable t(ctx.info, 3);
            fill(t, {0.1f, 0.2f, 0.3f});
            const Snapshot before = snapshotOf(t);
            ZMChunk chunk;
            // The empty prefix loads nothing, leaving the chunk with no words at all.
            if (!block.empty())
                loadWords(chunk, block);
            EXPECT_EQ(0, t.read(chunk, skip)) << block.size() << " words, skip " << skip;
            EXPECT_EQ(before, snapshotOf(t));
        }
    }
}

TEST_F(TableTest, NonFiniteEntriesBecomeTheDefault) {
    ZMChunk chunk;
    loadWords(chunk, {word(0.75f), word(1.0f), word(0.0f), word(-3456378), word(1), word(2),
                      word(std::numeric_limits<float>::quiet_NaN()), word(-std::numeric_limits<float>::infinity())});
    ZMTable t(ctx.info, 4);
    ASSERT_EQ(1, t.read(chunk, false));
    // Both the NaN and the −infinity, and so the wrap copy, take the block's default 0.75.
    EXPECT_EQ((std::vector<float>{0.75f, 0.75f, 0.75f}), entries(t));
}

TEST_F(TableTest, PasteNeedsAnotherTableOfTheSameSize) {
    ZMTable a(ctx.info, 16), b(ctx.info, 32), c(ctx.info, 16);
    fill(a, std::vector<float>(16, 0.5f));
    // The paste results show that a 32-entry table ignores the 16-entry copy, pasting onto the
    // copied table itself changes nothing, and an equal-sized table takes every value, wrap copy
    // included.
    a.copy();
    b.paste();
    EXPECT_EQ(std::vector<float>(33, 0.0f), entries(b));
    a.paste();  // itself
    c.paste();
    EXPECT_EQ(std::vector<float>(17, 0.5f), entries(c));
    {
        ZMTable gone(ctx.info, 16);
        // Destroying the table that was copied leaves copytable null, so no paste can read a freed
        // buffer.
        gone.copy();
    }
    EXPECT_EQ(nullptr, copytable);
}

// ---- Morph exchange -----------------------------------------------------------

TEST_F(TableTest, MorphChunksCarryRelativeValues) {
    ZMTable t(ctx.info, 3);
    t.minimum = 2.0f;
    t.maximum = 10.0f;
    // An older block: one relative value per entry of the table.
    ZMChunk chunk;
    // The count 4 is one more than the table's 3 entries; the morph takes one value per table
    // entry, yet the chunk must still end up with no words left.
    loadWords(chunk, {word(2.0f), word(10.0f), word(2.0f), word(4), word(0.0f), word(0.5f), word(1.0f), word(0.25f)});
    ZMMorphChunk morph;
    t.writeMorphChunk(chunk, morph);
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f}), morph.values);
    EXPECT_EQ(0u, chunk.wordsLeft());
    // A tagged block: its absolute values made relative with its own range.
    loadWords(chunk, {word(0.0f), word(20.0f), word(10.0f), word(-3456378), word(1), word(3), word(15.0f), word(10.0f),
                      word(20.0f)});
    morph.clear();
    t.writeMorphChunk(chunk, morph);
    EXPECT_EQ((std::vector<float>{0.5f, 0.0f, 1.0f}), morph.values);
    t.readMorphChunk(morph);
    // readMorphChunk maps the relative values onto this table's own range 2 ... 10: 0.5 to 6, 0 to
    // 2, 1 to 10, and the wrap copy 6.
    EXPECT_EQ((std::vector<float>{6, 2, 10, 6}), entries(t));
    // A damaged block adds nothing.
    loadWords(chunk, {word(0.0f), word(1.0f), word(0.0f), word(9)});
    morph.clear();
    t.writeMorphChunk(chunk, morph);
    EXPECT_TRUE(morph.values.empty());
}

// ---- Memory manager -----------------------------------------------------------

TEST_F(TableTest, ARegisteredBufferHasOneEntryAcrossResizes) {
    {
        ZMTable t(ctx.info, 4);
        // With this flag each buffer the table allocates is entered with the memory manager.
        t.flags |= kTableRegisterMemory;
        for (unsigned long n : {8ul, 16ul, 3ul}) {
            ASSERT_TRUE(t.setSize(n, kTableKeep));
            ASSERT_EQ(1u, ctx.memory.getNumEntries()) << n;
            const auto& entry = ctx.memory.getEntry(0);
            EXPECT_EQ(static_cast<void*>(t.buffer), entry.pointer);
            // n entries plus the wrap copy, 4 bytes each: 8 entries give 36 bytes.
            EXPECT_EQ((n + 1) * 4, entry.size);
            EXPECT_EQ(0.0f, entry.fill);
        }
        ASSERT_TRUE(t.dealloc());
        EXPECT_EQ(0u, ctx.memory.getNumEntries());
        // The flag outlives dealloc, so the next allocation is entered again.
        ASSERT_TRUE(t.setSize(5, kTableReset));
        EXPECT_EQ(1u, ctx.memory.getNumEntries());
    }
    // Destroying the table removes its entry.
    EXPECT_EQ(0u, ctx.memory.getNumEntries());
}

}  // namespace

}  // namespace zmtable_test
