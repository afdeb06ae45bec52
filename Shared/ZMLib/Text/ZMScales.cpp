#include "Shared/ZMLib/Text/ZMScales.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>

extern constexpr int scales[kZMNumScales][kZMScaleLength] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},        // Chromatic
    {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21},    // Major
    {0, 2, 3, 5, 7, 9, 10, 12, 14, 15, 17, 19, 21},    // Dorian
    {0, 1, 3, 5, 7, 8, 10, 12, 13, 15, 17, 19, 21},    // Phrygian
    {0, 2, 4, 6, 7, 9, 11, 12, 14, 16, 18, 19, 21},    // Lydian
    {0, 2, 4, 5, 7, 9, 10, 12, 14, 16, 17, 19, 21},    // Mixolydian
    {0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19, 20},    // Aeolian
    {0, 1, 3, 5, 6, 8, 10, 12, 13, 15, 17, 18, 20},    // Locrian
    {0, 2, 4, 5, 7, 8, 9, 11, 12, 14, 16, 17, 19},     // General Bebop
    {0, 2, 3, 5, 7, 8, 11, 12, 14, 15, 17, 19, 20},    // Harmonic Minor
    {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21},    // Melodic Minor
    {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24, 26, 28},   // Major Pentatonic
    {0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27, 29},  // Minor Pentatonic
    {0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23, 24},   // Augmented
    {0, 3, 5, 6, 7, 10, 12, 15, 17, 18, 19, 22, 24},   // Blues
    {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18},     // Diminished
    {0, 2, 3, 5, 7, 9, 11, 12, 14, 15, 17, 19, 21},    // JazzMinor
    {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24},   // Whole Tone
    {0, 1, 3, 5, 6, 7, 8, 10, 12, 13, 15, 17, 18},     // Bebop
    {0, 2, 3, 4, 5, 7, 9, 10, 12, 14, 15, 16, 17},     // Minor Bebop
    {0, 2, 4, 5, 6, 8, 10, 12, 14, 16, 17, 18, 20},    // Arabian
    {0, 1, 3, 7, 8, 12, 13, 15, 19, 20, 24, 25, 27},   // Balinese
    {0, 1, 4, 6, 8, 10, 11, 12, 13, 16, 18, 20, 22},   // Enigmatic
    {0, 1, 4, 5, 7, 9, 10, 12, 13, 16, 17, 19, 21},    // Gypsy
    {0, 2, 4, 5, 7, 8, 10, 12, 14, 16, 17, 19, 20},    // Hindu
    {0, 2, 3, 6, 7, 8, 11, 12, 14, 15, 18, 19, 20},    // Hngarian Minor
    {0, 3, 4, 6, 7, 9, 10, 12, 15, 16, 18, 19, 21},    // Hungarian Major
    {0, 1, 5, 7, 8, 12, 13, 17, 19, 20, 24, 25, 28},   // Japanese
    {0, 1, 4, 5, 7, 8, 10, 12, 13, 16, 17, 19, 20},    // Jewish
    {0, 1, 3, 5, 7, 9, 11, 12, 13, 15, 17, 19, 21},    // Neapolitan Major
    {0, 1, 3, 5, 7, 8, 11, 12, 13, 15, 17, 19, 20},    // Neapolitan Minor
    {0, 1, 3, 5, 6, 9, 10, 12, 13, 15, 17, 18, 21},    // Oriental
    {0, 1, 4, 5, 6, 8, 11, 12, 13, 16, 17, 18, 20},    // Persian
    {0, 1, 3, 4, 5, 6, 8, 10, 12, 13, 15, 16, 17},     // Spanish 8 tone
};

// The names are stored as the library has always spelled them; presets and
// option lists show these exact texts.
extern constexpr char scaleNames[kZMNumScales][kZMScaleNameSize] = {
    "Chromatic",
    "Major",
    "Dorian",
    "Phrygian",
    "Lydian",
    "Mixolydian",
    "Aeolian",
    "Locrian",
    "General Bebop",
    "Harmonic Minor",
    "Melodic Minor",
    "Major Pentatonic",
    "Minor Pentatonic",
    "Augmented",
    "Blues",
    "Diminished",
    "JazzMinor",
    "Whole Tone",
    "Bebop",
    "Minor Bebop",
    "Arabian",
    "Balinese",
    "Enigmatic",
    "Gypsy",
    "Hindu",
    "Hngarian Minor",
    "Hungarian Major",
    "Japanese",
    "Jewish",
    "Neapolitan Major",
    "Neapolitan Minor",
    "Oriental",
    "Persian",
    "Spanish 8 tone",
};

extern const char* const s_scale[13] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "H", "?"};

namespace {

constexpr int octaveIndex(int row, int from) {
    for (int i = from; i < kZMScaleLength; ++i) {
        if (scales[row][i] == 12)
            return i;
    }
    return -1;
}

constexpr std::array<const int*, kZMNumScales> buildOctPositions() {
    std::array<const int*, kZMNumScales> result{};
    for (int row = 0; row < kZMNumScales; ++row) {
        result[row] = &scales[row][octaveIndex(row, 4)];
    }
    return result;
}

constexpr std::array<const int*, kZMNumScales> kOctPositions = buildOctPositions();

// Every row must hold its octave at or after entry 4 and rise strictly up to
// it; the walks in getNoteOffset and getScaledNote rely on both.
constexpr bool rowsWellFormed() {
    for (int row = 0; row < kZMNumScales; ++row) {
        const int oct = octaveIndex(row, 4);
        if (oct < 0 || octaveIndex(row, 1) != oct || scales[row][0] != 0)
            return false;
        for (int i = 1; i <= oct; ++i) {
            if (scales[row][i] <= scales[row][i - 1])
                return false;
        }
    }
    return true;
}
static_assert(rowsWellFormed(), "scale rows must rise to an octave entry");

bool validScale(int scale) {
    return scale >= 0 && scale < kZMNumScales;
}

int octIndexOf(int scale) {
    return static_cast<int>(s_ScaleOctPos[scale] - scales[scale]);
}

int clampToInt(long long v) {
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

extern const int* const s_ScaleOctPos[kZMNumScales] = {
    kOctPositions[0],  kOctPositions[1],  kOctPositions[2],  kOctPositions[3],  kOctPositions[4],  kOctPositions[5],
    kOctPositions[6],  kOctPositions[7],  kOctPositions[8],  kOctPositions[9],  kOctPositions[10], kOctPositions[11],
    kOctPositions[12], kOctPositions[13], kOctPositions[14], kOctPositions[15], kOctPositions[16], kOctPositions[17],
    kOctPositions[18], kOctPositions[19], kOctPositions[20], kOctPositions[21], kOctPositions[22], kOctPositions[23],
    kOctPositions[24], kOctPositions[25], kOctPositions[26], kOctPositions[27], kOctPositions[28], kOctPositions[29],
    kOctPositions[30], kOctPositions[31], kOctPositions[32], kOctPositions[33],
};

int getNoteOffset(int degree, int scale) {
    if (!validScale(scale))
        return 0;
    const int* row = scales[scale];
    if (degree == 0)
        return row[0];
    // The walk cycles through entries 1 ... octave going up (each wrap adds
    // 12) and through octave - 1 ... 0 going down (each wrap takes 12 off);
    // the cycle arithmetic gives the walk's result without taking each step.
    const long long cycle = octIndexOf(scale);
    if (degree > 0) {
        const long long k = static_cast<long long>(degree) - 1;
        return clampToInt(12 * (k / cycle) + row[k % cycle + 1]);
    }
    const long long k = -static_cast<long long>(degree) - 1;
    return clampToInt(row[cycle - 1 - k % cycle] - 12 * (k / cycle) - 12);
}

unsigned getScaledNote(unsigned note, int scale) {
    if (!validScale(scale))
        return note;
    const int* row = scales[scale];
    const int d = static_cast<int>(note % 12);
    int i = 1;
    while (row[i] <= d)
        ++i;  // stops at the octave entry at the latest
    return note - static_cast<unsigned>(d) + static_cast<unsigned>(row[i - 1]);
}

const int* getOctPosition(int scale) {
    if (!validScale(scale))
        return nullptr;
    const int* row = scales[scale];
    for (int i = 1; i < kZMScaleLength; ++i) {
        if (row[i] == 12)
            return &row[i];
    }
    return nullptr;
}

const char* getScaleName(int scale) {
    return validScale(scale) ? scaleNames[scale] : "";
}

void valtonote(int v, char* text) {
    if (!text)
        return;
    const long long n = static_cast<long long>(static_cast<double>(v) * 127.0 + 0.5);
    const int pitchClass = static_cast<int>(((n % 12) + 12) % 12);
    // The longest text ("F -22727535276") takes 15 characters.
    char formatted[32];
    std::snprintf(formatted, sizeof formatted, "%s %lld", s_scale[pitchClass], (n - 24) / 12);
    std::size_t len = std::strlen(formatted);
    if (len >= static_cast<std::size_t>(kZMValToNoteSize))
        len = kZMValToNoteSize - 1;
    std::memcpy(text, formatted, len);
    text[len] = '\0';
}
