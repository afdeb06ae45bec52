#include "Platform/VSTGUI/CDrawContext.h"

#include <gtest/gtest.h>

#include <array>

namespace coffscreencontext_test {
namespace {

constexpr CColor kBlack{0, 0, 0, 255};

TEST(COffscreenContext, MemoryHoldsPremultipliedPixelsInTheFlagsByteOrder) {
    struct Case {
        bool alphaLast;
        std::array<unsigned char, 4> opaque;     // (10, 20, 30, 255)
        std::array<unsigned char, 4> halfWhite;  // white at alpha 128
    };
    const Case cases[] = {
        {false, {255, 10, 20, 30}, {128, 128, 128, 128}},
        {true, {10, 20, 30, 255}, {128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        COffscreenContext off(nullptr, 2, 2, CColor{10, 20, 30, 255}, c.alphaLast);
        off.clearRect(CRect(1, 1, 2, 2));
        off.setFillColor(CColor{255, 255, 255, 128});
        off.drawRect(CRect(1, 1, 2, 2), kDrawFilled);
        unsigned char* m = off.getMemory();
        EXPECT_EQ(c.opaque, (std::array<unsigned char, 4>{m[0], m[1], m[2], m[3]})) << c.alphaLast;
        const unsigned char* last = m + (1 * 2 + 1) * 4;
        EXPECT_EQ(c.halfWhite, (std::array<unsigned char, 4>{last[0], last[1], last[2], last[3]})) << c.alphaLast;
    }
}

TEST(COffscreenContext, MemoryAndDrawingStayInStep) {
    for (bool alphaLast : {false, true}) {
        COffscreenContext off(nullptr, 4, 3, kBlack, alphaLast);
        unsigned char* m = off.getMemory();
        // A pixel written into memory shows when the image is copied ...
        unsigned char* p = m + (2 * 4 + 3) * 4;
        const unsigned char green[4] = {0, 255, 0, 255};
        const unsigned char argb[4] = {255, 0, 255, 0};
        std::copy(alphaLast ? green : argb, (alphaLast ? green : argb) + 4, p);
        // A colour above its alpha is limited to it, in memory too.
        unsigned char* over = m + (1 * 4 + 1) * 4;
        const unsigned char redOver[4] = {200, 0, 0, 100};
        const unsigned char argbRedOver[4] = {100, 200, 0, 0};
        std::copy(alphaLast ? redOver : argbRedOver, (alphaLast ? redOver : argbRedOver) + 4, over);
        COffscreenContext dest(nullptr, 4, 3, kBlack, true);
        off.copyFrom(&dest, CRect(0, 0, 4, 3));
        EXPECT_EQ((CColor{0, 255, 0, 255}), dest.getPixel(3, 2)) << alphaLast;
        const unsigned char redLimited[4] = {100, 0, 0, 100};
        const unsigned char argbRedLimited[4] = {100, 100, 0, 0};
        EXPECT_TRUE(std::equal(over, over + 4, alphaLast ? redLimited : argbRedLimited)) << alphaLast;
        // ... and a fill shows in memory, through the pointer already handed out.
        off.setFillColor(CColor{0, 0, 255, 255});
        off.drawRect(CRect(0, 0, 1, 1), kDrawFilled);
        const unsigned char blue[4] = {0, 0, 255, 255};
        const unsigned char argbBlue[4] = {255, 0, 0, 255};
        EXPECT_TRUE(std::equal(m, m + 4, alphaLast ? blue : argbBlue)) << alphaLast;
        EXPECT_EQ(m, off.getMemory());
    }
}

// A 3 x 4 picture whose pixel (x, y) has red 10 x x + 1 and green 10 x y + 1.
void paintRamp(COffscreenContext& src) {
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) {
            src.setFillColor(
                CColor{static_cast<std::uint8_t>(10 * x + 1), static_cast<std::uint8_t>(10 * y + 1), 0, 255});
            src.drawRect(CRect(x, y, x + 1, y + 1), kDrawFilled);
        }
    }
}

TEST(COffscreenContext, CopyFromPlacesTheSourceOffsetClipsAndFlips) {
    COffscreenContext src(nullptr, 3, 4, kBlack, true);
    paintRamp(src);
    struct Case {
        CRect destination;
        CPoint srcOffset;
        bool flip;
        CPoint probe;    // destination pixel
        int red, green;  // expected source pixel (x, y) as 10x+1, 10y+1; -1: untouched
    };
    const Case cases[] = {
        {CRect(5, 5, 8, 9), CPoint(0, 0), false, CPoint(5, 5), 1, 1},
        {CRect(5, 5, 8, 9), CPoint(0, 0), false, CPoint(7, 8), 21, 31},
        {CRect(5, 5, 7, 7), CPoint(1, 2), false, CPoint(5, 5), 11, 21},
        {CRect(5, 5, 7, 7), CPoint(1, 2), false, CPoint(7, 5), -1, -1},  // right of the destination
        {CRect(5, 5, 8, 9), CPoint(0, 0), true, CPoint(5, 5), 1, 31},
        {CRect(5, 5, 8, 9), CPoint(0, 0), true, CPoint(6, 8), 11, 1},
        {CRect(5, 5, 8, 7), CPoint(0, 2), true, CPoint(5, 5), 1, 31},
    };
    for (const Case& c : cases) {
        COffscreenContext dest(nullptr, 12, 12, CColor{200, 200, 200, 255}, true);
        const CCoord flip = c.flip ? c.destination.top + c.destination.bottom : -1;
        src.copyFrom(&dest, c.destination, c.srcOffset, flip);
        const CColor got = dest.getPixel(c.probe.x, c.probe.y);
        if (c.red < 0) {
            EXPECT_EQ((CColor{200, 200, 200, 255}), got);
        } else {
            EXPECT_EQ((CColor{static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green), 0, 255}), got)
                << c.probe.x << "," << c.probe.y << " flip " << c.flip;
        }
    }
}

TEST(COffscreenContext, CopyIsOpaqueAndHoldsTheDestinationsClip) {
    COffscreenContext src(nullptr, 4, 4, CColor{0, 0, 0, 0}, true);
    COffscreenContext dest(nullptr, 4, 4, CColor{200, 0, 0, 255}, true);
    dest.setClipRect(CRect(0, 0, 2, 4));
    src.copyFrom(&dest, CRect(0, 0, 4, 4));
    EXPECT_EQ(kTransparentCColor, dest.getPixel(1, 1));  // transparent replaces, not blends
    EXPECT_EQ((CColor{200, 0, 0, 255}), dest.getPixel(2, 1));
}

}  // namespace

namespace {

TEST(COffscreenContext, CopyOverBlendsByThePremultipliedAlpha) {
    // Source pixels: opaque blue, blue at alpha 128 (premultiplied 0, 0,
    // 128), clear. Destination: opaque red.
    COffscreenContext src(nullptr, 3, 1, CColor{0, 0, 0, 0}, true);
    unsigned char* m = src.getMemory();
    const unsigned char pixels[12] = {0, 0, 255, 255, 0, 0, 128, 128, 0, 0, 0, 0};
    std::copy(pixels, pixels + 12, m);
    struct Case {
        CCopyMode mode;
        CColor expected[3];
    };
    const Case cases[] = {
        {kCopyOpaque, {{0, 0, 255, 255}, {0, 0, 128, 128}, {0, 0, 0, 0}}},
        {kCopyOver, {{0, 0, 255, 255}, {100, 0, 128, 255}, {200, 0, 0, 255}}},
    };
    for (const Case& c : cases) {
        COffscreenContext dest(nullptr, 3, 1, CColor{200, 0, 0, 255}, true);
        src.copyFrom(&dest, CRect(0, 0, 3, 1), CPoint(0, 0), -1, c.mode);
        for (int x = 0; x < 3; ++x) {
            const CColor got = dest.getPixel(x, 0);
            // Cairo rounds the blend; one step either way is the same colour.
            EXPECT_NEAR(c.expected[x].red, got.red, 1) << c.mode << " " << x;
            EXPECT_EQ(c.expected[x].green, got.green) << c.mode << " " << x;
            EXPECT_NEAR(c.expected[x].blue, got.blue, 1) << c.mode << " " << x;
            EXPECT_EQ(c.expected[x].alpha, got.alpha) << c.mode << " " << x;
        }
    }
}

TEST(COffscreenContext, AStripOfAFlippedCopyLandsWhereTheWholeCopyPutsIt) {
    // A 3 x 4 picture copied flipped into the view rect (5, 2, 8, 6), whole
    // and in horizontal and vertical strips with their offsets in the view:
    // each strip equals the whole copy inside the strip and leaves the rest.
    COffscreenContext src(nullptr, 3, 4, kBlack, true);
    paintRamp(src);
    const CRect view(5, 2, 8, 6);
    const CColor untouched{200, 200, 200, 255};
    COffscreenContext whole(nullptr, 12, 12, untouched, true);
    src.copyFrom(&whole, view, CPoint(0, 0), view.top + view.bottom);
    EXPECT_EQ((CColor{1, 31, 0, 255}), whole.getPixel(5, 2));  // the picture's last row on top
    const CRect strips[] = {CRect(5, 2, 8, 3), CRect(5, 5, 8, 6), CRect(5, 3, 8, 5), CRect(6, 2, 7, 6)};
    for (const CRect& strip : strips) {
        COffscreenContext part(nullptr, 12, 12, untouched, true);
        src.copyFrom(&part, strip, CPoint(strip.left - view.left, strip.top - view.top), view.top + view.bottom);
        for (CCoord y = 0; y < 12; ++y) {
            for (CCoord x = 0; x < 12; ++x) {
                const bool inside = x >= strip.left && x < strip.right && y >= strip.top && y < strip.bottom;
                EXPECT_EQ(inside ? whole.getPixel(x, y) : untouched, part.getPixel(x, y))
                    << strip.top << "-" << strip.bottom << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace

}  // namespace coffscreencontext_test
