#pragma once
// Row geometry and texts shared by the preset browser's lists: a list of
// count rows of h pixels in a view of some height shows visibleRows = height
// / h whole rows from a first row chosen by a scroll position 0..1. Every
// divisor here is the number of rows that do not show; when every row shows
// the position is 0 and the first row 0.
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <string>

struct ZMBrowserRows {
    // [any] h below 1 is read as 1.
    ZMBrowserRows(long long count, VSTGUI::CCoord top, VSTGUI::CCoord height, int h);

    // [any] (count - visibleRows) x position, at least 0.
    int firstFor(float position) const;
    // [any] n / (count - height / h), the divisor in floating point; 0 when
    // every row shows or the quotient is not finite.
    float positionFor(long long first) const;
    // [any] The view row under y: (y - top) / h.
    int rowAt(VSTGUI::CCoord y) const;
    // [any] The first view row r (0 up to rows - 1) with top + r h <= y <= top
    // + (r + 1) h, edges inclusive; -1 when none.
    int hitRow(VSTGUI::CCoord y, long long rows) const;
    // [any] The scroll position after a wheel turn from first: distance rows
    // towards the top (20 per unit with shift); 0 when every row shows.
    float wheel(int first, float distance, bool shift) const;
    // [any] False when count < height / h in floating point (the rows fit
    // with room to spare): a wheel turn is then not taken.
    bool takesWheel() const;

    long long count;
    VSTGUI::CCoord top;
    VSTGUI::CCoord height;
    int h;
    int visibleRows;
};

// [any] A preset or slot name as a list shows it: the folders before the last
// '/' or '\\' removed and the rest cut before the first '.' after its first
// character.
std::string zmBrowserDisplayName(const std::string& name);

// [any] Edges inclusive.
inline bool zmInsideInclusive(const VSTGUI::CRect& r, const VSTGUI::CPoint& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
