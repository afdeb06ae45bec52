// The pixel buffer: its geometry, the surface's life (first draw creates it
// opaque black, later draws copy), the pixel primitives, the blends, the
// fading frame and the colour functions.
#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::givePixels;
using testsupport::probeBlendWord;
using testsupport::ProbeScreen;
using testsupport::probeWord;

constexpr CColor kRed{255, 0, 0, 255};
// Pixel words pack alpha in the low byte with red, green and blue above it (see the last test), so
// this word is alpha 255 with zero colour, the value every pixel takes when the surface is first
// created.
constexpr std::uint32_t kOpaqueBlack = 0x000000FFu;

// The row width is the width rounded down to a multiple of four, plus four: 100 and 103 give 104,
// and 104 gives 108. pixelCount is rowWidth times height. A zero or negative width still yields
// one four-pixel group, as in the 0 x 5 and -7 x 3 cases.
TEST(ZMRawBlit, RowsAreTheWidthRoundedDownToFourPlusFour) {
    struct Case {
        long w, h;
        std::int64_t rowWidth;
        std::uint32_t count;
    };
    const Case cases[] = {
        {100, 10, 104, 1040}, {103, 10, 104, 1040}, {104, 10, 108, 1080}, {0, 0, 0, 0}, {0, 5, 4, 20}, {-7, 3, 4, 12},
    };
    for (const Case& c : cases) {
        // Construction only sets the geometry; the pixels stay null until the first draw.
        ZMRawBlit b(c.w, c.h);
        EXPECT_EQ(c.rowWidth, b.rowWidth) << c.w << "x" << c.h;
        EXPECT_EQ(c.count, b.pixelCount) << c.w << "x" << c.h;
        EXPECT_EQ(nullptr, b.pixels);
    }
}

// The surface is kept only when both the row width and the height are unchanged, as with 101 wide
// (104 columns, like 100). A wider row, a taller buffer, alloc and dealloc all drop it.
TEST(ZMRawBlit, ASizeWithTheSameRowsKeepsTheSurfaceAnyOtherDropsIt) {
    struct Case {
        const char* what;
        std::function<void(ZMRawBlit&)> change;
        bool kept;
    };
    const Case cases[] = {
        {"same size", [](ZMRawBlit& b) { b.setSize(100, 10); }, true},
        {"same row width", [](ZMRawBlit& b) { b.setSize(101, 10); }, true},
        {"wider rows", [](ZMRawBlit& b) { b.setSize(104, 10); }, false},
        {"taller", [](ZMRawBlit& b) { b.setSize(100, 11); }, false},
        {"alloc", [](ZMRawBlit& b) { b.alloc(); }, false},
        {"dealloc", [](ZMRawBlit& b) { b.dealloc(); }, false},
    };
    // Each case starts from a fresh buffer with real pixels and one red pixel at (3, 4), so a kept
    // surface shows red and a dropped one shows black.
    for (const Case& c : cases) {
        ProbeScreen screen;
        ZMRawBlit b(100, 10);
        givePixels(b, screen);
        ASSERT_NE(nullptr, b.pixels);
        b.drawPixel(3, 4, kRed);
        c.change(b);
        if (c.kept) {
            ASSERT_NE(nullptr, b.pixels) << c.what;
            EXPECT_EQ(probeWord(kRed), b.getpixelColor(3, 4)) << c.what;
        } else {
            EXPECT_EQ(nullptr, b.pixels) << c.what;
            EXPECT_EQ(nullptr, b.surface) << c.what;
            // The next draw starts again from opaque black.
            givePixels(b, screen);
            ASSERT_NE(nullptr, b.pixels) << c.what;
            EXPECT_EQ(kOpaqueBlack, b.getpixelColor(3, 4)) << c.what;
        }
    }
}

// The first draw onto a white 40 x 30 screen only creates the pixels, so the screen stays white.
// Only the second draw copies the 13 x 9 buffer into dest.
TEST(ZMRawBlit, FirstDrawMakesOpaqueBlackPixelsAndShowsNothingTheSecondShowsThem) {
    ProbeScreen screen(40, 30, kWhiteCColor);
    ZMRawBlit b(13, 9);
    const CRect dest(5, 4, 18, 13);
    b.draw(&screen.context, dest, CPoint(0, 0));
    ASSERT_NE(nullptr, b.pixels);
    for (std::uint32_t i = 0; i < b.pixelCount; ++i) {
        ASSERT_EQ(kOpaqueBlack, b.pixels[i]) << i;
    }
    EXPECT_EQ(kWhiteCColor, screen.context.getPixel(5, 4));
    EXPECT_EQ(kWhiteCColor, screen.context.getPixel(17, 12));

    b.fill(CColor{0, 0, 255, 255});
    b.drawPixel(0, 0, kRed);
    b.drawPixel(12, 8, CColor{0, 255, 0, 255});
    // Buffer pixel (12, 8) lands at dest (5 + 12, 4 + 8) = (17, 12), and (0, 0) lands at the
    // corner (5, 4).
    b.draw(&screen.context, dest, CPoint(0, 0));
    EXPECT_EQ(kRed, screen.context.getPixel(5, 4));
    EXPECT_EQ((CColor{0, 255, 0, 255}), screen.context.getPixel(17, 12));
    EXPECT_EQ((CColor{0, 0, 255, 255}), screen.context.getPixel(10, 8));
    // Clipped to the destination: the hidden columns and what lies outside stay.
    EXPECT_EQ(kWhiteCColor, screen.context.getPixel(18, 12));
    EXPECT_EQ(kWhiteCColor, screen.context.getPixel(4, 4));

    // A source offset lands on the destination's corner.
    b.draw(&screen.context, CRect(30, 20, 33, 23), CPoint(10, 6));
    // With source offset (10, 6), buffer pixel (10, 6) lands on dest corner (30, 20) and (12, 8)
    // lands on (32, 22).
    b.drawPixel(10, 6, kRed);
    b.draw(&screen.context, CRect(30, 20, 33, 23), CPoint(10, 6));
    EXPECT_EQ(kRed, screen.context.getPixel(30, 20));
    EXPECT_EQ((CColor{0, 255, 0, 255}), screen.context.getPixel(32, 22));
}

// Every primitive leaves out its end coordinate: horizLine(y, x0, x1) writes x0 to x1 - 1,
// vertLine(x, y0, y1) writes y0 to y1 - 1, and drawLine leaves out its second point. Equal end
// points write nothing.
TEST(ZMRawBlit, PrimitivesWriteExactlyTheirPixels) {
    using Pixels = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::function<void(ZMRawBlit&)> draw;
        Pixels expected;
    };
    const auto span = [](int x0, int x1, int y) {
        Pixels p;
        for (int x = x0; x <= x1; ++x) {
            p.emplace_back(x, y);
        }
        return p;
    };
    // The cases show which end a line is walked from: the steep diagonal starts at its top point
    // (10, 0), and the shallow one starts at its left point (0, 4), so its right point (10, 0) is
    // the pixel left out.
    const auto line = [](int ax, int ay, int bx, int by) {
        return [=](ZMRawBlit& b) {
            CPoint a(ax, ay), c(bx, by);
            b.drawLine(a, c, kRed);
        };
    };
    const Case cases[] = {
        {"horizLine empty", [](ZMRawBlit& b) { b.horizLine(2, 3, 3, kRed); }, {}},
        {"horizLine 0..4", [](ZMRawBlit& b) { b.horizLine(2, 0, 4, kRed); }, span(0, 3, 2)},
        {"vertLine empty", [](ZMRawBlit& b) { b.vertLine(5, 7, 7, kRed); }, {}},
        {"vertLine 1..3", [](ZMRawBlit& b) { b.vertLine(5, 1, 3, kRed); }, {{5, 1}, {5, 2}}},
        {"flat line without its end", line(0, 5, 10, 5), span(0, 9, 5)},
        {"steep diagonal from its top",
         line(10, 0, 0, 10),
         {{10, 0}, {9, 1}, {8, 2}, {7, 3}, {6, 4}, {5, 5}, {4, 6}, {3, 7}, {2, 8}, {1, 9}}},
        {"shallow from its left end",
         line(10, 0, 0, 4),
         {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}, {7, 1}, {8, 1}, {9, 0}}},
        {"equal points", line(3, 3, 3, 3), {}},
        {"pixel", [](ZMRawBlit& b) { b.drawPixel(15, 11, kRed); }, {{15, 11}}},
    };
    ProbeScreen screen;
    for (const Case& c : cases) {
        ZMRawBlit b(13, 12);
        givePixels(b, screen);
        c.draw(b);
        const std::set<std::pair<int, int>> expected(c.expected.begin(), c.expected.end());
        // The scan covers all 16 columns of each row, the hidden ones included, so a stray write
        // anywhere fails. The drawPixel case at x = 15 deliberately writes a hidden column.
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool painted = expected.count({x, y}) != 0;
                EXPECT_EQ(painted ? probeWord(kRed) : kOpaqueBlack, b.getpixelColor(x, y))
                    << c.what << " at " << x << "," << y;
            }
        }
    }
}

// A weighted blend sets each colour channel to old x (1 - w) + colour x w and leaves alpha
// unchanged. With weight 0 the pixel stays as it was, and with weight 1 it takes the colour's
// channels but keeps alpha 77.
TEST(ZMRawBlit, BlendsMoveColourChannelsAndKeepAlpha) {
    const CColor start{200, 100, 50, 77};
    const CColor colour{0, 255, 10, 255};
    struct Case {
        const char* what;
        std::function<void(ZMRawBlit&)> blend;
        CColor expected;  // at (2, 1)
    };
    const Case cases[] = {
        // 200 x 0.75 = 150; 75 + 63.75 = 138.75; 37.5 + 2.5 = 40.
        {"pixel", [&](ZMRawBlit& b) { b.drawPixel(2, 1, colour, 0.25f); }, CColor{150, 138, 40, 77}},
        {"blended line",
         [&](ZMRawBlit& b) {
             // The line ends at (3, 1), which is left out, so only (2, 1) is blended.
             CPoint a(2, 1), e(3, 1);
             b.drawLineBlended(a, e, colour, 0.25f);
         },
         CColor{150, 138, 40, 77}},
        // The colour share is truncated first: 63 and 2.
        {"fade with colour", [&](ZMRawBlit& b) { b.fadeWithColor(colour, 0.25f); }, CColor{150, 138, 39, 77}},
        {"fade with colour, weight 0", [&](ZMRawBlit& b) { b.fadeWithColor(colour, 0.f); }, start},
        {"weight 1", [&](ZMRawBlit& b) { b.drawPixel(2, 1, colour, 1.f); }, CColor{0, 255, 10, 77}},
        {"fade with a buffer",
         [&](ZMRawBlit& b) {
             // Blending with a second buffer filled with the colour gives the same untruncated
             // result as the per-pixel blend, 40 rather than fadeWithColor's 39.
             ProbeScreen screen;
             ZMRawBlit other(8, 4);
             givePixels(other, screen);
             other.fill(colour);
             b.fadeWithRawBlit(&other, 0.25f);
         },
         CColor{150, 138, 40, 77}},
    };
    ProbeScreen screen;
    for (const Case& c : cases) {
        ZMRawBlit b(8, 4);
        givePixels(b, screen);
        b.fill(start);
        c.blend(b);
        EXPECT_EQ(probeWord(c.expected), b.getpixelColor(2, 1)) << c.what;
    }
}

// The fading frame over a 13 x 10 buffer (rows of 16) filled grey: ring i
// blended once with weight (rings - i) / (rings + 1), the right edge on the
// last hidden column.
TEST(ZMRawBlit, FadingFrameBlendsRingsFromTheOutsideIn) {
    const CColor grey{100, 100, 100, 255};
    const CColor colour{240, 0, 20, 255};
    const std::uint32_t g = probeWord(grey);
    // once(w) is grey blended a single time with the frame colour at weight w. With three rings,
    // the weights are 3/4, 2/4 and 1/4 from the outside in.
    const auto once = [&](float w) { return probeBlendWord(g, colour, w); };
    struct Probe {
        int x, y;
        std::uint32_t expected;
    };
    struct Case {
        unsigned rings;
        std::vector<Probe> probes;
    };
    // With no rings nothing changes. With one ring its weight is 1/1 x ... (1 - 0) / 2 = 0.5. Ring
    // 1 of three sits on column 14 and ring 2 on column 13, so the last visible column, 12, is
    // untouched.
    const Case cases[] = {
        {0, {{0, 0, g}, {5, 0, g}, {15, 5, g}}},
        {1, {{0, 0, once(0.5f)}, {5, 0, once(0.5f)}, {5, 9, once(0.5f)}, {15, 5, once(0.5f)}, {1, 1, g}, {12, 5, g}}},
        {3,
         {{0, 0, once(0.75f)},   // corner: one blend
          {5, 0, once(0.75f)},   // top edge
          {0, 5, once(0.75f)},   // left edge
          {15, 5, once(0.75f)},  // right edge, on the hidden column
          {5, 9, once(0.75f)},   // bottom edge
          {1, 1, once(0.5f)},
          {5, 1, once(0.5f)},
          {14, 4, once(0.5f)},
          {5, 2, once(0.25f)},
          {2, 7, once(0.25f)},
          {13, 7, once(0.25f)},
          {5, 3, g},
          {12, 5, g}}},  // the last visible column lies inside the rings
    };
    ProbeScreen screen;
    for (const Case& c : cases) {
        ZMRawBlit b(13, 10);
        givePixels(b, screen);
        b.fill(grey);
        b.drawFadingFrame(colour, c.rings);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(p.expected, b.getpixelColor(p.x, p.y)) << c.rings << " rings at " << p.x << "," << p.y;
        }
    }
    // Where a ring's top and bottom edges fall on the same row, it is blended twice.
    ZMRawBlit flat(13, 5);
    givePixels(flat, screen);
    flat.fill(grey);
    flat.drawFadingFrame(colour, 3);
    // In a buffer five rows high, ring 2's top edge (row 2) and bottom edge (row 5 - 1 - 2)
    // coincide, so row 2 is blended twice at 0.25. Ring 1 covers rows 1 and 3, each blended once.
    EXPECT_EQ(probeBlendWord(once(0.25f), colour, 0.25f), flat.getpixelColor(5, 2));
    EXPECT_EQ(once(0.5f), flat.getpixelColor(5, 1));
    // More rings than a low buffer has rows: the top and bottom edges of a
    // ring past the last row are skipped instead of written outside the
    // buffer (ASan watches); the rings that fit are drawn.
    ZMRawBlit low(13, 2);
    givePixels(low, screen);
    low.fill(grey);
    low.drawFadingFrame(colour, 10);
    EXPECT_NE(g, low.getpixelColor(5, 1));
}

// The byte form of calcCol interpolates all four channels, alpha included. Weight 1 gives the
// first colour and weight 0 the second.
TEST(ZMRawBlit, ColourFunctions) {
    const CColor a{10, 200, 30, 40}, b{250, 0, 130, 255};
    CColor out;
    calcCol(1.f, a, b, out);
    EXPECT_EQ(a, out);
    calcCol(0.f, a, b, out);
    EXPECT_EQ(b, out);
    // 10 + trunc(240 x 0.75) = 190; 200 + trunc(-200 x 0.75) = 50; 30 + 75; 40 + trunc(161.25).
    calcCol(0.25f, a, b, out);
    EXPECT_EQ((CColor{190, 50, 105, 201}), out);

    // The float overload takes three channels and sets alpha to 254 in both cases shown.
    const ZMFloatArray3 fa{10.f, 200.f, 30.f}, fb{250.f, 0.f, 130.f};
    calcCol(1.f, fa, fb, out);
    EXPECT_EQ((CColor{10, 200, 30, 254}), out);
    calcCol(0.25f, fa, fb, out);
    EXPECT_EQ((CColor{190, 50, 105, 254}), out);

    // multCol returns a scaled copy with truncation (127.5 becomes 127, 50.5 becomes 50) and keeps
    // alpha. The colour passed in is left unchanged.
    CColor c{255, 101, 0, 200};
    EXPECT_EQ((CColor{127, 50, 0, 200}), multCol(c, 0.5f));
    EXPECT_EQ((CColor{255, 101, 0, 200}), c);
    EXPECT_EQ((CColor{1, 2, 3, 4}), charToCol(1, 2, 3, 4));
    // Each argument keeps only its low byte: 0x1234 gives 0x34, -1 gives 0xFF, 256 gives 0 and 257
    // gives 1.
    EXPECT_EQ((CColor{0x34, 0xFF, 0, 1}), intToCol(0x1234, -1, 256, 257));

    ProbeScreen screen;
    ZMRawBlit buffer(8, 8);
    givePixels(buffer, screen);
    // The stored word is alpha + red x 256 + green x 65536 + blue x 16777216. Its bytes read in
    // memory order are alpha, red, green, blue, and charToIntCol builds the same word from the
    // four channels.
    buffer.drawPixel(3, 5, CColor{1, 2, 3, 4});
    EXPECT_EQ(4u + 1u * 256u + 2u * 65536u + 3u * 16777216u, buffer.getpixelColor(3, 5));
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.pixels + 5 * buffer.rowWidth + 3);
    EXPECT_EQ((std::vector<unsigned char>{4, 1, 2, 3}), std::vector<unsigned char>(bytes, bytes + 4));
    EXPECT_EQ(buffer.getpixelColor(3, 5), buffer.charToIntCol(1, 2, 3, 4));
}

}  // namespace
