#pragma once
// The step value matrix's fixed tables: the entry rectangles of the Slice
// lane and of the other lanes (relative to the matrix's top-left corner,
// edges inclusive), the names shown while an entry is hovered, and the
// matrix's remembered position.
//
// An object is a step value minus one; a step value of 0 (off) is object -1.
// The tables are built by static initialisers before any editor exists and
// never written afterwards; s_MatrixPos is written by the editor only.
//
// Threads: main thread (the tables may be read from any).
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <array>
#include <string>

inline constexpr int kZMSliceMatrixEntries = 18;  // 16 slices, random, delete
inline constexpr int kZMOtherMatrixEntries = 27;  // 20 presets, U1 to U4, random, tie, delete
inline constexpr int kZMInfoStripes = 120;        // five lanes of 24
inline constexpr int kZMInfoSpecial = 7;

extern const std::array<VSTGUI::CRect, kZMSliceMatrixEntries> s_SliceMatrixRects;
extern const std::array<VSTGUI::CRect, kZMOtherMatrixEntries> s_OtherMatrixRects;
extern const char* const s_InfoStripes[kZMInfoStripes];
extern const char* const s_InfoSpecial[kZMInfoSpecial];

// The matrix's remembered top-left corner, shared by every matrix of the
// process: (500, 500) until the preferences are read.
struct ZMMatrixPosition {
    int x = 500;
    int y = 500;
};
extern ZMMatrixPosition s_MatrixPos;

// [main] Reads "MatrixPosX" and "MatrixPosY" into s_MatrixPos (a missing key
// reads as 0) the first time it is called in the process; later calls do
// nothing. Call after ZMLIB::init has named the preference domain.
void zmReadMatrixPosition();
// [main] Test seam: the next zmReadMatrixPosition reads the preferences
// again.
void zmForgetMatrixPositionRead();
// [main] Stores the corner in s_MatrixPos and writes it to "MatrixPosX" and
// "MatrixPosY".
void zmStoreMatrixPosition(int x, int y);

// [any] The hover name of entry k of a lane's matrix (lane 0 Slice to 5 FX2);
// fxNameOfSlot names the FX type of user slot k - 20 for the FX lanes (null:
// no name appended). Empty for entries outside the lane's table.
std::string zmMatrixEntryName(int lane, int k, const char* fxNameOfSlot);
