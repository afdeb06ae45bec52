/*
 * Measures and draws text from a picture font: getStringWidth sums each glyph's advance plus the
 * spacing step, and drawGlyphs copies each glyph's cell out of the vertically stacked bitmap. draw
 * and drawAlphaBlend shorten text that is too wide into a 128-byte buffer with the shared cut
 * helpers, set condensed so the step shrinks by condense while the copy is measured and drawn, and
 * then recurse without cutting. zmCutToWidth applies the same cuts to a std::string measured with
 * a draw context's font, then drops a UTF-8 sequence the cut left incomplete.
 */
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VSTGUI;

namespace {

// The tail cut: each pass drops one character and ends the text in "..":
// the length tested is the one before the pass, so a.. still becomes "..";
// what is left of ".." or a.. ends as the source's first one or two
// characters. out holds a copy of source on entry and is shortened in place.
template <typename Measure>
void tailCut(const char* source, char* out, long limit, Measure width) {
    std::size_t length = std::strlen(out);
    // Trace for "abcdef" too wide at every length: "abc..", "ab..", "a..", "..", and the tail step
    // below turns ".." into "a".
    for (std::size_t passLength = length; passLength >= 4 && width(out) > limit;) {
        const std::size_t n = std::strlen(out);
        if (n < 3) {
            break;
        }
        out[n - 1] = '\0';
        out[n - 2] = '.';
        out[n - 3] = '.';
        passLength = n;
    }
    length = std::strlen(out);
    if (length == 2) {
        out[0] = source[0];
        out[1] = '\0';
    } else if (length == 3) {
        out[1] = source[0] != '\0' ? source[1] : '\0';
        out[2] = '\0';
        if (width(out) > limit) {
            out[1] = '\0';
        }
    }
}

// Mode 2 cuts the middle (texts of more than 2 characters), every other
// mode the tail.
template <typename Measure>
void cutText(const char* source, char* out, long limit, int mode, Measure width) {
    const std::size_t length = std::strlen(out);
    // The first pass keeps the length ("abcdefghij" becomes "abcd..ghij"), the next gives
    // "abc..hij"; m stops at 4, so at least three characters remain at each end.
    if (mode == 2 && length > 2) {
        const std::size_t sourceLength = std::strlen(source);
        for (std::size_t m = length / 2; m >= 4 && width(out) > limit; --m) {
            // 2(m - 1) + 3 bytes, at most length + 1, so each rebuild stays within the bytes out
            // already holds.
            buildCutmode2String(source, out, std::min(m - 1, sourceLength));
        }
        return;
    }
    tailCut(source, out, limit, width);
}

}  // namespace

ZMPictureFont::ZMPictureFont() {
    // Every advance is 10 until the owner fills widths.
    std::fill(std::begin(widths), std::end(widths), static_cast<unsigned char>(10));
}

int ZMPictureFont::glyphIndex(unsigned char c) {
    // Control codes and bytes from 127 up, such as the parts of UTF-8 characters, all draw glyph
    // kFallbackGlyph.
    return c >= 32 && c <= 126 ? c - 32 : kFallbackGlyph;
}

long ZMPictureFont::getStringWidth(const char* text) const {
    if (text == nullptr) {
        return 0;
    }
    long width = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // Widths 6 and 7 with spacing 1 make 15.
        width += widths[glyphIndex(static_cast<unsigned char>(*p))] + step();
    }
    return width;
}

// alpha < 0: plain or transparent drawing; otherwise blended.
void ZMPictureFont::drawGlyphs(CDrawContext* context, CCoord x, CCoord top, const char* text, int alpha) {
    for (const char* p = text; *p != '\0'; ++p) {
        const int glyph = glyphIndex(static_cast<unsigned char>(*p));
        // The step comes before each glyph, and the next glyph starts at this one's right edge.
        x += step();
        const CRect dest(x, top, x + widths[glyph], top + cellHeight);
        // Cells are stacked: with cellHeight 12, glyph 33 starts at y 396.
        const CPoint source(0, static_cast<CCoord>(cellHeight) * glyph);
        if (alpha >= 0) {
            bitmap->drawAlphaBlend(context, dest, source, static_cast<unsigned char>(alpha));
        } else if (transparent) {
            bitmap->drawTransparent(context, dest, source);
        } else {
            bitmap->draw(context, dest, source);
        }
        x = dest.right;
    }
}

void ZMPictureFont::draw(CDrawContext* context, CRect rect, const char* text, unsigned alignment, bool centreVertically,
                         int cutMode) {
    if (text == nullptr || bitmap == nullptr) {
        return;
    }
    // Only a taller rect is centred: 20 high with cells of 12 moves the top down by 4.
    if (centreVertically && rect.height() > cellHeight) {
        rect.top += (rect.height() - cellHeight) / 2;
    }
    const long w = getStringWidth(text);
    const long a = static_cast<long>(rect.width());
    // Text of more than 127 characters does not fit the buffer and is drawn uncut.
    if (w > a && cutMode != 0 && std::strlen(text) <= 127) {
        char buffer[128];
        std::strcpy(buffer, text);
        condensed = true;
        cutName(text, buffer, static_cast<unsigned long>(std::max(0L, a)), cutMode);
        // The rect is already centred, so the recursion turns centring off and cutting off.
        draw(context, rect, buffer, alignment, false, 0);
        condensed = false;
        return;
    }
    CCoord x = rect.left;
    // Right alignment of text wider than the rect starts left of it.
    if (alignment == 3) {
        x = rect.right - w;
    } else if ((alignment == 1 || alignment == 2) && w <= a && !(alignment == 2 && w == a)) {
        x = rect.left + (a - w) / 2;
    }
    drawGlyphs(context, x, rect.top, text, -1);
}

void ZMPictureFont::drawAlphaBlend(CDrawContext* context, CRect rect, const char* text, unsigned alpha, bool centre,
                                   bool cut) {
    if (text == nullptr || bitmap == nullptr) {
        return;
    }
    const long w = getStringWidth(text);
    const long a = static_cast<long>(rect.width());
    if (cut && w > a && std::strlen(text) <= 127) {
        char buffer[128];
        std::strcpy(buffer, text);
        condensed = true;
        cutName(text, buffer, static_cast<unsigned long>(std::max(0L, a)), 0);
        drawAlphaBlend(context, rect, buffer, alpha, centre, false);
        condensed = false;
        return;
    }
    // Text still wider than the rect, which only happens past 127 characters, gets a negative
    // offset when centred.
    const CCoord x = centre ? rect.left + (a - w) / 2 : rect.left;
    drawGlyphs(context, x, rect.top, text, static_cast<int>(alpha & 0xFF));
}

void ZMPictureFont::drawMultiLine(CDrawContext* context, CRect& rect, int lineHeight, const char* text,
                                  unsigned alignment, bool centreVertically, bool cut) {
    // The caller's rect becomes one line high at its top, even for null text.
    rect.bottom = rect.top + lineHeight;
    if (text == nullptr) {
        return;
    }
    char line[128];
    std::size_t length = 0;
    int k = 0;
    const auto flush = [&] {
        line[length] = '\0';
        // Line k spans top + k * lineHeight: with lineHeight 14 the third line covers 28 to 42.
        const CRect lineRect(rect.left, rect.top + static_cast<CCoord>(k) * lineHeight, rect.right,
                             rect.top + static_cast<CCoord>(k + 1) * lineHeight);
        draw(context, lineRect, line, alignment, centreVertically, cut ? 1 : 0);
        length = 0;
        ++k;
    };
    // A text ending in a newline also flushes an empty last line, which draws nothing.
    for (const char* p = text;; ++p) {
        if (*p == '\0') {
            flush();
            break;
        }
        if (*p == '\n') {
            flush();
        } else if (*p == '\\' && p[1] == 'n') {
            flush();
            ++p;
        } else if (length < sizeof(line) - 1) {
            line[length++] = *p;
        }
    }
}

void ZMPictureFont::cutName(const char* source, char* out, unsigned long maxWidth, int mode) {
    if (source == nullptr || out == nullptr) {
        return;
    }
    // Measured with the current step, so the condensed setting made by the callers applies to the
    // cut.
    cutText(source, out, static_cast<long>(maxWidth), mode, [this](const char* text) { return getStringWidth(text); });
}

std::string zmCutToWidth(CDrawContext* context, const std::string& text, CCoord maxWidth, int mode) {
    // A null context, empty text, mode 0 or text that already fits comes back as it is.
    if (context == nullptr || text.empty() || mode == 0 || context->getStringWidth(text.c_str()) <= maxWidth)
        return text;
    // Both cuts only ever shorten the copy in place.
    std::string out = text;
    // The limit is floored and widths ceiled: with maxWidth 50.7 the limit is 50, and a width of
    // 50.2 counts as 51 and is cut.
    cutText(text.c_str(), out.data(), static_cast<long>(std::floor(maxWidth)), mode,
            [context](const char* t) { return static_cast<long>(std::ceil(context->getStringWidth(t))); });
    // The cuts wrote a terminator inside the string; the size follows it.
    out.resize(std::strlen(out.c_str()));
    // A multi-byte character the cut split before its ".." goes whole.
    const std::size_t dots = out.size() >= 2 && out.compare(out.size() - 2, 2, "..") == 0 ? out.size() - 2 : out.size();
    std::size_t end = dots;
    while (end > 0 && (static_cast<unsigned char>(out[end - 1]) & 0xC0) == 0x80)
        --end;
    if (end > 0 && (static_cast<unsigned char>(out[end - 1]) & 0x80) != 0) {
        const unsigned char lead = static_cast<unsigned char>(out[end - 1]);
        // The walk stops on a non-continuation byte, so a lead here is 0xC0 or above; 1 covers the
        // rest.
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (dots - (end - 1) < need)
            out.erase(end - 1, dots - (end - 1));
    }
    return out;
}

// "abcdefgh" with n 3 gives "abc..fgh"; a null src counts as empty and gives "..".
void buildCutmode2String(const char* src, char* dst, unsigned long n) {
    if (dst == nullptr) {
        return;
    }
    const std::size_t length = src != nullptr ? std::strlen(src) : 0;
    const std::size_t count = std::min<std::size_t>(n, length);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        dst[at++] = src[i];
    }
    dst[at++] = '.';
    dst[at++] = '.';
    for (std::size_t i = length - count; i < length; ++i) {
        dst[at++] = src[i];
    }
    dst[at] = '\0';
}
