/*
 * Estimates a loop's tempo from a power-of-two beat count, snaps to an offset grid in 64-bit
 * arithmetic, and tracks a click-or-drag gesture whose state sits in file-scope variables.
 */
#include "Shared/ZMLib/Slicer/ZMSliceUtilities.h"

#include <cmath>
#include <cstdlib>

double calculateTempo(unsigned length, double reference, unsigned* beats) {
    if (length == 0)
        return 0.0;
    const double l = static_cast<double>(length);
    const double r = reference;
    for (unsigned b = 1; b <= 32; b *= 2) {
        const double n = static_cast<double>(b);
        // Bands of consecutive counts never overlap, so a length between 1.325 and 1.35 times
        // count times reference fits neither band and yields 0.
        if (l > 0.675 * n * r && l < 1.325 * n * r) {
            const unsigned perBeat = length / b;
            if (beats)
                *beats = b;
            // Example: length 88200 with reference 22050 fits 4 beats; perBeat 22050 gives
            // floor(12000.5) * 0.01 = 120.
            return std::floor(r / static_cast<double>(perBeat) * 12000.0 + 0.5) * 0.01;
        }
    }
    return 0.0;
}

int calculateMagnetPosition(int position, int grid, int offset) {
    if (grid == 0)
        return position;
    // Wider arithmetic: the candidates may lie a grid beyond the int range.
    const long long p = position;
    const long long g = grid;
    const long long base = p - p % g;
    const long long target = base + offset % g;
    // Example with grid 10 and offset 3: position 21 weighs 23 against 20 and takes 20; position
    // 27 weighs 23 against 30 and takes 30.
    const long long other = target > p ? base : base + g;
    const long long result = std::llabs(other - p) < std::llabs(target - p) ? other : target;
    return static_cast<int>(result);
}

namespace {
bool bClkDown = false;
bool bInMouseMode = false;
int xDown = -1;
int yOrig = -1;
float yDown = 0.0f;
}  // namespace

void zmSliceMousing(float button, float x, float y, float value, float& out, float& clicks) {
    if (bInMouseMode)
        out = y + x;
    if (button == 0.0f) {
        if (!bInMouseMode && bClkDown)
            clicks += 1.0f;
        bClkDown = false;
        bInMouseMode = false;
        return;
    }
    const int column = static_cast<int>(15.99f * x);
    // Row 0 is the top (y = 1) and row 15 the bottom (y = 0); x = 1 still maps to column 15.
    const int row = static_cast<int>(15.5f - 15.0f * y);
    if (!bClkDown) {
        yOrig = static_cast<int>(value + 0.5f);
        xDown = column;
        yDown = y;
        bClkDown = true;
        bInMouseMode = false;
    } else if (column != xDown) {
        bInMouseMode = true;
    }
    if (std::fabs(y - yDown) > 0.03f && y < yDown && row != yOrig)
        bInMouseMode = true;
    if (row > yOrig + 1 && !(row == 2 && yOrig == 0))
        bInMouseMode = true;
    if (row < yOrig - 1)
        bInMouseMode = true;
    if (bInMouseMode)
        out = y + x;
}
