/*
 * Checks the sync lists entry by entry against hand-written tables of names and beat lengths,
 * together with the count, its float copy and its float reciprocal. A power sync list holds a full
 * list plus straight, triplet and dotted sub-lists. createByFullSyncList builds those sub-lists by
 * matching lengths against four times the whole-note table values, and getList picks one by a
 * clamped mode. getIndex and getEntry map a normalised value to the nearest entry, clamped to the
 * ends. The Quorvex helpers turn a mode and such a value into samples and a display text.
 */
#include "Shared/ZMLib/Effects/ZMSyncList.h"

#include "tests/support/EffectContext.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::EffectContext;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// One expected entry: its name and its length in beats, both compared exactly with the list's
// entry.
struct Expected {
    std::string name;
    double beats;
};
using Entries = std::vector<Expected>;

// Beats of the note values as the table gives them (4 x whole notes).
namespace beats {
// Triplet lengths are four times the truncated decimals of the whole-note table, not exact thirds,
// so exact comparison needs the same literal products.
constexpr double t1_1 = 4 * 0.666666, t1_2 = 4 * 0.33333333, t1_4 = 4 * 0.16666666, t1_8 = 4 * 0.08333333333,
                 t1_16 = 4 * 0.04166666666, t1_32 = 4 * 0.020833333, t1_64 = 4 * 0.01041666, t1_128 = 4 * 0.00520833333;
}

// Straight values from a half note down, each half the previous: 2 beats down to 0.03125.
const Entries kHalfTo128 = {{"1/2", 2},      {"1/4", 1},       {"1/8", 0.5},      {"1/16", 0.25},
                            {"1/32", 0.125}, {"1/64", 0.0625}, {"1/128", 0.03125}};
const Entries kHalfTo128WithTriplets = {
    {"1/2", 2},         {"1/2T", beats::t1_2},    {"1/4", 1},       {"1/4T", beats::t1_4},
    {"1/8", 0.5},       {"1/8T", beats::t1_8},    {"1/16", 0.25},   {"1/16T", beats::t1_16},
    {"1/32", 0.125},    {"1/32T", beats::t1_32},  {"1/64", 0.0625}, {"1/64T", beats::t1_64},
    {"1/128", 0.03125}, {"1/128T", beats::t1_128}};
// Each straight value is preceded by its dotted form at 1.5 times its length, such as 1/2P at 3
// beats, and followed by its triplet.
const Entries kHalfTo128TP = {{"1/2P", 3},          {"1/2", 2},         {"1/2T", beats::t1_2},
                              {"1/4P", 1.5},        {"1/4", 1},         {"1/4T", beats::t1_4},
                              {"1/8P", 0.75},       {"1/8", 0.5},       {"1/8T", beats::t1_8},
                              {"1/16P", 0.375},     {"1/16", 0.25},     {"1/16T", beats::t1_16},
                              {"1/32P", 0.1875},    {"1/32", 0.125},    {"1/32T", beats::t1_32},
                              {"1/64P", 0.09375},   {"1/64", 0.0625},   {"1/64T", beats::t1_64},
                              {"1/128P", 0.046875}, {"1/128", 0.03125}, {"1/128T", beats::t1_128}};

Entries concat(std::initializer_list<Entries> parts) {
    Entries all;
    for (const Entries& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Copies the first n entries in order; every caller here passes an n no larger than the size of e.
Entries firstN(const Entries& e, size_t n) {
    return Entries(e.begin(), e.begin() + static_cast<long>(n));
}

// Expected full default list: Off first at 0 beats, then lengths falling from 4 bars (16 beats) to
// 1//32 (0.125 beats).
const Entries kDefault = {{"Off", 0},       {"4 bars", 16},  {"3 bars", 12},    {"2 bars", 8},
                          {"1.5 bars", 6},  {"bar", 4},      {"3//4 bar", 3},   {"1//2 bar", 2},
                          {"3//8", 1.5},    {"1/4", 1},      {"3//16", 0.75},   {"1//8", 0.5},
                          {"3//32", 0.375}, {"1//16", 0.25}, {"3//64", 0.1875}, {"1//32", 0.125}};
const Entries kOneBeat = concat({{{"bar", 4}, {"1/1T", beats::t1_1}}, kHalfTo128WithTriplets});
const Entries kOneQuarter = firstN(kHalfTo128WithTriplets, 10);

// Asserts on null and on count first so the entry loop never reads past the list. The float count
// and reciprocal must equal the float computation exactly.
void expectList(const ZMSyncList* list, const Entries& expected) {
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, expected.size());
    EXPECT_EQ(list->countF, static_cast<float>(expected.size()));
    EXPECT_EQ(list->countInv, 1.0f / static_cast<float>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_STREQ(list->entries[i].name, expected[i].name.c_str());
        EXPECT_EQ(list->entries[i].length, expected[i].beats);
    }
}

struct NamedList {
    const char* name;
    ZMSyncList* list;
    Entries entries;
};

std::vector<NamedList> plainLists() {
    return {
        {"SmallHalfTo128Straight", getSyncListSmallHalfTo128Straight(), kHalfTo128},
        {"SmallHalfTo128StraightWithTriplet", getSyncListSmallHalfTo128StraightWithTriplet(), kHalfTo128WithTriplets},
        {"SmallHalfTo128StraightWithOff", getSyncListSmallHalfTo128StraightWithOff(),
         concat({{{"Off", 0}}, kHalfTo128})},
        {"SmallHalfTo128StraightWithTripletWithOff", getSyncListSmallHalfTo128StraightWithTripletWithOff(),
         concat({{{"Off", 0}}, kHalfTo128WithTriplets})},
        {"Small2BeatsTo128StraightWithOff", getSyncListSmall2BeatsTo128StraightWithOff(),
         concat({{{"Off", 0}, {"2 bars", 8}, {"bar", 4}}, kHalfTo128})},
        {"Small2BeatsTo128StraightWithTripletWithOff", getSyncListSmall2BeatsTo128StraightWithTripletWithOff(),
         concat({{{"Off", 0}, {"2 bars", 8}, {"1.5 bars", 6}, {"bar", 4}, {"0.75 bar", 3}}, kHalfTo128WithTriplets})},
        {"HalfTo128StraightWithTPWithOff", getSyncListHalfTo128StraightWithTPWithOff(),
         concat({{{"Off", 0}}, kHalfTo128TP})},
        {"HalfTo128StraightWithTP", getSyncListHalfTo128StraightWithTP(), kHalfTo128TP},
        {"DefList16tel",
         getDefList16tel(),
         {{"1//16", 0.25},
          {"2//16", 0.5},
          {"3//16", 0.75},
          {"4//16", 1},
          {"6//16", 1.5},
          {"8//16", 2},
          {"10//16", 2.5},
          {"12//16", 3},
          {"16//16", 4}}},
        {"s_SyncList64", &s_SyncList64, concat({{{"1/1", 4}}, kHalfTo128})},
        {"s_SyncListTP64", &s_SyncListTP64, firstN(kHalfTo128TP, 18)},
        {"s_loopSizeSync", getPhaserSyncList(), {{"1/1", 4},       {"1/2P", 3},         {"1/1T", beats::t1_1},
                                                 {"1/2", 2},       {"1/4P", 1.5},       {"1/2T", beats::t1_2},
                                                 {"1/4", 1},       {"1/8P", 0.75},      {"1/4T", beats::t1_4},
                                                 {"1/8", 0.5},     {"1/16P", 0.375},    {"1/8T", beats::t1_8},
                                                 {"1/16", 0.25},   {"1/32P", 0.1875},   {"1/16T", beats::t1_16},
                                                 {"1/32", 0.125},  {"1/64P", 0.09375},  {"1/32T", beats::t1_32},
                                                 {"1/64", 0.0625}, {"1/128P", 0.046875}}},
    };
}

// Expected contents of a power list: its full list and the lists the straight, triplet and dotted
// filters give.
struct PowerCase {
    const char* name;
    ZMPowerSyncList* power;
    Entries full, straight, triplets, dotted;
};

// Every filter keeps the straight entries; triplets adds the triplet entries and dotted adds the
// dotted ones. The default list has no triplets, so its triplet list equals its straight list. The
// one-beat and one-quarter lists have no dotted entries, so their dotted list equals their
// straight list.
std::vector<PowerCase> powerLists() {
    const Entries defaultStraight = {{"bar", 4},    {"1//2 bar", 2}, {"1/4", 1},
                                     {"1//8", 0.5}, {"1//16", 0.25}, {"1//32", 0.125}};
    const Entries defaultDotted = {{"1.5 bars", 6},  {"bar", 4},      {"3//4 bar", 3},   {"1//2 bar", 2},
                                   {"3//8", 1.5},    {"1/4", 1},      {"3//16", 0.75},   {"1//8", 0.5},
                                   {"3//32", 0.375}, {"1//16", 0.25}, {"3//64", 0.1875}, {"1//32", 0.125}};
    const Entries oneBeatStraight = concat({{{"bar", 4}}, kHalfTo128});
    const Entries oneQuarterStraight = firstN(kHalfTo128, 5);
    return {
        {"default", getDefaultPowerSyncList(), kDefault, defaultStraight, defaultStraight, defaultDotted},
        {"one beat", getDefaultPowerSyncListOneBeatNoP(), kOneBeat, oneBeatStraight, kOneBeat, oneBeatStraight},
        {"one quarter", getDefaultPowerSyncListOneQuarterNoP(), kOneQuarter, oneQuarterStraight, kOneQuarter,
         oneQuarterStraight},
    };
}

// Collects every plain list and, for each power list, what getList returns for each mode, so the
// index tests run over all of them.
std::vector<const ZMSyncList*> everyList() {
    std::vector<const ZMSyncList*> all;
    for (const NamedList& n : plainLists())
        all.push_back(n.list);
    for (const PowerCase& p : powerLists())
        for (int mode = 0; mode < kZMNumSyncFilters; ++mode)
            all.push_back(p.power->getList(mode));
    return all;
}

}  // namespace

TEST(ZMSyncList, PlainListsEntryByEntry) {
    for (const NamedList& n : plainLists()) {
        SCOPED_TRACE(n.name);
        expectList(n.list, n.entries);
    }
    // 4 x 0.16666666 rounds to 0.66666664f when narrowed to float.
    EXPECT_EQ(static_cast<float>(getPhaserSyncList()->entries[8].length), 0.66666664f);  // "1/4T"
    EXPECT_EQ(getSyncListHalfTo128StraightWithTP()->entries[0].length, 3.0);             // "1/2P"
}

TEST(ZMSyncList, PowerListsEntryByEntry) {
    for (const PowerCase& p : powerLists()) {
        SCOPED_TRACE(p.name);
        expectList(p.power->lists[ZMSyncFilterFull], p.full);
        expectList(p.power->lists[ZMSyncFilterStraight], p.straight);
        expectList(p.power->lists[ZMSyncFilterTriplets], p.triplets);
        expectList(p.power->lists[ZMSyncFilterDotted], p.dotted);
    }
    // The default power list's full list is the defList.defaultList object itself, by address.
    EXPECT_EQ(getDefaultPowerSyncList()->lists[0], &defList.defaultList);
}

TEST(ZMSyncList, PowerListModeIsClamped) {
    ZMPowerSyncList* p = getDefaultPowerSyncList();
    // Modes below 0 give the full list, modes above the last give the dotted list, and 2 selects
    // triplets.
    EXPECT_EQ(p->getList(-1), p->lists[ZMSyncFilterFull]);
    EXPECT_EQ(p->getList(2), p->lists[ZMSyncFilterTriplets]);
    EXPECT_EQ(p->getList(9), p->lists[ZMSyncFilterDotted]);
    // A default-constructed power list has no lists, so getList returns null.
    ZMPowerSyncList empty;
    EXPECT_EQ(empty.getList(1), nullptr);
}

TEST(ZMSyncList, CreateByFullSyncListMatchesTableValuesExactly) {
    // Lengths that are not 4 x a table value fall into no sub-list.
    ZMSyncList full{ZMSyncEntry(ZMSync1_4),  ZMSyncEntry("third", 2.0 / 3.0),
                    ZMSyncEntry(ZMSync1_2T), ZMSyncEntry("near dotted", 1.5000001),
                    ZMSyncEntry(ZMSync1_8P), ZMSyncEntry(ZMSyncOff)};
    ZMPowerSyncList power;
    // Only the exact lengths 1, 4 x 0.33333333 and 0.75 match table values, so 2.0/3.0 and
    // 1.5000001 land in no sub-list. The one-beat OFF entry lands in all three, like 1/4.
    power.createByFullSyncList(&full);
    expectList(power.lists[ZMSyncFilterStraight], {{"1/4", 1}, {"OFF", 1}});
    expectList(power.lists[ZMSyncFilterTriplets], {{"1/4", 1}, {"1/2T", beats::t1_2}, {"OFF", 1}});
    expectList(power.lists[ZMSyncFilterDotted], {{"1/4", 1}, {"1/8P", 0.75}, {"OFF", 1}});
    // A second call replaces the sub-lists (the sanitizer build sees no leak).
    ZMSyncList other{ZMSyncEntry("none", 0.3)};
    power.createByFullSyncList(&other);
    EXPECT_EQ(power.lists[ZMSyncFilterFull], &other);
    // The sub-lists are rebuilt from the new full list; none of its lengths matches, so each comes
    // out empty.
    for (int mode = 1; mode < kZMNumSyncFilters; ++mode) {
        EXPECT_EQ(power.lists[mode]->count, 0u);
        EXPECT_EQ(power.lists[mode]->getEntry(0.5f).length, 0.0);  // an empty list gives an empty entry
        EXPECT_STREQ(power.lists[mode]->getEntry(0.5f).name, "");
    }
}

TEST(ZMSyncList, IndexEndsAndClamping) {
    for (const ZMSyncList* list : everyList()) {
        SCOPED_TRACE(list->entries[0].name);
        // Every list collected here has at least one entry, so count - 1 does not wrap.
        const unsigned last = list->count - 1;
        // NaN, negative values and -0 go to the first entry. Anything above 1, including infinity
        // and the float just above 1, goes to the last.
        struct Case {
            float x;
            unsigned index;
        } cases[] = {{0.0f, 0},  {1.0f, last}, {-1.0f, 0},         {2.0f, last}, {kNaN, 0},
                     {-kInf, 0}, {kInf, last}, {1.0000001f, last}, {-0.0f, 0}};
        for (const Case& c : cases) {
            EXPECT_EQ(list->getIndex(c.x), c.index) << c.x;
            EXPECT_EQ(&list->getEntry(c.x), &list->entries[c.index]) << c.x;
        }
    }
    // s_SyncList64 has 8 entries, so 0.5 x 7 + 0.5 = 4 selects the fifth entry, 1/16.
    EXPECT_EQ(s_SyncList64.getIndex(0.5f), 4u);
    EXPECT_STREQ(s_SyncList64.getEntry(0.5f).name, "1/16");
}

TEST(ZMSyncList, ValuesInsideTheRangeKeepTheirRoundedIndex) {
    for (const ZMSyncList* list : everyList()) {
        for (int i = 0; i <= 1000; ++i) {
            const float x = static_cast<float>(i) / 1000.0f;
            // Expected index: (countF - 1) x x + 0.5, truncated, so values round to the nearest
            // index with halves going up.
            const unsigned rounded = static_cast<unsigned>(static_cast<long>((list->countF - 1.0f) * x + 0.5f));
            ASSERT_EQ(list->getIndex(x), rounded) << list->entries[0].name << " at " << x;
        }
    }
    // For these values a count of 0 or 1 gives 0. With 2 entries, 0.49 + 0.5 truncates to 0 and
    // 0.5 + 0.5 to 1.
    EXPECT_EQ(ZMListIndex(0.7f, 0), 0u);
    EXPECT_EQ(ZMListIndex(kNaN, 1), 0u);
    EXPECT_EQ(ZMListIndex(1.0f, 1), 0u);
    EXPECT_EQ(ZMListIndex(0.49f, 2), 0u);
    EXPECT_EQ(ZMListIndex(0.5f, 2), 1u);
}

TEST(ZMSyncList, EntryAtIsClamped) {
    // Indices past the end, up to the largest unsigned value, give the last of the 8 entries.
    EXPECT_EQ(&s_SyncList64.entryAt(3), &s_SyncList64.entries[3]);
    EXPECT_EQ(&s_SyncList64.entryAt(8), &s_SyncList64.entries[7]);
    EXPECT_EQ(&s_SyncList64.entryAt(4294967295u), &s_SyncList64.entries[7]);
}

// Mode 0 indexes the straight 1/2 to 1/128 list and mode 1 the list with dotted and triplet
// values, at 22050 samples per beat. Mode 2 is a time falling linearly from one second at 0,
// truncated and raised to 88 samples, or 2 ms at 44.1 kHz. Other modes give 0. For example, mode 0
// at 0.5 gives index 3, which is 1/16: 0.25 x 22050 = 5512.5, truncated to 5512.
TEST(ZMSyncList, QuorvexSamples) {
    EffectContext ctx;
    struct Case {
        unsigned mode;
        float x;
        int samples;
    } cases[] = {
        {0, 0.0f, 44100},                    // "1/2"
        {0, 1.0f, 689},                      // "1/128": 0.03125 beats
        {0, 0.5f, 5512},                     // index 3, "1/16"
        {1, 0.0f, 66150},                    // "1/2P"
        {1, 1.0f, 459},                      // "1/128T"
        {2, 1.0f, 88},                       // the 2 ms floor
        {2, 0.0f, 44100},                    // one second
        {2, 0.5f, 22050},  {2, 0.999f, 88},  // 44 samples, raised to 2 ms
        {2, 0.75f, 11025}, {0, kNaN, 44100}, {1, 2.0f, 459}, {2, -1.0f, 44100},
        {2, kNaN, 44100},  {2, 3.0f, 88},    {3, 0.5f, 0},   {100, 0.5f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getSamplesForSyncModeQuorvex(c.mode, ctx.info, c.x), c.samples) << c.mode << " " << c.x;
}

// Mode 2 shows a full second with two decimals and shorter times as whole milliseconds,
// right-aligned in three places. Values at or below 0 and NaN read as one second. Modes above 2
// give a single dot.
TEST(ZMSyncList, QuorvexTexts) {
    struct Case {
        unsigned mode;
        float x;
        const char* text;
    } cases[] = {
        {2, 0.9995f, "  2 ms"}, {2, 1.0f, "  2 ms"}, {2, 0.0f, "1.00 s"}, {2, 0.5f, "500 ms"}, {2, 0.001f, "999 ms"},
        {2, -5.0f, "1.00 s"},   {2, kNaN, "1.00 s"}, {0, 0.0f, "1/2"},    {0, 1.0f, "1/128"},  {0, 0.5f, "1/16"},
        {1, 0.0f, "1/2P"},      {1, 1.0f, "1/128T"}, {1, 0.5f, "1/16"},   {3, 0.5f, "."},      {77, 0.0f, "."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(getTextForSyncModeQuorvex(c.mode, c.x), c.text) << c.mode << " " << c.x;
    // Modes 0 and 1 name the entry whose length the samples come from.
    EffectContext ctx;
    for (unsigned mode : {0u, 1u}) {
        const ZMSyncList* list = mode == 0 ? getSyncListSmallHalfTo128Straight() : getSyncListHalfTo128StraightWithTP();
        for (int i = 0; i <= 20; ++i) {
            const float x = static_cast<float>(i) / 20.0f;
            const ZMSyncListEntry& e = list->getEntry(x);
            EXPECT_EQ(getTextForSyncModeQuorvex(mode, x), e.name);
            // The sample count is the entry's length times 22050 samples per beat, truncated to
            // int.
            EXPECT_EQ(getSamplesForSyncModeQuorvex(mode, ctx.info, x), static_cast<int>(22050.0 * e.length));
        }
    }
}
