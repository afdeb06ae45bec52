// The image: the picture it chooses, geometry from its floats, tiles,
// alpha, clicks, hover and the home rect.
#include "Shared/ZMLib/GUI/Controls/ZMImage.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FrameRig;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

// An offset of 10.7 moves the rect by 10, from 20 to 30. The scale moves the right edge by the
// truncated sum 10.7 + 5.5 = 16.2, so from 40 to 56. sourceY 4.9 picks row 4. An offset of -3
// moves the left edge to 17.
TEST(ZMImage, FloatsMoveStretchAndRecutThePicture) {
    FrameRig rig;
    struct Case {
        float offsetX, scaleX, sourceY;
        CRect rect;
        std::int64_t sourceRow;
    };
    const Case cases[] = {
        {10.7f, 0.f, 0.f, CRect(30, 20, 50, 30), 0},
        {10.7f, 5.5f, 0.f, CRect(30, 20, 56, 30), 0},  // right edge int(16.2) further
        {0.f, 0.f, 4.9f, CRect(20, 20, 40, 30), 4},
        {-3.f, 0.f, 0.f, CRect(17, 20, 37, 30), 0},
    };
    for (const Case& c : cases) {
        float ox = c.offsetX, sx = c.scaleX, sy = c.sourceY;
        ZMImage image(CRect(20, 20, 40, 30), nullptr, 0, rig.frame, nullptr, nullptr);
        image.externOffsetX = &ox;
        image.externScaleX = &sx;
        image.externSourceY = &sy;
        image.update(nullptr);
        EXPECT_EQ(c.rect, image.getViewSize()) << c.offsetX << " " << c.scaleX;
        EXPECT_EQ(c.sourceRow, image.sourceY);
        // Frozen, a change of the floats is not followed.
        image.frozen = true;
        ox += 50.f;
        image.update(nullptr);
        EXPECT_EQ(c.rect, image.getViewSize());
    }
}

TEST(ZMImage, DrawsTheChosenPictureFromItsSourceOffset) {
    auto picture = probeStrip(2, 20, 20);
    auto hover = probeStrip(3, 20, 20);
    struct Case {
        CBitmap* bitmap;
        CBitmap* hoverBitmap;
        bool hovered;
        float source;
        PictureSpot spot;
    };
    // Hovered with a hover picture, id 3 is drawn. With no picture, the hover picture is drawn
    // anyway. Hovered without a hover picture, the plain picture stays and nothing turns dirty.
    // Source 5 shows row 5. Source -1 draws nothing.
    const Case cases[] = {
        {picture.get(), hover.get(), false, 0.f, {2, 0}}, {picture.get(), hover.get(), true, 0.f, {3, 0}},
        {nullptr, hover.get(), false, 0.f, {3, 0}},       {picture.get(), nullptr, true, 0.f, {2, 0}},
        {picture.get(), nullptr, false, 5.f, {2, 5}},     {picture.get(), nullptr, false, -1.f, {-1, -1}},
    };
    for (const Case& c : cases) {
        FrameRig rig;
        float source = c.source;
        ZMImage image(CRect(0, 0, 10, 10), nullptr, 0, rig.frame, c.bitmap, c.hoverBitmap);
        image.externSourceY = &source;
        image.update(nullptr);
        CPoint p(1, 1);
        if (c.hovered) {
            // Dirty is cleared first, so the check after entering shows whether the hover asked
            // for a redraw.
            image.setDirty(false);
            EXPECT_EQ(kMouseEventHandled, image.onMouseEntered(p, 0));
            EXPECT_EQ(c.hoverBitmap != nullptr, image.isDirty());
            EXPECT_EQ(-1, image.showInfoAt);  // no hover information armed
        }
        COffscreenContext out(nullptr, 10, 10, kWhiteCColor);
        image.draw(&out);
        EXPECT_EQ(c.spot, spotAt(out, 1, 0)) << c.source;
        image.onMouseExited(p, 0);
        EXPECT_FALSE(image.hover);
        EXPECT_EQ(-1, image.hideInfoAt);
    }
}

TEST(ZMImage, TilesRepeatTheSourceAndStepsThatDoNotAdvanceDrawNothing) {
    auto columns = probeStrip(2, 40, 10, true);
    struct Case {
        int step;
        std::vector<std::pair<int, int>> columnAt;  // x, picture column (-1 nothing)
    };
    // Step 30 over the 100-wide view starts tiles at 0, 30, 60 and 90, with the picture column
    // equal to x minus the tile start. The last tile is cut at 100, so it is 10 wide. A negative
    // step draws nothing.
    const Case cases[] = {
        {30, {{0, 0}, {29, 29}, {30, 0}, {60, 0}, {90, 0}, {99, 9}}},  // four tiles, the last 10 wide
        {-5, {{0, -1}, {50, -1}}},
    };
    for (const Case& c : cases) {
        ZMImage image(CRect(0, 0, 100, 10), nullptr, 0, nullptr, columns.get(), nullptr);
        image.tileStep = c.step;
        COffscreenContext out(nullptr, 110, 10, kWhiteCColor);
        image.draw(&out);
        for (const auto& [x, col] : c.columnAt) {
            EXPECT_EQ(col, spotAt(out, x, 5).row) << c.step << " at " << x;
        }
        // x 100 lies outside the view and stays blank even though the context is wider.
        EXPECT_EQ(-1, spotAt(out, 100, 5).id);
    }
    // drawRect cuts the same picture, moving the source by the clipped amount.
    ZMImage image(CRect(10, 0, 50, 10), nullptr, 0, nullptr, columns.get(), nullptr);
    COffscreenContext out(nullptr, 60, 10, kWhiteCColor);
    // The view starts at 10 and the update rect at 25, so 15 columns are cut off and x 25 shows
    // picture column 15.
    image.drawRect(&out, CRect(25, 0, 60, 10));
    EXPECT_EQ(-1, spotAt(out, 24, 5).id);
    EXPECT_EQ(15, spotAt(out, 25, 5).row);
}

TEST(ZMImage, AlphaTakesTheLowByteOfItsFloat) {
    auto picture = probeStrip(200, 10, 10);
    float alpha = 300.f;  // 44 after the low byte
    ZMImage image(CRect(0, 0, 10, 10), nullptr, 0, nullptr, picture.get(), nullptr);
    image.alphaBlend = true;
    image.externAlpha = &alpha;
    COffscreenContext out(nullptr, 10, 10, kBlackCColor);
    image.draw(&out);
    // The picture's red value 200 over black, scaled by 44/255, comes to about 34, with one step
    // of slack for rounding.
    EXPECT_NEAR(200 * 44 / 255, out.getPixel(1, 1).red, 1);
}

TEST(ZMImage, OnlyAClickableImageSwallowsClicks) {
    FrameRig rig;
    std::vector<std::string> log;
    auto* behind = new testsupport::ProbeControl(CRect(0, 0, 50, 50), "behind", &log, rig.frame);
    behind->downAnswer = kMouseEventHandled;
    rig.frame->addView(behind);
    auto* image = new ZMImage(CRect(0, 0, 50, 50), nullptr, 0, rig.frame, nullptr, nullptr);
    image->setMouseEnabled(true);  // directly in the frame it must be mouse-enabled too
    rig.frame->addView(image);
    CPoint p(10, 10);
    rig.frame->onMouseDown(p, kLButton);
    rig.frame->onMouseUp(p, kLButton);
    // A non-clickable image lets both the press and the release reach the control behind it.
    EXPECT_EQ((std::vector<std::string>{"behind down", "behind up"}), log);
    image->clickable = true;
    log.clear();
    // The corner point (50,50) counts as a hit on the clickable image.
    EXPECT_TRUE(image->hitTest(CPoint(50, 50)));
    EXPECT_EQ(kMouseEventHandled, rig.frame->onMouseDown(p, kLButton));
    rig.frame->onMouseUp(p, kLButton);
    EXPECT_TRUE(log.empty());
}

TEST(ZMImage, MovingItsContainerMovesTheHomeRect) {
    FrameRig rig;
    auto* box = new ZMViewContainer(CRect(0, 0, 100, 100), nullptr, 0, rig.frame);
    auto* image = new ZMImage(CRect(0, 0, 10, 10), nullptr, 0, rig.frame, nullptr, nullptr);
    box->addControl(image, 5, 5);
    rig.frame->addView(box);
    box->setViewSize(CRect(40, 40, 140, 140));
    // Placed at (5,5) in a container moved to (40,40), the image's home rect is at (45,45). The
    // offset of 3 then moves the image from that home.
    EXPECT_EQ(CRect(45, 45, 55, 55), image->getHomeRect());
    float dx = 3.f;
    image->externOffsetX = &dx;
    image->update(nullptr);
    EXPECT_EQ(CRect(48, 45, 58, 55), image->getViewSize());
}

}  // namespace
