#pragma once
// Tempo-division lists: ordered note values (length in beats and a name)
// that a normalised parameter value picks from, the "power" lists that split
// a list into its straight, triplet and dotted values, and the process-wide
// lists of the library and of the delay and phaser modules.
//
// The process-wide lists are built by static initialisers before any plug-in
// instance exists (see ZMLibStatics.cpp), never change afterwards and are
// freed at process exit; any thread may read them without a lock. Nothing
// here allocates after start-up.
#include "Shared/ZMLib/Effects/ZMListIndex.h"
#include "Shared/ZMLib/Effects/ZMSyncTypes.h"

#include <initializer_list>

class ZMSystemInfo;

// One tempo division.
struct ZMSyncListEntry {
    double length;  // beats (quarter notes)
    char name[16];  // zero-terminated
};

// [any] A division whose name and length (4 x the table value, in beats) come
// from the note-value table.
ZMSyncListEntry ZMSyncEntry(ZMSyncTypes t);
// [any] A division with its own name (cut to 15 characters) and length.
ZMSyncListEntry ZMSyncEntry(const char* name, double beats);

// An owned array of divisions with its count, the count as float and the
// reciprocal of that, set together whenever the entries are allocated.
class ZMSyncList {
public:
    // [main] At start-up. count zeroed entries.
    explicit ZMSyncList(unsigned count);
    // [main] At start-up. The given entries in order.
    ZMSyncList(std::initializer_list<ZMSyncListEntry> list);
    ~ZMSyncList();
    ZMSyncList(const ZMSyncList&) = delete;
    ZMSyncList& operator=(const ZMSyncList&) = delete;
    // [main] At start-up. Takes other's entries; other is left empty.
    ZMSyncList(ZMSyncList&& other) noexcept;

    // [any] Index of the entry that x picks: x x (count - 1) rounded half up,
    // clamped to the list (ZMListIndex).
    unsigned getIndex(float x) const { return ZMListIndex(x, count); }
    // [any] The entry that x picks; an empty list gives an entry "" of length
    // 0.
    const ZMSyncListEntry& getEntry(float x) const;
    // [any] Entry i clamped to the list; an empty list gives an entry "" of
    // length 0.
    const ZMSyncListEntry& entryAt(unsigned i) const;

    ZMSyncListEntry* entries;  // count entries, or null when count is 0
    unsigned count;
    float countF;    // count as float
    float countInv;  // 1 / countF (0 for an empty list)

private:
    void allocate(unsigned n);
};

// Positions of a power list, chosen by an effect's sync mode.
enum ZMSyncFilter : int {
    ZMSyncFilterFull = 0,      // the full list
    ZMSyncFilterStraight = 1,  // its straight values
    ZMSyncFilterTriplets = 2,  // straight values and triplets, in the full list's order
    ZMSyncFilterDotted = 3,    // straight values and dotted values, in the full list's order
};
constexpr int kZMNumSyncFilters = 4;

// A full list (borrowed) and the three sub-lists derived from it (owned).
// Null lists until createByFullSyncList fills them.
class ZMPowerSyncList {
public:
    ZMPowerSyncList();
    ~ZMPowerSyncList();
    ZMPowerSyncList(const ZMPowerSyncList&) = delete;
    ZMPowerSyncList& operator=(const ZMPowerSyncList&) = delete;

    // [main] At start-up. Stores full as position 0 and builds positions 1 to 3
    // from it. An entry is straight, triplet or dotted when its length x 0.25
    // equals a ZMSyncValues entry of that kind exactly ("OFF" and 1/1 ... 1/128
    // are straight); other entries fall into no sub-list. A second call
    // replaces the earlier sub-lists.
    void createByFullSyncList(ZMSyncList* full);

    // [any] The list at a sync mode, the mode clamped to 0 ... 3; null before
    // createByFullSyncList.
    ZMSyncList* getList(int mode) const;

    ZMSyncList* lists[kZMNumSyncFilters];  // position 0 borrowed, 1 to 3 owned
};

// Owner of the library's lists; one process-wide instance, defList.
class DefSyncListCreator {
public:
    // Builds every list and derives the three power lists. Start-up.
    DefSyncListCreator();
    DefSyncListCreator(const DefSyncListCreator&) = delete;
    DefSyncListCreator& operator=(const DefSyncListCreator&) = delete;

    ZMSyncList defaultList;  // 16: "Off", "4 bars" ... "1//32"
    ZMPowerSyncList defaultPower;
    ZMSyncList oneBeatList;  // 16: "bar", "1/1T" ... "1/128T"
    ZMPowerSyncList oneBeatPower;
    ZMSyncList oneQuarterList;  // 10: "1/2" ... "1/32T"
    ZMPowerSyncList oneQuarterPower;
    ZMSyncList halfTo128Straight;                       // 7
    ZMSyncList halfTo128StraightWithTriplet;            // 14
    ZMSyncList halfTo128StraightWithOff;                // 8
    ZMSyncList halfTo128StraightWithTripletWithOff;     // 15
    ZMSyncList twoBarsTo128StraightWithOff;             // 10
    ZMSyncList twoBarsTo128StraightWithTripletWithOff;  // 19
    ZMSyncList halfTo128StraightWithTPWithOff;          // 22
    ZMSyncList halfTo128StraightWithTP;                 // 21
    ZMSyncList defList16tel;                            // 9: "1//16" ... "16//16"
};

// The process-wide lists, defined in ZMLibStatics.cpp.
extern DefSyncListCreator defList;
extern ZMSyncList s_SyncList64;    // delay: "1/1" ... "1/128", 8 entries
extern ZMSyncList s_SyncListTP64;  // delay: dotted, straight, triplet of 1/2 ... 1/64, 18 entries
extern ZMSyncList s_loopSizeSync;  // phaser: "1/1" ... "1/128P", longest first, 20 entries

// Builders of the module lists, used by their static definitions.
ZMSyncList createSyncList64();
ZMSyncList createSyncListTP64();
ZMSyncList createLoopSizeSyncList();

// [any] List accessors: pointers into the process-wide lists; callers never
// free them.
ZMPowerSyncList* getDefaultPowerSyncList();
ZMPowerSyncList* getDefaultPowerSyncListOneBeatNoP();
ZMPowerSyncList* getDefaultPowerSyncListOneQuarterNoP();
ZMSyncList* getSyncListSmallHalfTo128Straight();
ZMSyncList* getSyncListSmallHalfTo128StraightWithTriplet();
ZMSyncList* getSyncListSmallHalfTo128StraightWithOff();
ZMSyncList* getSyncListSmallHalfTo128StraightWithTripletWithOff();
ZMSyncList* getSyncListSmall2BeatsTo128StraightWithOff();
ZMSyncList* getSyncListSmall2BeatsTo128StraightWithTripletWithOff();
ZMSyncList* getSyncListHalfTo128StraightWithTPWithOff();
ZMSyncList* getSyncListHalfTo128StraightWithTP();
ZMSyncList* getDefList16tel();
ZMSyncList* getPhaserSyncList();

// [any] A time chosen by x in a sync mode: mode 0 an entry of
// getSyncListSmallHalfTo128Straight, mode 1 one of
// getSyncListHalfTo128StraightWithTP (samples at the double samples per beat,
// truncated); mode 2 a free time of (1 - x) seconds, at least 2 ms; other modes
// 0. x is clamped to 0 ... 1 (NaN as 0).
int getSamplesForSyncModeQuorvex(unsigned mode, const ZMSystemInfo& info, float x);
// [main] The text of the same choice: the entry's name in modes 0 and 1; in
// mode 2 "%3.0f ms" below one second, else "%2.2f s" ("%2.1f s" from 10 s on);
// "." in other modes. Mode 2 writes into one static 64-byte buffer that the
// next call overwrites.
const char* getTextForSyncModeQuorvex(unsigned mode, float x);
