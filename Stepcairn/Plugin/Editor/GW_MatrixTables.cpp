/*
 * Holds the matrix's geometry and text. The entry rectangles are computed once into constant
 * arrays, and the hover names live in two flat string tables. The remembered corner in s_MatrixPos
 * is loaded from the preferences at most once per process and written back on every store.
 * zmMatrixEntryName joins these tables into the name of one entry of one lane.
 */
#include "Stepcairn/Plugin/Editor/GW_MatrixTables.h"

#include "Shared/ZMLib/Preferences/ZMPreferences.h"

#include <array>
#include <cstdio>

namespace {

std::array<VSTGUI::CRect, kZMSliceMatrixEntries> makeSliceRects() {
    std::array<VSTGUI::CRect, kZMSliceMatrixEntries> r{};
    // A 4 by 4 grid of 40-pixel squares with no gap, from (24, 50): k = 6 is column 2, row 1, so
    // (104, 90, 144, 130).
    for (int k = 0; k < 16; ++k) {
        const int c = k % 4, row = k / 4;
        r[k] = VSTGUI::CRect(24 + 40 * c, 50 + 40 * row, 64 + 40 * c, 90 + 40 * row);
    }
    r[16] = VSTGUI::CRect(24, 213, 104, 257);
    r[17] = VSTGUI::CRect(104, 213, 184, 257);
    return r;
}

std::array<VSTGUI::CRect, kZMOtherMatrixEntries> makeOtherRects() {
    std::array<VSTGUI::CRect, kZMOtherMatrixEntries> r{};
    for (int k = 0; k < 20; ++k) {
        // Five columns at a 40-pixel pitch and four rows at 43, leaving 3 pixels between rows: k =
        // 13 is column 3, row 2, so (144, 136, 184, 176).
        const int c = k % 5, row = k / 5;
        r[k] = VSTGUI::CRect(24 + 40 * c, 50 + 43 * row, 64 + 40 * c, 90 + 43 * row);
    }
    for (int j = 0; j < 4; ++j)
        r[20 + j] = VSTGUI::CRect(24 + 50 * j, 222, 70 + 50 * j, 268);
    // The bottom row starts at y 265, so it overlaps the user slots (y 222 to 268) by 3 pixels,
    // and tie overlaps delete by one column; entryAt gives an overlap to the lower index.
    r[24] = VSTGUI::CRect(24, 265, 91, 307);
    r[25] = VSTGUI::CRect(91, 265, 158, 307);
    r[26] = VSTGUI::CRect(157, 265, 224, 307);
    return r;
}

// Once set, later reads leave s_MatrixPos alone, keeping any corner stored since.
bool s_matrixPositionRead = false;

}  // namespace

const std::array<VSTGUI::CRect, kZMSliceMatrixEntries> s_SliceMatrixRects = makeSliceRects();
const std::array<VSTGUI::CRect, kZMOtherMatrixEntries> s_OtherMatrixRects = makeOtherRects();

// Five lane groups of 24, lane 1 first, each with 20 preset names and 4 empty padding slots; entry
// k of lane L is index 24 * (L - 1) + k, so lane 3's entry 10 is index 58, "VOWEL A".
const char* const s_InfoStripes[kZMInfoStripes] = {
    // Loop
    "LOOP", "LOOP 1/3 - 2/3", "LOOP 2/3 - 1/3", "LOOP 1/4 - 3/4", "LOOP 3/4 - 1/4", "LOOP 1/3 - 1/3 - 1/3",
    "LOOP 1/4 - 1/4 - 2/4", "LOOP 2/4 - 1/4 - 1/4", "LOOP 1/4 - 2/4 - 1/4", "LOOP 1/4 - 1/4 - 2/4Rev", "LOOP x4",
    "LOOP x6", "LOOP x8", "LOOP x12", "LOOP x16", "FORWARD REVERSE", "FWD REV FWD REV", "FORWARD 1/3 REVERSE",
    "FORWARD 1/4 REVERSE", "FORWARD 2/3 REVERSE", "", "", "", "",
    // Envelope
    "LINEAR ATTACK", "LINEAR RELEASE", "LINEAR ATTACK RELEASE", "LINEAR RELEASE ATTACK", "LINEAR REL ATT REL",
    "SLOPED ATTACK FAST", "SLOPED RELEASE FAST", "SLOPED ATTACK SLOW", "SLOPED RELEASE SLOW", "SLOPED REL ATT REL",
    "SLOPED RELEASE ATTACK", "SLOPED ATTACK RELEASE", "SLOPED RELEASE ATTACK SLOW", "SLOPED ATTACK RELEASE SLOW",
    "SLOPED WOBBLE", "SILENCE", "HARD ON OFF", "HARD OFF ON", "HARD ON OFF ON", "LINEAR RELEASE RELEASE", "", "", "",
    "",
    // Filter
    "LOWPASS CLOSING FAST", "LOWPASS OPENING", "LOWPASS CLOSING SLOW", "LOWPASS CLOSE AND OPEN", "LOWPASS WOBBLE",
    "HIGHPASS CLOSING SLOW", "HIGHPASS OPENING", "HIGHPASS CLOSING FAST", "HIGHPASS CLOSE AND OPEN", "HIGHPASS WOBBLE",
    "VOWEL A", "VOWEL E", "VOWEL I", "VOWEL O", "VOWEL U", "VOWEL TRANSITION A -> I", "VOWEL TRANSITION A -> I x2",
    "VOWEL TRANSITION A -> I x3", "VOWEL TRANSITION O -> I", "VOWEL TRANSITION I -> A", "", "", "", "",
    // FX1
    "DELAY 1", "DELAY 2", "DELAY 3", "DELAY 4", "DELAY 5", "TAPESTOP LINEAR", "TAPESTOP SLOPED", "TAPESTOP SLOW",
    "TAPESTOP FAST", "TAPESTOP ULTRAFAST", "DISTORTION 1", "DISTORTION 2", "DISTORTION 3", "DISTORTION 4",
    "DISTORTION 5", "TONAL DELAY CONSTANT", "TONAL DELAY UPWARD", "TONAL DELAY DOWNWARD", "TONAL DELAY UP/DOWN",
    "TONAL DELAY DOWN STEPPED", "", "", "", "",
    // FX2
    "REVERB 1", "REVERB 2", "REVERB 3", "REVERB 4", "REVERB 5", "VINYL 1", "VINYL 2", "VINYL 3", "VINYL 4", "VINYL 5",
    "TIMEFREEZE", "HALF SPEED", "PITCHED UP STRETCH", "PITCHED DOWN STRETCH", "PITCHSHIFT LOW", "PHASER UP",
    "PHASER DOWN", "PHASER DOWN ELECTRIC", "PHASER WOBBLE", "PHASER WOBBLE2", "", "", "", ""};

// Indexed by k - 20: four user slots, random, tie, delete.
const char* const s_InfoSpecial[kZMInfoSpecial] = {"USER 1 (1 + CLICK)",  "USER 2 (2 + CLICK)", "USER 3 (3 + CLICK)",
                                                   "USER 4 (4 + CLICK)",  "RANDOM (R + CLICK)", "TIE (SHIFT+CLICK)",
                                                   "DELETE (RIGHT CLICK)"};

ZMMatrixPosition s_MatrixPos;

void zmReadMatrixPosition() {
    if (s_matrixPositionRead)
        return;
    s_matrixPositionRead = true;
    s_MatrixPos.x = getkeyvalue("MatrixPosX");
    s_MatrixPos.y = getkeyvalue("MatrixPosY");
}

void zmForgetMatrixPositionRead() {
    s_matrixPositionRead = false;
}

// Memory and preferences change together; since the first read is not repeated, later opens use
// s_MatrixPos.
void zmStoreMatrixPosition(int x, int y) {
    s_MatrixPos.x = x;
    s_MatrixPos.y = y;
    setkeyvalue("MatrixPosX", x);
    setkeyvalue("MatrixPosY", y);
}

std::string zmMatrixEntryName(int lane, int k, const char* fxNameOfSlot) {
    if (lane == 0) {
        // Entry k reads "SLICE k + 1", at most "SLICE 16", well inside the 16-byte buffer.
        if (k >= 0 && k <= 15) {
            char text[16];
            std::snprintf(text, sizeof text, "SLICE %d", k + 1);
            return text;
        }
        if (k == 16)
            return "RANDOM";
        if (k == 17)
            return "DELETE";
        return {};
    }
    if (lane < 1 || lane > 5 || k < 0 || k >= kZMOtherMatrixEntries)
        return {};
    // Entries 0 to 19 always land on named slots, never on the padding.
    if (k <= 19)
        return s_InfoStripes[24 * (lane - 1) + k];
    std::string text = s_InfoSpecial[k - 20];
    // Only user slots on lanes 4 and 5 take the suffix: lane 5's entry 21 with name X becomes
    // "USER 2 (2 + CLICK) (X)".
    if (k <= 23 && lane >= 4 && fxNameOfSlot != nullptr)
        text.append(" (").append(fxNameOfSlot).append(")");
    return text;
}
