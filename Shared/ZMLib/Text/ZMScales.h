#pragma once
// Note names and the shared scale table with its lookups. Every table here is
// constant data, complete before any code runs, so it may be read from any
// thread at any time.

constexpr int kZMNumScales = 34;
// Entries per scale row: ascending semitone offsets from 0, running past the
// octave (12).
constexpr int kZMScaleLength = 13;
// Bytes of a scale name in scaleNames, terminator included.
constexpr int kZMScaleNameSize = 18;
// Bytes valtonote may write, terminator included.
constexpr int kZMValToNoteSize = 16;

// The 34 scales ("Chromatic", "Major", ... "Spanish 8 tone").
extern const int scales[kZMNumScales][kZMScaleLength];
extern const char scaleNames[kZMNumScales][kZMScaleNameSize];
// Per row, the row's first entry of value 12 at or after entry 4.
extern const int* const s_ScaleOctPos[kZMNumScales];

// Note names by pitch class, 0 = "C" ... 11 = "H"; entry 12 is "?" (no note).
extern const char* const s_scale[13];

// [any] Semitone offset of a scale degree: degree 0 is 0, positive degrees walk
// up the row and wrap each octave, negative degrees walk down from the octave.
// An unknown scale gives 0.
int getNoteOffset(int degree, int scale);

// [any] Moves note down to the nearest degree of the scale within its octave.
// An unknown scale leaves the note unchanged.
unsigned getScaledNote(unsigned note, int scale);

// [any] The row's first entry of value 12 after entry 0; null for an unknown
// scale.
const int* getOctPosition(int scale);

// [any] The scale's name ("" for an unknown scale).
const char* getScaleName(int scale);

// [any] Writes the note of a normalised value (v x 127, rounded) as "%s %d":
// the note name and the octave counted from -2. text must hold kZMValToNoteSize
// bytes.
void valtonote(int v, char* text);
