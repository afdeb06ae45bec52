/*
 * Maps each FX id to its display name and returns a copy; ids outside the table get the DELAY
 * name.
 */
#include "Stepcairn/Plugin/Effects/ZMFXNames.h"

constinit const char* const s_FXNames[kNumFXTypes] = {
    "LOOPER",       "FILTER", "VOWELFILTER", "DELAY",    "DISTORTION",    "DISTORTION2",
    "REVERB",       "GRAIN",  "TONALIZER",   "PHASER",   "AMP",           "VINYLSTOP",
    "VINYLSCRATCH", "VINYL",  "CHAOSSYNTH",  "REVERB 2", "RINGMODULATOR",
};

std::string getFXName(unsigned fx) {
    // An id of 17 or more reads entry 3 instead of past the table's end.
    return s_FXNames[fx < static_cast<unsigned>(kNumFXTypes) ? fx : static_cast<unsigned>(kFXDelay)];
}
