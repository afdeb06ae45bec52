// The bitmap sized by its owner: an opaque black surface in the byte order
// asked for, kept while the size stays, shown by the kit bitmap.
#include "Shared/ZMLib/GUI/Raster/ZMBitmap.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ZMBitmap, SizedOpaqueBlackInTheByteOrderAsked) {
    ZMBitmap bitmap;
    EXPECT_EQ(nullptr, bitmap.surface);
    EXPECT_EQ(nullptr, bitmap.memory());
    EXPECT_EQ(0, bitmap.getWidth());
    struct Case {
        bool alphaLast;
        std::array<unsigned char, 4> black;
    };
    for (const Case& c : {Case{true, {0, 0, 0, 255}}, Case{false, {255, 0, 0, 0}}}) {
        bitmap.setSize(nullptr, 5, 3, c.alphaLast);
        ASSERT_NE(nullptr, bitmap.surface);
        EXPECT_EQ(c.alphaLast, bitmap.surface->isAlphaLast());
        EXPECT_EQ(5, bitmap.getWidth());
        EXPECT_EQ(3, bitmap.getHeight());
        const unsigned char* m = bitmap.memory();
        for (int i = 0; i < 15; ++i) {
            ASSERT_EQ(c.black, (std::array<unsigned char, 4>{m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}))
                << c.alphaLast << " " << i;
        }
    }
}

TEST(ZMBitmap, ASurfaceStaysWhileTheSizeStays) {
    ZMBitmap bitmap;
    bitmap.setSize(nullptr, 4, 4, true);
    COffscreenContext* first = bitmap.surface;
    unsigned char* m = bitmap.memory();
    m[0] = 77;
    bitmap.setSize(nullptr, 4, 4, true);
    EXPECT_EQ(first, bitmap.surface);
    EXPECT_EQ(77, bitmap.memory()[0]);
    // What is written into the memory is what the kit bitmap draws.
    m[0] = 0, m[1] = 200, m[2] = 0, m[3] = 255;
    COffscreenContext screen(nullptr, 8, 8, kWhiteCColor, true);
    bitmap.draw(&screen, CRect(2, 2, 6, 6));
    EXPECT_EQ((CColor{0, 200, 0, 255}), screen.getPixel(2, 2));
    EXPECT_EQ((CColor{0, 0, 0, 255}), screen.getPixel(3, 2));
    // A new size or byte order: a new black surface.
    bitmap.setSize(nullptr, 4, 6, true);
    EXPECT_EQ(6, bitmap.getHeight());
    EXPECT_EQ(0, bitmap.memory()[1]);
    bitmap.setSize(nullptr, 4, 6, false);
    EXPECT_FALSE(bitmap.surface->isAlphaLast());
    // Nothing a side: no surface.
    for (int w : {0, -3}) {
        bitmap.setSize(nullptr, w, 6, true);
        EXPECT_EQ(nullptr, bitmap.surface);
        EXPECT_EQ(0, bitmap.getWidth());
        EXPECT_FALSE(bitmap.isLoaded());
    }
}

}  // namespace
