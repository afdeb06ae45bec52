/*
 * Tests ChordAnalyse, which tracks held MIDI notes and names the root and chord they form,
 * together with the free chord-fitting functions and chord tables. Each analyser is fed addnote
 * and removenote calls. It is then checked through expectState, which requires the integer and
 * float copies of root and chord to agree and both names to match.
 */
#include "Shared/ZMLib/Text/ChordAnalyse.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

void expectState(const ChordAnalyse& a, int root, int chord, const char* rootName, const char* chordName) {
    EXPECT_EQ(root, a.root);
    EXPECT_EQ(chord, a.chord);
    EXPECT_EQ(static_cast<float>(root), a.rootValue);
    EXPECT_EQ(static_cast<float>(chord), a.chordValue);
    EXPECT_STREQ(rootName, a.getScale());
    EXPECT_STREQ(chordName, a.getChord());
}

TEST(ChordAnalyse, RecognisesHeldNotes) {
    struct Case {
        std::initializer_list<unsigned> notes;
        int root;
        int chord;
        const char* rootName;
        const char* chordName;
    };
    // Roots count semitones above C taken mod 12, so 69 gives 9 and 59 gives 11. Chord 11 with the
    // name "?" marks a pattern that matches no chord.
    const Case cases[] = {
        {{60, 64, 67}, 0, 0, "C", "Dur"},   // C E G
        {{64, 67, 60}, 0, 0, "C", "Dur"},   // any order
        {{67, 60, 76}, 0, 0, "C", "Dur"},   // any octave
        {{69, 72, 76}, 9, 1, "A", "Moll"},  // A C E
        {{60, 62}, 0, 11, "C", "?"},        // C D: no chord, root the lowest note
        {{62, 64}, 2, 11, "D", "?"},           {{59, 62, 66}, 11, 1, "H", "Moll"},  // H D F#
        {{60, 62, 65, 69}, 2, 5, "D", "Min"},                                       // C D F A: D minor seventh
        {{60, 63, 66, 69}, 0, 3, "C", "Min-"}, {{60, 64, 68}, 0, 2, "C", "Dur+"},
        {{60, 64, 67, 71}, 0, 4, "C", "Maj"},  {{62}, 2, 0, "D", "Dur"},
    };
    for (const Case& c : cases) {
        ChordAnalyse a;
        for (unsigned n : c.notes)
            a.addnote(n);
        SCOPED_TRACE(std::string(c.rootName) + " " + c.chordName);
        expectState(a, c.root, c.chord, c.rootName, c.chordName);
    }
}

TEST(ChordAnalyse, ReleasingNotes) {
    ChordAnalyse a;
    // A fresh analyser holds root 12 and chord 11, both named "?", the same state a full release
    // returns to.
    expectState(a, 12, 11, "?", "?");
    a.addnote(60);
    a.addnote(64);
    a.addnote(67);
    a.removenote(64);
    expectState(a, 0, 11, "C", "?");  // C G: an unknown pattern keeps the lowest note as root
}

TEST(ChordAnalyse, LastReleaseResets) {
    ChordAnalyse a;
    a.addnote(69);
    a.addnote(72);
    a.addnote(76);
    a.removenote(69);
    a.removenote(72);
    // Only E (76) is left, so the root is 76 mod 12 = 4.
    EXPECT_EQ(4, a.root);
    a.removenote(76);
    expectState(a, 12, 11, "?", "?");
    EXPECT_EQ(0, a.heldNotes);
}

TEST(ChordAnalyse, FitsNotesToChords) {
    struct Case {
        unsigned note, root, chord, result;
    };
    // With root C and chord 0, 62 moves down to 60, 70 up to 72 and 66 up to 67. Chord 11 or root
    // 12 leave the note as it is.
    const Case cases[] = {
        {62, 0, 0, 60}, {70, 0, 0, 72}, {64, 0, 0, 64},  {66, 0, 0, 67},
        {61, 9, 1, 72}, {71, 0, 4, 71}, {62, 0, 11, 62}, {62, 12, 0, 62},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, fitToChord(c.note, c.root, c.chord))
            << c.note << " root " << c.root << " chord " << c.chord;
    }

    ChordAnalyse a;
    EXPECT_EQ(62u, a.fitToChordIfPossible(62));
    a.addnote(60);
    a.addnote(62);
    // C D forms no chord, so the note passes through unchanged.
    EXPECT_EQ(63u, a.fitToChordIfPossible(63));  // no chord recognised
    a.removenote(62);
    a.addnote(64);
    a.addnote(67);
    // Once C E G is held, 62 snaps down to the chord tone 60.
    EXPECT_EQ(60u, a.fitToChordIfPossible(62));
}

TEST(ChordAnalyse, ChordTables) {
    EXPECT_EQ(10u, getNumChords());
    EXPECT_STREQ("Dur", getChordName(0));
    EXPECT_STREQ("k9", getChordName(10));
    EXPECT_STREQ("?", getChordName(11));
    // Any index past the named chords answers "?".
    EXPECT_STREQ("?", getChordName(200));
    EXPECT_EQ(11, getScaleOffsetUp(7, 3));
    EXPECT_EQ(11, getScaleOffsetDown(7, 3));
    EXPECT_EQ(9, getScaleOffsetDown(3, 3));
    EXPECT_EQ(0, getScaleOffsetUp(10, 1));
    EXPECT_EQ(0, getScaleOffsetUp(0, 4));
    // Every fit target is a tone of its chord (or the octave above the root).
    for (unsigned chord = 0; chord < kZMNumChords; ++chord) {
        for (unsigned d = 0; d < 12; ++d) {
            // _scaleFit gives, for each chord and distance, the offset a note is moved to. The
            // inner loop accepts it only if it is one of the chord's four _scaleInfoDown entries
            // or 12.
            const int t = _scaleFit[chord][d];
            bool tone = t == 12;
            for (unsigned i = 0; i < 4; ++i)
                tone = tone || _scaleInfoDown[chord][i] == t;
            EXPECT_TRUE(tone) << "chord " << chord << " distance " << d;
        }
    }
}

}  // namespace
