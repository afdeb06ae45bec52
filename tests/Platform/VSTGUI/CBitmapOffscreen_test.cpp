// Bitmaps that show an offscreen context: they answer its size and draw what
// its memory holds.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"

#include <gtest/gtest.h>

namespace {

// A bitmap that keeps its pixels in a context of its own, as a library
// bitmap sized by its owner does.
class ShowingBitmap : public CBitmap {
public:
    ShowingBitmap() : CBitmap(CPoint(0, 0)) {}
    ~ShowingBitmap() override { showOffscreen(nullptr); }
    void show(COffscreenContext* context) { showOffscreen(context); }
};

TEST(CBitmapOffscreen, ShowsTheContextsSizeAndWhatItsMemoryHolds) {
    ShowingBitmap bitmap;
    EXPECT_FALSE(bitmap.isLoaded());
    struct Case {
        bool alphaLast;
        unsigned char bytes[4];  // green, opaque, in the byte order
    };
    const Case cases[] = {{false, {255, 0, 200, 0}}, {true, {0, 200, 0, 255}}};
    for (const Case& c : cases) {
        COffscreenContext picture(nullptr, 4, 2, CColor{0, 0, 0, 255}, c.alphaLast);
        bitmap.show(&picture);
        ASSERT_TRUE(bitmap.isLoaded());
        EXPECT_EQ(4, bitmap.getWidth());
        EXPECT_EQ(2, bitmap.getHeight());
        EXPECT_EQ(nullptr, bitmap.getMemory());
        unsigned char* m = picture.getMemory();
        std::copy(c.bytes, c.bytes + 4, m + (1 * 4 + 3) * 4);  // pixel (3, 1)
        COffscreenContext screen(nullptr, 10, 10, kWhiteCColor, true);
        bitmap.draw(&screen, CRect(2, 2, 6, 4));
        EXPECT_EQ((CColor{0, 200, 0, 255}), screen.getPixel(5, 3)) << c.alphaLast;
        EXPECT_EQ((CColor{0, 0, 0, 255}), screen.getPixel(2, 2)) << c.alphaLast;
        EXPECT_EQ(kWhiteCColor, screen.getPixel(6, 3)) << c.alphaLast;
        bitmap.show(nullptr);
    }
    EXPECT_FALSE(bitmap.isLoaded());
    EXPECT_EQ(0, bitmap.getWidth());
}

}  // namespace
