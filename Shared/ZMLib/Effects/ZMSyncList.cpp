/*
 * Builds and serves tempo-division lists. ZMSyncEntry turns note-value table entries, or custom
 * names and beat lengths, into entries; ZMSyncList owns an array of them and maps a normalised
 * value to one through ZMListIndex. ZMPowerSyncList sorts a full list's entries by exact
 * comparison with ZMSyncValues and copies them into straight, triplet and dotted sub-lists.
 * DefSyncListCreator fills each library list through the Filler helper and then derives its power
 * lists; the accessors and the Quorvex sync-mode functions read those process-wide lists. A list
 * must be filled before createByFullSyncList reads it.
 */
#include "Shared/ZMLib/Effects/ZMSyncList.h"

#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Returned for lookups into an empty list, so callers still get a valid reference, with length 0
// and an empty name.
const ZMSyncListEntry kEmptyEntry = {0.0, ""};

// Kind of an entry for the power lists.
enum class Kind { None, Straight, Triplet, Dotted };

Kind classify(const ZMSyncListEntry& entry) {
    // Lengths are in beats and ZMSyncValues is in whole notes. Scaling by 0.25 is exact, so an
    // entry made by ZMSyncEntry(t) from 4 x a table value matches its own table value. Example:
    // "3//8" at 1.5 beats gives 0.375, the 1/8P value, so it is dotted; "Off" at 0 and "2 bars" at
    // 8 (2.0) match nothing.
    const double w = entry.length * 0.25;  // whole notes
    for (int t = ZMSyncOff; t <= ZMSync1_128; ++t)
        if (w == ZMSyncValues[t])
            return Kind::Straight;
    for (int t = ZMSync1_1T; t <= ZMSync1_128T; ++t)
        if (w == ZMSyncValues[t])
            return Kind::Triplet;
    for (int t = ZMSync1_1P; t <= ZMSync1_128P; ++t)
        if (w == ZMSyncValues[t])
            return Kind::Dotted;
    return Kind::None;
}

// Straight divisions from a half to a 1/128.
constexpr ZMSyncTypes kHalfTo128[] = {ZMSync1_2, ZMSync1_4, ZMSync1_8, ZMSync1_16, ZMSync1_32, ZMSync1_64, ZMSync1_128};

// Relies on the triplet block of ZMSyncTypes following the straight block in the same order, so
// the offset ZMSync1_1T - ZMSync1_1 moves 1/8 to 1/8T.
ZMSyncTypes tripletOf(ZMSyncTypes straight) {
    return static_cast<ZMSyncTypes>(straight + (ZMSync1_1T - ZMSync1_1));
}

// Same offset rule for the dotted block: 1/8 becomes 1/8P.
ZMSyncTypes dottedOf(ZMSyncTypes straight) {
    return static_cast<ZMSyncTypes>(straight + (ZMSync1_1P - ZMSync1_1));
}

// Appends entries to a list built with enough room.
class Filler {
public:
    explicit Filler(ZMSyncList& list) : list_(list) {}
    Filler& add(const ZMSyncListEntry& entry) {
        // Entries beyond the list's count are dropped silently, and positions never reached stay
        // zeroed, so each list's constructor count must equal its number of adds.
        if (next_ < list_.count)
            list_.entries[next_++] = entry;
        return *this;
    }
    Filler& add(ZMSyncTypes t) { return add(ZMSyncEntry(t)); }
    Filler& add(const char* name, double beats) { return add(ZMSyncEntry(name, beats)); }
    // Half to 1/128, each straight value followed by its triplet.
    Filler& addHalfTo128WithTriplets() {
        for (ZMSyncTypes t : kHalfTo128)
            add(t).add(tripletOf(t));
        return *this;
    }
    // Half to 1/128, each as dotted, straight and triplet value.
    Filler& addHalfTo128DottedStraightTriplet(ZMSyncTypes last) {
        // Stops after the triple of last: ZMSync1_64 gives 6 x 3 = 18 entries, while ZMSync1_128
        // gives all 7 x 3 = 21.
        for (ZMSyncTypes t : kHalfTo128) {
            add(dottedOf(t)).add(t).add(tripletOf(t));
            if (t == last)
                break;
        }
        return *this;
    }
    Filler& addHalfTo128Straight() {
        for (ZMSyncTypes t : kHalfTo128)
            add(t);
        return *this;
    }

private:
    ZMSyncList& list_;
    unsigned next_ = 0;
};

// Formats a free time of ms milliseconds.
void formatMilliseconds(char* out, std::size_t size, float ms) {
    // Whole milliseconds below one second. From 10 s on one decimal is shown (12000 gives "12.0
    // s"); between those, two decimals (2500 gives "2.50 s").
    if (ms < 1000.0f)
        std::snprintf(out, size, "%3.0f ms", static_cast<double>(ms));
    else if (ms >= 10000.0f)
        std::snprintf(out, size, "%2.1f s", static_cast<double>(ms * 0.001f));
    else
        std::snprintf(out, size, "%2.2f s", static_cast<double>(ms * 0.001f));
}

}  // namespace

ZMSyncListEntry ZMSyncEntry(ZMSyncTypes t) {
    // Table values are whole notes, and x 4 turns them into beats, so 1/8 (0.125) becomes 0.5
    // beats. Unknown types get an empty name and length 0 from the guarded lookups.
    return ZMSyncEntry(getSyncName(t), 4.0 * getSyncValue(t));
}

ZMSyncListEntry ZMSyncEntry(const char* name, double beats) {
    // The empty braces zero the name, so a null name leaves it empty; snprintf cuts longer names
    // at 15 characters and terminates them.
    ZMSyncListEntry entry{beats, {}};
    if (name)
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
    return entry;
}

// ---------------------------------------------------------------------------
// ZMSyncList

ZMSyncList::ZMSyncList(unsigned n) : entries(nullptr), count(0), countF(0.0f), countInv(0.0f) {
    allocate(n);
}

ZMSyncList::ZMSyncList(std::initializer_list<ZMSyncListEntry> list)
    : entries(nullptr),
      count(0),
      countF(0.0f),
      countInv(0.0f) {
    // Allocates exactly size() entries first, so the copy cannot run past the array.
    allocate(static_cast<unsigned>(list.size()));
    std::copy(list.begin(), list.end(), entries);
}

ZMSyncList::ZMSyncList(ZMSyncList&& other) noexcept
    : entries(other.entries),
      count(other.count),
      countF(other.countF),
      countInv(other.countInv) {
    // Emptying other keeps its destructor from freeing the taken array. Copying is deleted, so
    // this move is what lets builders such as createSyncListTP64 return a list by value.
    other.entries = nullptr;
    other.count = 0;
    other.countF = 0.0f;
    other.countInv = 0.0f;
}

ZMSyncList::~ZMSyncList() {
    delete[] entries;
}

void ZMSyncList::allocate(unsigned n) {
    // Frees any earlier array first; the () value-initialises new entries to length 0 and an empty
    // name.
    delete[] entries;
    entries = n > 0 ? new ZMSyncListEntry[n]() : nullptr;
    count = n;
    countF = static_cast<float>(n);
    // countInv stays 0 for an empty list instead of dividing by zero.
    countInv = n > 0 ? 1.0f / countF : 0.0f;
}

const ZMSyncListEntry& ZMSyncList::getEntry(float x) const {
    return entryAt(getIndex(x));
}

const ZMSyncListEntry& ZMSyncList::entryAt(unsigned i) const {
    if (count == 0)
        return kEmptyEntry;
    // An index past the end gives the last entry, e.g. 9 on a 7-entry list gives entry 6.
    return entries[i < count ? i : count - 1];
}

// ---------------------------------------------------------------------------
// ZMPowerSyncList

ZMPowerSyncList::ZMPowerSyncList() : lists{} {}

ZMPowerSyncList::~ZMPowerSyncList() {
    // Starts at the straight position, so the borrowed full list at position 0 is never deleted.
    for (int i = ZMSyncFilterStraight; i < kZMNumSyncFilters; ++i)
        delete lists[i];
}

void ZMPowerSyncList::createByFullSyncList(ZMSyncList* full) {
    // Frees the sub-lists of an earlier call; position 0 is only overwritten, since it is
    // borrowed.
    for (int i = ZMSyncFilterStraight; i < kZMNumSyncFilters; ++i) {
        delete lists[i];
        lists[i] = nullptr;
    }
    lists[ZMSyncFilterFull] = full;
    // A null full list yields n = 0 and three empty sub-lists, whose lookups give the empty entry.
    const unsigned n = full ? full->count : 0;

    unsigned straight = 0, triplets = 0, dotted = 0;
    // The first pass only counts, so each sub-list is allocated at its exact size before the
    // second pass copies into it.
    for (unsigned i = 0; i < n; ++i) {
        switch (classify(full->entries[i])) {
        case Kind::Straight:
            ++straight;
            break;
        case Kind::Triplet:
            ++triplets;
            break;
        case Kind::Dotted:
            ++dotted;
            break;
        case Kind::None:
            break;
        }
    }
    ZMSyncList* straightList = new ZMSyncList(straight);
    // Straight entries go into all three sub-lists, so the triplet and dotted lists are sized as
    // the straight count plus their own kind.
    ZMSyncList* tripletList = new ZMSyncList(straight + triplets);
    ZMSyncList* dottedList = new ZMSyncList(straight + dotted);
    lists[ZMSyncFilterStraight] = straightList;
    lists[ZMSyncFilterTriplets] = tripletList;
    lists[ZMSyncFilterDotted] = dottedList;

    Filler toStraight(*straightList), toTriplets(*tripletList), toDotted(*dottedList);
    // Both passes walk the full list in order, so each sub-list keeps that order. For defaultList
    // this yields 6 straight, 6 triplet-list and 12 dotted-list entries, since none of its entries
    // is a triplet.
    for (unsigned i = 0; i < n; ++i) {
        const ZMSyncListEntry& entry = full->entries[i];
        switch (classify(entry)) {
        case Kind::Straight:
            toStraight.add(entry);
            toTriplets.add(entry);
            toDotted.add(entry);
            break;
        case Kind::Triplet:
            toTriplets.add(entry);
            break;
        case Kind::Dotted:
            toDotted.add(entry);
            break;
        case Kind::None:
            break;
        }
    }
}

ZMSyncList* ZMPowerSyncList::getList(int mode) const {
    // Out-of-range modes are clamped, e.g. 7 gives the dotted list and -1 the full list.
    return lists[std::clamp(mode, 0, kZMNumSyncFilters - 1)];
}

// ---------------------------------------------------------------------------
// DefSyncListCreator

DefSyncListCreator::DefSyncListCreator()
    : defaultList(16),
      oneBeatList(16),
      oneQuarterList(10),
      halfTo128Straight(7),
      halfTo128StraightWithTriplet(14),
      halfTo128StraightWithOff(8),
      halfTo128StraightWithTripletWithOff(15),
      twoBarsTo128StraightWithOff(10),
      twoBarsTo128StraightWithTripletWithOff(19),
      halfTo128StraightWithTPWithOff(22),
      halfTo128StraightWithTP(21),
      defList16tel(9) {
    // Lengths other than note values are exact multiples of straight values.
    Filler(defaultList)
        .add("Off", 0.0)
        .add("4 bars", 16.0)
        .add("3 bars", 12.0)
        .add("2 bars", 8.0)
        .add("1.5 bars", 6.0)
        .add("bar", 4.0)
        .add("3//4 bar", 3.0)
        .add("1//2 bar", 2.0)
        .add("3//8", 1.5)
        .add("1/4", 1.0)
        .add("3//16", 0.75)
        .add("1//8", 0.5)
        .add("3//32", 0.375)
        .add("1//16", 0.25)
        .add("3//64", 0.1875)
        .add("1//32", 0.125);
    // Each power list is derived only after its full list is filled, because classification reads
    // the lengths. The full list is a member of the same object, so the borrowed pointer lives as
    // long as the power list.
    defaultPower.createByFullSyncList(&defaultList);

    // 1 + 1 + 14 = 16 entries: 8 straight ("bar" is the 1/1 length) and 8 triplets. Its triplet
    // list therefore holds all 16, and its dotted list only the 8 straight ones.
    Filler(oneBeatList).add("bar", 4.0).add(ZMSync1_1T).addHalfTo128WithTriplets();
    oneBeatPower.createByFullSyncList(&oneBeatList);

    Filler oneQuarter(oneQuarterList);
    // Five straight values, each followed by its triplet: 10 entries.
    for (ZMSyncTypes t : {ZMSync1_2, ZMSync1_4, ZMSync1_8, ZMSync1_16, ZMSync1_32})
        oneQuarter.add(t).add(tripletOf(t));
    oneQuarterPower.createByFullSyncList(&oneQuarterList);

    Filler(halfTo128Straight).addHalfTo128Straight();
    Filler(halfTo128StraightWithTriplet).addHalfTo128WithTriplets();
    Filler(halfTo128StraightWithOff).add("Off", 0.0).addHalfTo128Straight();
    Filler(halfTo128StraightWithTripletWithOff).add("Off", 0.0).addHalfTo128WithTriplets();
    // "Off", "2 bars", "bar" and the 7 straight values: 10 entries.
    Filler(twoBarsTo128StraightWithOff).add("Off", 0.0).add("2 bars", 8.0).add("bar", 4.0).addHalfTo128Straight();
    Filler(twoBarsTo128StraightWithTripletWithOff)
        .add("Off", 0.0)
        .add("2 bars", 8.0)
        .add("1.5 bars", 6.0)
        .add("bar", 4.0)
        .add("0.75 bar", 3.0)
        .addHalfTo128WithTriplets();
    // "Off" plus the 7 dotted, straight and triplet triples: 22 entries.
    Filler(halfTo128StraightWithTPWithOff).add("Off", 0.0).addHalfTo128DottedStraightTriplet(ZMSync1_128);
    Filler(halfTo128StraightWithTP).addHalfTo128DottedStraightTriplet(ZMSync1_128);
    Filler(defList16tel)
        .add("1//16", 0.25)
        .add("2//16", 0.5)
        .add("3//16", 0.75)
        .add("4//16", 1.0)
        .add("6//16", 1.5)
        .add("8//16", 2.0)
        .add("10//16", 2.5)
        .add("12//16", 3.0)
        .add("16//16", 4.0);
}

// ---------------------------------------------------------------------------
// Module lists

ZMSyncList createSyncList64() {
    return ZMSyncList{ZMSyncEntry(ZMSync1_1),  ZMSyncEntry(ZMSync1_2),  ZMSyncEntry(ZMSync1_4),
                      ZMSyncEntry(ZMSync1_8),  ZMSyncEntry(ZMSync1_16), ZMSyncEntry(ZMSync1_32),
                      ZMSyncEntry(ZMSync1_64), ZMSyncEntry(ZMSync1_128)};
}

ZMSyncList createSyncListTP64() {
    // 18 entries: the triples of 1/2 ... 1/64, stopping after the 1/64 one.
    ZMSyncList list(18);
    Filler(list).addHalfTo128DottedStraightTriplet(ZMSync1_64);
    return list;
}

ZMSyncList createLoopSizeSyncList() {
    // 20 entries by descending length: 1/1 (4 beats), 1/2P (3), 1/1T (about 2.67), 1/2 (2) and so
    // on down to 1/128P.
    return ZMSyncList{
        ZMSyncEntry(ZMSync1_1),   ZMSyncEntry(ZMSync1_2P),  ZMSyncEntry(ZMSync1_1T),  ZMSyncEntry(ZMSync1_2),
        ZMSyncEntry(ZMSync1_4P),  ZMSyncEntry(ZMSync1_2T),  ZMSyncEntry(ZMSync1_4),   ZMSyncEntry(ZMSync1_8P),
        ZMSyncEntry(ZMSync1_4T),  ZMSyncEntry(ZMSync1_8),   ZMSyncEntry(ZMSync1_16P), ZMSyncEntry(ZMSync1_8T),
        ZMSyncEntry(ZMSync1_16),  ZMSyncEntry(ZMSync1_32P), ZMSyncEntry(ZMSync1_16T), ZMSyncEntry(ZMSync1_32),
        ZMSyncEntry(ZMSync1_64P), ZMSyncEntry(ZMSync1_32T), ZMSyncEntry(ZMSync1_64),  ZMSyncEntry(ZMSync1_128P)};
}

// ---------------------------------------------------------------------------
// Accessors

ZMPowerSyncList* getDefaultPowerSyncList() {
    return &defList.defaultPower;
}
ZMPowerSyncList* getDefaultPowerSyncListOneBeatNoP() {
    return &defList.oneBeatPower;
}
ZMPowerSyncList* getDefaultPowerSyncListOneQuarterNoP() {
    return &defList.oneQuarterPower;
}
ZMSyncList* getSyncListSmallHalfTo128Straight() {
    return &defList.halfTo128Straight;
}
ZMSyncList* getSyncListSmallHalfTo128StraightWithTriplet() {
    return &defList.halfTo128StraightWithTriplet;
}
ZMSyncList* getSyncListSmallHalfTo128StraightWithOff() {
    return &defList.halfTo128StraightWithOff;
}
ZMSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff() {
    return &defList.halfTo128StraightWithTripletWithOff;
}
ZMSyncList* getSyncListSmall2BeatsTo128StraightWithOff() {
    return &defList.twoBarsTo128StraightWithOff;
}
ZMSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff() {
    return &defList.twoBarsTo128StraightWithTripletWithOff;
}
ZMSyncList* getSyncListHalfTo128StraightWithTPWithOff() {
    return &defList.halfTo128StraightWithTPWithOff;
}
ZMSyncList* getSyncListHalfTo128StraightWithTP() {
    return &defList.halfTo128StraightWithTP;
}
ZMSyncList* getDefList16tel() {
    return &defList.defList16tel;
}
ZMSyncList* getPhaserSyncList() {
    return &s_loopSizeSync;
}

// ---------------------------------------------------------------------------
// Sync modes with a free time

int getSamplesForSyncModeQuorvex(unsigned mode, const ZMSystemInfo& info, float x) {
    switch (mode) {
    case 0:
    case 1: {
        const ZMSyncList* list = mode == 0 ? getSyncListSmallHalfTo128Straight() : getSyncListHalfTo128StraightWithTP();
        // Example at 22050 samples per beat: mode 0 with x = 0.5 picks index 3 of 7 (6 x 0.5 +
        // 0.5, truncated). That is the 1/16 entry of 0.25 beats, giving 5512.5, truncated to 5512.
        return static_cast<int>(static_cast<long>(info.samplesPerBeat * list->getEntry(x).length));
    }
    case 2: {
        const float sr = info.sampleRate;
        // x = 0 gives one second of samples, and x = 0.25 at 44100 Hz gives 33075. The floor of
        // 0.002 x sr (88 at 44100 Hz) keeps x = 1 from yielding 0.
        const int s = static_cast<int>(static_cast<long>((1.0f - ZMClampUnit(x)) * sr));
        const int minimum = static_cast<int>(0.002f * sr);
        return std::max(minimum, s);
    }
    default:
        return 0;
    }
}

const char* getTextForSyncModeQuorvex(unsigned mode, float x) {
    static char text[64];
    switch (mode) {
    case 0:
        // Names point into the process-wide lists and stay valid; only mode 2 uses the shared
        // buffer.
        return getSyncListSmallHalfTo128Straight()->getEntry(x).name;
    case 1:
        return getSyncListHalfTo128StraightWithTP()->getEntry(x).name;
    case 2: {
        // Mirrors mode 2 of getSamplesForSyncModeQuorvex in milliseconds, with the same 2 ms
        // floor: x = 0.25 gives 750, shown as "750 ms".
        const float ms = std::max(1000.0f - 1000.0f * ZMClampUnit(x), 2.0f);
        formatMilliseconds(text, sizeof text, ms);
        return text;
    }
    default:
        return ".";
    }
}
