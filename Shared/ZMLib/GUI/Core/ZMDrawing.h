#pragma once
// Drawing shared by the widgets: a nine-slice frame (four corners, four
// tiled edges and a fill), aligned and multi-line strings, three-slice bars,
// horizontal tiling and colour mixing. Every tiling loop ends when a tile
// has no extent (a picture that failed to load).
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

// A panel frame of any size; the bitmaps are not owned.
struct ZMResizableBackground {
    // [main] Stores the fill and the nine bitmaps; valid when the first eight
    // are present, which are then loaded at once.
    void init(VSTGUI::CColor fill, VSTGUI::CBitmap* topLeft, VSTGUI::CBitmap* topRight, VSTGUI::CBitmap* top,
              VSTGUI::CBitmap* bottomLeft, VSTGUI::CBitmap* bottomRight, VSTGUI::CBitmap* bottom, VSTGUI::CBitmap* left,
              VSTGUI::CBitmap* right, VSTGUI::CBitmap* extra);
    // [main] Fills rect's inside and draws corners and edges; nothing when invalid.
    void draw(VSTGUI::CRect rect, VSTGUI::CDrawContext* context) const;

    VSTGUI::CBitmap* topLeft = nullptr;
    VSTGUI::CBitmap* topRight = nullptr;
    VSTGUI::CBitmap* top = nullptr;
    VSTGUI::CBitmap* bottomLeft = nullptr;
    VSTGUI::CBitmap* bottomRight = nullptr;
    VSTGUI::CBitmap* bottom = nullptr;
    VSTGUI::CBitmap* left = nullptr;
    VSTGUI::CBitmap* right = nullptr;
    VSTGUI::CBitmap* extra = nullptr;
    VSTGUI::CColor fillColour;
    bool valid = false;
};

// [main] One line: modes 0 (left) and 1 (centred) drop characters from the
// end until it fits; 2 centres when narrower than rect, else left; 3 and
// above right-aligned.
void drawStringAligned(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned mode);
// [main] Left and right pictures at the ends, the middle tiled between.
void drawLeftMiddleRight(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* left, VSTGUI::CBitmap* middle,
                         VSTGUI::CBitmap* right, VSTGUI::CRect rect);
// [main] The picture tiled from rect's left, the last tile clipped at its right.
void drawContinues(VSTGUI::CDrawContext* context, VSTGUI::CBitmap* bitmap, VSTGUI::CRect rect);
// [any] Red, green and blue weighted (weights x 255, sum shifted right by 8,
// wrapping past 255); a's alpha.
VSTGUI::CColor mixColors(VSTGUI::CColor& a, float weightA, VSTGUI::CColor& b, float weightB);
// [any] All four channels blended by t (0 gives a exactly).
VSTGUI::CColor mixColors(const VSTGUI::CColor& a, const VSTGUI::CColor& b, float t);
// [main] Lines split at newlines and backslash-n, lineHeight apart, aligned
// 0 left, 1 centre, 2 right; rect becomes one line high.
void drawMultiLineRegular(VSTGUI::CDrawContext* context, const char* text, int alignment, VSTGUI::CRect& rect,
                          int lineHeight);
// [main] The same; answers the widest line's overflow, or minus the smallest
// room a line leaves (0 when one fits exactly).
long drawMultiLineRegularFeedback(VSTGUI::CDrawContext* context, const char* text, int alignment, VSTGUI::CRect& rect,
                                  int lineHeight);
