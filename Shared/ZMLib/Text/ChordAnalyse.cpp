/*
 * Recognises chords from a 12-bit mask of held pitch classes. addnote and removenote set or clear
 * one bit, and analyze shifts the mask down until its lowest held class sits at bit 0. It then
 * looks the result up in an exact-match pattern table. A match gives the chord number and the root
 * as a distance above that lowest class, and root and chord then drive the name lookups and the
 * chord-tone tables that fitToChord reads.
 */
#include "Shared/ZMLib/Text/ChordAnalyse.h"

#include "Shared/ZMLib/Text/ZMScales.h"

extern const char* const s_chord[12] = {"Dur",  "Moll", "Dur+",   "Min-",    "Maj", "Min",
                                        "Maj7", "Min7", "k6Plus", "k6Minus", "k9",  "?"};

extern const unsigned char _scaleInfoDown[kZMNumChords][4] = {
    {0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 8, 12}, {0, 3, 6, 9}, {0, 4, 7, 11},
    {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 3, 7, 11}, {0, 4, 7, 9}, {0, 3, 7, 8},
};

extern const unsigned char _scaleFit[kZMNumChords][12] = {
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 7, 12, 12},  {0, 0, 3, 3, 3, 7, 7, 7, 7, 7, 12, 12},
    {0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12},   {0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 11, 11, 11}, {0, 0, 3, 3, 3, 7, 7, 7, 10, 10, 10, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 7, 10, 10, 12}, {0, 0, 3, 3, 3, 7, 7, 7, 11, 11, 11, 12},
    {0, 0, 0, 4, 4, 4, 7, 7, 9, 9, 12, 12},  {0, 0, 3, 3, 3, 7, 7, 7, 8, 8, 12, 12},
};

namespace {

struct ChordPattern {
    std::uint16_t pattern;  // held classes shifted so that bit 0 is held
    unsigned char chord;
    unsigned char rootOffset;
};

// Each entry is an interval set above the lowest held class. Example: classes 0, 3 and 8 give 1 +
// 8 + 256 = 265, which is chord 0 with root offset 8, so the root becomes (0 + 8) % 12 = 8.
constexpr ChordPattern kPatterns[] = {
    {1, 0, 0},   {17, 0, 0},  {145, 0, 0}, {9, 1, 0},    {137, 1, 0},  {265, 0, 8}, {273, 2, 0},
    {289, 1, 5}, {291, 4, 1}, {297, 5, 5}, {393, 4, 8},  {529, 1, 9},  {545, 0, 5}, {549, 5, 2},
    {561, 4, 5}, {585, 3, 0}, {657, 5, 9}, {1161, 5, 0}, {2193, 4, 0},
};

}  // namespace

ChordAnalyse::ChordAnalyse() {
    reset();
}

ChordAnalyse::~ChordAnalyse() = default;

void ChordAnalyse::reset() {
    heldNotes = 0;
    root = kZMNoRoot;
    chord = kZMNoChord;
    rootValue = static_cast<float>(root);
    chordValue = static_cast<float>(chord);
}

void ChordAnalyse::addnote(unsigned note) {
    // Only the pitch class is kept, so a note held in two octaves sets one bit, and releasing
    // either of them clears it.
    heldNotes = static_cast<std::uint16_t>(heldNotes | (1u << (note % 12)));
    analyze();
}

void ChordAnalyse::removenote(unsigned note) {
    heldNotes = static_cast<std::uint16_t>(heldNotes & ~(1u << (note % 12)));
    if (heldNotes & 0x0fff) {
        analyze();
    } else {
        reset();
    }
}

void ChordAnalyse::analyze() {
    const unsigned held = heldNotes & 0x0fffu;
    if (held == 0) {
        reset();
        return;
    }
    unsigned lowest = 0;
    // This loop ends because held is nonzero here.
    while (!(held & (1u << lowest)))
        ++lowest;
    const unsigned pattern = held >> lowest;

    unsigned char found = kZMNoChord;
    unsigned offset = 0;
    for (const ChordPattern& p : kPatterns) {
        if (p.pattern == pattern) {
            found = p.chord;
            offset = p.rootOffset;
            break;
        }
    }
    // When no pattern matches, the root still becomes the lowest held class and chord stays 11, so
    // fitToChordIfPossible leaves notes unchanged.
    root = static_cast<unsigned char>((lowest + offset) % 12);
    chord = found;
    rootValue = static_cast<float>(root);
    chordValue = static_cast<float>(chord);
}

const char* ChordAnalyse::getScale() const {
    return root < 12 ? s_scale[root] : s_scale[12];
}

const char* ChordAnalyse::getChord() const {
    return getChordName(chord);
}

unsigned ChordAnalyse::fitToChordIfPossible(unsigned note) const {
    if (root >= kZMNoRoot || chord == kZMNoChord)
        return note;
    return fitToChord(note, root, chord);
}

unsigned fitToChord(unsigned note, unsigned root, unsigned chord) {
    if (chord >= kZMNumChords || root >= 12)
        return note;
    // Example: note 50, root 7, chord 0 gives octave base 48 and distance (2 + 12 - 7) % 12 = 7.
    // Table entry 7 then gives 7 + 48 + 7 = 62.
    return root + 12 * (note / 12) + _scaleFit[chord][(note % 12 + 12 - root) % 12];
}

const char* getChordName(unsigned chord) {
    // Any number from 12 up gets the last name, the same one as chord 11.
    return chord < 12 ? s_chord[chord] : s_chord[11];
}

unsigned getNumChords() {
    return kZMNumChords;
}

int getScaleOffsetUp(unsigned chord, unsigned i) {
    return (chord < kZMNumChords && i < 4) ? _scaleInfoDown[chord][i] : 0;
}

int getScaleOffsetDown(unsigned chord, unsigned i) {
    return (chord < kZMNumChords && i < 4) ? _scaleInfoDown[chord][i] : 0;
}
