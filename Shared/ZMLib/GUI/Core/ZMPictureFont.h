#pragma once
// Text drawn from one picture holding a glyph for every printable ASCII
// character, stacked in cells of equal height, each glyph with its own
// advance width; text that does not fit is shortened at its tail or in its
// middle. The owner fills the fields; the picture is not owned.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <string>

class ZMPictureFont {
public:
    static constexpr int kGlyphs = 95;  // codes 32 to 126
    static constexpr int kFallbackGlyph = 63;

    // [main]
    ZMPictureFont();
    virtual ~ZMPictureFont() = default;

    // [main] The glyph of a character: code - 32 for 32 to 126, else 63.
    static int glyphIndex(unsigned char c);
    // [main] The widths of the glyphs plus one step per character.
    long getStringWidth(const char* text) const;
    // [main] One line. Alignment 0 left, 1 centred, 2 centred when it fits
    // (else left), 3 right; cut mode 0 never shortens, 1 cuts the tail, 2
    // the middle (texts of at most 127 characters).
    void draw(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned alignment,
              bool centreVertically, int cutMode);
    // [main] One line blended with alpha (low byte), left or centred, tail-cut when cut is set.
    void drawAlphaBlend(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned alpha,
                        bool centre, bool cut);
    // [main] Lines split at newlines and at backslash-n, lineHeight apart;
    // rect becomes one line high.
    void drawMultiLine(VSTGUI::CDrawContext* context, VSTGUI::CRect& rect, int lineHeight, const char* text,
                       unsigned alignment, bool centreVertically, bool cut);
    // [main] Shortens out (a copy of source on entry) until it fits maxWidth
    // or can be shortened no further: mode 2 cuts the middle, others the tail.
    void cutName(const char* source, char* out, unsigned long maxWidth, int mode);

    VSTGUI::CBitmap* bitmap = nullptr;
    int cellHeight = 10;
    unsigned char widths[kGlyphs];
    std::string name = "none";
    int spacing = 0;
    int condense = 0;
    bool transparent = false;
    bool condensed = false;

private:
    int step() const { return condensed ? spacing - condense : spacing; }
    void drawGlyphs(VSTGUI::CDrawContext* context, VSTGUI::CCoord x, VSTGUI::CCoord top, const char* text, int alpha);
};

// [main] dst gets the first n characters of src, "..", and the last n
// (n counting at most src's length); dst holds 2n + 3 bytes.
void buildCutmode2String(const char* src, char* dst, unsigned long n);

// [main] text shortened by the same cuts as cutName (mode 1 the tail, 2 the
// middle, 0 none), measured with the context's current font, until it is at
// most maxWidth wide or can be shortened no further; text that fits comes
// back unchanged.
std::string zmCutToWidth(VSTGUI::CDrawContext* context, const std::string& text, VSTGUI::CCoord maxWidth, int mode = 1);
