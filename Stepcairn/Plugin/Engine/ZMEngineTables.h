#pragma once
// The engine's process-wide constant tables, built once during static
// initialisation, before any instance exists:
//  - 20 motion curves of 513 points (curve c is motion mode c + 1; points 0
//    to 511 hold the shape at x = i / 512, point 512 repeats point 511) and
//    a flag per curve that marks a bipolar curve (a depth around the start
//    value instead of an end value);
//  - 512 pre-drawn random values from 0 to 1 inclusive and the shared draw
//    position; every random decision of the sequencer draws through
//    getRandValue();
//  - the 20 Envelope presets;
//  - the 20 filter curves and the filter mode of each Filter preset;
//  - the FX1 and FX2 preset tables, default records until the first engine
//    fills them.
// All of them are defined, and built in order, in ZMEngineTables.cpp; the
// motion curves and the random values are declared in ZMMotionTables.h,
// below the engine, for the effect run and the user slots.
//
// Threads: after static initialisation the tables are only read, from any
// thread; the draw position is the one value that changes.
#include "Stepcairn/Plugin/Effects/ZMMotionTables.h"
#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"
#include "Stepcairn/Plugin/Engine/ZMBreakPointCurve.h"

inline constexpr int kNumEnvelopePresets = 20;
inline constexpr int kNumFilterCurves = 20;
inline constexpr int kNumFXPresets = 20;

// Envelope preset n (1 to 20) is entry n - 1.
extern ZM_SLM_SPECIAL s_EnvelopeData[kNumEnvelopePresets];
// FX1 and FX2 preset n (1 to 20) is entry n - 1.
extern ZM_SLM_SPECIAL s_SpecialData[kNumFXPresets];
extern ZM_SLM_SPECIAL s_SpecialData2[kNumFXPresets];

// Filter preset n (1 to 20) is entry n - 1. Presets 1 to 10 hold curves;
// 11 to 18 two points 0, 0; 19 and 20 are empty.
extern ZMBreakPointCurve sFilterCurves[kNumFilterCurves];
// The multimode filter's type for preset n (entry n - 1): 2 lowpass, 0
// highpass (presets 1 to 10); 1 for 11 to 18, 0 for 19 and 20.
extern int s_FilterMode[kNumFilterCurves];

// [any] The 513 points of curve 0 to 19, or null for another index.
const float* getMotionData(int curve);
// [any] Whether curve 0 to 19 is bipolar; false for another index.
bool isMotionBipolar(int curve);
// [any] The 20 Envelope presets.
ZM_SLM_SPECIAL* getEnvelopeStaticData();
// [any] Filter curve 0 to 19, or null for another index.
ZMBreakPointCurve* getBPCurve(int index);
// Builds sFilterCurves and s_FilterMode from empty curves. Static
// initialisation runs it once; it is not meant to run again.
void initFilterCurves();
