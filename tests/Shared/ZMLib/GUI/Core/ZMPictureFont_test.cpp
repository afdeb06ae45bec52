/*
 * Checks the bitmap glyph font: string widths, the tail and middle cuts that shorten text with
 * "..", the helper that builds a middle-cut string, alignment, condensed and multi-line drawing,
 * and the kit-text cut measured in a drawing context's font. ProbeGlyphFont supplies a font whose
 * glyphs have known widths and are painted in colours that decodePicturePixel maps back to glyph
 * ids. glyphAt uses this to read which glyph covers a pixel of an offscreen image.
 */
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace testsupport;

namespace {

// Casting through unsigned char keeps codes above 127 non-negative before they are looked up.
int glyphOf(char c) {
    return ZMPictureFont::glyphIndex(static_cast<unsigned char>(c));
}

// The glyph drawn at a pixel, or -1 for the black background.
int glyphAt(COffscreenContext& image, CCoord x, CCoord y) {
    const CColor c = image.getPixel(x, y);
    if (c.red == 0 && c.green == 0 && c.blue == 0) {
        return -1;
    }
    // Any pixel that is not black is decoded back into the glyph id the probe font painted it
    // with.
    return decodePicturePixel(PicturePixel{c.red, c.green, c.blue}).id;
}

// Each character adds its glyph width plus the spacing, so with spacing 2, "ab" measures width(a)
// + width(b) + 4. Tab, 0x7f and a byte above 127 all measure as glyph 63, and the empty string
// measures 0.
TEST(ZMPictureFont, WidthsAddOneStepPerCharacterAndOtherCodesUseGlyph63) {
    ProbeGlyphFont probe;
    ZMPictureFont& font = probe.font;
    font.spacing = 2;
    const std::string tab = "\t", del = "\x7f", high = "\xe9";
    struct Case {
        std::string text;
        long width;
    };
    const Case cases[] = {
        {"", 0},
        {"a", probeGlyphWidth(glyphOf('a')) + 2},
        {tab, probeGlyphWidth(63) + 2},
        {del, probeGlyphWidth(63) + 2},
        {high, probeGlyphWidth(63) + 2},
        {"ab", probeGlyphWidth(glyphOf('a')) + probeGlyphWidth(glyphOf('b')) + 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.width, font.getStringWidth(c.text.c_str())) << c.text;
    }
    // With condense equal to the spacing, the step drops out and "a" measures just its glyph.
    font.condense = 2;
    font.condensed = true;
    EXPECT_EQ(probeGlyphWidth(glyphOf('a')), font.getStringWidth("a"));
}

// out is filled with the text first so that a call which does not shorten it still returns the
// text; the buffer holds at most 127 characters plus the terminator.
std::string cut(ZMPictureFont& font, const char* text, unsigned long width, int mode) {
    char out[128];
    std::strcpy(out, text);
    font.cutName(text, out, width, mode);
    return out;
}

TEST(ZMPictureFont, TailCutDropsOneCharacterPerPassAndEndsWithTheTwoAndThreeCharacterRules) {
    ProbeGlyphFont probe;
    // Widths: a 3, b 4, c 5, d 6, e 7, f 3, '.' 7: abcdef 28, abc.. 26, ab.. 21, a.. 17, ".." 14.
    struct Case {
        const char* text;
        unsigned long width;
        const char* result;
    };
    // At 27 the full 28 is too wide. Dropping characters from the end, abcd.. measures 32 and
    // abc.. 26, the first that fits; at 25, ab.. (21) is the first that fits.
    const Case cases[] = {
        {"abcdef", 28, "abcdef"}, {"abcdef", 27, "abc.."}, {"abcdef", 25, "ab.."},
        {"abcdef", 20, "ab"},  // a.. fits; as three characters it becomes a and the source's second
        {"abcdef", 15, "a"},   // ".." fits and becomes the first character
        {"abcdef", 5, "a"},       {"abcd", 10, "a"},  // a.., then ".."
        {"abc", 10, "ab"},        {"abc", 5, "a"},    // the three-character rule
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, cut(probe.font, c.text, c.width, 1)) << c.text << " in " << c.width;
    }
}

// Mode 2 keeps both ends. '.' is set to width 1 so that each ".." costs 2 and the existing width
// figures hold.
TEST(ZMPictureFont, MiddleCutKeepsBothEndsAndStopsAtThreeAndThree) {
    ProbeGlyphFont probe;
    probe.font.widths[glyphOf('.')] = 1;
    // abcdefghijkl is 57 wide; abcde..hijkl 52, abcd..ijkl 40, abc..jkl 28.
    struct Case {
        const char* text;
        unsigned long width;
        const char* result;
    };
    // Each pass drops one character from each side. At 56, abcde..hijkl (52) fits. At 45 it is too
    // wide and abcd..ijkl (40) fits. At 30 and 10 the cut stops at three characters per side even
    // though 28 does not fit in 10.
    const Case cases[] = {
        {"abcdefg", 5, "abcdefg"},  // shorter than 8: never cut
        {"abcdefghijkl", 57, "abcdefghijkl"},
        {"abcdefghijkl", 56, "abcde..hijkl"},
        {"abcdefghijkl", 45, "abcd..ijkl"},
        {"abcdefghijkl", 30, "abc..jkl"},
        {"abcdefghijkl", 10, "abc..jkl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, cut(probe.font, c.text, c.width, 2)) << c.text << " in " << c.width;
    }
}

TEST(ZMPictureFont, BuildCutmode2StringCountsAtMostTheSourcesLength) {
    struct Case {
        const char* src;
        unsigned long n;
        const char* result;
    };
    // The result is n characters from the front, "..", then n from the back, with n limited to the
    // source length: "ab" with 5 gives "ab..ab", and an empty source gives only "..".
    const Case cases[] = {{"abcdef", 2, "ab..ef"}, {"abcdef", 0, ".."}, {"ab", 5, "ab..ab"}, {"", 3, ".."}};
    for (const Case& c : cases) {
        char dst[32];
        std::memset(dst, 'x', sizeof dst);
        buildCutmode2String(c.src, dst, c.n);
        EXPECT_STREQ(c.result, dst) << c.src << " " << c.n;
        // The byte after the terminator must still hold the 'x' fill, which shows nothing was
        // written past the result.
        EXPECT_EQ('x', dst[std::strlen(c.result) + 1]);
    }
}

TEST(ZMPictureFont, DrawAlignsAndPlacesEachGlyphAfterItsStep) {
    ProbeGlyphFont probe;
    probe.font.spacing = 1;
    // "ab": a 3, b 4, two steps: 9 wide.
    struct Case {
        unsigned alignment;
        CCoord rectWidth;
        CCoord start;
    };
    // "ab" is 9 wide: a 3, b 4 and two steps of 1. Alignment 0 starts at 0, alignments 1 and 2
    // start at 15 (half of 40 − 9, rounded down), and alignment 3 starts at 31. In a rect exactly
    // 9 wide, both 1 and 2 start at 0.
    const Case cases[] = {{0, 40, 0}, {1, 40, 15}, {2, 40, 15}, {3, 40, 31}, {2, 9, 0}, {1, 9, 0}};
    for (const Case& c : cases) {
        COffscreenContext image(nullptr, 60, 20);
        probe.font.draw(&image, CRect(0, 0, c.rectWidth, 20), "ab", c.alignment, false, 0);
        // Each glyph follows its one-pixel step: start is background, a covers start+1 to start+3,
        // the next step is at start+4, b begins at start+5, and start+9 is past the text.
        EXPECT_EQ(-1, glyphAt(image, c.start, 1)) << c.alignment;  // the step before a
        EXPECT_EQ(glyphOf('a'), glyphAt(image, c.start + 1, 1)) << c.alignment;
        EXPECT_EQ(glyphOf('a'), glyphAt(image, c.start + 3, 1)) << c.alignment;
        EXPECT_EQ(-1, glyphAt(image, c.start + 4, 1)) << c.alignment;
        EXPECT_EQ(glyphOf('b'), glyphAt(image, c.start + 5, 1)) << c.alignment;
        EXPECT_EQ(-1, glyphAt(image, c.start + 9, 1)) << c.alignment;
    }
    // Centred vertically: a 20-pixel rect puts the 10-pixel cell 5 down.
    COffscreenContext image(nullptr, 60, 20);
    probe.font.draw(&image, CRect(0, 0, 40, 20), "a", 0, true, 0);
    // Row 4 is still background and row 5 is the top row of the centred cell.
    EXPECT_EQ(-1, glyphAt(image, 1, 4));
    EXPECT_EQ(glyphOf('a'), glyphAt(image, 1, 5));
}

// With spacing 2 and condense 2, "abcdef" is 40 wide with steps but 28 condensed, so it fits a
// 30-pixel rect once condensed. a starts at pixel 0 and f (3 wide, after 25) ends at 27. A 200-'k'
// string does not fit even condensed and is drawn whole. After each draw, including the
// alpha-blended one, condensed must be false again.
TEST(ZMPictureFont, ACutDrawIsCondensedOnlyWhileItDrawsAndLongTextsAreNotCut) {
    ProbeGlyphFont probe;
    probe.font.spacing = 2;
    probe.font.condense = 2;
    COffscreenContext image(nullptr, 1200, 20);
    // abcdef is 40 wide with steps, 28 condensed: it fits 30 once condensed.
    probe.font.draw(&image, CRect(0, 0, 30, 20), "abcdef", 0, false, 1);
    EXPECT_FALSE(probe.font.condensed);
    EXPECT_EQ(glyphOf('a'), glyphAt(image, 0, 1));  // no step before the first glyph
    EXPECT_EQ(glyphOf('f'), glyphAt(image, 27, 1));

    const std::string text(200, 'k');
    COffscreenContext wide(nullptr, 1200, 20);
    probe.font.draw(&wide, CRect(0, 0, 30, 20), text.c_str(), 0, false, 1);
    const long width = probe.font.getStringWidth(text.c_str());
    // width is measured uncondensed after the draw, so a 'k' at its last column shows the long
    // text ran past the 30-pixel rect instead of being cut or condensed.
    EXPECT_EQ(glyphOf('k'), glyphAt(wide, width - 1, 1));  // drawn whole, past the rect
    EXPECT_FALSE(probe.font.condensed);

    probe.font.drawAlphaBlend(&wide, CRect(0, 0, 30, 20), "abcdef", 255, false, true);
    EXPECT_FALSE(probe.font.condensed);
}

TEST(ZMPictureFont, MultiLineSplitsAtNewlinesAndBackslashNAndLeavesTheRectOneLineHigh) {
    ProbeGlyphFont probe;
    COffscreenContext image(nullptr, 60, 60);
    CRect rect(0, 0, 60, 60);
    // Line height 12 puts lines at rows 0, 12 and 24. A real newline and the two characters
    // backslash-n both split lines, and rect comes back shrunk to the first line.
    probe.font.drawMultiLine(&image, rect, 12, "ab\ncd\\nef\\x", 0, false, false);
    EXPECT_EQ(CRect(0, 0, 60, 12), rect);
    EXPECT_EQ(glyphOf('a'), glyphAt(image, 1, 1));
    EXPECT_EQ(glyphOf('c'), glyphAt(image, 1, 13));
    EXPECT_EQ(glyphOf('e'), glyphAt(image, 1, 25));
    // A backslash before anything else is an ordinary character: "ef\x".
    const CCoord x = probeGlyphWidth(glyphOf('e')) + probeGlyphWidth(glyphOf('f'));
    // x is the sum of the widths of e and f, which is where the trailing backslash lands.
    EXPECT_EQ(glyphOf('\\'), glyphAt(image, x, 25));
}

}  // namespace

// zmCutToWidth cuts by the context's string widths: mode 1 drops characters from the end, mode 2
// from the middle, and mode 0 leaves text as it is. Widths come from the same context, so the
// cases follow the loaded font.
TEST(ZMPictureFont, KitTextIsCutByTheSameRulesMeasuredInTheContextsFont) {
    COffscreenContext image(nullptr, 10, 10);
    CFontDesc font("NettoOffc", 10);
    image.setFont(&font, 10);
    auto width = [&](const char* t) { return image.getStringWidth(t); };
    struct Case {
        std::string text;
        CCoord width;
        int mode;
        std::string result;
    };
    const Case cases[] = {
        {"Reverb Time", width("Reverb Time"), 1, "Reverb Time"},  // fits: unchanged
        {"Reverb Time", width("Reverb Time") - 1, 1, "Reverb T.."},
        {"Reverb Time", width("Reverb T..") - 1, 1, "Reverb .."},
        {"Reverb Time", 1, 1, "R"},
        {"Reverb Time", 1, 0, "Reverb Time"},  // mode 0 never cuts
        {"", 0, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, zmCutToWidth(&image, c.text, c.width, c.mode)) << c.text << " in " << c.width;
    // The middle cut keeps both ends; a cut never leaves part of a
    // character of several bytes before its "..".
    const std::string middle = zmCutToWidth(&image, "Reflectivity", width("Reflectivity") - 1, 2);
    EXPECT_EQ("Refle..ivity", middle);
    const std::string accents = "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9";  // "été été"
    // Tries every width below the full text and requires that the part before ".." never ends on a
    // UTF-8 lead byte (top two bits set), which would mean a multi-byte character had been split.
    for (CCoord w = 1; w < width(accents.c_str()); ++w) {
        const std::string shown = zmCutToWidth(&image, accents, w, 1);
        const std::size_t dots = shown.rfind("..");
        const std::string before = shown.substr(0, dots == std::string::npos ? shown.size() : dots);
        EXPECT_FALSE(!before.empty() && (static_cast<unsigned char>(before.back()) & 0xC0) == 0xC0) << w;
    }
}
