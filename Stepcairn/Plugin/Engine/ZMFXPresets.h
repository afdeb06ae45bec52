#pragma once
// The factory contents of the FX lanes' preset tables and of the 20 user
// slots every engine starts with.
//
// FX preset tables (s_SpecialData for FX1, s_SpecialData2 for FX2, declared
// in ZMEngineTables.h): FX1 presets 1 to 5 "DELAY", 6 to 10 "VINYLSTOP",
// 11 to 13 "DISTORTION", 14 and 15 "DISTORTION2", 16 to 20 "TONALIZER";
// FX2 presets 1 to 5 "REVERB", 6 to 10 "VINYLSCRATCH", 11 to 15 "GRAIN",
// 16 to 20 "PHASER". Each record gets its effect type, then an attribute
// map rebuilt from that effect's module (every attribute the module offers,
// with the module's current value), then its preset writer's motions and
// attribute values on top. The first engine of the process fills both
// tables, from the modules of its FX1 bank while they still hold their
// constructor values; the tables never change afterwards.
//
// User slots (U1 to U4 of Loop, Envelope, Filter, FX1, FX2): the slot
// writers write the effect type, the motions and the attribute values of
// each slot. The Loop, Envelope and Filter slots keep the attribute maps
// their engine built from its LOOPER, AMP and multimode-filter modules and
// get the listed values on top (the Filter slots U3 and U4 are VOWELFILTER
// slots with the multimode filter's map). The FX slots get their maps
// rebuilt from the module of their own effect type in their own bank, then
// the listed values.
//
// Every writer writes only the fields its table lists: motion fields and
// attribute keys it does not list keep the record's earlier contents. A
// listed attribute value is inserted when the key is missing and overwritten
// otherwise.
//
// How the engine uses this, when it is built (its module and banks exist,
// the Loop, Envelope and Filter slots' maps built from their modules):
//   writeUserSlotDefaults(loop, envelope, filter, fx1Bank slots, fx1 lookup,
//                         fx2Bank slots, fx2 lookup);
//   fillFXPresetTables(fx1 lookup);
//   then the banks' preset tables: s_SpecialData for FX1, s_SpecialData2
//   for FX2.
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

#include <functional>
#include <span>

class ZMEffect;

// The module of one FX bank that plays an FX id (the bank's idx2FX). A null
// answer leaves a record's attribute map as it is.
using ZMFXModuleLookup = std::function<ZMEffect*(int fx)>;

// The four user slots U1 to U4 of one lane.
inline constexpr int kNumLaneUserSlots = 4;
using ZMLaneUserSlots = std::span<ZM_SLM_SPECIAL, kNumLaneUserSlots>;

// [main] Preset writers: the motions and attribute values of preset i (0 to 4)
// within a group of five. The effect type and the rebuilt attribute map come
// before, from fillFXPresetTables. Any other i changes nothing.
void create5Delays(ZM_SLM_SPECIAL& record, int i);        // FX1 presets 1 to 5
void create5vinylStops(ZM_SLM_SPECIAL& record, int i);    // FX1 presets 6 to 10
void create5Distortions(ZM_SLM_SPECIAL& record, int i);   // FX1 presets 11 to 15
void create5Tonalizer(ZM_SLM_SPECIAL& record, int i);     // FX1 presets 16 to 20
void create5Reverbs(ZM_SLM_SPECIAL& record, int i);       // FX2 presets 1 to 5
void create5VinylScratch(ZM_SLM_SPECIAL& record, int i);  // FX2 presets 6 to 10
void create5Stretches(ZM_SLM_SPECIAL& record, int i);     // FX2 presets 11 to 15
void create5Phaser(ZM_SLM_SPECIAL& record, int i);        // FX2 presets 16 to 20

// [main] User-slot writers: the effect type, motions and attribute values of
// user slot i (0 to 3 for U1 to U4) of a lane. Any other i changes nothing.
void initLooperUDS(ZM_SLM_SPECIAL& record, int i);
void initEnvelopeUDS(ZM_SLM_SPECIAL& record, int i);
void initFilterUDS(ZM_SLM_SPECIAL& record, int i);
void initMulti1UDS(ZM_SLM_SPECIAL& record, int i);  // FX1
void initMulti2UDS(ZM_SLM_SPECIAL& record, int i);  // FX2

// [any] The thread that constructs the engine. The factory contents of one
// engine's 20 user slots. The Loop, Envelope and Filter slots take their
// writers' fields on top of the maps they hold. Each FX slot takes its writer's
// type and motions, a map rebuilt from the module its lookup gives for that
// type (current values), then the listed attribute values. The modules are only
// read.
void writeUserSlotDefaults(ZMLaneUserSlots loopSlots, ZMLaneUserSlots envelopeSlots, ZMLaneUserSlots filterSlots,
                           ZMLaneUserSlots fx1Slots, const ZMFXModuleLookup& fx1Modules, ZMLaneUserSlots fx2Slots,
                           const ZMFXModuleLookup& fx2Modules);

// [any] The thread that constructs an engine. Fills s_SpecialData and
// s_SpecialData2 the first time it is called in the process, with the attribute
// maps taken from the modules fx1Modules gives (an FX1 bank whose modules hold
// their constructor values). Later calls do not use their lookup. Every call
// returns only when both tables are complete: a call made while another thread
// fills them waits for it. When the filling throws, the next call fills the
// tables again.
void fillFXPresetTables(const ZMFXModuleLookup& fx1Modules);
