#include "Shared/ZMLib/GUI/Slicer/ZMAudioDraw.h"

#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr CColor kBack{32, 53, 64, 255};
constexpr CColor kSelect{0, 0, 0, 255};
constexpr CColor kLine{135, 147, 153, 255};
constexpr CCoord kH = 40;  // middle row 20

// Rows of column x drawn in the line colour.
std::vector<CCoord> lineRows(COffscreenContext& image, CCoord x) {
    std::vector<CCoord> rows;
    for (CCoord y = 0; y < image.getHeight(); ++y)
        if (image.getPixel(x, y) == kLine)
            rows.push_back(y);
    return rows;
}

std::vector<CCoord> span(CCoord from, CCoord to) {
    std::vector<CCoord> rows;
    for (CCoord y = from; y < to; ++y)
        rows.push_back(y);
    return rows;
}

TEST(ZMAudioDraw, ColumnsLookAtEveryStrideSampleAndRunFromTheMiddle) {
    // 44100 frames in 441 pixels: 100 samples a column, every 8th looked at.
    std::vector<float> data(44100, 0.0f);
    data[100 * 100 + 8] = 1.0f;   // on the stride: column 100 reaches the top
    data[200 * 100 + 4] = 1.0f;   // between strides: column 200 stays flat
    data[300 * 100 + 16] = 0.5f;  // up to H - 30 = row 10
    data[360 * 100 + 0] = -0.5f;  // down to H - 10 = row 30
    data[360 * 100 + 8] = 0.25f;  // the larger magnitude wins
    ZMAudioDraw draw(kBack, kSelect, kLine);
    draw.preDraw(CRect(0, 0, 441, kH), data.data(), data.size(), nullptr, nullptr, -1, -1, nullptr);
    COffscreenContext& image = *draw.image();
    ASSERT_EQ(image.getWidth(), 441);
    // Up from the middle and back (row 20 is the line on to the next
    // column): the column covers the rows between.
    EXPECT_EQ(lineRows(image, 100), span(0, 21));
    EXPECT_EQ(lineRows(image, 300), span(10, 21));
    EXPECT_EQ(lineRows(image, 360), span(20, 30));
    // A spike between strides does not show; its column sits on the middle.
    EXPECT_EQ(lineRows(image, 200), span(20, 21));
}

TEST(ZMAudioDraw, LongStretchesDrawStrokesMirroredAboutTheMiddle) {
    // 44100 frames in 100 pixels: 441 samples a column, strokes.
    std::vector<float> data(44100, 0.0f);
    data[22148] = 0.5f;  // positive only, yet drawn below the middle too
    ZMAudioDraw draw(kBack, kSelect, kLine);
    draw.preDraw(CRect(0, 0, 100, kH), data.data(), data.size(), nullptr, nullptr, -1, -1, nullptr);
    COffscreenContext& image = *draw.image();
    const std::vector<CCoord> rows = lineRows(image, 50);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front(), 11);
    EXPECT_GE(rows.back(), 28);
    for (CCoord y = 11; y < 29; ++y)
        EXPECT_EQ(image.getPixel(50, y), kLine) << y;
    // The same spike in 441 pixels stays above the middle.
    draw.preDraw(CRect(0, 0, 441, kH), data.data(), data.size(), nullptr, nullptr, -1, -1, nullptr);
    EXPECT_EQ(lineRows(*draw.image(), 221), span(10, 21));
}

TEST(ZMAudioDraw, SelectionAndOverlaysCoverTheirRectangles) {
    auto selection = testsupport::probeStrip(1, 400, kH, true);
    auto frameOverlay = testsupport::probeStrip(2, 200, kH, true);
    ZMAudioDraw draw(kBack, kSelect, kLine);
    // Without data only the fill: background outside 50 ... 150, selection inside.
    draw.preDraw(CRect(0, 0, 200, kH), nullptr, 0, nullptr, nullptr, 50, 150, nullptr);
    COffscreenContext& image = *draw.image();
    for (CCoord x = 0; x < 200; ++x)
        for (CCoord y : {0, 20, 39})
            ASSERT_EQ(image.getPixel(x, y), x >= 50 && x < 150 ? kSelect : kBack) << x << "," << y;
    // The selection overlay lies 4 pixels in from each side of the selection.
    draw.preDraw(CRect(0, 0, 200, kH), nullptr, 0, nullptr, selection.get(), 50, 150, nullptr);
    EXPECT_EQ(image.getPixel(53, 10), kSelect);
    EXPECT_EQ(testsupport::spotAt(image, 54, 10), (testsupport::PictureSpot{1, 0}));
    EXPECT_EQ(testsupport::spotAt(image, 145, 39), (testsupport::PictureSpot{1, 91}));
    EXPECT_EQ(image.getPixel(146, 10), kSelect);
    // The frame overlay covers the whole image.
    draw.preDraw(CRect(0, 0, 200, kH), nullptr, 0, nullptr, selection.get(), 50, 150, frameOverlay.get());
    EXPECT_EQ(testsupport::spotAt(image, 0, 0), (testsupport::PictureSpot{2, 0}));
    EXPECT_EQ(testsupport::spotAt(image, 199, 39), (testsupport::PictureSpot{2, 199}));
    // No selection: background only; the image follows the rect's size.
    draw.preDraw(CRect(10, 10, 130, 30), nullptr, 0, nullptr, selection.get(), -1, -1, nullptr);
    ASSERT_EQ(draw.image()->getWidth(), 120);
    ASSERT_EQ(draw.image()->getHeight(), 20);
    for (CCoord x = 0; x < 120; ++x)
        ASSERT_EQ(draw.image()->getPixel(x, 7), kBack) << x;
}

}  // namespace
