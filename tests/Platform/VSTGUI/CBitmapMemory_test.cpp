// Bitmaps with pixel memory of their own: zeroed at first, and what is
// written into the memory is what the next draw shows.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CBitmapMemory, AWordWrittenIntoANewBitmapsMemoryShowsWhenItIsDrawn) {
    CBitmap bitmap(CPoint(5, 3));
    ASSERT_TRUE(bitmap.isLoaded());
    EXPECT_EQ(5, bitmap.getWidth());
    EXPECT_EQ(3, bitmap.getHeight());
    unsigned char* memory = bitmap.getMemory();
    ASSERT_NE(nullptr, memory);
    EXPECT_TRUE(std::all_of(memory, memory + 5 * 3 * 4, [](unsigned char b) { return b == 0; }));

    // Zeroed memory is fully transparent: a draw leaves the screen as it was.
    COffscreenContext screen(nullptr, 10, 10, kWhiteCColor, true);
    bitmap.draw(&screen, CRect(2, 2, 7, 5));
    EXPECT_EQ(kWhiteCColor, screen.getPixel(3, 3));

    // Pixel (4, 2): alpha, red, green, blue in memory.
    unsigned char* p = memory + (2 * 5 + 4) * 4;
    p[0] = 255, p[1] = 10, p[2] = 20, p[3] = 30;
    bitmap.draw(&screen, CRect(2, 2, 7, 5));
    EXPECT_EQ((CColor{10, 20, 30, 255}), screen.getPixel(6, 4));
    EXPECT_EQ(kWhiteCColor, screen.getPixel(5, 4));
    // A later change shows at the next draw too.
    p[1] = 200;
    bitmap.draw(&screen, CRect(2, 2, 7, 5));
    EXPECT_EQ((CColor{200, 20, 30, 255}), screen.getPixel(6, 4));
}

TEST(CBitmapMemory, OnlyBitmapsMadeWithASizeHaveMemory) {
    CBitmap refused(CPoint(0, 4));
    EXPECT_FALSE(refused.isLoaded());
    EXPECT_EQ(nullptr, refused.getMemory());
    const unsigned char rgba[4] = {1, 2, 3, 255};
    CBitmap decoded(rgba, 1, 1);
    EXPECT_EQ(nullptr, decoded.getMemory());
}

}  // namespace
