/*
 * Holds the note-value tables, lengths in whole notes and names, both indexed by ZMSyncTypes, and
 * the functions built on them. These are guarded lookups; mappings of a normalised value onto the
 * smaller SyncStraight4to32 and Sync4to32withTriplets sets, and from those back to ZMSyncTypes or
 * to generic values; and sample counts. Sample counts read only samplesPerBeat, samplesPerBeatF
 * and ppqPosF from ZMSystemInfo, giving either a division's length or the distance from a position
 * to the next grid point. Out-of-table indices and non-finite values give 0, OFF or an empty name
 * instead of reading outside the tables.
 */
#include "Shared/ZMLib/Effects/ZMSyncTypes.h"

#include "Shared/ZMLib/Effects/ZMListIndex.h"

#include <climits>
#include <cmath>

// Constant tables: complete before any dynamic initialiser of the library
// runs, so that the process-wide lists may be built from them.
extern const double ZMSyncValues[kZMNumSyncTypes] = {
    0.25,                                                                                            // OFF
    1.0,           0.5,         0.25,       0.125,         0.0625,  0.03125,  0.015625,  0.0078125,  // 1/1 ... 1/128
    0.666666,      0.33333333,  0.16666666, 0.08333333333,                                           // 1/1T ... 1/8T
    0.04166666666, 0.020833333, 0.01041666, 0.00520833333,                                           // 1/16T ... 1/128T
    1.5,           0.75,        0.375,      0.1875,        0.09375, 0.046875, 0.0234375, 0.01171875,  // 1/1P ... 1/128P
};

// Eight bytes per name fit the longest, "1/128T" or "1/128P", with its terminator; the order
// matches ZMSyncValues.
extern const char ZMSyncStrings[kZMNumSyncTypes][8] = {
    "OFF",   "1/1",   "1/2",   "1/4",    "1/8",  "1/16", "1/32", "1/64", "1/128", "1/1T",  "1/2T",  "1/4T",   "1/8T",
    "1/16T", "1/32T", "1/64T", "1/128T", "1/1P", "1/2P", "1/4P", "1/8P", "1/16P", "1/32P", "1/64P", "1/128P",
};

namespace {

bool inTable(int t) {
    return t >= 0 && t < kZMNumSyncTypes;
}

ZMSyncTypes inTableOrOff(int t) {
    return inTable(t) ? static_cast<ZMSyncTypes>(t) : ZMSyncOff;
}

// Truncates a sample count to int; non-finite values give 0, values beyond
// the int range the range's end.
int toIntSamples(double samples) {
    // Saturates instead of casting out of range, which C++ leaves undefined for
    // floating-to-integer conversion.
    if (!std::isfinite(samples))
        return 0;
    if (samples >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (samples <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(samples);
}

long toLongSamples(double samples) {
    if (!std::isfinite(samples))
        return 0;
    if (samples >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    if (samples <= static_cast<double>(LONG_MIN))
        return LONG_MIN;
    return static_cast<long>(samples);
}

// Samples from position to the next point of a grid of k points per beat.
// The fraction is taken twice, as the grid functions always did.
long samplesToNext(const ZMSystemInfo& info, double position, double k) {
    // Example at k = 4 (sixteenths) and 22050 samples per beat: position 2.3 gives scaled 9.2 and
    // f of about 0.2. That is (1 - 0.2) / 4 = 0.2 beats, about 4410 samples; a position on the
    // grid gives 0.
    const double scaled = position * k;
    if (!std::isfinite(scaled))
        return 0;
    double f = scaled - std::trunc(scaled);
    f -= std::trunc(f);
    if (f == 0.0)
        return 0;
    return toLongSamples((1.0 / k - f / k) * info.samplesPerBeat);
}

// Float samples per beat times a whole-note value read at index.
double samplesPerBeatTimes(const ZMSystemInfo& info, int index, float factor) {
    // Out-of-table indices give 0, so the callers' shifted indices cannot read past ZMSyncValues.
    if (!inTable(index))
        return 0.0;
    return static_cast<double>(info.samplesPerBeatF * factor) * ZMSyncValues[index];
}

}  // namespace

const double* getSyncValues() {
    return ZMSyncValues;
}

double getSyncValue(ZMSyncTypes t) {
    return inTable(t) ? ZMSyncValues[t] : 0.0;
}

const char* getSyncName(ZMSyncTypes t) {
    return inTable(t) ? ZMSyncStrings[t] : "";
}

// The mode is ignored; i indexes the full table.
const char* getSyncName(SyncModi, int i) {
    return inTable(i) ? ZMSyncStrings[i] : "";
}

ZMSyncTypes getCompleteWithOff(float x) {
    // Truncation, not rounding: x = 0.5 gives type 12, and x = 1 gives 24.75, i.e. index 24, the
    // last table entry "1/128P".
    return static_cast<ZMSyncTypes>(static_cast<int>(ZMClampUnit(x) * 24.75f));
}

double getGenericCompleteWithOff(ZMSyncTypes t) {
    return static_cast<double>(static_cast<float>(t) * 0.04f);
}

SyncStraight4to32 getSyncStraight4to32(float x) {
    // x = 1 gives 3.96, truncated to 3, so the result lies in 0 ... 3.
    return static_cast<SyncStraight4to32>(static_cast<int>(ZMClampUnit(x) * 3.96f));
}

double getGenericSyncStraight4to32(SyncStraight4to32 i) {
    return static_cast<double>(i) * 0.25;
}

Sync4to32withTriplets getSync4to32withTriplets(float x) {
    // x = 1 gives 7.92, truncated to 7, so the result lies in 0 ... 7.
    return static_cast<Sync4to32withTriplets>(static_cast<int>(ZMClampUnit(x) * 7.92f));
}

double getGenericSync4to32withTriplets(Sync4to32withTriplets i) {
    return static_cast<double>(i) * 0.125;
}

// Steps of 0.25, 0.125 and 0.04 per value; modes outside the switch give 0.0.
double getGenericSyncValue(SyncModi m, int i) {
    switch (m) {
    case SyncModeStraight4to32:
        return static_cast<double>(i) * 0.25;
    case SyncModeWithTriplets:
        return static_cast<double>(i) * 0.125;
    case SyncModeComplete:
        return static_cast<double>(i) * 0.04;
    }
    return 0.0;
}

ZMSyncTypes getGlobalSync(SyncStraight4to32 i) {
    if (i < 0 || i > kZMNumSyncTypes)
        return ZMSyncOff;
    // Value i maps to table index i + 3, so 0 gives "1/4" and 1 gives "1/8"; indices outside the
    // table give OFF.
    return inTableOrOff(i + 3);
}

ZMSyncTypes getGlobalSync(Sync4to32withTriplets i) {
    // The four named triplet values map directly. Any other value must be even, and i / 2 + 3 then
    // picks a straight entry, so 2 gives "1/8"; odd ones give OFF.
    switch (i) {
    case SyncTrip1_4T:
        return ZMSync1_4T;
    case SyncTrip1_8T:
        return ZMSync1_8T;
    case SyncTrip1_16T:
        return ZMSync1_16T;
    case SyncTrip1_32T:
        return ZMSync1_32T;
    default:
        break;
    }
    if (i % 2 != 0 || i < 0 || i > 2 * kZMNumSyncTypes)
        return ZMSyncOff;
    return inTableOrOff(i / 2 + 3);
}

double getSamplesForSync(ZMSyncTypes t, const ZMSystemInfo& info) {
    // A whole note is four beats, hence factor 4: 1/8 at 22050 samples per beat gives 4 x 0.125 x
    // 22050 = 11025.
    return samplesPerBeatTimes(info, t, 4.0f);
}

double getSamplesForSync(SyncStraight4to32 i, const ZMSystemInfo& info) {
    if (i < 0 || i > kZMNumSyncTypes)
        return 0.0;
    // Index i + 1 at factor 1 equals index i + 3 at factor 4, since each straight step halves. So
    // i = 0 reads 1/1 (1.0) and gives one beat, the "1/4" that getGlobalSync names.
    return samplesPerBeatTimes(info, i + 1, 1.0f);
}

double getSamplesForSync(Sync4to32withTriplets i, const ZMSystemInfo& info) {
    switch (i) {
    case SyncTrip1_4T:
        return samplesPerBeatTimes(info, ZMSync1_4T, 4.0f);
    case SyncTrip1_8T:
        return samplesPerBeatTimes(info, ZMSync1_8T, 4.0f);
    case SyncTrip1_16T:
        return samplesPerBeatTimes(info, ZMSync1_16T, 4.0f);
    case SyncTrip1_32T:
        return samplesPerBeatTimes(info, ZMSync1_32T, 4.0f);
    default:
        break;
    }
    if (i % 2 != 0 || i < 0 || i > 2 * kZMNumSyncTypes)
        return 0.0;
    // Even values use the same shift as the straight set: i = 2 reads 1/2 (0.5), half a beat, the
    // "1/8" of getGlobalSync.
    return samplesPerBeatTimes(info, i / 2 + 1, 1.0f);
}

// The complete mode, and any other mode outside the switch, gives 0.0.
double getGenericSamplesForSync(const ZMSystemInfo& info, SyncModi m, int i) {
    switch (m) {
    case SyncModeStraight4to32:
        return getSamplesForSync(static_cast<SyncStraight4to32>(i), info);
    case SyncModeWithTriplets:
        return getSamplesForSync(static_cast<Sync4to32withTriplets>(i), info);
    default:
        return 0.0;
    }
}

int getSyncToNext(ZMSyncTypes t, const ZMSystemInfo& info) {
    if (!inTable(t))
        return 0;
    // Example: 1/4 (1 beat) at ppq 2.25 gives b = 2.25 and 0.75 beats of samples. Exactly on a
    // boundary the fraction is 0 and a full length is returned, not 0.
    const double length = 4.0 * ZMSyncValues[t];
    const double b = static_cast<double>(info.ppqPosF) / length;
    if (!std::isfinite(b))
        return 0;
    return toIntSamples(static_cast<double>(info.samplesPerBeatF) * length * (1.0 - b + std::trunc(b)));
}

int syncToNext(ZMSyncTypes t, const ZMSystemInfo& info) {
    const float p = info.ppqPosF;
    if (!std::isfinite(p))
        return 0;
    // Bars of four beats are assumed. Example p = 5.25: n = 5, m = 1, x = 1.25, c = 1, d = 0.75.
    const float n = std::trunc(p);
    const float m = std::fmod(n, 4.0f);  // remainder with the sign of n
    const float x = (p - n) + m;         // position in the bar
    const float c = std::trunc(x);
    float d = c - x + 1.0f;  // to the next beat; 1 on a beat
    float extraBeats = 0.0f;
    // 1/8 takes the half beat when it is nearer (p = 5.25 gives d = 0.25, to 5.5). 1/2 adds a beat
    // after an even beat so as to reach the next even beat. 1/1 adds beats up to the bar's end:
    // with p = 5.25 it adds 3 - 1 = 2, i.e. 2.75 beats to beat 8.
    if (t == ZMSync1_8 && d > 0.5f)
        d = c - x + 0.5f;
    else if (t == ZMSync1_2 && std::fmod(n, 2.0f) == 0.0f)
        extraBeats = 1.0f;
    else if (t == ZMSync1_1)
        extraBeats = 3.0f - m;
    const float spb = info.samplesPerBeatF;
    return toIntSamples(static_cast<double>(d * spb + extraBeats * spb));
}

// Grid points per beat: 8 for 32nds, then 4, 2, 1 and 0.5, down to 0.25 for whole notes, one point
// per four beats.
long getSamplesToNext32(const ZMSystemInfo& info, double position) {
    return samplesToNext(info, position, 8.0);
}

long getSamplesToNext16(const ZMSystemInfo& info, double position) {
    return samplesToNext(info, position, 4.0);
}

long getSamplesToNext8(const ZMSystemInfo& info, double position) {
    return samplesToNext(info, position, 2.0);
}

long getSamplesToNext4(const ZMSystemInfo& info, double position) {
    return samplesToNext(info, position, 1.0);
}

long getSamplesToNext2(const ZMSystemInfo& info, double position) {
    return samplesToNext(info, position, 0.5);
}

long getSamplesToNext1(const ZMSystemInfo& info, double position) {
    return samplesToNext(info, position, 0.25);
}
