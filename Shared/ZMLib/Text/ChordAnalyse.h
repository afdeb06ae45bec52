#pragma once
// Chord recogniser over the pitch classes of the notes held, and the chord
// tables the note-fitting functions share. The tables are constant data.

#include <cstdint>

// Chord numbers of the recogniser and the fitting tables.
constexpr unsigned kZMNumChords = 10;
constexpr unsigned char kZMNoRoot = 12;
constexpr unsigned char kZMNoChord = 11;

// Chord names by chord number: 0 "Dur" ... 10 "k9", 11 "?".
extern const char* const s_chord[12];
// For chords 0 ... 9, four chord tones in semitones above the root.
extern const unsigned char _scaleInfoDown[kZMNumChords][4];
// For chords 0 ... 9 and each distance 0 ... 11 above the root, the chord
// tone a note at that distance is moved to.
extern const unsigned char _scaleFit[kZMNumChords][12];

class ChordAnalyse {
public:
    // [any] No notes held.
    ChordAnalyse();
    virtual ~ChordAnalyse();

    // [any] One thread at a time. No notes held: root 12, chord 11.
    void reset();
    // [any] One thread at a time. Holds the pitch class of note and re-analyses.
    void addnote(unsigned note);
    // [any] One thread at a time. Releases the pitch class of note; the last
    // release resets.
    void removenote(unsigned note);
    // [any] One thread at a time. Finds root and chord of the held pitch classes.
    void analyze();

    // [any] Name of the root ("?" for none).
    const char* getScale() const;
    // [any] Name of the chord ("?" for none).
    const char* getChord() const;
    // [any] The note moved to the nearest tone of the recognised chord;
    // unchanged while no chord is recognised.
    unsigned fitToChordIfPossible(unsigned note) const;

    float rootValue;          // root as a number, 12.0 = none
    float chordValue;         // chord as a number, 11.0 = none
    std::uint16_t heldNotes;  // bit n set = pitch class n held (0 = C)
    unsigned char root;       // 0 ... 11, 12 = none
    unsigned char chord;      // 0 ... 9, 11 = none
};

// [any] root + the octave of note + the chord tone the note's distance above
// the root fits to. A chord above 9 or a root above 11 leaves the note
// unchanged.
unsigned fitToChord(unsigned note, unsigned root, unsigned chord);
// [any] The chord's name; "?" for a number outside the table.
const char* getChordName(unsigned chord);
// [any] 10.
unsigned getNumChords();
// [any] Chord tone i (0 ... 3) of chord in semitones above the root; 0 outside
// the table. Both directions read the same table.
int getScaleOffsetUp(unsigned chord, unsigned i);
int getScaleOffsetDown(unsigned chord, unsigned i);
