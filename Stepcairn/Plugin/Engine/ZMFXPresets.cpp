/*
 * Fills the FX1 and FX2 preset tables and the default user slots of five lanes from constant rows.
 * Each row holds attribute key and value pairs and five cells, one for each motion. A cell writes
 * only the fields its flags name, so any field a cell leaves out keeps whatever the record held
 * before. For a preset or FX slot, the type is set first, then the attribute map is rebuilt from
 * the module that the lookup returns for that type, and then the row's values are written.
 * fillFXPresetTables runs its fill only once per process. writeUserSlotDefaults writes into the
 * caller's slot arrays on every call.
 */
#include "Stepcairn/Plugin/Engine/ZMFXPresets.h"

#include "Stepcairn/Plugin/Effects/ZMFXNames.h"
#include "Stepcairn/Plugin/Engine/ZMEngineTables.h"

#include <mutex>

namespace {

// Which fields of a motion a table cell writes.
enum CellField : unsigned char {
    kWritesStart = 1,
    kWritesSecond = 2,
    kWritesMode = 4,
    kWritesParams = 8,
};

// fields is a mask of CellField bits. The other members are only read for the bits that are set.
struct Cell {
    unsigned char fields;
    float start;
    float second;
    int mode;
    float param1;
    float param2;
};

// A static start value.
constexpr Cell V(float start) {
    // Writes only the start value: second value, mode and parameters stay as the record had them,
    // whatever the other members of the cell hold.
    return {kWritesStart, start, 0.5f, kMotionStatic, 0.25f, 0.25f};
}
// Start value, second value and mode; the motion parameters stay.
constexpr Cell M(float start, float second, int mode) {
    // The parameters 0.25 are not written, because kWritesParams is absent.
    return {kWritesStart | kWritesSecond | kWritesMode, start, second, mode, 0.25f, 0.25f};
}
// Start value, second value, mode and both motion parameters.
constexpr Cell M(float start, float second, int mode, float param1, float param2) {
    return {kWritesStart | kWritesSecond | kWritesMode | kWritesParams, start, second, mode, param1, param2};
}

struct AttributeValue {
    int key;
    int value;
};

struct Row {
    // Only the first numAttributes pairs are applied. The rest of the array stays zero and is
    // ignored.
    int numAttributes;
    AttributeValue attributes[ZM_SLM_SPECIAL::kNumAttributeKeys];
    Cell cells[ZM_SLM_SPECIAL::kNumMotions];
};

struct SlotRow {
    int type;
    Row row;
};

// Each table is split into 4 groups of 5. Preset n uses group n / 5 and row n % 5. For example,
// FX1 entry 13 takes kDistortions row 3, with type kFXDistortion2.
constexpr int kGroupSize = 5;
constexpr int kNumGroups = kNumFXPresets / kGroupSize;

// ---- FX1 presets, in preset order.
constexpr int kFX1Types[kNumFXPresets] = {
    kFXDelay,       kFXDelay,     kFXDelay,     kFXDelay,      kFXDelay,      kFXVinylStop,  kFXVinylStop,
    kFXVinylStop,   kFXVinylStop, kFXVinylStop, kFXDistortion, kFXDistortion, kFXDistortion, kFXDistortion2,
    kFXDistortion2, kFXTonalizer, kFXTonalizer, kFXTonalizer,  kFXTonalizer,  kFXTonalizer,
};

constexpr Row kDelays[kGroupSize] = {
    {4, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {V(0.275f), V(0.24f), V(0.345f), V(0.5f), V(0.5f)}},
    {4, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {V(0.45f), V(0.415f), V(0.5f), V(0.5f), V(0.5f)}},
    {4, {{0, 0}, {1, 0}, {3, 0}, {4, 0}}, {V(0.625f), V(0.54f), V(0.69f), V(0.5f), V(0.5f)}},
    {4, {{0, 0}, {1, 0}, {3, 13}, {4, 0}}, {V(0.46f), V(0.295f), V(0.57f), M(1.0f, 0.033f, 2), V(0.935f)}},
    {4, {{0, 0}, {1, 0}, {3, 14}, {4, 0}}, {V(0.485f), V(0.315f), V(0.65f), M(0.0f, 0.75f, 3), V(0.6f)}},
};

constexpr Row kVinylStops[kGroupSize] = {
    {1, {{0, 0}}, {M(1.0f, 0.0f, 1), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 0}}, {M(1.0f, 0.0f, 3), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 0}}, {M(1.0f, 0.0f, 2), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 1}}, {M(1.0f, 0.0f, 14), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 2}}, {M(1.0f, 0.0f, 18), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
};

// Rows 0 to 2 play "DISTORTION", rows 3 and 4 "DISTORTION2".
constexpr Row kDistortions[kGroupSize] = {
    {0, {}, {V(1.0f), V(0.0f), V(1.0f), V(0.0f), V(0.8f)}},  {0, {}, {V(1.0f), V(0.5f), V(0.4f), V(0.3f), V(0.8f)}},
    {0, {}, {V(1.0f), V(0.1f), V(0.3f), V(0.7f), V(0.8f)}},  {0, {}, {V(0.7f), V(0.0f), V(0.0f), V(0.0f), V(0.8f)}},
    {0, {}, {V(0.95f), V(0.0f), V(0.0f), V(0.0f), V(0.8f)}},
};

constexpr Row kTonalizers[kGroupSize] = {
    {3, {{0, 0}, {1, 0}, {2, 0}}, {V(0.0f), V(0.0f), V(0.87f), V(0.0f), V(0.5f)}},
    {3, {{0, 0}, {1, 0}, {2, 0}}, {M(0.0f, 0.5f, 1), M(0.0f, 0.5f, 1), V(0.87f), V(0.0f), V(0.5f)}},
    {3, {{0, 0}, {1, 0}, {2, 0}}, {M(0.5f, 0.0f, 1), M(0.5f, 0.0f, 1), V(0.87f), V(0.0f), V(0.5f)}},
    {3, {{0, 0}, {1, 0}, {2, 0}}, {M(0.2f, 0.6f, 8), M(0.2f, 0.6f, 8), V(0.94f), V(0.0f), V(0.5f)}},
    {3, {{0, 2}, {1, 2}, {2, 1}}, {M(0.8f, 0.233f, 1), M(0.817f, 0.217f, 1), V(0.955f), V(0.29f), V(0.5f)}},
};

// ---- FX2 presets, in preset order.
constexpr int kFX2Types[kNumFXPresets] = {
    kFXReverb,       kFXReverb,       kFXReverb,       kFXReverb, kFXReverb, kFXVinylScratch, kFXVinylScratch,
    kFXVinylScratch, kFXVinylScratch, kFXVinylScratch, kFXGrain,  kFXGrain,  kFXGrain,        kFXGrain,
    kFXGrain,        kFXPhaser,       kFXPhaser,       kFXPhaser, kFXPhaser, kFXPhaser,
};

constexpr Row kReverbs[kGroupSize] = {
    {2, {{3, 0}, {4, 0}}, {V(0.4f), V(0.23f), V(0.255f), V(0.03f), V(0.5f)}},
    {2, {{3, 0}, {4, 0}}, {V(0.5f), V(0.5f), V(0.5f), V(0.0f), V(0.375f)}},
    {2, {{3, 0}, {4, 0}}, {V(0.23f), V(0.5f), V(0.765f), V(0.16f), M(0.683f, 0.167f, 8)}},
    {2, {{3, 4}, {4, 0}}, {V(0.41f), V(0.725f), V(0.72f), V(0.275f), V(0.638f)}},
    {2, {{3, 4}, {4, 5}}, {V(0.13f), V(0.725f), V(0.23f), V(0.095f), M(0.7f, 0.0f, 11)}},
};

constexpr Row kVinylScratches[kGroupSize] = {
    {1, {{0, 0}}, {V(0.0f), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 1}}, {V(0.0f), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 2}}, {V(0.0f), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 3}}, {V(0.0f), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
    {1, {{0, 4}}, {V(0.0f), V(0.0f), V(0.0f), V(0.0f), V(1.0f)}},
};

constexpr Row kStretches[kGroupSize] = {
    {2, {{1, 1}, {2, 0}}, {V(1.0f), V(1.0f), V(0.115f), V(0.5f), M(0.0f, 1.0f, 3)}},
    {2, {{1, 2}, {2, 0}}, {V(0.5f), V(1.0f), V(0.5f), V(0.5f), V(1.0f)}},
    {2, {{1, 0}, {2, 0}}, {V(0.75f), V(1.0f), M(0.383f, 0.1f, 3), M(0.5f, 1.0f, 2), V(1.0f)}},
    {2, {{1, 0}, {2, 0}}, {V(0.82f), V(1.0f), M(0.1f, 0.583f, 3), M(0.5f, 0.0f, 2), V(1.0f)}},
    {2, {{1, 0}, {2, 0}}, {V(0.005f), V(0.995f), V(0.5f), V(0.0f), V(1.0f)}},
};

constexpr Row kPhasers[kGroupSize] = {
    {1, {{0, 5}}, {M(1.0f, 0.688f, 2), V(0.8f), V(0.81f), V(0.085f), V(0.5f)}},
    {1, {{0, 5}}, {M(0.0f, 0.267f, 2), V(0.8f), V(0.965f), V(0.01f), V(0.5f)}},
    {1, {{0, 4}}, {M(0.0f, 0.867f, 6), V(0.905f), V(1.0f), M(0.5f, 0.0f, 2), V(0.5f)}},
    {0, {}, {M(0.5f, 0.383f, 9), V(1.0f), V(0.865f), V(1.0f), V(0.5f)}},
    {1, {{0, 2}}, {M(0.5f, 0.383f, 8), V(0.99f), V(0.86f), M(0.517f, 0.683f, 10), V(0.5f)}},
};

// ---- User slots U1 to U4 of each lane.
constexpr SlotRow kLooperSlots[kNumLaneUserSlots] = {
    {kFXLooper, {3, {{0, 0}, {2, 0}, {3, 0}}, {V(0.635f), V(0.5f), M(0.5f, 0.75f, 1), V(1.0f), V(1.0f)}}},
    {kFXLooper, {3, {{0, 0}, {2, 0}, {3, 0}}, {V(0.63f), V(0.5f), M(0.75f, 0.25f, 1), V(1.0f), V(1.0f)}}},
    {kFXLooper, {3, {{0, 0}, {2, 0}, {3, 0}}, {V(0.725f), M(0.0f, 0.817f, 1), V(0.5f), M(1.0f, 0.0f, 1), V(1.0f)}}},
    {kFXLooper,
     {4,
      {{0, 2}, {2, 0}, {3, 0}, {4, 5}},
      {V(0.395f), M(0.0f, 0.817f, 3), M(0.155f, 0.82f, 22, 0.0f, 1.0f), M(1.0f, 0.523f, 2),
       M(0.285f, 0.705f, 22, 0.0f, 0.0f)}}},
};

// The Envelope lane plays its slots on its AMP module whatever the type;
// the slots keep type 0.
constexpr SlotRow kEnvelopeSlots[kNumLaneUserSlots] = {
    {0, {2, {{2, 0}, {3, 0}}, {V(0.5f), M(0.138f, 0.908f, 15), V(0.0f), V(0.0f), V(1.0f)}}},
    {0, {2, {{2, 0}, {3, 0}}, {V(0.5f), M(0.123f, 0.908f, 22, 0.0f, 1.0f), V(0.0f), V(0.0f), V(1.0f)}}},
    {0,
     {2,
      {{2, 2}, {3, 1}},
      {V(0.5f), M(0.729f, 0.285f, 21, 0.11f, 0.155f), M(0.0f, 0.71f, 21, 0.16f, 0.165f),
       M(0.0f, 0.605f, 21, 0.075f, 0.1f), V(1.0f)}}},
    {0,
     {2,
      {{2, 2}, {3, 1}},
      {V(0.5f), M(0.244f, 0.7f, 21, 0.11f, 0.155f), M(0.685f, 0.0f, 21, 0.16f, 0.165f),
       M(0.94f, 0.0f, 21, 0.075f, 0.1f), V(1.0f)}}},
};

// U3 and U4 play the vowel filter; their maps come from the multimode
// filter, whose attribute keys the vowel filter also takes.
constexpr SlotRow kFilterSlots[kNumLaneUserSlots] = {
    {kFXFilter,
     {3,
      {{0, 2}, {2, 1}, {4, 5}},
      {M(0.005f, 0.82f, 21, 0.09f, 0.245f), V(0.99f), V(0.6f), V(0.5f), M(0.275f, 0.675f, 21, 0.065f, 0.31f)}}},
    {kFXFilter,
     {3,
      {{0, 3}, {2, 1}, {4, 5}},
      {M(0.0f, 0.59f, 21, 0.11f, 0.1f), V(0.995f), V(0.6f), V(0.5f), M(0.16f, 0.825f, 22, 0.065f, 0.69f)}}},
    {kFXVowelFilter, {1, {{0, 1}}, {V(0.115f), V(0.98f), M(0.0f, 1.0f, 22, 0.05f, 0.75f), V(1.0f), V(0.5f)}}},
    {kFXVowelFilter, {1, {{0, 2}}, {M(0.0f, 1.0f, 22, 0.0f, 1.0f), V(0.0f), V(0.0f), V(1.0f), V(0.5f)}}},
};

constexpr SlotRow kMulti1Slots[kNumLaneUserSlots] = {
    {kFXDelay,
     {2,
      {{3, 14}, {4, 3}},
      {V(0.6f), V(0.445f), V(0.73f), M(0.085f, 0.795f, 21, 0.115f, 0.165f), M(0.0f, 1.0f, 22, 0.06f, 1.0f)}}},
    {kFXVinyl, {0, {}, {V(0.985f), V(0.99f), V(0.26f), V(0.48f), V(1.0f)}}},
    {kFXDistortion, {1, {{0, 1}}, {M(0.815f, 0.115f, 21, 0.205f, 0.19f), V(0.635f), V(0.52f), V(0.62f), V(1.0f)}}},
    {kFXTonalizer,
     {4,
      {{0, 6}, {1, 6}, {3, 11}, {4, 6}},
      {M(0.0f, 0.985f, 22, 0.1f, 0.0f), M(0.0f, 1.0f, 22, 0.09f, 0.0f), V(0.5f), M(0.195f, 0.87f, 22, 0.14f, 1.0f),
       M(0.16f, 0.84f, 22, 0.06f, 1.0f)}}},
};

constexpr SlotRow kMulti2Slots[kNumLaneUserSlots] = {
    {kFXReverb,
     {1,
      {{4, 3}},
      {V(0.22f), M(0.95f, 0.0f, 21, 0.26f, 0.1f), M(0.92f, 0.165f, 21, 0.275f, 0.09f), M(0.03f, 0.24f, 22, 0.0f, 1.0f),
       M(0.115f, 0.875f, 22, 0.055f, 1.0f)}}},
    {kFXReverb,
     {1,
      {{4, 3}},
      {V(0.625f), M(0.13f, 0.88f, 21, 0.125f, 0.075f), M(0.09f, 0.86f, 21, 0.105f, 0.09f), V(0.175f),
       M(0.0f, 1.0f, 21, 0.155f, 0.245f)}}},
    {kFXGrain, {0, {}, {V(0.695f), V(1.0f), V(0.275f), M(0.0f, 1.0f, 22, 0.0f, 0.0f), M(0.0f, 1.0f, 12)}}},
    {kFXPhaser,
     {3, {{0, 1}, {1, 1}, {4, 5}}, {M(0.246f, 0.846f, 2), V(0.905f), V(0.98f), V(0.125f), M(0.738f, 0.292f, 3)}}},
};

// Writes all five motions in order. Each field is written only when its flag bit is set, and
// param1 and param2 are written together, only by the five-argument M.
void writeMotions(ZM_SLM_SPECIAL& record, const Row& row) {
    for (int k = 0; k < ZM_SLM_SPECIAL::kNumMotions; ++k) {
        const Cell& cell = row.cells[k];
        ZMParamMotion& motion = record.motions[k];
        if (cell.fields & kWritesStart)
            motion.startValue = cell.start;
        if (cell.fields & kWritesSecond)
            motion.endValue = cell.second;
        if (cell.fields & kWritesMode)
            motion.mode = cell.mode;
        if (cell.fields & kWritesParams) {
            motion.motionParam1 = cell.param1;
            motion.motionParam2 = cell.param2;
        }
    }
}

// Applies the pairs in the order they are listed.
void writeAttributes(ZM_SLM_SPECIAL& record, const Row& row) {
    for (int a = 0; a < row.numAttributes; ++a)
        record.setAttribute(row.attributes[a].key, row.attributes[a].value);
}

// An index outside 0 to 4 leaves the record untouched. Motions are written before attributes.
void writePreset(ZM_SLM_SPECIAL& record, const Row (&group)[kGroupSize], int i) {
    if (i < 0 || i >= kGroupSize)
        return;
    writeMotions(record, group[i]);
    writeAttributes(record, group[i]);
}

const SlotRow* slotRow(const SlotRow (&lane)[kNumLaneUserSlots], int i) {
    return i >= 0 && i < kNumLaneUserSlots ? &lane[i] : nullptr;
}

// Sets the slot type from the row, then writes its motions and attributes. The attribute map is
// not rebuilt here.
void writeSlot(ZM_SLM_SPECIAL& record, const SlotRow (&lane)[kNumLaneUserSlots], int i) {
    const SlotRow* row = slotRow(lane, i);
    if (row == nullptr)
        return;
    record.type = row->type;
    writeMotions(record, row->row);
    writeAttributes(record, row->row);
}

using SlotWriter = void (*)(ZM_SLM_SPECIAL&, int);

// An FX slot: type and motions from its writer, the map rebuilt from the
// bank's module of that type, then the listed values.
void writeFXSlots(ZMLaneUserSlots slots, const SlotRow (&lane)[kNumLaneUserSlots], SlotWriter writer,
                  const ZMFXModuleLookup& modules) {
    // writer already sets the type and writes the listed attributes. The map is then rebuilt for
    // that type, and the pairs are written once more so that they follow the rebuild. Without a
    // lookup, the map is left as it is and the pairs are simply written twice. lane[i] must be the
    // same table that the writer reads.
    for (int i = 0; i < kNumLaneUserSlots; ++i) {
        ZM_SLM_SPECIAL& slot = slots[static_cast<std::size_t>(i)];
        writer(slot, i);
        if (modules)
            slot.createAttributes(modules(slot.type), true);
        writeAttributes(slot, lane[i].row);
    }
}

using PresetWriter = void (*)(ZM_SLM_SPECIAL&, int);

// For each entry the type is set first, so the module lookup sees the right type. The map is then
// rebuilt and the group writer runs last. For example, n 7 runs writers[1] with row 2.
void fillTable(ZM_SLM_SPECIAL (&table)[kNumFXPresets], const int (&types)[kNumFXPresets],
               const PresetWriter (&writers)[kNumGroups], const ZMFXModuleLookup& modules) {
    for (int n = 0; n < kNumFXPresets; ++n) {
        ZM_SLM_SPECIAL& record = table[n];
        record.type = types[n];
        if (modules)
            record.createAttributes(modules(record.type), true);
        // n / kGroupSize is never above 3, because n stops at 19.
        writers[n / kGroupSize](record, n % kGroupSize);
    }
}

// Set once both preset tables are complete.
std::once_flag s_Initalized;

}  // namespace

// Each of these matches PresetWriter. i is the row within its group of five.
void create5Delays(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kDelays, i);
}
void create5vinylStops(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kVinylStops, i);
}
void create5Distortions(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kDistortions, i);
}
void create5Tonalizer(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kTonalizers, i);
}
void create5Reverbs(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kReverbs, i);
}
void create5VinylScratch(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kVinylScratches, i);
}
void create5Stretches(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kStretches, i);
}
void create5Phaser(ZM_SLM_SPECIAL& record, int i) {
    writePreset(record, kPhasers, i);
}

// Each of these matches SlotWriter and writes lane slot i, or nothing when i is outside 0 to 3.
void initLooperUDS(ZM_SLM_SPECIAL& record, int i) {
    writeSlot(record, kLooperSlots, i);
}
void initEnvelopeUDS(ZM_SLM_SPECIAL& record, int i) {
    writeSlot(record, kEnvelopeSlots, i);
}
void initFilterUDS(ZM_SLM_SPECIAL& record, int i) {
    writeSlot(record, kFilterSlots, i);
}
void initMulti1UDS(ZM_SLM_SPECIAL& record, int i) {
    writeSlot(record, kMulti1Slots, i);
}
void initMulti2UDS(ZM_SLM_SPECIAL& record, int i) {
    writeSlot(record, kMulti2Slots, i);
}

// The Looper, Envelope and Filter slots get their type, motions and attributes straight from their
// rows, with no map rebuild. The two FX lanes go through writeFXSlots, each with its own lookup.
// Each array must hold kNumLaneUserSlots records.
void writeUserSlotDefaults(ZMLaneUserSlots loopSlots, ZMLaneUserSlots envelopeSlots, ZMLaneUserSlots filterSlots,
                           ZMLaneUserSlots fx1Slots, const ZMFXModuleLookup& fx1Modules, ZMLaneUserSlots fx2Slots,
                           const ZMFXModuleLookup& fx2Modules) {
    for (int i = 0; i < kNumLaneUserSlots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        initLooperUDS(loopSlots[k], i);
        initEnvelopeUDS(envelopeSlots[k], i);
        initFilterUDS(filterSlots[k], i);
    }
    writeFXSlots(fx1Slots, kMulti1Slots, initMulti1UDS, fx1Modules);
    writeFXSlots(fx2Slots, kMulti2Slots, initMulti2UDS, fx2Modules);
}

// Only the first call fills the tables, and only the lookup passed to that call is used. Callers
// that arrive during the fill wait until it ends. Later calls return at once.
void fillFXPresetTables(const ZMFXModuleLookup& fx1Modules) {
    std::call_once(s_Initalized, [&fx1Modules] {
        // The group order must match kFX1Types: Delay, Vinyl Stop, Distortion, Tonalizer.
        static constexpr PresetWriter kFX1Writers[kNumGroups] = {create5Delays, create5vinylStops, create5Distortions,
                                                                 create5Tonalizer};
        // The group order must match kFX2Types: Reverb, Vinyl Scratch, Grain, Phaser.
        static constexpr PresetWriter kFX2Writers[kNumGroups] = {create5Reverbs, create5VinylScratch, create5Stretches,
                                                                 create5Phaser};
        fillTable(s_SpecialData, kFX1Types, kFX1Writers, fx1Modules);
        fillTable(s_SpecialData2, kFX2Types, kFX2Writers, fx1Modules);
    });
}
