/*
 * Draws the widgets' shared layouts onto a VSTGUI draw context: a nine-slice panel frame, aligned
 * or truncated single lines, multi-line blocks that report how well they fit, three-slice bars,
 * plain strips and two colour blends. Every picture run goes through tile, so callers only work
 * out where a run starts and ends. No function keeps state between calls.
 */
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

// A missing picture counts as zero wide or high, so a run beside it starts or ends at the rect's
// edge.
CCoord widthOf(const CBitmap* b) {
    return b != nullptr ? b->getWidth() : 0;
}
CCoord heightOf(const CBitmap* b) {
    return b != nullptr ? b->getHeight() : 0;
}

// Tiles the picture at its own size along a run from `from` to `to`,
// horizontally or vertically, clipping the last tile at the run's end. A
// tile without extent draws nothing.
void tile(CDrawContext* context, CBitmap* bitmap, CCoord from, CCoord to, CCoord across, CCoord thickness,
          bool horizontal) {
    if (bitmap == nullptr) {
        return;
    }
    const CCoord extent = horizontal ? bitmap->getWidth() : bitmap->getHeight();
    // An empty or reversed run draws nothing, for example when the corners are wider than the
    // rect.
    if (extent <= 0 || from >= to) {
        return;
    }
    // Each copy shows the picture's first rows (columns) only, as far as the
    // picture reaches: one repeating paint along the strip.
    const CCoord cross = std::min(thickness, horizontal ? bitmap->getHeight() : bitmap->getWidth());
    if (cross <= 0) {
        return;
    }
    // The pattern is anchored at dest's top-left, so the first copy starts exactly at from: a
    // 16-wide picture run from 10 to 45 gives copies at 10, 26 and 42, the last cut to 3 pixels.
    const CRect dest = horizontal ? CRect(from, across, to, across + cross) : CRect(across, from, across + cross, to);
    bitmap->drawTiled(context, dest, CPoint(dest.left, dest.top));
}

// The text split at newlines and at backslash-n, each line at most 127 characters.
std::vector<std::string> splitLines(const char* text) {
    // Starting with one empty line means empty text still yields one empty line, and a trailing
    // newline adds an empty last line.
    std::vector<std::string> lines(1);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            lines.emplace_back();
        } else if (*p == '\\' && p[1] == 'n') {
            lines.emplace_back();
            // Skips the n, so the two characters count as one break; a backslash before anything
            // else is kept.
            ++p;
        } else if (lines.back().size() < 127) {
            lines.back().push_back(*p);
        }
    }
    return lines;
}

CHoriTxtAlign alignmentOf(int alignment) {
    // Any other code, negative included, aligns left.
    return alignment == 1 ? kCenterText : alignment == 2 ? kRightText : kLeftText;
}

}  // namespace

void ZMResizableBackground::init(CColor fill, CBitmap* tl, CBitmap* tr, CBitmap* t, CBitmap* bl, CBitmap* br,
                                 CBitmap* b, CBitmap* l, CBitmap* r, CBitmap* x) {
    fillColour = fill;
    topLeft = tl;
    topRight = tr;
    top = t;
    bottomLeft = bl;
    bottomRight = br;
    bottom = b;
    left = l;
    right = r;
    extra = x;
    // extra plays no part in validity and is never force-loaded; an invalid set loads nothing.
    valid = tl != nullptr && tr != nullptr && t != nullptr && bl != nullptr && br != nullptr && b != nullptr
            && l != nullptr && r != nullptr;
    if (valid) {
        for (CBitmap* bitmap : {tl, tr, t, bl, br, b, l, r}) {
            if (!bitmap->isLoaded()) {
                bitmap->forceLoad();
            }
        }
    }
}

void ZMResizableBackground::draw(CRect rect, CDrawContext* context) const {
    if (!valid || context == nullptr) {
        return;
    }
    context->setFillColor(fillColour);
    // The fill covers the inside and reaches one pixel under each edge: rect (0,0,100,50) with
    // 8-wide sides and 6-high top and bottom fills (7,5,93,45). Drawn first, so corners and edges
    // paint over it.
    context->drawRect(CRect(rect.left + widthOf(left) - 1, rect.top + heightOf(top) - 1,
                            rect.right - widthOf(right) + 1, rect.bottom - heightOf(bottom) + 1),
                      kDrawFilled);
    topLeft->draw(context, CRect(rect.left, rect.top, rect.left + widthOf(topLeft), rect.top + heightOf(topLeft)));
    topRight->draw(context, CRect(rect.right - widthOf(topRight), rect.top, rect.right, rect.top + heightOf(topRight)));
    bottomLeft->draw(
        context, CRect(rect.left, rect.bottom - heightOf(bottomLeft), rect.left + widthOf(bottomLeft), rect.bottom));
    bottomRight->draw(context, CRect(rect.right - widthOf(bottomRight), rect.bottom - heightOf(bottomRight), rect.right,
                                     rect.bottom));
    // Each edge runs between the corners at its ends and is as thick as its own picture.
    tile(context, top, rect.left + widthOf(topLeft), rect.right - widthOf(topRight), rect.top, heightOf(top), true);
    tile(context, bottom, rect.left + widthOf(bottomLeft), rect.right - widthOf(bottomRight),
         rect.bottom - heightOf(bottom), heightOf(bottom), true);
    tile(context, left, rect.top + heightOf(topLeft), rect.bottom - heightOf(bottomLeft), rect.left, widthOf(left),
         false);
    tile(context, right, rect.top + heightOf(topRight), rect.bottom - heightOf(bottomRight),
         rect.right - widthOf(right), widthOf(right), false);
}

void drawStringAligned(CDrawContext* context, CRect rect, const char* text, unsigned mode) {
    if (context == nullptr || text == nullptr) {
        return;
    }
    const CCoord available = rect.width();
    if (mode <= 1) {
        // At most 255 bytes are kept; characters come off the end one at a time, re-measured each
        // time, so an empty string is drawn when nothing fits.
        std::string copy(text, std::min<std::size_t>(std::strlen(text), 255));
        while (!copy.empty() && context->getStringWidthUTF8(copy.c_str()) > available) {
            copy.pop_back();
        }
        context->drawStringUTF8(copy.c_str(), rect, mode == 0 ? kLeftText : kCenterText);
    } else if (mode == 2) {
        // Only the full text is measured; a text as wide as the rect or wider is drawn
        // left-aligned and untruncated.
        const bool narrower = context->getStringWidthUTF8(text) < available;
        context->drawStringUTF8(text, rect, narrower ? kCenterText : kLeftText);
    } else {
        context->drawStringUTF8(text, rect, kRightText);
    }
}

void drawLeftMiddleRight(CDrawContext* context, CBitmap* left, CBitmap* middle, CBitmap* right, CRect rect) {
    if (context == nullptr) {
        return;
    }
    if (left != nullptr) {
        // Each end is drawn at its own width and the rect's full height; the middle strip is no
        // thicker than the middle picture.
        left->draw(context, CRect(rect.left, rect.top, rect.left + left->getWidth(), rect.bottom));
    }
    if (right != nullptr) {
        right->draw(context, CRect(rect.right - right->getWidth(), rect.top, rect.right, rect.bottom));
    }
    tile(context, middle, rect.left + widthOf(left), rect.right - widthOf(right), rect.top, rect.height(), true);
}

void drawContinues(CDrawContext* context, CBitmap* bitmap, CRect rect) {
    if (context != nullptr) {
        tile(context, bitmap, rect.left, rect.right, rect.top, rect.height(), true);
    }
}

CColor mixColors(CColor& a, float weightA, CColor& b, float weightB) {
    // Weights are scaled by 255 and truncated: 0.5 and 0.5 on reds 200 and 100 give (200*127 +
    // 100*127) >> 8 = 148; 1 and 1 on two 255s give 508, wrapped to 252.
    const int ia = static_cast<int>(weightA * 255.f);
    const int ib = static_cast<int>(weightB * 255.f);
    const auto mix = [&](int ca, int cb) { return static_cast<std::uint8_t>(((ca * ia + cb * ib) >> 8) & 0xFF); };
    return CColor{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), a.alpha};
}

CColor mixColors(const CColor& a, const CColor& b, float t) {
    // t = 0.5 gives it 127 and ia 129, so 0 and 255 blend to 126; t = 1 leaves weight 1 on a, so 0
    // and 255 give 254.
    const int it = static_cast<int>(t * 255.f);
    const int ia = 256 - it;
    const auto mix = [&](int ca, int cb) { return static_cast<std::uint8_t>(((ca * ia + cb * it) >> 8) & 0xFF); };
    return CColor{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha)};
}

long drawMultiLineRegularFeedback(CDrawContext* context, const char* text, int alignment, CRect& rect, int lineHeight) {
    // rect is resized before the null checks, so callers get a one-line rect even when nothing is
    // drawn.
    rect.bottom = rect.top + lineHeight;
    if (context == nullptr || text == nullptr) {
        return 0;
    }
    const CCoord available = rect.width();
    CCoord overflow = 0;
    CCoord smallestSpare = std::numeric_limits<CCoord>::max();
    bool exact = false;
    int k = 0;
    for (const std::string& line : splitLines(text)) {
        const CRect lineRect(rect.left, rect.top + static_cast<CCoord>(k) * lineHeight, rect.right,
                             rect.top + static_cast<CCoord>(k + 1) * lineHeight);
        context->drawStringUTF8(line.c_str(), lineRect, alignmentOf(alignment));
        // Measured after drawing; spare is negative when the line is wider than the rect.
        const CCoord spare = available - context->getStringWidthUTF8(line.c_str());
        if (spare < 0) {
            overflow = std::max(overflow, -spare);
        } else if (spare == 0) {
            exact = true;
        } else {
            smallestSpare = std::min(smallestSpare, spare);
        }
        ++k;
    }
    // Overflow wins, truncated to whole pixels: widths 80 and 110 in a 100-wide rect answer 10, 80
    // and 90 answer -10, and with no overflow a line exactly 100 wide gives 0.
    if (overflow > 0) {
        return static_cast<long>(overflow);
    }
    if (exact || smallestSpare == std::numeric_limits<CCoord>::max()) {
        return 0;
    }
    return -static_cast<long>(smallestSpare);
}

void drawMultiLineRegular(CDrawContext* context, const char* text, int alignment, CRect& rect, int lineHeight) {
    // The fit result is discarded; only the drawing and the rect change remain.
    drawMultiLineRegularFeedback(context, text, alignment, rect, lineHeight);
}
