// The glide table view: which slope image each pair of steps shows, buttons
// under gliding steps, the rows it reads, and the press, drag and release
// rules of the curve and button bands.
#include "Shared/ZMLib/GUI/Grid/ZMGlideTableView.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gridviews::MenuProbe;
using gridviews::Rig;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::spotAt;

constexpr CCoord kH = 40;

// 8 steps of 10 pixels over a 40-pixel curve band and a 10-pixel button band,
// two rows.
struct GlideRig {
    GlideRig()
        : table(&rig.info, true),
          slopes(probeStrip(7, 10, 2 * kH * (kH + 1) + kH + 1)),
          buttons(probeStrip(8, 10, 10)),
          view(new ZMGlideTableView(CRect(0, 0, 80, 50), nullptr, 4, rig.frame())) {
        table.init(8, 2);
        view->table = &table;
        view->curveHeight = kH;
        view->buttonStrip = buttons.get();
        view->slopeStrip = slopes.get();
        view->undoMode = 1;
    }
    ~GlideRig() { view->forget(); }
    CMouseEventResult down(CCoord x, CCoord y, long b = kLButton) {
        CPoint p(x, y);
        return view->onMouseDown(p, b);
    }
    void move(CCoord x, CCoord y, long b = kLButton) {
        CPoint p(x, y);
        view->onMouseMoved(p, b);
    }
    void up(CCoord x, CCoord y) {
        CPoint p(x, y);
        view->onMouseUp(p, 0);
    }
    std::vector<std::uint64_t> glides() const {
        std::vector<std::uint64_t> out;
        for (std::uint64_t i = 0; i < 8; ++i) {
            out.push_back(table.getGlide(table.editRow, i));
        }
        return out;
    }
    COffscreenContext& drawn() {
        image = std::make_unique<COffscreenContext>(nullptr, 80, 50, kWhiteCColor);
        CBitmap::resetOverrunCount();
        view->draw(image.get());
        return *image;
    }

    Rig rig;
    ZMGlideTable table;
    testsupport::StripPtr slopes, buttons;
    ZMGlideTableView* view;
    std::unique_ptr<COffscreenContext> image;
};

TEST(ZMGlideTableView, EachStepPairShowsItsSlopeImage) {
    struct Case {
        const char* what;
        float here, there;
        bool glide;
        CCoord y;     // a row of step 0's shape
        int row;      // the strip row drawn there
        CCoord free;  // a row of step 0 left untouched (-1: none)
    };
    const Case cases[] = {
        {"falling 40: offset 3200", 1.f, 0.f, true, 0, 3200, -1},
        {"falling 40, its last row", 1.f, 0.f, true, 39, 3239, -1},
        {"rising 20: H d + H - d - 1", 0.f, 0.5f, true, 20, 40 * 20 + 40 - 20 - 1, 19},
        {"rising 3: one row higher", 0.f, 0.0625f, true, 36, 40 * 3 + 40 - 3 - 1, 35},
        {"flat: H - 1", 0.5f, 0.5f, true, 19, 39, 20},
        {"jump: the flat image", 0.5f, 1.f, false, 19, 39, 20},
    };
    for (const Case& c : cases) {
        GlideRig r;
        r.table.setValue(0, 0, c.here);
        for (std::uint64_t i = 1; i < 8; ++i) {
            r.table.setValue(0, i, c.there);
        }
        r.table.setGlide(0, 0, c.glide ? 1 : 0);
        COffscreenContext& image = r.drawn();
        EXPECT_EQ((PictureSpot{7, c.row}), spotAt(image, 3, c.y)) << c.what;
        if (c.free >= 0) {
            EXPECT_EQ((PictureSpot{-1, -1}), spotAt(image, 3, c.free)) << c.what;
        }
        // A button under a gliding step only.
        EXPECT_EQ((c.glide ? PictureSpot{8, 5} : PictureSpot{-1, -1}), spotAt(image, 3, 45)) << c.what;
        EXPECT_EQ((PictureSpot{-1, -1}), spotAt(image, 13, 45)) << c.what;
        EXPECT_EQ(0, CBitmap::overrunCount()) << c.what;
    }
    // A jump's connector: one column at the step's right edge from the
    // connector image, starting a row above the higher step.
    GlideRig r;
    r.table.setValue(0, 0, 1.f);
    r.table.setValue(0, 1, 0.5f);
    COffscreenContext& image = r.drawn();
    EXPECT_EQ((PictureSpot{7, 2 * kH * (kH + 1) + 1}), spotAt(image, 10, 0));
    EXPECT_EQ((PictureSpot{7, 2 * kH * (kH + 1) + 6}), spotAt(image, 10, 5));
}

TEST(ZMGlideTableView, TheCurveComesFromTheActiveRowAndTheGlidesFromTheEditRow) {
    GlideRig r;
    r.table.activeRow = 1;
    r.table.editRow = 0;
    r.table.setValue(1, 2, 1.f);  // step 2 at the top in the active row
    r.table.setValue(0, 2, 0.f);
    r.table.setGlide(0, 2, 1);
    r.table.setGlide(1, 3, 1);
    COffscreenContext& image = r.drawn();
    EXPECT_EQ(7, spotAt(image, 23, 0).id);  // falling from the top
    EXPECT_EQ(8, spotAt(image, 23, 45).id);
    EXPECT_EQ(-1, spotAt(image, 33, 45).id);
    // Without a slope strip: white kit lines.
    r.view->slopeStrip = nullptr;
    COffscreenContext dark(nullptr, 80, 50, kBlackCColor);
    r.view->draw(&dark);
    EXPECT_EQ(kWhiteCColor, dark.getPixel(5, 40));  // step 0 flat at the bottom
    EXPECT_EQ(kBlackCColor, dark.getPixel(5, 20));
}

TEST(ZMGlideTableView, ButtonBandPressesToggleClearAndPaint) {
    {
        // A click toggles at once; releasing on it does not toggle again.
        GlideRig r;
        EXPECT_EQ(kMouseEventHandled, r.down(15, 45));
        EXPECT_EQ(1u, r.table.getGlide(0, 1));
        r.up(15, 45);
        EXPECT_EQ(1u, r.table.getGlide(0, 1));
        EXPECT_EQ(1u, r.rig.undoEntries());
    }
    {
        // A drag paints the pressed button's new state on every button
        // passed, never on the pressed one again.
        GlideRig r;
        r.table.setGlide(0, 5, 1);
        r.down(25, 45);  // step 2 on
        r.move(55, 45);
        EXPECT_EQ((std::vector<std::uint64_t>{0, 0, 1, 1, 1, 1, 0, 0}), r.glides());
        r.move(5, 45);
        EXPECT_EQ((std::vector<std::uint64_t>{1, 1, 1, 1, 1, 1, 0, 0}), r.glides());
        r.up(5, 45);
        EXPECT_EQ((std::vector<std::uint64_t>{1, 1, 1, 1, 1, 1, 0, 0}), r.glides());
    }
    {
        // Right click clears, a right drag clears every button passed.
        GlideRig r;
        for (std::uint64_t i = 0; i < 8; ++i) {
            r.table.setGlide(0, i, 1);
        }
        r.down(25, 45, kRButton);
        r.move(45, 45, kRButton);
        r.move(65, 45, kRButton);
        r.up(65, 45);
        EXPECT_EQ((std::vector<std::uint64_t>{1, 1, 0, 1, 0, 1, 0, 1}), r.glides());
    }
    {
        // Shift + right click opens the menu only when one was added.
        GlideRig r;
        r.table.setGlide(0, 3, 1);
        MenuProbe menu(r.rig.frame());
        r.view->addMenu(&menu);
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.down(35, 45, kRButton | kShift));
        EXPECT_EQ(1, menu.opened);
        EXPECT_EQ(4, menu.additionalId);
        EXPECT_EQ(3, menu.additionalOffset);
        EXPECT_EQ(4, menu.shownId);
        EXPECT_EQ(1u, r.table.getGlide(0, 3));
        EXPECT_EQ(0u, r.rig.undoEntries());
        r.view->addMenu(nullptr);
        EXPECT_EQ(kMouseEventHandled, r.down(35, 45, kRButton | kShift));
        EXPECT_EQ(0u, r.table.getGlide(0, 3));
    }
}

TEST(ZMGlideTableView, CurveBandPressesDrawValues) {
    GlideRig r;
    // Shift-click sets the value under the pointer and switches the glide on.
    r.down(15, 10, kLButton | kShift);
    EXPECT_FLOAT_EQ(0.75f, r.table.getValue(0, 1));
    EXPECT_EQ(1u, r.table.getGlide(0, 1));
    // A drag draws along, beyond the band's edges kept to 0 ... 1, and keeps
    // drawing when it passes over the button band.
    r.move(25, -30);
    EXPECT_FLOAT_EQ(1.f, r.table.getValue(0, 2));
    r.move(35, 48);
    EXPECT_FLOAT_EQ(0.f, r.table.getValue(0, 3));
    EXPECT_EQ(0u, r.table.getGlide(0, 3));
    // Released over a glide button after a curve press: that button toggles.
    r.up(55, 45);
    EXPECT_EQ(1u, r.table.getGlide(0, 5));
    EXPECT_EQ(1u, r.rig.undoEntries());
    // Outside the view: not handled.
    EXPECT_EQ(kMouseEventNotHandled, r.down(95, 10));
}

TEST(ZMGlideTableView, TheIdleTickFollowsHighlightAndEditRow) {
    GlideRig r;
    r.view->update(nullptr);
    r.view->setDirty(false);
    r.view->update(nullptr);
    EXPECT_FALSE(r.view->isDirty());
    r.table.highlightStep = 3;
    r.view->update(nullptr);
    EXPECT_TRUE(r.view->isDirty());
    r.view->setDirty(false);
    r.table.editRow = 1;
    r.view->update(nullptr);
    EXPECT_TRUE(r.view->isDirty());
}

}  // namespace
