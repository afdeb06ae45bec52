// The curve renderer's multi-curve renderers (curves from the caller,
// composited over the image) and its two alternative renderers.
#include "tests/support/gui/CurveProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using testsupport::alphaAt;
using testsupport::columnAlphas;
using testsupport::columnAlphaSum;
using testsupport::CurveRenderer;
using testsupport::imageBytes;
using testsupport::premultiplied;
using testsupport::Rgba;
using testsupport::rgbaAt;

TEST(ZMBufferAlphaMulti, AFlatThickCurveLaysTwoRowsAndSpreadsNothing) {
    CurveRenderer p(12, 30);
    std::vector<float> heights(7, 10.25f);  // columns 2 to 7 and the one after
    p.r.drawBufferLineWidth2Multi(2, 8, heights.data());
    std::vector<int> line(30, 0);
    line[10] = 191;  // 255 - 0.25 x 255
    line[11] = 63;   // 0.25 x 255
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(x >= 2 && x < 8 ? line : std::vector<int>(30, 0), columnAlphas(p.r, x)) << x;
    }
}

TEST(ZMBufferAlphaMulti, TheSlopeProfileFallsByOneOverTheRise) {
    CurveRenderer p(4, 30);
    float heights[2] = {10.f, 12.5f};
    p.r.drawBufferLineWidth2Multi(0, 1, heights);
    const float expected[4] = {1.f, 0.6f, 0.2f, 0.f};  // k = 3, then the closing 0
    for (int q = 0; q < 4; ++q) {
        EXPECT_NEAR(expected[q], p.r.slopeProfile[static_cast<std::size_t>(q)], 1e-5f) << q;
    }
}

TEST(ZMBufferAlphaMulti, ACurveDrawnOverAnotherIsCompositedOverItWhereTheyCross) {
    // Two thick curves crossing near column 10: every pixel of both drawn is
    // the first's pixel with the second painted over it at the second's own
    // coverage.
    const CColor red{220, 30, 30, 255}, blue{30, 60, 230, 255};
    std::vector<float> rising(22), falling(22);
    for (int i = 0; i < 22; ++i) {
        rising[static_cast<std::size_t>(i)] = 5.f + static_cast<float>(i);
        falling[static_cast<std::size_t>(i)] = 25.f - static_cast<float>(i);
    }
    for (float thickness : {0.5f, 1.5f}) {
        CurveRenderer first(21, 32), second(21, 32), both(21, 32);
        for (CurveRenderer* p : {&first, &second, &both}) {
            p->r.thickness = thickness;
        }
        first.r.setGraphColor(red);
        first.r.drawBufferLineWidth2Multi(0, 21, rising.data());
        second.r.setGraphColor(blue);
        second.r.drawBufferLineWidth2Multi(0, 21, falling.data());
        both.r.setGraphColor(red);
        both.r.drawBufferLineWidth2Multi(0, 21, rising.data());
        both.r.setGraphColor(blue);
        both.r.drawBufferLineWidth2Multi(0, 21, falling.data());
        int crossings = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 21; ++x) {
                const Rgba under = rgbaAt(first.r, x, y);
                unsigned char expected[4] = {static_cast<unsigned char>(under[0]), static_cast<unsigned char>(under[1]),
                                             static_cast<unsigned char>(under[2]),
                                             static_cast<unsigned char>(under[3])};
                ZMBufferAlpha::composite(expected, blue, alphaAt(second.r, x, y));
                EXPECT_EQ((Rgba{expected[0], expected[1], expected[2], expected[3]}), rgbaAt(both.r, x, y))
                    << thickness << " at " << x << "," << y;
                crossings += under[3] != 0 && alphaAt(second.r, x, y) != 0;
            }
        }
        EXPECT_GT(crossings, 0) << thickness;
    }
}

TEST(ZMBufferAlphaMulti, EnergyTails) {
    // Upward for a slope above 0, downward otherwise; the energy starts at
    // the thickness below slope 1, at 1 from slope 3, between them in
    // between, and falls by 1 / slope per pair of rows.
    struct Case {
        float slope, level, thickness;
        int edge;
        std::vector<std::pair<int, int>> rows;  // row, alpha
        int bound;
    };
    const Case cases[] = {
        // Slope 0 counts as 0.0001: one pair only, downward.
        {0.f, 10.5f, 0.5f, 0, {{10, 79}, {9, 79}, {8, 0}}, 8},
        {0.f, 10.f, 1.5f, 0, {{10, 0}, {9, 95}, {8, 0}}, 8},  // even with a start energy of 1.5
        // Slope 2, thickness 0.5: energy 0.75, shape 0.84375.
        {2.f, 10.f, 0.5f, 0, {{11, 215}, {12, 87}, {13, 0}, {14, 0}}, 14},
        // Slope 5: energy 1, falling 0.2 per row.
        {5.f, 10.f, 0.5f, 40, {{11, 255}, {12, 224}, {13, 183}, {14, 132}, {15, 71}, {16, 0}}, 17},
        // The first row above the image: nothing.
        {1.f, 29.f, 0.5f, 0, {{29, 0}}, 31},
    };
    for (const Case& c : cases) {
        CurveRenderer p(4, 30);
        EXPECT_EQ(c.bound, p.r.energyGradient(c.slope, c.level, 2, 4, 30, c.thickness, c.edge)) << c.slope;
        for (const auto& [row, alpha] : c.rows) {
            EXPECT_EQ(alpha, alphaAt(p.r, 2, row)) << c.slope << " row " << row;
        }
        EXPECT_EQ(0, columnAlphaSum(p.r, 1)) << c.slope;
        // The same tail into the first coverage column.
        std::fill(p.r.coverage[0].begin(), p.r.coverage[0].end(), 0);
        EXPECT_EQ(c.bound, p.r.energyGradientMulti(c.slope, c.level, 0, 0, 30, c.thickness, c.edge)) << c.slope;
        for (const auto& [row, alpha] : c.rows) {
            EXPECT_EQ(alpha, p.r.coverage[0][static_cast<std::size_t>(row)]) << c.slope << " row " << row;
        }
    }
}

TEST(ZMBufferAlphaMulti, TheThinCurveFillsBelowItselfAtTheFillAlpha) {
    // A flat curve at 0.5 of 41 rows sits on row 20, its tails on 19 and 21.
    for (std::int32_t style : {ZMBufferAlpha::kNoFill, ZMBufferAlpha::kFillUnder}) {
        CurveRenderer p(10, 41);
        p.r.fillStyle = style;
        p.r.setFillColor(CColor{0, 200, 0, 255}, 50);
        std::vector<float> heights(11, 0.5f);
        p.r.updateImageMulti(0, 10, heights.data());
        for (int x : {0, 5, 9}) {
            for (int y = 0; y < 19; ++y) {
                ASSERT_EQ(style == ZMBufferAlpha::kFillUnder ? 50 : 0, alphaAt(p.r, x, y)) << style << " " << x;
            }
            EXPECT_GT(alphaAt(p.r, x, 20), 200) << style;
            EXPECT_EQ(0, alphaAt(p.r, x, 23)) << style;
        }
    }
    // With a gradient per row each row below takes its own entry, painted
    // over the clear image.
    CurveRenderer p(10, 41);
    p.r.fillStyle = ZMBufferAlpha::kFillUnder;
    p.r.setFillColor(CColor{0, 200, 0, 255}, 200);
    p.r.setFillColorRight(CColor{200, 0, 100, 255}, 60);
    p.r.setFillMode(ZMBufferAlpha::kGradientRows);
    std::vector<float> heights(11, 0.5f);
    p.r.updateImageMulti(0, 10, heights.data());
    for (int y : {0, 1, 9, 18}) {
        const CColor entry = p.r.fillGradient[static_cast<std::size_t>(y)];
        unsigned char expected[4] = {0, 0, 0, 0};
        ZMBufferAlpha::composite(expected, entry, entry.alpha);
        EXPECT_EQ((Rgba{expected[0], expected[1], expected[2], expected[3]}), rgbaAt(p.r, 4, y)) << y;
    }
}

TEST(ZMBufferAlphaMulti, TheFlatFillPaintsLikeTheFillOfEachColumn) {
    // The flat fill under the thin curve is painted row by row; a column
    // gradient of one colour takes the fill of each column instead. Over a
    // background of every kind of pixel (clear, any alpha, colour above
    // alpha), in runs of equal pixels of every length and start, both give
    // the same image, for fills of any colour and alpha.
    constexpr int kW = 64, kH = 90;
    std::vector<unsigned char> background(static_cast<std::size_t>(kW) * kH * 4);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (std::size_t i = 0; i < background.size(); i += 4) {
        if (i % (kW * 4) == 0 || next() % 3 == 0) {
            const bool clear = next() % 4 == 0;
            for (std::size_t b = 0; b < 4; ++b) {
                background[i + b] = clear ? 0 : static_cast<unsigned char>(next());
            }
        } else {
            std::copy_n(&background[i - 4], 4, &background[i]);
        }
    }
    // A sagging curve with steep ends, lower in the middle than at its ends.
    std::vector<float> heights(kW + 1);
    for (int i = 0; i <= kW; ++i) {
        const float t = static_cast<float>(i) / kW - 0.5f;
        heights[static_cast<std::size_t>(i)] = 0.15f + 3.2f * t * t;
    }
    // Red 250 at alpha 42 over alpha 49 divides 10496 by exactly 82.
    const CColor fills[] = {{255, 255, 255, 255}, {250, 120, 80, 255}, {0, 0, 0, 255}, {17, 250, 3, 255}};
    for (const CColor& fill : fills) {
        for (unsigned char alpha : {1, 42, 50, 128, 254, 255}) {
            CurveRenderer flat(kW, kH), perColumn(kW, kH);
            for (CurveRenderer* p : {&flat, &perColumn}) {
                std::copy(background.begin(), background.end(), p->r.pixels);
                p->r.fillStyle = ZMBufferAlpha::kFillUnder;
                p->r.setGraphColor(CColor{90, 30, 220, 255});
                p->r.setFillColor(fill, alpha);
                p->r.setFillColorRight(fill, alpha);
            }
            perColumn.r.setFillMode(ZMBufferAlpha::kGradientColumns);
            flat.r.updateImageMulti(0, kW, heights.data());
            perColumn.r.updateImageMulti(0, kW, heights.data());
            ASSERT_EQ(imageBytes(perColumn.r), imageBytes(flat.r))
                << int(fill.red) << "," << int(fill.green) << "," << int(fill.blue) << " alpha " << int(alpha);
        }
    }
}

TEST(ZMBufferAlphaMulti, TheAlternativeThickRendererGivesEveryColumnTwoPixels) {
    CurveRenderer p(20, 30);
    p.flat(10.3f);
    p.r.drawBufferLineWidth2Single(0, 20);
    for (int x : {1, 10, 18}) {
        EXPECT_EQ(510, columnAlphaSum(p.r, x)) << x;
    }
    // 178 on row 10, 332 shown as 255 on row 11, 77 on row 12; premultiplied.
    EXPECT_EQ(premultiplied(CColor{200, 100, 50, 178}), rgbaAt(p.r, 4, 10));
    EXPECT_EQ(77, alphaAt(p.r, 4, 12));
    // A steep rise spreads into the neighbours: more than the run itself.
    CurveRenderer steep(20, 40);
    steep.setHeights([](int i) { return i < 10 ? 5.f : 25.f; });
    steep.r.drawBufferLineWidth2Single(0, 20);
    EXPECT_GT(columnAlphaSum(steep.r, 8), 510);
    EXPECT_GT(columnAlphaSum(steep.r, 10), 510);
}

TEST(ZMBufferAlphaMulti, TheAlternativeThinRendererDrawsATwoPixelLineWithTails) {
    CurveRenderer p(10, 41);
    p.flat(0.5f);
    p.r.updateImage(0, 10);
    std::vector<int> expected(41, 0);
    expected[19] = 159;  // the downward tail: shape(0.5) x 255
    expected[20] = 255;  // the line
    expected[21] = 159;  // the upward tail
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(expected, columnAlphas(p.r, x)) << x;
    }
    EXPECT_EQ(premultiplied(CColor{200, 100, 50, 159}), rgbaAt(p.r, 3, 19));
}

}  // namespace
