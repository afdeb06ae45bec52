#pragma once
// The FX ids of the FX bank's 17 effect modules and their display names.
// s_FXNames is constant-initialised (it exists before any static
// constructor runs) and is never written.
#include <string>

enum ZMFXType : int {
    kFXLooper = 0,
    kFXFilter = 1,
    kFXVowelFilter = 2,
    kFXDelay = 3,
    kFXDistortion = 4,
    kFXDistortion2 = 5,
    kFXReverb = 6,
    kFXGrain = 7,
    kFXTonalizer = 8,
    kFXPhaser = 9,
    kFXAmp = 10,
    kFXVinylStop = 11,
    kFXVinylScratch = 12,
    kFXVinyl = 13,
    kFXChaosSynth = 14,
    kFXReverb2 = 15,
    kFXRingModulator = 16,
    kNumFXTypes = 17,
};

// Display name of each FX id, entry = id.
extern const char* const s_FXNames[kNumFXTypes];

// [any] A copy of the display name of FX id fx (0 to 16). An id outside the
// table names the module that plays it, the DELAY (the FX bank's fallback).
std::string getFXName(unsigned fx);
