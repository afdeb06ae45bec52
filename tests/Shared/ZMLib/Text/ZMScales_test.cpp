/*
 * Checks the scale tables and their lookups: the name list, each row's octave pointer, note
 * offsets for positive and negative degrees, moving a note down onto a scale, and note-name text.
 * walkDegree rebuilds each offset step by step from the raw row, so getNoteOffset can be compared
 * with it for every row over many degrees.
 */
#include "Shared/ZMLib/Text/ZMScales.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Looks for an exact spelling and returns -1 when no row has that name; the name test uses this to
// show that a spelling is absent.
int rowIndex(const char* name) {
    for (int i = 0; i < kZMNumScales; ++i) {
        if (std::strcmp(scaleNames[i], name) == 0)
            return i;
    }
    return -1;
}

// The degree walk taken one step at a time, as the scale lookup is defined.
int walkDegree(int degree, int scale) {
    const int* row = scales[scale];
    if (degree == 0)
        return row[0];
    if (degree > 0) {
        int entry = 0, octave = 0;
        for (int s = 0; s < degree; ++s) {
            // An entry of 12 or more marks the octave, so the next step wraps to entry 1 and adds
            // 12. Take a row 0,2,4,5,7,9,11,12 (the Major offsets expected below): degree 8
            // reaches the 12 at step 7, wraps at step 8 and returns 12 + 2 = 14.
            if (row[entry] >= 12) {
                entry = 1;
                octave += 12;
            } else {
                ++entry;
            }
        }
        return octave + row[entry];
    }
    // Downward walks start from the octave entry. Reaching entry 0 wraps to the entry just below
    // the octave and drops 12, and the final -12 puts the octave entry itself at -12. With the
    // same row, degree -1 stops on 11 and gives -1, and degree -8 wraps once and gives 11 - 12 -
    // 12 = -13.
    const int oct = static_cast<int>(s_ScaleOctPos[scale] - row);
    int entry = oct, octave = 0;
    for (int s = 0; s < -degree; ++s) {
        if (row[entry] == 0) {
            entry = oct - 1;
            octave -= 12;
        } else {
            --entry;
        }
    }
    return row[entry] + octave - 12;
}

TEST(Scales, NamesAsTheLibrarySpellsThem) {
    EXPECT_STREQ("Chromatic", getScaleName(0));
    EXPECT_STREQ("Major", getScaleName(1));
    // The stored spelling is pinned as it stands; the check below shows that the other spelling
    // finds no row.
    EXPECT_STREQ("Hngarian Minor", getScaleName(25));
    EXPECT_STREQ("Hungarian Major", getScaleName(26));
    EXPECT_STREQ("Spanish 8 tone", getScaleName(33));
    EXPECT_EQ(-1, rowIndex("Hungarian Minor"));
    // An index outside the table gives an empty name rather than failing.
    EXPECT_STREQ("", getScaleName(-1));
    EXPECT_STREQ("", getScaleName(kZMNumScales));
}

TEST(Scales, OctavePositionIsFirstTwelveFromEntryFour) {
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"Chromatic", 12}, {"Major", 7},     {"Major Pentatonic", 5}, {"Balinese", 5},   {"Japanese", 5},
        {"Whole Tone", 6}, {"Augmented", 6}, {"General Bebop", 8},    {"Diminished", 8}, {"Spanish 8 tone", 8},
    };
    for (const Case& c : cases) {
        const int row = rowIndex(c.name);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(&scales[row][c.index], s_ScaleOctPos[row]) << c.name;
    }
    // Every row's octave pointer must land on a 12 at entry 4 or later, and the accessor must
    // return that same pointer.
    for (int row = 0; row < kZMNumScales; ++row) {
        EXPECT_EQ(12, *s_ScaleOctPos[row]) << scaleNames[row];
        EXPECT_GE(s_ScaleOctPos[row] - scales[row], 4) << scaleNames[row];
        EXPECT_EQ(s_ScaleOctPos[row], getOctPosition(row)) << scaleNames[row];
    }
    EXPECT_EQ(nullptr, getOctPosition(kZMNumScales));
}

TEST(Scales, NoteOffsetsInMajorAndChromatic) {
    struct Case {
        int scale;
        int degree;
        int offset;
    };
    const Case cases[] = {
        {1, 0, 0},    {1, 1, 2},   {1, 2, 4},   {1, 3, 5},   {1, 4, 7},   {1, 5, 9},   {1, 6, 11},    {1, 7, 12},
        {1, 8, 14},   {1, -1, -1}, {1, -2, -3}, {1, -3, -5}, {1, -4, -7}, {1, -5, -8}, {1, -6, -10},  {1, -7, -12},
        {1, -8, -13}, {1, 15, 26}, {0, 0, 0},   {0, 13, 13}, {0, -1, -1}, {0, 12, 12}, {0, -12, -12}, {0, -13, -13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.offset, getNoteOffset(c.degree, c.scale)) << "scale " << c.scale << " degree " << c.degree;
    }
}

TEST(Scales, NoteOffsetFollowsTheDegreeWalkInEveryRow) {
    for (int row = 0; row < kZMNumScales; ++row) {
        // Eighty-one degrees per row, several octaves in each direction.
        for (int degree = -40; degree <= 40; ++degree) {
            ASSERT_EQ(walkDegree(degree, row), getNoteOffset(degree, row)) << scaleNames[row] << " degree " << degree;
        }
    }
}

TEST(Scales, NoteOffsetBounds) {
    // An unknown scale index gives offset 0 whatever the degree.
    EXPECT_EQ(0, getNoteOffset(5, -1));
    EXPECT_EQ(0, getNoteOffset(5, kZMNumScales));
    // Extreme degrees neither loop for long nor overflow.
    EXPECT_GT(getNoteOffset(2147483647, 11), 0);
    EXPECT_LT(getNoteOffset(-2147483647 - 1, 11), 0);
}

TEST(Scales, ScaledNoteMovesDownToTheScale) {
    struct Case {
        unsigned note;
        int scale;
        unsigned result;
    };
    // A note outside the scale drops to the next lower scale note (61 becomes 60 in Major). Scale
    // 0 and the out-of-range scale 99 leave the note unchanged.
    const Case cases[] = {
        {61, 1, 60}, {71, 1, 71},  {60, 1, 60},  {66, 1, 65}, {70, 1, 69},
        {61, 0, 61}, {13, 12, 12}, {23, 12, 22}, {0, 1, 0},   {61, 99, 61},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, getScaledNote(c.note, c.scale)) << c.note << " in " << c.scale;
    }
}

TEST(Scales, NoteNames) {
    EXPECT_STREQ("H", s_scale[11]);
    EXPECT_STREQ("?", s_scale[12]);
    struct Case {
        int v;
        const char* text;
    };
    const Case cases[] = {
        {0, "C -2"},
        {1, "G 8"},
        {-1, "F# -12"},
        {2, "D 19"},
        {2147483647, "C# 22727535262"},
        {-2147483647 - 1, "F -22727535276"},
    };
    for (const Case& c : cases) {
        char text[kZMValToNoteSize];
        // With the buffer prefilled with 'x', a missing terminator would make the string
        // comparison fail.
        std::memset(text, 'x', sizeof text);
        valtonote(c.v, text);
        EXPECT_STREQ(c.text, text) << c.v;
    }
}

}  // namespace
