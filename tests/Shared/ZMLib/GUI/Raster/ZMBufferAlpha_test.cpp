// The curve renderer: coverage of the line, spreading of steep parts, the
// fills and their gradients, the compositing step and the pixel operations.
#include "tests/support/gui/CurveProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using testsupport::alphaAt;
using testsupport::columnAlphas;
using testsupport::columnAlphaSum;
using testsupport::CurveRenderer;
using testsupport::kCurveLine;
using testsupport::premultiplied;
using testsupport::Rgba;
using testsupport::rgbaAt;

TEST(ZMBufferAlpha, ALineCoversOnePixelPlusItsRiseAndItsThickness) {
    // Every column carries (|rise| + 1 + thickness) x 255 of coverage; a
    // flat curve at 10.25 puts 382 on rows 10 and 11 only.
    struct Case {
        float start, risePerColumn;
        int column;
        int sum;
    };
    const Case cases[] = {{10.25f, 0.f, 7, 382}, {10.f, 0.f, 7, 382}, {10.f, 0.5f, 5, 509}};
    for (const Case& c : cases) {
        CurveRenderer p(20, 30);
        p.setHeights([&c](int i) { return c.start + c.risePerColumn * static_cast<float>(i); });
        p.r.transferBufferToImage();
        EXPECT_EQ(c.sum, columnAlphaSum(p.r, c.column)) << c.start << " " << c.risePerColumn;
    }
    CurveRenderer p(20, 30);
    p.flat(10.25f);
    p.r.transferBufferToImage();
    std::vector<int> expected(30, 0);
    expected[10] = expected[11] = 191;
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(expected, columnAlphas(p.r, x)) << x;
    }
    // Finished pixels are premultiplied (fill style 0 in the line step).
    EXPECT_EQ((Rgba{200 * 191 >> 8, 100 * 191 >> 8, 50 * 191 >> 8, 191}), rgbaAt(p.r, 4, 10));
}

// Draws only column 19 of a step from 10 to 10 + rise at column 20 and
// answers the coverage it spread into columns 18 (previous) and 20 (next):
// the first accumulator and the third after one column.
struct Spread {
    std::vector<int> previous, next;
    int total() const {
        return std::accumulate(previous.begin(), previous.end(), 0) + std::accumulate(next.begin(), next.end(), 0);
    }
    static int lowest(const std::vector<int>& rows) {
        for (std::size_t y = 0; y < rows.size(); ++y) {
            if (rows[y] != 0) {
                return static_cast<int>(y);
            }
        }
        return -1;
    }
};

Spread spreadOfStep(float from, float to, float thickness) {
    CurveRenderer p(40, 30);
    p.setHeights([from, to](int i) { return i < 20 ? from : to; });
    p.r.thickness = thickness;
    p.r.drawBufferLineWidth2VARIANT(19, 20);
    return Spread{std::vector<int>(p.r.coverage[0].begin(), p.r.coverage[0].end()),
                  std::vector<int>(p.r.coverage[2].begin(), p.r.coverage[2].end())};
}

TEST(ZMBufferAlpha, SteepStepsSpreadTheirCoverageIntoBothNeighbours) {
    // Per spread row the two shares add up to the spread weight (less their
    // truncations): 255 from a rise of 2 rows on, (rise - 1) x 255 below it,
    // nothing below 1 row.
    struct Case {
        float rise;
        int spreadRows;
        float weight;
    };
    const Case cases[] = {{3.f, 3, 255.f}, {1.5f, 1, 127.5f}, {0.5f, 0, 0.f}};
    for (const Case& c : cases) {
        const Spread s = spreadOfStep(10.f, 10.f + c.rise, 0.5f);
        EXPECT_LE(s.total(), static_cast<int>(c.spreadRows * c.weight)) << c.rise;
        EXPECT_GE(s.total(), static_cast<int>(c.spreadRows * (c.weight - 2.f))) << c.rise;
        if (c.spreadRows > 0) {
            EXPECT_GT(Spread::lowest(s.previous), 0) << c.rise;
            EXPECT_GT(Spread::lowest(s.next), 0) << c.rise;
        }
    }
}

TEST(ZMBufferAlpha, AThicknessOfAlmostOnePixelShiftsTheSharesByARow) {
    // The run starts on row 11. From thickness 0.98 on, a rising segment's
    // share of the next column lands a row lower and that of the previous
    // column a row higher; a falling one the reverse.
    struct Case {
        float from, to, thickness;
        int previousRow, nextRow;
    };
    const Case cases[] = {
        {10.f, 13.f, 0.5f, 11, 11},
        {10.f, 13.f, 1.f, 12, 10},
        {13.f, 10.f, 0.5f, 11, 11},
        {13.f, 10.f, 1.f, 10, 12},
    };
    for (const Case& c : cases) {
        const Spread s = spreadOfStep(c.from, c.to, c.thickness);
        EXPECT_EQ(c.previousRow, Spread::lowest(s.previous)) << c.from << "->" << c.to << " " << c.thickness;
        EXPECT_EQ(c.nextRow, Spread::lowest(s.next)) << c.from << "->" << c.to << " " << c.thickness;
    }
}

TEST(ZMBufferAlpha, CompositingPaintsOverInIntegers) {
    // (c, a) the pixel's colour byte and alpha, k the colour painted with
    // alpha al.
    struct Case {
        int c, a, k, al;
        int outColour, outAlpha;
    };
    const Case cases[] = {
        {200, 255, 100, 128, 148, 254},
        {0, 0, 100, 128, 100, 128},
        {0, 0, 101, 128, 100, 128},  // 101 x 128 = 12928 loses its low 8 bits: 12800 / 128
        {90, 60, 10, 0, 90, 60},     // alpha 0 paints nothing
    };
    for (const Case& c : cases) {
        unsigned char pixel[4] = {static_cast<unsigned char>(c.c), 0, 0, static_cast<unsigned char>(c.a)};
        ZMBufferAlpha::composite(pixel, CColor{static_cast<std::uint8_t>(c.k), 0, 0, 0}, c.al);
        EXPECT_EQ(c.outColour, pixel[0]) << c.c << " " << c.a << " " << c.k << " " << c.al;
        EXPECT_EQ(c.outAlpha, pixel[3]) << c.c << " " << c.a << " " << c.k << " " << c.al;
    }
    // Every pixel alpha and paint alpha, colour bytes across their range
    // (the third shifted by the pixel's alpha, so it takes every value): the
    // formula exactly.
    for (int a = 0; a < 256; ++a) {
        for (int al = 1; al < 256; ++al) {
            const int out = al + (255 - al) * a / 256;
            for (int k = 0; k < 256; k += 7) {
                const int c[3] = {k, (k * 7 + a) & 0xFF, (al * 3 + k) & 0xFF};
                const int paint[3] = {k, 255 - k, (k + a) & 0xFF};
                unsigned char pixel[4] = {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                          static_cast<unsigned char>(c[2]), static_cast<unsigned char>(a)};
                ZMBufferAlpha::composite(pixel,
                                         CColor{static_cast<std::uint8_t>(paint[0]),
                                                static_cast<std::uint8_t>(paint[1]),
                                                static_cast<std::uint8_t>(paint[2]), 0},
                                         al);
                for (int i = 0; i < 3; ++i) {
                    const int expected =
                        std::min(((c[i] * a / 256) * (255 - al)) / 256 + ((paint[i] * al) & ~0xFF) / out, 255);
                    ASSERT_EQ(expected, pixel[i]) << "c " << c[i] << " a " << a << " k " << paint[i] << " al " << al;
                }
                ASSERT_EQ(out, pixel[3]) << a << " " << al;
            }
        }
    }
    // fillRect composites the same way, at the colour's own alpha.
    CurveRenderer p(4, 4);
    unsigned char* px = p.r.pixels + (2 * 4 + 1) * 4;
    px[0] = 200, px[3] = 255;
    p.r.fillRect(CPoint(1, 2), CPoint(2, 3), CColor{100, 0, 0, 128});
    EXPECT_EQ((Rgba{148, 0, 0, 254}), rgbaAt(p.r, 1, 2));
    EXPECT_EQ((Rgba{0, 0, 0, 0}), rgbaAt(p.r, 2, 2));
}

TEST(ZMBufferAlpha, FillUnderTheCurve) {
    // Curve at 20 on 40 rows: rows 0 to 19 the premultiplied fill colour,
    // the line's full row blended with the fill behind it, the rest of the
    // line premultiplied, nothing above.
    CurveRenderer p(30, 40);
    p.r.fillStyle = ZMBufferAlpha::kFillUnder;
    p.r.setFillColor(CColor{100, 150, 200, 255}, 128);
    p.flat(20.f);
    p.r.transferBufferToImage();
    for (int x : {0, 15, 29}) {
        for (int y = 0; y < 20; ++y) {
            ASSERT_EQ((Rgba{50, 75, 100, 128}), rgbaAt(p.r, x, y)) << x << "," << y;
        }
        // Row 20: coverage 255, the line colour with a trace of the fill.
        EXPECT_EQ((Rgba{((100 + 255 * 200) / 256) * 255 / 256, ((150 + 255 * 100) / 256) * 255 / 256,
                        ((200 + 255 * 50) / 256) * 255 / 256, 255}),
                  rgbaAt(p.r, x, 20))
            << x;
        EXPECT_EQ(premultiplied(CColor{200, 100, 50, 127}), rgbaAt(p.r, x, 21)) << x;
        EXPECT_EQ(0, alphaAt(p.r, x, 22)) << x;
    }
}

TEST(ZMBufferAlpha, FillToTheMiddleRow) {
    // 40 rows, middle row 20: a curve above it is filled from row 19 up, one
    // below it from row 18 down; the other rows stay empty.
    struct Case {
        float curve;
        int firstFilled, lastFilled;
    };
    const Case cases[] = {{30.f, 19, 29}, {8.f, 10, 18}};
    for (const Case& c : cases) {
        CurveRenderer p(30, 40);
        p.r.fillStyle = ZMBufferAlpha::kFillToMiddle;
        p.r.setFillColor(CColor{100, 150, 200, 255}, 128);
        p.flat(c.curve);
        p.r.transferBufferToImage();
        const int line = static_cast<int>(c.curve);
        for (int y = 0; y < 40; ++y) {
            const Rgba got = rgbaAt(p.r, 12, y);
            if (y >= c.firstFilled && y <= c.lastFilled) {
                EXPECT_EQ((Rgba{50, 75, 100, 128}), got) << c.curve << " row " << y;
            } else if (y != line && y != line + 1) {
                EXPECT_EQ((Rgba{0, 0, 0, 0}), got) << c.curve << " row " << y;
            } else {
                EXPECT_NE(0, got[3]) << c.curve << " row " << y;
                EXPECT_LE(got[0], got[3]) << c.curve << " row " << y;  // premultiplied
            }
        }
    }
}

TEST(ZMBufferAlpha, FillGradientsAreBuiltOnceFromTheColoursOfTheMoment) {
    const CColor f{200, 0, 0, 255}, s{0, 0, 200, 255};
    struct Case {
        std::int32_t fillStyle;
        unsigned mode;
        std::size_t entries;
        std::vector<std::pair<std::size_t, CColor>> probes;
    };
    const Case cases[] = {
        // Columns: f on the left, almost s on the right.
        {ZMBufferAlpha::kFillUnder, 1, 20, {{0, f}, {10, CColor{100, 0, 99, 255}}}},
        // Rows about the middle for style 2: f on row 5, s on rows 0 and 9.
        {ZMBufferAlpha::kFillToMiddle,
         2,
         10,
         {{5, f}, {0, s}, {9, s}, {4, CColor{160, 0, 39, 255}}, {6, CColor{160, 0, 39, 255}}}},
        // Rows from the bottom for other styles.
        {ZMBufferAlpha::kFillUnder, 2, 10, {{0, f}, {5, CColor{100, 0, 99, 255}}}},
        {ZMBufferAlpha::kFillUnder, 3, 0, {}},
    };
    for (const Case& c : cases) {
        CurveRenderer p(20, 10);
        p.r.fillStyle = c.fillStyle;
        p.r.setFillColor(f, 255);
        p.r.setFillColorRight(s, 255);
        p.r.setFillMode(c.mode);
        ASSERT_EQ(c.entries, p.r.fillGradient.size()) << c.mode;
        for (const auto& [entry, colour] : c.probes) {
            EXPECT_EQ(colour, p.r.fillGradient[entry]) << c.mode << " entry " << entry;
        }
        // The same mode again keeps the gradient, new colours or not.
        const std::vector<CColor> before = p.r.fillGradient;
        p.r.setFillColor(CColor{1, 2, 3, 4}, 4);
        p.r.setFillMode(c.mode);
        EXPECT_EQ(before, p.r.fillGradient) << c.mode;
    }
}

TEST(ZMBufferAlpha, ARowGradientFillsEachRowWithItsEntry) {
    CurveRenderer p(10, 20);
    p.r.fillStyle = ZMBufferAlpha::kFillUnder;
    p.r.setFillColor(CColor{200, 0, 0, 255}, 255);
    p.r.setFillColorRight(CColor{0, 0, 200, 255}, 255);
    p.r.setFillMode(ZMBufferAlpha::kGradientRows);
    p.flat(15.f);
    p.r.transferBufferToImage();
    for (int y : {0, 7, 14}) {
        EXPECT_EQ(premultiplied(p.r.fillGradient[static_cast<std::size_t>(y)]), rgbaAt(p.r, 3, y)) << y;
    }
}

TEST(ZMBufferAlpha, PixelOperations) {
    CurveRenderer p(6, 5);
    const auto paint = [&p](int x, int y, Rgba v) {
        unsigned char* px = p.r.pixels + (y * 6 + x) * 4;
        for (int k = 0; k < 4; ++k) {
            px[k] = static_cast<unsigned char>(v[static_cast<std::size_t>(k)]);
        }
    };
    // premult(first, end) leaves clear pixels; premult(column, rows) takes
    // every pixel of its rows.
    paint(1, 1, Rgba{200, 100, 50, 128});
    paint(2, 1, Rgba{200, 100, 50, 0});
    p.r.premult(1, 3);
    EXPECT_EQ((Rgba{100, 50, 25, 128}), rgbaAt(p.r, 1, 1));
    EXPECT_EQ((Rgba{200, 100, 50, 0}), rgbaAt(p.r, 2, 1));
    p.r.premult(2, 1, 2);
    EXPECT_EQ((Rgba{0, 0, 0, 0}), rgbaAt(p.r, 2, 1));
    // drawVertLine: both ends included, either order; alpha's low 8 bits.
    p.r.drawVertLine(4, 3, 1, 255 + 256);
    EXPECT_EQ((std::vector<int>{0, 255, 255, 255, 0}), columnAlphas(p.r, 4));
    p.r.drawVertLine(5, 0, 4, 256);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), columnAlphas(p.r, 5));
    // clearAlpha zeroes whole pixels of its columns only.
    p.r.clearAlpha(1, 2);
    EXPECT_EQ((Rgba{0, 0, 0, 0}), rgbaAt(p.r, 1, 1));
    EXPECT_EQ(255, alphaAt(p.r, 4, 2));
}

TEST(ZMBufferAlpha, ThinLines) {
    // Each column of a shallow line shares 255 between two rows; a steep one
    // covers every row it crosses; backwards draws nothing.
    struct Case {
        CPoint from, to;
        int column;
        int minSum, rowsCovered;
    };
    const Case cases[] = {
        {CPoint(0, 2), CPoint(10, 7), 5, 255, 2},
        {CPoint(0, 0), CPoint(3, 15), 1, 5 * 255, 5},
        {CPoint(6, 2), CPoint(6, 9), 6, 0, 0},
        {CPoint(8, 2), CPoint(2, 9), 4, 0, 0},
    };
    for (const Case& c : cases) {
        CurveRenderer p(12, 20);
        p.r.lineTo(c.from, c.to);
        const std::vector<int> column = columnAlphas(p.r, c.column);
        const int covered = static_cast<int>(std::count_if(column.begin(), column.end(), [](int a) { return a; }));
        EXPECT_GE(columnAlphaSum(p.r, c.column), c.minSum) << c.to.x;
        EXPECT_EQ(c.rowsCovered, covered) << c.to.x;
        if (c.rowsCovered == 0) {
            EXPECT_EQ(std::vector<unsigned char>(12 * 20 * 4, 0), testsupport::imageBytes(p.r));
        }
    }
}

TEST(ZMBufferAlpha, ANewHeightReplacesTheCoverageColumns) {
    CurveRenderer p(10, 20);
    p.r.setDimension(10, 35);
    EXPECT_EQ(38u, p.r.coverage[1].size());
    EXPECT_EQ(38u, p.r.slopeProfile.size());
    // The bitmap keeps its size: nothing is drawn until it is resized too.
    p.flat(15.f);
    p.r.transferBufferToImage();
    EXPECT_EQ(std::vector<unsigned char>(10 * 20 * 4, 0),
              std::vector<unsigned char>(p.r.pixels, p.r.pixels + 10 * 20 * 4));
    p.flat(25.f);
    p.r.resize(nullptr, 10, 35);
    p.r.transferBufferToImage();
    EXPECT_EQ(382, columnAlphaSum(p.r, 3));
}

}  // namespace
