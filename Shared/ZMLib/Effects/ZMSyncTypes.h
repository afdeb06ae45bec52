#pragma once
// Note values of the effect library and their conversion to sample counts.
//
// ZMSyncValues holds every note value in whole notes, ZMSyncStrings its name;
// both are constant tables indexed by ZMSyncTypes. Triplet values are stored
// as truncated decimals and every length derived from them carries that
// truncation. Lengths in beats are 4 x the whole-note value.
//
// Every function here reads the tables and the system information only; any
// thread may call them, and none allocates. Indices outside their
// enumeration give 0 (0.0 for lengths, "" for names), and positions or
// values that are not finite give 0 samples.
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

// Note values; "P" marks dotted values, "T" triplets. "OFF" carries the
// value of "1/4".
enum ZMSyncTypes : int {
    ZMSyncOff = 0,
    ZMSync1_1,
    ZMSync1_2,
    ZMSync1_4,
    ZMSync1_8,
    ZMSync1_16,
    ZMSync1_32,
    ZMSync1_64,
    ZMSync1_128,
    ZMSync1_1T,
    ZMSync1_2T,
    ZMSync1_4T,
    ZMSync1_8T,
    ZMSync1_16T,
    ZMSync1_32T,
    ZMSync1_64T,
    ZMSync1_128T,
    ZMSync1_1P,
    ZMSync1_2P,
    ZMSync1_4P,
    ZMSync1_8P,
    ZMSync1_16P,
    ZMSync1_32P,
    ZMSync1_64P,
    ZMSync1_128P,
};
constexpr int kZMNumSyncTypes = 25;

// Straight values from a quarter to a thirty-second.
enum SyncStraight4to32 : int {
    SyncStraight1_4 = 0,
    SyncStraight1_8,
    SyncStraight1_16,
    SyncStraight1_32,
};

// Straight values and triplets from a quarter to a thirty-second.
enum Sync4to32withTriplets : int {
    SyncTrip1_4 = 0,
    SyncTrip1_4T,
    SyncTrip1_8,
    SyncTrip1_8T,
    SyncTrip1_16,
    SyncTrip1_16T,
    SyncTrip1_32,
    SyncTrip1_32T,
};

// Which of the enumerations above an index belongs to.
enum SyncModi : int {
    SyncModeStraight4to32 = 0,  // SyncStraight4to32
    SyncModeWithTriplets = 1,   // Sync4to32withTriplets
    SyncModeComplete = 2,       // ZMSyncTypes, "OFF" included
};

// Length of each note value in whole notes, and its name.
extern const double ZMSyncValues[kZMNumSyncTypes];
extern const char ZMSyncStrings[kZMNumSyncTypes][8];

// [any] The ZMSyncValues table.
const double* getSyncValues();

// [any] ZMSyncValues[t]; 0.0 outside the table.
double getSyncValue(ZMSyncTypes t);
// [any] ZMSyncStrings[t]; "" outside the table.
const char* getSyncName(ZMSyncTypes t);
// [any] ZMSyncStrings[i] whatever the mode (nothing maps modes 0 and 1 first);
// "" outside the table.
const char* getSyncName(SyncModi m, int i);

// [any] Normalised value (clamped to 0 ... 1, NaN as 0) to an index, and an
// index back to a normalised value.
ZMSyncTypes getCompleteWithOff(float x);                          // int(x x 24.75)
double getGenericCompleteWithOff(ZMSyncTypes t);                  // t x 0.04 in float
SyncStraight4to32 getSyncStraight4to32(float x);                  // int(x x 3.96)
double getGenericSyncStraight4to32(SyncStraight4to32 i);          // i x 0.25
Sync4to32withTriplets getSync4to32withTriplets(float x);          // int(x x 7.92)
double getGenericSync4to32withTriplets(Sync4to32withTriplets i);  // i x 0.125
// Mode 0: i x 0.25; mode 1: i x 0.125; mode 2: i x 0.04; other modes 0.
double getGenericSyncValue(SyncModi m, int i);

// [any] The ZMSyncTypes of an index: i + 3 for a straight index (1/4 ... 1/32);
// for a triplet index, i / 2 + 3 when i is even (so 8 gives 7, "1/64") and
// "1/4T" ... "1/32T" for 1, 3, 5, 7. Anything else, and any result outside the
// table, gives 0.
ZMSyncTypes getGlobalSync(SyncStraight4to32 i);
ZMSyncTypes getGlobalSync(Sync4to32withTriplets i);

// [any] Samples of a note value at the float samples per beat. "OFF" gives one
// beat. The straight and triplet forms follow getGlobalSync (an even triplet
// index i reads ZMSyncValues[i / 2 + 1]); what lies outside the table gives 0.
double getSamplesForSync(ZMSyncTypes t, const ZMSystemInfo& info);
double getSamplesForSync(SyncStraight4to32 i, const ZMSystemInfo& info);
double getSamplesForSync(Sync4to32withTriplets i, const ZMSystemInfo& info);
// [any] Mode 0 and 1 as the two forms above; other modes 0.
double getGenericSamplesForSync(const ZMSystemInfo& info, SyncModi m, int i);

// [any] Samples from the float song position to the next multiple of the note
// value; on an exact multiple a whole value (never 0).
int getSyncToNext(ZMSyncTypes t, const ZMSystemInfo& info);
// [any] Samples from the float song position to the next bar of four beats (t
// "1/1"), the next half note counted from an even beat (t "1/2"), the next
// eighth (t "1/8") or the next beat (any other t).
int syncToNext(ZMSyncTypes t, const ZMSystemInfo& info);

// [any] Samples from position (in beats) to the next 1/32, 1/16, 1/8, 1/4, 1/2
// or whole note at the double samples per beat; 0 on a grid point.
long getSamplesToNext32(const ZMSystemInfo& info, double position);
long getSamplesToNext16(const ZMSystemInfo& info, double position);
long getSamplesToNext8(const ZMSystemInfo& info, double position);
long getSamplesToNext4(const ZMSystemInfo& info, double position);
long getSamplesToNext2(const ZMSystemInfo& info, double position);
long getSamplesToNext1(const ZMSystemInfo& info, double position);
