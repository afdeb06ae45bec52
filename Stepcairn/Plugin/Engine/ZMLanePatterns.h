#pragma once
// The lane randomisers' patterns: each function fills one lane's 16 steps
// by a track-random mode, drawing every random number from the shared
// random table (getRandValue), so that the same draw position and mode
// always give the same pattern and the same number of draws.
//
// A pattern starts empty (every step off); steps that no rule writes stay
// off. Step values are those of the lane's step list: Slice 0 off, 1 to 16
// a slice; other lanes 0 off, 1 to 20 preset, 21 to 24 user slot, 26 tie.
// A mode outside the lane's list (from an old or foreign setting) fills
// sparse values 1 to 19, or leaves the Slice pattern empty.
//
// Threads: whoever randomises (the main thread, or the audio thread for a
// MIDI-learned randomise parameter); nothing is allocated or locked.
#include <array>

inline constexpr int kPatternSteps = 16;
inline constexpr int kPatternTie = 26;
using ZMStepPattern = std::array<int, kPatternSteps>;

// [any] Track-random modes of the Slice lane: 0 "SELECT100", 1 "SELECT50", 2
// "SMART", 3 "OFFBEAT", 4 "TOOGLE".
void fillSlicePattern(ZMStepPattern& steps, int mode);
// [any] Loop lane: 0 "SELECT100", 1 "SELECT50", 2 "STRAIGHT", 3 "ON/OFF", 4
// "REVERSE", 5 "SMART", 6 "TIED USER".
void fillLoopPattern(ZMStepPattern& steps, int mode);
// [any] Envelope lane: 0 "SELECT100" (never the silent preset 16), 1
// "SELECT50", 2 "DECAY", 3 "ATTACK", 4 "CHAOS", 5 "ONLY USER".
void fillEnvelopePattern(ZMStepPattern& steps, int mode);
// [any] Filter lane: 0 "SELECT100", 1 "SELECT50", 2 "TALK", 3 "LOWPASS", 4
// "HIGHPASS", 5 "MOTION", 6 "SMART", 7 "CHAOS".
void fillFilterPattern(ZMStepPattern& steps, int mode);
// [any] FX1 (fx2 false) or FX2 lane: 0 "SELECT100", 1 "SELECT50", 2 "MOTION", 3
// "SMART", 4 "TIED USER", 5 "CHAOS"; the motion values are the lane's own.
void fillFXPattern(ZMStepPattern& steps, int mode, bool fx2);
