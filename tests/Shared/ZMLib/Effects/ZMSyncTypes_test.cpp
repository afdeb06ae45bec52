/*
 * Checks the table of 25 sync types, each a name and a length in whole notes, and the helpers
 * built on it. These convert a type, or a straight or triplet sub-index, to samples. They map
 * between normalised values and indices for three modes, and map sub-indices to global types. They
 * also count samples to the next grid point from the host's quarter-note position. Out-of-range
 * types, indices and modes give 0, an empty name or the OFF type.
 */
#include "Shared/ZMLib/Effects/ZMSyncTypes.h"

#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <limits>

namespace zmsynctypes_test {
namespace {

using testsupport::EffectContext;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// At 120 BPM and 44.1 kHz one beat is 22050 samples.
constexpr double kBeat = 22050.0;

struct TableRow {
    const char* name;
    double wholeNotes;
};

// Expected table in enum order: OFF, straights 1/1 to 1/128, triplets, then dotted values. OFF is
// a quarter note, and triplets are truncated decimals rather than exact thirds.
const TableRow kTable[kZMNumSyncTypes] = {
    {"OFF", 0.25},
    {"1/1", 1.0},
    {"1/2", 0.5},
    {"1/4", 0.25},
    {"1/8", 0.125},
    {"1/16", 0.0625},
    {"1/32", 0.03125},
    {"1/64", 0.015625},
    {"1/128", 0.0078125},
    {"1/1T", 0.666666},
    {"1/2T", 0.33333333},
    {"1/4T", 0.16666666},
    {"1/8T", 0.08333333333},
    {"1/16T", 0.04166666666},
    {"1/32T", 0.020833333},
    {"1/64T", 0.01041666},
    {"1/128T", 0.00520833333},
    {"1/1P", 1.5},
    {"1/2P", 0.75},
    {"1/4P", 0.375},
    {"1/8P", 0.1875},
    {"1/16P", 0.09375},
    {"1/32P", 0.046875},
    {"1/64P", 0.0234375},
    {"1/128P", 0.01171875},
};

}  // namespace

TEST(ZMSyncTypes, TableEntryByEntry) {
    EffectContext ctx;
    // getSyncValues hands out the table array itself, by address.
    EXPECT_EQ(getSyncValues(), ZMSyncValues);
    for (int t = 0; t < kZMNumSyncTypes; ++t) {
        SCOPED_TRACE(t);
        const ZMSyncTypes type = static_cast<ZMSyncTypes>(t);
        EXPECT_STREQ(ZMSyncStrings[t], kTable[t].name);
        EXPECT_EQ(ZMSyncValues[t], kTable[t].wholeNotes);
        EXPECT_STREQ(getSyncName(type), kTable[t].name);
        EXPECT_EQ(getSyncValue(type), kTable[t].wholeNotes);
        // getSyncName of a mode ignores the mode.
        for (SyncModi m : {SyncModeStraight4to32, SyncModeWithTriplets, SyncModeComplete})
            EXPECT_STREQ(getSyncName(m, t), kTable[t].name);
        // Four beats per whole note at the float samples per beat.
        EXPECT_DOUBLE_EQ(getSamplesForSync(type, ctx.info), 4.0 * kBeat * kTable[t].wholeNotes);
    }
    EXPECT_EQ(getSamplesForSync(ZMSyncOff, ctx.info), kBeat);  // "OFF" is one beat
    // -1 and 25 sit just outside the 25 valid types.
    for (int t : {-1, 25, 1000}) {
        EXPECT_EQ(getSyncValue(static_cast<ZMSyncTypes>(t)), 0.0) << t;
        EXPECT_STREQ(getSyncName(static_cast<ZMSyncTypes>(t)), "") << t;
        EXPECT_EQ(getSamplesForSync(static_cast<ZMSyncTypes>(t), ctx.info), 0.0) << t;
    }
}

TEST(ZMSyncTypes, NormalisedValuesToIndicesAreClamped) {
    // Complete maps 0..1 onto indices 0..24, straight onto 0..3 and triplets onto 0..7. The
    // midpoint 0.5 gives 1 and 3, the lower neighbour, while 0.26 rounds to the nearest (6.24 to
    // 6, 0.78 to 1, 1.82 to 2). NaN and values below 0 give 0; values above 1 give the last index.
    struct Case {
        float x;
        int complete, straight, triplets;
    } cases[] = {
        {0.0f, 0, 0, 0},  {1.0f, 24, 3, 7}, {0.5f, 12, 1, 3}, {0.26f, 6, 1, 2},
        {-1.0f, 0, 0, 0}, {2.0f, 24, 3, 7}, {kNaN, 0, 0, 0},  {std::numeric_limits<float>::infinity(), 24, 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(getCompleteWithOff(c.x), c.complete);
        EXPECT_EQ(getSyncStraight4to32(c.x), c.straight);
        EXPECT_EQ(getSync4to32withTriplets(c.x), c.triplets);
    }
}

TEST(ZMSyncTypes, IndicesToNormalisedValues) {
    // An index maps back to index x 0.04f for complete, held in float, so 1/16 at index 5 is 0.2f
    // widened. Straight uses index / 4 and triplets use index / 8.
    EXPECT_EQ(getGenericCompleteWithOff(ZMSync1_16), static_cast<double>(5.0f * 0.04f));
    EXPECT_EQ(getGenericSyncStraight4to32(SyncStraight1_32), 0.75);
    EXPECT_EQ(getGenericSync4to32withTriplets(SyncTrip1_16T), 0.625);
    // Mode 0 is straight (2 / 4), mode 1 triplets (3 / 8) and mode 2 complete (5 / 25); other
    // modes give 0.
    struct Case {
        int mode, index;
        double value;
    } cases[] = {{0, 2, 0.5}, {1, 3, 0.375}, {2, 5, 0.2}, {3, 5, 0.0}, {-1, 5, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(getGenericSyncValue(static_cast<SyncModi>(c.mode), c.index), c.value) << c.mode;
}

TEST(ZMSyncTypes, GlobalSyncOfStraightAndTripletIndices) {
    // Even triplet indices 0 to 8 map to global types 3 to 7 (1/4 to 1/64), and odd ones 1 to 7
    // map to 11 to 14 (1/4T to 1/32T). Anything else, including 9, gives 0, which is OFF.
    const int triplets[][2] = {{0, 3},  {1, 11}, {2, 4}, {3, 12}, {4, 5},  {5, 13}, {6, 6},
                               {7, 14}, {8, 7},  {9, 0}, {-1, 0}, {-2, 0}, {60, 0}};
    for (const auto& c : triplets)
        EXPECT_EQ(getGlobalSync(static_cast<Sync4to32withTriplets>(c[0])), c[1]) << c[0];
    // A straight index i maps to global type i + 3, as far as 21 to 24; 22 and negatives give 0.
    const int straight[][2] = {{0, 3}, {1, 4}, {2, 5}, {3, 6}, {21, 24}, {22, 0}, {-1, 0}};
    for (const auto& c : straight)
        EXPECT_EQ(getGlobalSync(static_cast<SyncStraight4to32>(c[0])), c[1]) << c[0];
}

TEST(ZMSyncTypes, SamplesOfStraightAndTripletIndices) {
    EffectContext ctx;
    // Straight indices 0 to 3 are 1/4 down to 1/32. Triplet indices alternate straight and triplet
    // values from 1/4, so index 1 is 1/4T at 4 x 0.16666666 beats.
    struct Case {
        int index;
        double straightBeats;  // -1: not a straight index
        double tripletBeats;
    } cases[] = {
        {0, 1.0, 1.0},  {1, 0.5, 4 * 0.16666666},
        {2, 0.25, 0.5}, {3, 0.125, 4 * 0.08333333333},
        {4, -1, 0.25},  {5, -1, 4 * 0.04166666666},
        {6, -1, 0.125}, {7, -1, 4 * 0.020833333},
        {9, -1, 0.0},   {-1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const double triplet = getSamplesForSync(static_cast<Sync4to32withTriplets>(c.index), ctx.info);
        EXPECT_DOUBLE_EQ(triplet, kBeat * c.tripletBeats);
        EXPECT_EQ(getGenericSamplesForSync(ctx.info, SyncModeWithTriplets, c.index), triplet);
        if (c.straightBeats >= 0.0) {
            const double straight = getSamplesForSync(static_cast<SyncStraight4to32>(c.index), ctx.info);
            EXPECT_DOUBLE_EQ(straight, kBeat * c.straightBeats);
            EXPECT_EQ(getGenericSamplesForSync(ctx.info, SyncModeStraight4to32, c.index), straight);
        }
        // The complete mode yields 0 samples for these indices through the generic helper.
        EXPECT_EQ(getGenericSamplesForSync(ctx.info, SyncModeComplete, c.index), 0.0);
    }
}

// Samples to the next multiple of the type's length in beats after ppqPosF, truncated; on a grid
// point this is a whole division. For example, 1/4 at 2.25 is 0.75 x 22050 = 16537.5, giving
// 16537. 1/1 at 5 waits for beat 8, which is 3 beats or 66150.
TEST(ZMSyncTypes, SyncToNextDivision) {
    EffectContext ctx;
    struct Case {
        ZMSyncTypes type;
        float position;
        int samples;
    } cases[] = {
        {ZMSync1_4, 2.0f, 22050},  // on a grid point: a whole division
        {ZMSync1_8, 2.0f, 11025},  {ZMSync1_1, 8.0f, 88200}, {ZMSync1_4, 2.25f, 16537},  // three quarters of a beat
        {ZMSync1_1, 5.0f, 66150},                                                        // bar of four beats from 4
        {ZMSync1_4T, 0.0f, 14699},                                                       // 0.66666664 beats
        {ZMSyncOff, 0.5f, 11025},                                                        // "OFF" is a beat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ctx.info.ppqPosF = c.position;
        EXPECT_EQ(getSyncToNext(c.type, ctx.info), c.samples);
    }
    // A non-finite position and an out-of-range type both give 0.
    ctx.info.ppqPosF = std::numeric_limits<float>::infinity();
    EXPECT_EQ(getSyncToNext(ZMSync1_4, ctx.info), 0);
    ctx.info.ppqPosF = 1.0f;
    EXPECT_EQ(getSyncToNext(static_cast<ZMSyncTypes>(30), ctx.info), 0);
}

TEST(ZMSyncTypes, SyncToNextBarHalfEighthOrBeat) {
    EffectContext ctx;
    struct Case {
        int type;
        float position;
        double beats;
    } cases[] = {
        {1, 5.5f, 2.5},    // second beat of the second bar, half way: to the bar
        {4, 5.25f, 0.25},  // to the next eighth
        {4, 5.75f, 0.25},  // already in the second eighth: to the beat
        {2, 4.5f, 1.5},    // even beat: one extra beat
        {2, 5.5f, 0.5},    // odd beat: to the next beat
        {3, 5.5f, 0.5},    // any other type: the next beat
        {1, 4.0f, 4.0},    // on the bar: a whole bar
        {3, 7.0f, 1.0},    // on a beat: a whole beat
        {1, 11.75f, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.position);
        ctx.info.ppqPosF = c.position;
        // Beats to the target times 22050, truncated to int.
        EXPECT_EQ(syncToNext(static_cast<ZMSyncTypes>(c.type), ctx.info), static_cast<int>(c.beats * kBeat));
    }
    ctx.info.ppqPosF = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(syncToNext(ZMSync1_1, ctx.info), 0);
}

// Each getSamplesToNextN uses a grid of 4 / N beats: 4 is one beat, 8 half a beat and 1 a whole
// bar. Unlike getSyncToNext, a position on the grid gives 0, and so do 1e300 and infinity.
TEST(ZMSyncTypes, SamplesToNextGridPoint) {
    EffectContext ctx;
    using Fn = long (*)(const ZMSystemInfo&, double);
    struct Case {
        Fn fn;
        double position;
        long samples;
    } cases[] = {
        {getSamplesToNext4, 2.0, 0},        {getSamplesToNext4, 2.25, 16537},
        {getSamplesToNext4, 2.5, 11025},    {getSamplesToNext8, 2.25, 5512},
        {getSamplesToNext8, 2.5, 0},        {getSamplesToNext16, 2.125, 2756},
        {getSamplesToNext32, 2.0625, 1378}, {getSamplesToNext32, 2.125, 0},
        {getSamplesToNext2, 1.0, 22050},    {getSamplesToNext2, 2.0, 0},
        {getSamplesToNext1, 1.0, 66150},    {getSamplesToNext1, 4.0, 0},
        {getSamplesToNext1, 1e300, 0},      {getSamplesToNext4, std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(ctx.info, c.position), c.samples) << c.position;
}

}  // namespace zmsynctypes_test
