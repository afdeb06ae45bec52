#include "Platform/VSTGUI/CDrawContext.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// A picture whose pixels all differ, translucent and premultiplied, with a
// clear column: written into memory, alpha last.
void paintTranslucentRamp(COffscreenContext& src, CCoord w, CCoord h) {
    unsigned char* m = src.getMemory();
    for (CCoord y = 0; y < h; ++y) {
        for (CCoord x = 0; x < w; ++x) {
            unsigned char* p = m + (y * w + x) * 4;
            const auto a = static_cast<unsigned char>(x == 1 ? 0 : 90 + 20 * y + 7 * x);
            p[0] = static_cast<unsigned char>(a * (x + 1) / 8);
            p[1] = static_cast<unsigned char>(a * (y + 1) / 8);
            p[2] = static_cast<unsigned char>(a / 3);
            p[3] = a;
        }
    }
}

TEST(COffscreenContext, AnOverCopyLandsWhereAnOpaqueCopyLandsWithOffsetClipAndFlip) {
    // Over a clear destination an over copy leaves exactly what an opaque
    // copy writes: both must take the same pixels to the same places, with
    // the destination's offset and clip, flipped or not, whole and in
    // strips with their offsets in the view.
    COffscreenContext src(nullptr, 5, 6, kBlack, true);
    paintTranslucentRamp(src, 5, 6);
    const CRect view(4, 3, 9, 9);
    struct Case {
        CRect part;
        bool flip;
    };
    const Case cases[] = {
        {view, false}, {view, true}, {CRect(4, 3, 9, 5), true}, {CRect(6, 5, 8, 9), true}, {CRect(2, 1, 7, 6), false},
    };
    for (const Case& c : cases) {
        const CCoord flip = c.flip ? view.top + view.bottom : -1;
        const CPoint offset(c.part.left - view.left, c.part.top - view.top);
        COffscreenContext opaque(nullptr, 14, 14, CColor{0, 0, 0, 0}, true);
        COffscreenContext over(nullptr, 14, 14, CColor{0, 0, 0, 0}, true);
        for (COffscreenContext* dest : {&opaque, &over}) {
            dest->setOffset(CPoint(2, 1));
            dest->setClipRect(CRect(6, 4, 11, 9));
        }
        src.copyFrom(&opaque, c.part, offset, flip, kCopyOpaque);
        src.copyFrom(&over, c.part, offset, flip, kCopyOver);
        int painted = 0;
        for (CCoord y = 0; y < 14; ++y) {
            for (CCoord x = 0; x < 14; ++x) {
                EXPECT_EQ(opaque.getPixel(x, y), over.getPixel(x, y))
                    << c.part.left << "," << c.part.top << " flip " << c.flip << " at " << x << "," << y;
                painted += opaque.getPixel(x, y).alpha != 0 ? 1 : 0;
            }
        }
        EXPECT_GT(painted, 0) << c.part.left << "," << c.part.top;
    }
}

TEST(COffscreenContext, AnOverCopyRoundsEachKeptByteToNearest) {
    // Each byte becomes source + destination x (255 - source alpha) / 255,
    // rounded to nearest (destination (200, 100, 0)): 200 x 127 / 255 = 99.6
    // gives 100, 100 x 127 / 255 = 49.8 gives 50, 200 x 191 / 255 = 149.8
    // gives 150, 100 x 191 / 255 = 74.9 gives 75; clear leaves the
    // destination, opaque replaces it.
    struct Case {
        std::array<unsigned char, 4> source;  // premultiplied, alpha last
        CColor expected;
    };
    const Case cases[] = {
        {{0, 0, 128, 128}, {100, 50, 128, 255}},
        {{10, 20, 30, 64}, {160, 95, 30, 255}},
        {{0, 0, 0, 0}, {200, 100, 0, 255}},
        {{1, 2, 3, 255}, {1, 2, 3, 255}},
    };
    for (const Case& c : cases) {
        COffscreenContext src(nullptr, 1, 1, CColor{0, 0, 0, 0}, true);
        std::copy(c.source.begin(), c.source.end(), src.getMemory());
        COffscreenContext dest(nullptr, 1, 1, CColor{200, 100, 0, 255}, true);
        src.copyFrom(&dest, CRect(0, 0, 1, 1), CPoint(0, 0), -1, kCopyOver);
        EXPECT_EQ(c.expected, dest.getPixel(0, 0)) << int{c.source[3]};
    }
}

}  // namespace

namespace {

TEST(COffscreenContext, WideMemoryIsTakenPixelByPixelWithColoursLimitedToAlpha) {
    // Nine pixels a row (taken several at a time and one by one), every
    // pixel its own red, green, blue and alpha; some colours above alpha,
    // which the image and the memory take limited to it.
    constexpr CCoord w = 9, h = 2;
    for (bool alphaLast : {false, true}) {
        COffscreenContext off(nullptr, w, h, kBlack, alphaLast);
        unsigned char* m = off.getMemory();
        const auto colours = [](CCoord x, CCoord y) {
            const auto a = static_cast<std::uint8_t>(120 + 15 * x + 3 * y);
            return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 13 + y), static_cast<std::uint8_t>(90 + y),
                                               static_cast<std::uint8_t>(x == 4 ? 250 : 60 - x), a};
        };
        for (CCoord y = 0; y < h; ++y) {
            for (CCoord x = 0; x < w; ++x) {
                const auto c = colours(x, y);
                unsigned char* p = m + (y * w + x) * 4;
                const unsigned char ordered[4] = {c[0], c[1], c[2], c[3]};
                const unsigned char first[4] = {c[3], c[0], c[1], c[2]};
                std::copy(alphaLast ? ordered : first, (alphaLast ? ordered : first) + 4, p);
            }
        }
        for (CCoord y = 0; y < h; ++y) {
            for (CCoord x = 0; x < w; ++x) {
                const auto c = colours(x, y);
                const CColor expected{std::min(c[0], c[3]), std::min(c[1], c[3]), std::min(c[2], c[3]), c[3]};
                EXPECT_EQ(expected, off.getPixel(x, y)) << alphaLast << " at " << x << "," << y;
                const unsigned char* p = m + (y * w + x) * 4 + (alphaLast ? 0 : 1);
                EXPECT_EQ(expected.blue, p[2]) << alphaLast << " memory at " << x << "," << y;
            }
        }
    }
}

}  // namespace

}  // namespace coffscreencontext_test
