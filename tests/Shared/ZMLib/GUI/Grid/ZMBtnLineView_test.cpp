// The button line view: frames by value (with and without drawZeroFrame),
// the highlight and its redraw, a late strip loaded at the first draw, and
// the click, drag, right-button, radio and wheel rules with their
// notifications and undo entries.
#include "Shared/ZMLib/GUI/Grid/ZMBtnLineView.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/support/KitPictures.h"
#include "tests/support/PicturePixels.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gridviews::CountingListener;
using gridviews::MenuProbe;
using gridviews::Rig;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

// 8 buttons of 10 x 10 pixels in an 80 x 10 view; a strip of 4 frames.
struct LineRig {
    // An 8-button line; the highlight test later switches currentRow to 1, so the line holds more
    // than one row.
    explicit LineRig(float maxValue = 1.f)
        : line(&rig.info, true),
          strip(probeStrip(9, 10, 40)),
          view(new ZMBtnLineView(CRect(0, 0, 80, 10), &listener, 6, rig.frame())) {
        line.maxValue = maxValue;
        line.init(8, 2);
        view->line = &line;
        view->bitmap = strip.get();
        // With undoMode 1, each click, drag or right-button gesture below leaves exactly one undo
        // entry.
        view->undoMode = 1;
    }
    ~LineRig() { view->forget(); }
    // Presses at height 5, the middle of the 10-pixel row; x picks the button at 10 pixels each,
    // so x 25 is button 2.
    CMouseEventResult down(CCoord x, long b = kLButton) {
        CPoint p(x, 5);
        return view->onMouseDown(p, b);
    }
    void move(CCoord x, long b = kLButton) {
        CPoint p(x, 5);
        view->onMouseMoved(p, b);
    }
    void up(CCoord x) {
        CPoint p(x, 5);
        view->onMouseUp(p, 0);
    }
    // Reads the current row, so the helper follows any change to currentRow.
    std::vector<float> values() const {
        std::vector<float> out;
        for (std::uint64_t i = 0; i < 8; ++i) {
            out.push_back(line.getValue(line.currentRow, i));
        }
        return out;
    }
    // Writes all 8 entries of the current row; v must hold at least 8 values.
    void set(std::vector<float> v) {
        for (std::uint64_t i = 0; i < 8; ++i) {
            line.setValue(line.currentRow, i, v[i]);
        }
    }

    // Members are built in declaration order: rig comes first because line is built from rig.info,
    // and listener comes before view takes its address.
    Rig rig;
    ZMBtnLine line;
    CountingListener listener;
    testsupport::StripPtr strip;
    ZMBtnLineView* view;
};

using Values = std::vector<float>;

TEST(ZMBtnLineView, ButtonsShowTheFrameOfTheirValue) {
    LineRig r(3.f);
    r.set({0, 1, 2, 3, 0, 0, 0, 0});
    struct Case {
        bool zeroFrame;
        std::vector<int> rows;  // the strip row at the top of buttons 0 ... 3; -1 none
    };
    // Without drawZeroFrame, value 0 draws nothing and value v shows frame v - 1 (row (v - 1) *
    // 10); with it, value v shows frame v, so value 3 shows row 30.
    const Case cases[] = {{false, {-1, 0, 10, 20}}, {true, {0, 10, 20, 30}}};
    for (const Case& c : cases) {
        r.view->drawZeroFrame = c.zeroFrame;
        COffscreenContext image(nullptr, 80, 10, kWhiteCColor);
        // Reset before each draw, so each mode's draw is checked for overruns on its own.
        CBitmap::resetOverrunCount();
        r.view->draw(&image);
        for (int i = 0; i < 4; ++i) {
            const PictureSpot expected = c.rows[static_cast<std::size_t>(i)] < 0
                                             ? PictureSpot{-1, -1}
                                             : PictureSpot{9, c.rows[static_cast<std::size_t>(i)]};
            // x i * 10 + 5 is the middle of button i, and y 0 its top row.
            EXPECT_EQ(expected, spotAt(image, i * 10 + 5, 0)) << c.zeroFrame << " " << i;
        }
        EXPECT_EQ(0, CBitmap::overrunCount());
    }
    // The highlighted button from the highlight strip; a change of the
    // highlight or the row redraws at the next tick.
    auto highlight = probeStrip(10, 10, 40);
    r.view->highlightBitmap = highlight.get();
    r.view->drawZeroFrame = false;
    r.line.highlightStep = 2;
    COffscreenContext image(nullptr, 80, 10, kWhiteCColor);
    r.view->draw(&image);
    // Button 2 (value 2) shows row 10 of the highlight strip, while button 1 (value 1) still shows
    // row 0 of the normal strip.
    EXPECT_EQ((PictureSpot{10, 10}), spotAt(image, 25, 0));
    EXPECT_EQ((PictureSpot{9, 0}), spotAt(image, 15, 0));
    // The first tick takes in the current state; once dirty is cleared, a second tick with nothing
    // changed must leave the view clean.
    r.view->update(nullptr);
    r.view->setDirty(false);
    r.view->update(nullptr);
    EXPECT_FALSE(r.view->isDirty());
    r.line.highlightStep = 3;
    r.view->update(nullptr);
    EXPECT_TRUE(r.view->isDirty());
    r.view->setDirty(false);
    r.line.currentRow = 1;
    r.view->update(nullptr);
    EXPECT_TRUE(r.view->isDirty());
}

TEST(ZMBtnLineView, ALateStripIsLoadedAtTheFirstDraw) {
    testsupport::TempDir dir;
    // A 10 x 20 picture with id 11, loaded below as a strip of 2 frames.
    const auto pixels = testsupport::picturePixels(11, 10, 20);
    ASSERT_TRUE(testsupport::writePicture(dir.file("buttons.png"), testsupport::PictureFormat::Png, 10, 20, pixels));
    // The resource folders are global, so the old list is saved here and put back after the inner
    // scope has destroyed the rig.
    const std::vector<std::string> saved = CBitmap::getResourceFolders();
    CBitmap::setResourceFolders({dir.path()});
    {
        LineRig r;  // every button 0: nothing to draw
        testsupport::StripPtr late(new CBitmap(CResourceDescription("buttons.png"), 2));
        r.view->bitmap = late.get();
        EXPECT_FALSE(late->isLoaded());
        COffscreenContext image(nullptr, 80, 10, kWhiteCColor);
        r.view->draw(&image);
        // The first draw loads the strip even though every button is 0 and nothing is drawn.
        EXPECT_TRUE(late->isLoaded());
        r.line.setValue(0, 4, 1.f);
        r.view->draw(&image);
        // Button 4 at value 1 shows frame 0, row 0 of the loaded picture, at x 45.
        EXPECT_EQ((PictureSpot{11, 0}), spotAt(image, 45, 0));
    }
    CBitmap::setResourceFolders(saved);
}

TEST(ZMBtnLineView, ClicksDragsAndRightButtons) {
    struct Case {
        const char* what;
        float maxValue;
        Values before;
        long buttons;
        std::vector<CCoord> path;  // press, moves; the release at the last
        Values afterPress, afterRelease;
        int notices;  // with notifyEachChange
    };
    // Trace of the second case: the press at 25 toggles button 2 to 0, and that new state 0 is
    // painted over every button passed on the way to 45 and back to 5; buttons 1, 2 and 4 change
    // (three notices), button 0 is already 0, and button 5 is never passed.
    const Case cases[] = {
        {"on/off: toggled at the press, not again at the release",
         1.f,
         {0, 0, 0, 0, 0, 0, 0, 0},
         kLButton,
         {25},
         {0, 0, 1, 0, 0, 0, 0, 0},
         {0, 0, 1, 0, 0, 0, 0, 0},
         1},
        {"on/off: the new state painted, the pressed one left",
         1.f,
         {0, 1, 1, 0, 1, 1, 0, 0},
         kLButton,
         {25, 45, 5},
         {0, 1, 0, 0, 1, 1, 0, 0},
         {0, 0, 0, 0, 0, 1, 0, 0},
         3},
        {"maxValue 3: stepped at the release",
         3.f,
         {0, 0, 3, 0, 0, 0, 0, 0},
         kLButton,
         {25},
         {0, 0, 3, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0},
         1},
        {"maxValue 3: 1 steps to 2",
         3.f,
         {0, 0, 1, 0, 0, 0, 0, 0},
         kLButton,
         {25},
         {0, 0, 1, 0, 0, 0, 0, 0},
         {0, 0, 2, 0, 0, 0, 0, 0},
         1},
        {"maxValue 3: the old value painted, the pressed one kept",
         3.f,
         {0, 0, 2, 0, 3, 1, 0, 0},
         kLButton,
         {25, 55},
         {0, 0, 2, 0, 3, 1, 0, 0},
         {0, 0, 2, 2, 2, 2, 0, 0},
         1},
        {"right click clears",
         3.f,
         {0, 0, 2, 0, 0, 0, 0, 0},
         kRButton,
         {25},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0},
         1},
        {"right drag clears every button passed",
         1.f,
         {1, 1, 1, 1, 1, 1, 1, 1},
         kRButton,
         {25, 45, 65},
         {1, 1, 0, 1, 1, 1, 1, 1},
         {1, 1, 0, 1, 0, 1, 0, 1},
         3},
        {"Super click clears like a right click",
         1.f,
         {0, 0, 1, 0, 0, 0, 0, 0},
         kLButton | kApple,
         {25},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0},
         1},
    };
    // Each case runs once with notifyEachChange off and once on; when off, the listener hears
    // nothing, and either way the gesture leaves one undo entry.
    for (const bool notify : {false, true}) {
        for (const Case& c : cases) {
            LineRig r(c.maxValue);
            r.view->notifyEachChange = notify;
            r.set(c.before);
            EXPECT_EQ(kMouseEventHandled, r.down(c.path[0], c.buttons)) << c.what;
            EXPECT_EQ(c.afterPress, r.values()) << c.what;
            for (std::size_t k = 1; k < c.path.size(); ++k) {
                r.move(c.path[k], c.buttons);
            }
            r.up(c.path.back());
            EXPECT_EQ(c.afterRelease, r.values()) << c.what;
            EXPECT_EQ(notify ? c.notices : 0, r.listener.count) << c.what;
            EXPECT_EQ(1u, r.rig.undoEntries()) << c.what;
        }
    }
}

TEST(ZMBtnLineView, RadioMenuWheelAndTheMouseableArea) {
    {
        // Radio: an off button turns on and every other off; the on one turns
        // every button off.
        LineRig r;
        r.view->radioMode = 1;
        r.set({1, 0, 0, 1, 0, 0, 0, 0});
        // A radio press needs no moves or release, so its result differs from the Handled of the
        // ordinary click.
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.down(45));
        EXPECT_EQ((Values{0, 0, 0, 0, 1, 0, 0, 0}), r.values());
        r.down(45);
        EXPECT_EQ((Values{0, 0, 0, 0, 0, 0, 0, 0}), r.values());
        // At maxValue 1, a wheel step down from 0 wraps to 1 on button 1 (x 15).
        EXPECT_TRUE(r.view->onWheel(CPoint(15, 5), -1.f, 0));
        EXPECT_EQ((Values{0, 1, 0, 0, 0, 0, 0, 0}), r.values());
    }
    {
        // Shift + right click opens the menu over the rest of the view.
        LineRig r;
        MenuProbe menu(r.rig.frame());
        r.view->addMenu(&menu);
        // The Shift + right press at x 35 (button 3) opens the menu with a close area from 35 to
        // the view's right edge; the offset 3 is the button index and the ID 6 is the view tag.
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.down(35, kRButton | kShift));
        EXPECT_EQ(1, menu.opened);
        EXPECT_EQ(CRect(35, 0, 80, 10), menu.closeRect);
        EXPECT_EQ(3, menu.additionalOffset);
        EXPECT_EQ(6, menu.additionalId);
        // MenuProbe starts hidden and its showModal never changes visibility, so the view makes it
        // visible.
        EXPECT_TRUE(menu.isVisible());
    }
    {
        // The wheel steps up and down, notifies, records no undo entry.
        LineRig r(3.f);
        r.view->notifyEachChange = true;
        const float distances[] = {1.f, 1.f, 1.f, 1.f, -1.f, -1.f};
        // Steps on button 7 with maxValue 3: up from 3 wraps to 0, and down from 0 wraps to 3.
        const float expected[] = {1.f, 2.f, 3.f, 0.f, 3.f, 2.f};
        for (int k = 0; k < 6; ++k) {
            EXPECT_TRUE(r.view->onWheel(CPoint(75, 5), distances[k], 0));
            EXPECT_FLOAT_EQ(expected[k], r.line.getValue(0, 7)) << k;
        }
        EXPECT_EQ(6, r.listener.count);
        EXPECT_EQ(0u, r.rig.undoEntries());
        // x 85 lies beyond the 80-pixel view, so the wheel is not taken.
        EXPECT_FALSE(r.view->onWheel(CPoint(85, 5), 1.f, 0));
    }
    {
        // Hit tests split the mouseable area: 20-pixel margins on both sides
        // make 120 pixels, 15 a button; buttons still draw 10 wide.
        LineRig r;
        r.view->mouseMargins[0] = 20;
        r.view->mouseMargins[2] = 20;
        // Setting the size again makes the view apply the new margins.
        r.view->setViewSize(CRect(0, 0, 80, 10));
        // The area runs from -20 to 100: 120 pixels, 15 per button; -5 = -20 + 15 ends column 0
        // and still belongs to it, -4 starts column 1, 100 ends column 7, and 101 hits nothing.
        EXPECT_EQ(0, r.view->columnAt(CPoint(-20, 5)));
        EXPECT_EQ(0, r.view->columnAt(CPoint(-5, 5)));  // both ends of a column belong to it
        EXPECT_EQ(1, r.view->columnAt(CPoint(-4, 5)));
        EXPECT_EQ(7, r.view->columnAt(CPoint(100, 5)));
        EXPECT_EQ(-1, r.view->columnAt(CPoint(101, 5)));
        // x -15 lies in the left margin and still hits column 0, which toggles from 0 to 1.
        EXPECT_EQ(kMouseEventHandled, r.down(-15));
        EXPECT_FLOAT_EQ(1.f, r.line.getValue(0, 0));
    }
}

}  // namespace
