/*
 * Checks the drawing helpers by painting into offscreen images and reading pixels back. Probe
 * pictures encode a picture id and their own row, or column, in each pixel's colour, so decoding a
 * pixel tells which picture landed there and which part of it; pure black and pure white read as
 * undrawn. Text tests use a monospaced font with white ink and look for where the ink starts and
 * ends rather than comparing exact glyphs.
 */
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"

#include "Platform/VSTGUI/CFontDesc.h"
#include "tests/support/PicturePixels.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace testsupport;

namespace {

// A bitmap whose pixels name id and their row (or column).
struct Probe {
    // The encoded pixels give the bitmap its content; byColumn encodes the column in place of the
    // row.
    Probe(int id, int w, int h, bool byColumn = false) {
        const auto rgba = picturePixels(id, w, h, byColumn);
        bitmap = new CBitmap(rgba.data(), w, h);
    }
    ~Probe() { bitmap->forget(); }
    // Not copyable, so each bitmap is released once, by the Probe that made it.
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    CBitmap* bitmap;
};

// What a pixel shows: a picture spot, or id -1 for anything not drawn by a
// picture (the black background, the white fill).
PictureSpot spotAt(COffscreenContext& image, CCoord x, CCoord y) {
    const CColor c = image.getPixel(x, y);
    // Pure black is the undrawn image and pure white is the background fill; both count as id -1.
    if ((c.red == 0 && c.green == 0 && c.blue == 0) || (c.red == 255 && c.green == 255 && c.blue == 255)) {
        return PictureSpot{-1, 0};
    }
    return decodePicturePixel(PicturePixel{c.red, c.green, c.blue});
}

// Corners 6 x 6 (ids 1 to 4), top and bottom edges 10 x 4 (5, 6), left and
// right edges 4 x 10 (7, 8).
struct NineSlice {
    NineSlice() {
        // The eight pieces go in as top-left, top-right, top, bottom-left, bottom-right, bottom,
        // left, right, over a white fill.
        background.init(kWhiteCColor, tl.bitmap, tr.bitmap, top.bitmap, bl.bitmap, br.bitmap, bottom.bitmap,
                        left.bitmap, right.bitmap, nullptr);
    }
    // The same eight pictures in the order init takes them.
    std::array<CBitmap*, 8> eight() const {
        return {tl.bitmap, tr.bitmap, top.bitmap, bl.bitmap, br.bitmap, bottom.bitmap, left.bitmap, right.bitmap};
    }
    Probe tl{1, 6, 6}, tr{2, 6, 6}, bl{3, 6, 6}, br{4, 6, 6};
    Probe top{5, 10, 4, true}, bottom{6, 10, 4, true}, left{7, 4, 10}, right{8, 4, 10};
    ZMResizableBackground background;
};

// The rect runs 10 to 47, so the 6-pixel corners start at 10 and 41 and their last row is 46. Top
// tiles begin after the left corner at 16, 26 and 36; the one from 36 is clipped where the right
// corner starts, so 40 is its column 4 and 41 already belongs to the corner. The left edge tiles
// the same way down the rows; the bottom edge (rows 43 to 46) and right edge (columns 43 to 46)
// sit inside the far edges, and 47 itself is outside.
TEST(ZMResizableBackground, FillsTheInsideDrawsTheCornersAndTilesTheEdgesClippedToTheirRuns) {
    NineSlice n;
    ASSERT_TRUE(n.background.valid);
    COffscreenContext image(nullptr, 60, 60);
    n.background.draw(CRect(10, 10, 47, 47), &image);
    EXPECT_EQ(255, image.getPixel(28, 28).red);  // the fill
    EXPECT_EQ(255, image.getPixel(28, 28).blue);
    struct Case {
        CCoord x, y;
        int id, row;
    };
    const Case cases[] = {
        {10, 10, 1, 0}, {46, 10, 2, 0}, {10, 46, 3, 5},  {46, 46, 4, 5},  // corners at their own size
        {16, 11, 5, 0}, {26, 11, 5, 0}, {36, 11, 5, 0},  {40, 11, 5, 4},  // top tiles at 16, 26, 36
        {41, 11, 2, 1}, {42, 12, 2, 2},                                   // the last tile ends at 41
        {20, 44, 6, 4}, {11, 16, 7, 0}, {11, 26, 7, 0},  {11, 40, 7, 4},  // bottom, left tiles
        {45, 20, 8, 4}, {9, 9, -1, 0},  {47, 47, -1, 0},                  // nothing outside the rect
    };
    for (const Case& c : cases) {
        const PictureSpot s = spotAt(image, c.x, c.y);
        EXPECT_EQ(c.id, s.id) << c.x << "," << c.y;
        if (c.id > 0) {
            EXPECT_EQ(c.row, s.row) << c.x << "," << c.y;
        }
    }
}

// With any piece null the background is invalid and draws nothing at all, leaving the black image.
TEST(ZMResizableBackground, AnyOfTheEightMissingLeavesItInvalidAndANarrowRectHasNoTopTiles) {
    NineSlice n;
    for (int missing = 0; missing < 8; ++missing) {
        auto b = n.eight();
        b[static_cast<std::size_t>(missing)] = nullptr;
        ZMResizableBackground frame;
        // A non-null last picture does not make up for the missing one.
        frame.init(kWhiteCColor, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], n.tl.bitmap);
        EXPECT_FALSE(frame.valid) << missing;
        COffscreenContext image(nullptr, 20, 20);
        frame.draw(CRect(0, 0, 20, 20), &image);
        EXPECT_EQ(-1, spotAt(image, 10, 10).id);
        EXPECT_EQ(0, image.getPixel(10, 10).red) << missing;  // not even the fill
    }
    // A default-built background is invalid too.
    ZMResizableBackground zero;
    EXPECT_FALSE(zero.valid);

    COffscreenContext image(nullptr, 40, 60);
    n.background.draw(CRect(10, 10, 20, 47), &image);  // 10 wide: the corners overlap
    EXPECT_EQ(1, spotAt(image, 10, 10).id);
    EXPECT_EQ(2, spotAt(image, 19, 10).id);
    // Two 6-pixel corners already cover the 10 pixels, so no top tile appears in the edge's 4
    // rows.
    for (CCoord x = 10; x < 20; ++x) {
        for (CCoord y = 10; y < 14; ++y) {
            EXPECT_NE(5, spotAt(image, x, y).id) << x << "," << y;
        }
    }
}

// First and last columns holding ink (red above 128) in the rows of a line.
std::pair<int, int> inkColumns(COffscreenContext& image, CCoord width, CCoord rows) {
    // Each column stops at its first inked row; first and last are the outermost inked columns, or
    // -1 when none has ink.
    int first = -1, last = -1;
    for (CCoord x = 0; x < width; ++x) {
        for (CCoord y = 0; y < rows; ++y) {
            if (image.getPixel(x, y).red > 128) {
                if (first < 0) {
                    first = static_cast<int>(x);
                }
                last = static_cast<int>(x);
                break;
            }
        }
    }
    return {first, last};
}

struct TextCanvas {
    // White ink on an image whose undrawn pixels read black, as the invalid-background test
    // expects.
    TextCanvas() {
        image.setFont(&mono);
        image.setFontColor(kWhiteCColor);
    }
    CFontDesc mono{"CourierNew", 10};  // 6-pixel glyphs
    COffscreenContext image{nullptr, 80, 40};
};

// Two characters are 12 pixels: mode 0 starts them at the left, modes 1 and 2 centre them at 24 in
// 60, and mode 3 ends them at the right, starting at 48. Five characters exactly fill 30 under
// mode 2, and ten under mode 1 are cut to the five that fit. Each range leaves a few pixels for
// glyph bearings.
TEST(DrawStringAligned, ModesCutFromTheEndCentreWhenNarrowerOrAlignRight) {
    struct Case {
        unsigned mode;
        const char* text;
        CCoord width;
        int minFirst, maxFirst, minLast, maxLast;  // where the ink starts and ends
    };
    const Case cases[] = {
        {0, "HH", 60, 0, 2, 8, 11},
        {1, "HH", 60, 24, 26, 32, 35},
        {2, "HH", 60, 24, 26, 32, 35},
        {2, "HHHHH", 30, 0, 2, 26, 29},
        {3, "HH", 60, 48, 50, 56, 59},
        {1, "HHHHHHHHHH", 30, 0, 2, 26, 29},  // cut to five characters, which fill the rect
    };
    for (const Case& c : cases) {
        TextCanvas t;
        drawStringAligned(&t.image, CRect(0, 0, c.width, 12), c.text, c.mode);
        const auto [first, last] = inkColumns(t.image, 80, 12);
        EXPECT_GE(first, c.minFirst) << c.mode << " " << c.text;
        EXPECT_LE(first, c.maxFirst) << c.mode << " " << c.text;
        EXPECT_GE(last, c.minLast) << c.mode << " " << c.text;
        EXPECT_LE(last, c.maxLast) << c.mode << " " << c.text;
    }
    // Mode 1 draws the cut text: the same picture as the five characters centred.
    TextCanvas cutText, five;
    drawStringAligned(&cutText.image, CRect(0, 0, 30, 12), "ABCDEFGHIJ", 1);
    five.image.drawString("ABCDE", CRect(0, 0, 30, 12), kCenterText);
    // Only the first 40 columns are compared; the 30-pixel rect holds all the ink.
    for (CCoord x = 0; x < 40; ++x) {
        for (CCoord y = 0; y < 12; ++y) {
            ASSERT_EQ(five.image.getPixel(x, y), cutText.image.getPixel(x, y)) << x << "," << y;
        }
    }
    TextCanvas none;
    // No text, so no ink anywhere.
    drawStringAligned(&none.image, CRect(0, 0, 30, 12), nullptr, 0);
    EXPECT_EQ(-1, inkColumns(none.image, 80, 12).first);
}

// The 10-wide tile repeats at 0, 10 and 20 and the third is clipped at 25, so 24 shows its column
// 4 and 25 nothing.
TEST(DrawContinues, TilesAtTheirWidthAndClipsTheLastTile) {
    Probe tile(9, 10, 4, true);  // pixels name their column
    COffscreenContext image(nullptr, 40, 10);
    drawContinues(&image, tile.bitmap, CRect(0, 0, 25, 4));
    struct Case {
        CCoord x;
        int column;  // -1: nothing drawn
    };
    for (const Case c : {Case{0, 0}, Case{9, 9}, Case{10, 0}, Case{13, 3}, Case{20, 0}, Case{24, 4}, Case{25, -1}}) {
        const PictureSpot s = spotAt(image, c.x, 1);
        EXPECT_EQ(c.column < 0 ? -1 : 9, s.id) << c.x;
        if (c.column >= 0) {
            EXPECT_EQ(c.column, s.row) << c.x;
        }
    }

    COffscreenContext bar(nullptr, 40, 10);
    Probe leftEnd(10, 3, 4, true), rightEnd(11, 4, 4, true);
    // The 3-wide left end covers 0 to 2 and the 4-wide right end 26 to 29; the middle tiles from 3
    // in steps of 10, so 25 shows column 2 of the tile starting at 23.
    drawLeftMiddleRight(&bar, leftEnd.bitmap, tile.bitmap, rightEnd.bitmap, CRect(0, 0, 30, 4));
    EXPECT_EQ(10, spotAt(bar, 2, 1).id);
    EXPECT_EQ(9, spotAt(bar, 3, 1).id);
    EXPECT_EQ(0, spotAt(bar, 3, 1).row);
    EXPECT_EQ(9, spotAt(bar, 25, 1).id);  // the middle clipped at the right end's edge
    EXPECT_EQ(2, spotAt(bar, 25, 1).row);
    EXPECT_EQ(11, spotAt(bar, 26, 1).id);
    EXPECT_EQ(-1, spotAt(bar, 30, 1).id);
}

TEST(DrawingFunctions, EveryTilerReturnsForPicturesThatFailedToLoad) {
    // Pictures of no extent would never advance a tiling loop.
    CBitmap* missing[8];
    for (CBitmap*& b : missing) {
        // A picture that cannot be found gives a bitmap of width 0.
        b = new CBitmap(CResourceDescription("no-such-picture.png"), 2);
        ASSERT_EQ(0, b->getWidth());
    }
    COffscreenContext image(nullptr, 40, 40);
    drawContinues(&image, missing[0], CRect(0, 0, 30, 10));
    drawLeftMiddleRight(&image, missing[0], missing[1], missing[2], CRect(0, 0, 30, 10));
    // Null pictures are accepted as well.
    drawLeftMiddleRight(&image, nullptr, nullptr, nullptr, CRect(0, 0, 30, 10));
    ZMResizableBackground frame;
    frame.init(kRedCColor, missing[0], missing[1], missing[2], missing[3], missing[4], missing[5], missing[6],
               missing[7], nullptr);
    // Non-null pictures make the background valid even with no extent; drawing then leaves only
    // the red fill.
    EXPECT_TRUE(frame.valid);
    frame.draw(CRect(0, 0, 40, 40), &image);
    EXPECT_EQ(255, image.getPixel(20, 20).red);  // the fill alone
    for (CBitmap* b : missing) {
        b->forget();
    }
}

// The three-argument form blends a toward b by t: 0 returns a exactly, alpha included, and 1 gives
// (a + 255 b) / 256 per channel, for red (200 + 2550) / 256 = 10, so not quite b.
TEST(MixColors, WeightsAndBlendsPerChannel) {
    CColor a{200, 100, 50, 40}, b{10, 20, 30, 250};
    EXPECT_EQ(a, mixColors(a, b, 0.f));  // alpha included
    const CColor almostB = mixColors(a, b, 1.f);
    EXPECT_EQ(
        CColor({static_cast<std::uint8_t>((200 + 255 * 10) / 256), static_cast<std::uint8_t>((100 + 255 * 20) / 256),
                static_cast<std::uint8_t>((50 + 255 * 30) / 256), static_cast<std::uint8_t>((40 + 255 * 250) / 256)}),
        almostB);
    struct Case {
        float wa, wb;
        CColor result;
    };
    // The four-argument form turns each weight into 0 to 255, sums the weighted channels, shifts
    // by 8 and keeps a's alpha 40: weight 1 alone takes 200 to 199. Two weights of 1 on the same
    // colour give red 400 x 255 >> 8 = 398, which leaves 142 in 8 bits; green 199 and blue 99 stay
    // in range.
    const Case cases[] = {
        {1.f, 0.f, CColor{199, 99, 49, 40}},
        {0.5f, 0.5f, CColor{104, 59, 39, 40}},  // 127 each: (200 x 127 + 10 x 127) >> 8 = 104
        {1.f, 1.f, CColor{142, 199, 99, 40}},   // above 1: red (200 + 200) x 255 >> 8 wraps past 255
    };
    CColor same = a;
    for (const Case& c : cases) {
        // The 1,1 case mixes a with itself.
        CColor second = c.wb == 1.f && c.wa == 1.f ? same : b;
        EXPECT_EQ(c.result, mixColors(a, c.wa, second, c.wb)) << c.wa << " " << c.wb;
    }
}

// With 6-pixel characters the result is how far the widest line overruns the width, or minus the
// least room left when all fit: abc and abcd in 27 leave 9 and 3, giving -3, and abcdef is 36 in
// 29, 7 too wide. A real newline and the two characters backslash n both break lines: abcdefg is
// 42 in 30, 12 over.
TEST(DrawMultiLineRegular, FeedbackTellsTheOverflowOrTheTightestRoom) {
    struct Case {
        const char* text;
        CCoord width;
        long result;
    };
    const Case cases[] = {
        {"abc\nabcd", 27, -3},  // 9 and 3 pixels of room
        {"abcdef", 29, 7},      // 7 too wide
        {"abc\\nabcdefg", 30, 12},
        {"abcde", 30, 0},
    };
    for (const Case& c : cases) {
        TextCanvas t;
        CRect rect(0, 0, c.width, 40);
        EXPECT_EQ(c.result, drawMultiLineRegularFeedback(&t.image, c.text, 0, rect, 12)) << c.text;
        // The rect comes back set to one 12-pixel line.
        EXPECT_EQ(CRect(0, 0, c.width, 12), rect);
    }
    TextCanvas t;
    CRect rect(0, 0, 60, 40);
    // Mode 2 right-aligns each line: the first HH starts past column 40, and the second line's ink
    // reaches row 18.
    drawMultiLineRegular(&t.image, "HH\\nHH", 2, rect, 12);
    EXPECT_GT(inkColumns(t.image, 80, 12).first, 40);  // right-aligned, first line
    int inkSecondLine = 0;
    for (CCoord x = 0; x < 80; ++x) {
        inkSecondLine += t.image.getPixel(x, 18).red > 128 ? 1 : 0;
    }
    EXPECT_GT(inkSecondLine, 0);
}

}  // namespace
