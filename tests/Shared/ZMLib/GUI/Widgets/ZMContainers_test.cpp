// The XY field, the off-screen container, the fading XY display, layer
// switching and the control mover.
#include "Shared/ZMLib/GUI/Controls/ZMCondition.h"
#include "Shared/ZMLib/GUI/Raster/ZMRawBlit.h"
#include "Shared/ZMLib/GUI/Widgets/ZMMovers.h"
#include "Shared/ZMLib/GUI/Widgets/ZMOffScreenContainer.h"
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"
#include "Shared/ZMLib/GUI/Widgets/ZMXYDraw.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::FrameRig;
using testsupport::ProbeControl;

struct CountingListener : CControlListener {
    // Counts value changes only, without recording values.
    void valueChanged(CControl*) override { ++changes; }
    int changes = 0;
};

// Worked row: a right drag of 40 px to the left takes the second X from 0.25 down by 0.2, to 0.05.
TEST(ZMScrollXY, LeftDragMovesTheFirstPairRightDragTheSecondWithinItsLimits) {
    struct Case {
        long button;
        CPoint to;
        float x, y, secondX, secondY;
    };
    // From (50, 50) with every value at 0.25 and the second pair's limits 0.6, 0.3.
    const Case cases[] = {
        {kLButton, CPoint(150, 50), 0.75f, 0.25f, 0.25f, 0.25f},  // 100 px right: +0.5
        {kLButton, CPoint(350, 50), 1.f, 0.25f, 0.25f, 0.25f},    // clamped at 1
        {kLButton, CPoint(50, 0), 0.25f, 0.f, 0.25f, 0.25f},      // 50 px up: -0.25
        {kRButton, CPoint(150, 50), 0.25f, 0.25f, 0.6f, 0.25f},   // capped at sizeLimitX
        {kRButton, CPoint(50, 100), 0.25f, 0.25f, 0.25f, 0.3f},   // capped at sizeLimitY
        {kRButton, CPoint(10, 50), 0.25f, 0.25f, 0.05f, 0.25f},
    };
    for (const Case& c : cases) {
        float x = 0.25f, y = 0.25f, sx = 0.25f, sy = 0.25f;
        CountingListener listener;
        // The four locals are read after the drags, so the field updates them in place rather than
        // keeping copies.
        ZMScrollXY field(CRect(0, 0, 400, 200), &listener, 1, nullptr, x, y, sx, sy);
        field.sizeLimitX = 0.6f;
        field.sizeLimitY = 0.3f;
        CPoint p(50, 50);
        ASSERT_EQ(kMouseEventHandled, field.onMouseDown(p, c.button));
        // Dragged in two steps: the travel is measured from the last point.
        CPoint half((50 + c.to.x) / 2, (50 + c.to.y) / 2), end = c.to;
        field.onMouseMoved(half, c.button);
        EXPECT_EQ(kMouseEventHandled, field.onMouseMoved(end, c.button));
        EXPECT_NEAR(c.x, x, 1e-5) << c.to.x;
        EXPECT_NEAR(c.y, y, 1e-5);
        EXPECT_NEAR(c.secondX, sx, 1e-5);
        EXPECT_NEAR(c.secondY, sy, 1e-5);
        // The two moves give two notifications; the press itself sends none.
        EXPECT_EQ(2, listener.changes);
    }
}

// A child of the off-screen container: a filled square that answers clicks as told.
struct Square : ProbeControl {
    // A filled ProbeControl whose press logs the point it was handed and returns the answer it was
    // told to give.
    Square(CRect r, std::vector<std::string>* log, const char* name, CMouseEventResult answer, CColor colour)
        : ProbeControl(r, name, log, nullptr) {
        downAnswer = answer;
        fill = true;
        fillColour = colour;
    }
    CMouseEventResult onMouseDown(CPoint& where, const long&) override {
        note(("down at " + std::to_string(where.x) + "," + std::to_string(where.y)).c_str());
        return downAnswer;
    }
};

TEST(ZMOffScreenContainer, ShowsChildrenAsDrawnWhenAddedAndHandsClicksOnInItsCoordinates) {
    std::vector<std::string> log;
    // The box sits at (100, 50) and is 40 by 20; the children's rects are in its local
    // coordinates.
    ZMOffScreenContainer box(CRect(100, 50, 140, 70), nullptr, 0, nullptr);
    auto* red = new Square(CRect(0, 0, 20, 20), &log, "red", kMouseEventNotImplemented, kRedCColor);
    auto* green = new Square(CRect(20, 0, 40, 20), &log, "green", kMouseEventNotHandled, kGreenCColor);
    box.addControls(red);
    box.addControls(green);
    // Each child is drawn when added and at the first draw; a change after
    // that does not reach the screen.
    COffscreenContext screen(nullptr, 200, 100, kWhiteCColor);
    box.draw(&screen);
    green->fillColour = kBlueCColor;
    box.draw(&screen);
    EXPECT_EQ((std::vector<std::string>{"red draw", "green draw", "red draw", "green draw"}), log);
    log.clear();
    // (105, 55) is local (5, 5) inside red, (135, 65) is local (35, 15) inside green, and (99, 55)
    // lies just left of the box.
    EXPECT_EQ(kRedCColor, screen.getPixel(105, 55));
    EXPECT_EQ(kGreenCColor, screen.getPixel(135, 65));
    EXPECT_EQ(kWhiteCColor, screen.getPixel(99, 55));
    // The first child answer other than 0 counts; the caller's point moves.
    CPoint p(130, 60);
    // (130, 60) becomes local (30, 10) in the caller's variable. Both children get the same point,
    // whatever their rects. Red answers kMouseEventNotImplemented, which is skipped, and green's
    // kMouseEventNotHandled is returned.
    EXPECT_EQ(kMouseEventNotHandled, box.onMouseDown(p, kLButton));
    EXPECT_EQ(CPoint(30, 10), p);
    EXPECT_EQ((std::vector<std::string>{"red down at 30,10", "green down at 30,10"}), log);
    // Every child answering 0, or none at all: handled, no further events.
    green->downAnswer = kMouseEventNotImplemented;
    CPoint q(130, 60);
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, box.onMouseDown(q, kLButton));
    // With no children at all, the press is still taken and no further events are asked for.
    ZMOffScreenContainer empty(CRect(0, 0, 10, 10), nullptr, 0, nullptr);
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, empty.onMouseDown(q, kLButton));
}

// A raster of 8 x 2 pixels filled with one colour, shown by an XY display.
struct FadeRig {
    // The display gets pointers to colourWord and decay, so each case can change them before
    // ticking.
    FadeRig() : raster(8, 2), display(CRect(0, 0, 8, 2), nullptr, 0, nullptr) {
        COffscreenContext screen(nullptr, 8, 2);
        raster.draw(&screen, CRect(0, 0, 8, 2), CPoint(0, 0));
        display.raster = &raster;
        display.fadeColour = &colourWord;
        display.decay = &decay;
    }
    void fillWith(CColor c) { raster.fill(c); }
    // Alpha, red, green, blue of pixel (x, y) as the memory holds them.
    std::vector<int> pixel(unsigned x, unsigned y) {
        // The bytes are read in memory order; the expected vectors put alpha first, at byte 0.
        const auto* b = reinterpret_cast<const std::uint8_t*>(&raster.pixels[y * raster.rowWidth + x]);
        return {b[0], b[1], b[2], b[3]};
    }
    // The fade word is copied byte for byte from a CColor, so its bytes follow CColor's member
    // order.
    void setFade(CColor c) { std::memcpy(&colourWord, &c, sizeof colourWord); }
    ZMRawBlit raster;
    ZMXYDraw display;
    std::uint32_t colourWord = 0;
    float decay = 0.5f;
};

TEST(ZMXYDraw, EachTickMovesRedGreenAndAlphaTowardTheFadeColourAndKeepsBlue) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float decay;
        int ticks;
        std::vector<int> pixel;  // alpha, red, green, blue
    };
    // Pixels start at (alpha 255, red 200, green 100, blue 50); the fade colour is
    // red 10, green 20, blue 30, alpha 40.
    const Case cases[] = {
        {1.f, 5, {255, 200, 100, 50}},                                // never fades
        {0.f, 1, {40, 10, 20, 50}},                                   // one tick reaches the colour
        {0.5f, 1, {147, 105, 60, 50}},                                // 255 x .5 + 20, 200 x .5 + 5, 100 x .5 + 10
        {0.5f, 2, {93, 57, 40, 50}},    {-3.f, 1, {40, 10, 20, 50}},  // below 0 counts as 0
        {7.f, 3, {255, 200, 100, 50}},                                // above 1 counts as 1
        {nan, 2, {255, 200, 100, 50}},                                // not finite keeps the pixels
        {-inf, 2, {255, 200, 100, 50}},
    };
    for (const Case& c : cases) {
        FadeRig rig;
        rig.fillWith(CColor{200, 100, 50, 255});
        rig.setFade(CColor{10, 20, 30, 40});
        rig.decay = c.decay;
        for (int i = 0; i < c.ticks; ++i) {
            // The flag is cleared before each tick, so every update must mark the display dirty
            // again.
            rig.display.setDirty(false);
            rig.display.update(nullptr);
            EXPECT_TRUE(rig.display.isDirty());
        }
        // (0, 0) and (7, 1) are the first and last of the 16 pixels, so the whole raster fades.
        EXPECT_EQ(c.pixel, rig.pixel(0, 0)) << c.decay << " x" << c.ticks;
        EXPECT_EQ(c.pixel, rig.pixel(7, 1)) << c.decay;
    }
}

TEST(ZMXYDraw, ShowsTheFadedColoursOnScreen) {
    FadeRig rig;
    rig.fillWith(CColor{200, 100, 50, 255});
    rig.setFade(CColor{10, 20, 30, 255});
    rig.decay = 0.f;
    // At decay 0 one tick reaches red 10 and green 20, while blue stays 50 on screen.
    rig.display.update(nullptr);
    COffscreenContext screen(nullptr, 8, 2, kWhiteCColor);
    rig.display.draw(&screen);
    EXPECT_EQ((CColor{10, 20, 50, 255}), screen.getPixel(4, 1));
}

TEST(ZMXYDraw, AHiddenDisplayOrOneWithoutRasterDoesNotFade) {
    FadeRig rig;
    rig.fillWith(CColor{200, 100, 50, 255});
    rig.decay = 0.f;
    rig.display.setVisible(false);
    rig.display.update(nullptr);
    EXPECT_EQ((std::vector<int>{255, 200, 100, 50}), rig.pixel(3, 1));
    // A display with no raster, fade colour or decay set.
    ZMXYDraw bare(CRect(0, 0, 8, 2), nullptr, 0, nullptr);
    bare.setDirty(false);
    bare.update(nullptr);  // nothing set: no crash, nothing to mark
    EXPECT_FALSE(bare.isDirty());
}

// A layer-change control in a frame with a shared mask, all layers off.
struct LayerRig {
    LayerRig() : control(new ZMLayerChangeControl(CRect(10, 10, 50, 50), nullptr, 0, rig.frame)) {
        rig.frame->addView(control);
        control->layerMask = shared;
        control->layerMasks = masks;
    }
    // Layer n is bit n % 32 of word n / 32, so layer 33 is bit 1 of word 1.
    bool bit(unsigned n) const { return ((shared[n / 32] >> (n % 32)) & 1u) != 0; }
    std::vector<unsigned> setBits() const {
        std::vector<unsigned> out;
        for (unsigned n = 0; n < 128; ++n) {
            if (bit(n)) {
                out.push_back(n);
            }
        }
        return out;
    }
    FrameRig rig;
    ZMLayerChangeControl* control;
    std::uint32_t shared[4] = {0, 0, 0, 0};
    // The control's own layer (0) is kept on so that it stays visible.
    std::uint32_t masks[8] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 1, 0, 0, 0};
};

TEST(ZMLayerChangeControl, EnteringAndLeavingSetTheRangesBitsFromTheTwoMasks) {
    struct Case {
        unsigned first, last;
        std::vector<unsigned> afterEnter;
    };
    const Case cases[] = {
        {0, 3, {0, 1, 2, 3}},
        {126, 130, {0, 126, 127}},  // layers above 127 are skipped
        {31, 33, {0, 31, 32, 33}},  // across words
        {5, 3, {0}},                // an empty range changes nothing
    };
    for (const Case& c : cases) {
        LayerRig l;
        l.shared[0] = 1;
        l.control->firstLayer = c.first;
        l.control->lastLayer = c.last;
        CPoint p(20, 20);
        // redrawAll is cleared first so that the check sees what entering did.
        l.rig.frame->redrawAll = false;
        EXPECT_EQ(kMouseEventHandled, l.control->onMouseEntered(p, 0));
        EXPECT_EQ(c.afterEnter, l.setBits()) << c.first << "-" << c.last;
        EXPECT_TRUE(l.rig.frame->redrawAll) << "the whole editor redraws, even for an empty range";
        EXPECT_EQ(-1, l.control->showInfoAt) << "no hover information is armed";
        l.control->onMouseExited(p, 0);
        EXPECT_EQ(std::vector<unsigned>{0}, l.setBits());
    }
}

TEST(ZMLayerChangeControl, NothingChangesWhileAButtonIsHeldOrTheControlIsDisabled) {
    // Variant 0 holds the left button through the rig's view, 1 disables the control and 2 hides
    // it. None may touch the bits or ask for a redraw.
    for (int variant = 0; variant < 3; ++variant) {
        LayerRig l;
        l.shared[0] = 1;
        l.control->firstLayer = 126;
        l.control->lastLayer = 130;
        if (variant == 0) {
            l.rig.view->setMouse(CPoint(20, 20), kLButton);
        } else if (variant == 1) {
            l.control->enabled = false;
        } else {
            l.control->setVisible(false);
        }
        l.rig.frame->redrawAll = false;
        CPoint p(20, 20);
        l.control->onMouseEntered(p, 0);
        EXPECT_EQ(std::vector<unsigned>{0}, l.setBits()) << variant;
        EXPECT_FALSE(l.rig.frame->redrawAll) << variant;
    }
}

TEST(ZMControlMover, SlidesItsControlsByAShareOfTheOffsetFromTheirHomes) {
    FrameRig rig;
    auto* a = new ProbeControl(CRect(10, 20, 30, 30), "a", nullptr, rig.frame);
    auto* b = new ProbeControl(CRect(-5, 0, 5, 8), "b", nullptr, rig.frame);
    rig.frame->addView(a);
    rig.frame->addView(b);
    ZMControlMover mover;
    mover.addControl(a);
    mover.addControl(b);
    // Worked numbers: x factor 0.5 of 200 moves a to x 110, and y factor 0.25 of -40 moves it up
    // by 10.
    mover.setOffset(200, -40);
    struct Step {
        float x, y;
        CRect a, b;
    };
    const Step steps[] = {
        {0.5f, 0.f, CRect(110, 20, 130, 30), CRect(95, 0, 105, 8)},
        {0.5f, 0.25f, CRect(110, 10, 130, 20), CRect(95, -10, 105, -2)},
        {-0.003f, 0.f, CRect(10, 20, 30, 30), CRect(-5, 0, 5, 8)},  // -0.6 truncates to 0
        {0.f, 0.f, CRect(10, 20, 30, 30), CRect(-5, 0, 5, 8)},      // home
        {std::numeric_limits<float>::quiet_NaN(), 0.f, CRect(10, 20, 30, 30), CRect(-5, 0, 5, 8)},
    };
    for (const Step& s : steps) {
        // A visibility of -1 leaves visibility alone, so only positions change.
        mover.checkUpdate(s.x, s.y, -1.f);
        EXPECT_EQ(s.a, a->getViewSize()) << s.x << "," << s.y;
        EXPECT_EQ(s.b, b->getViewSize());
        // The mouseable area moves together with the view rect.
        EXPECT_EQ(s.a, a->getMouseableArea());
    }
    // forceUpdate places again even though the factors did not change.
    mover.checkUpdate(1.f, 0.f, -1.f);
    // Once a is moved by hand, the same factors leave it where it is. forceUpdate reapplies factor
    // 1: 10 + 200 gives (210, 20, 230, 30).
    a->setViewAndMouseSize(CRect(0, 0, 20, 10));
    mover.checkUpdate(1.f, 0.f, -1.f);
    EXPECT_EQ(CRect(0, 0, 20, 10), a->getViewSize()) << "unchanged factors move nothing";
    mover.forceUpdate();
    EXPECT_EQ(CRect(210, 20, 230, 30), a->getViewSize());
}

TEST(ZMControlMover, ShowsAndHidesItsControlsTogether) {
    FrameRig rig;
    auto* a = new ProbeControl(CRect(0, 0, 10, 10), "a", nullptr, rig.frame);
    auto* b = new ProbeControl(CRect(20, 0, 30, 10), "b", nullptr, rig.frame);
    rig.frame->addView(a);
    rig.frame->addView(b);
    ZMControlMover mover;
    // Mode 1 makes hiding ask the frame for a full redraw. Visibility 0 is set before a is added,
    // so a is hidden as soon as it joins.
    mover.mode = 1;
    mover.checkUpdateVisiblityOnly(0.f);
    mover.addControl(a);  // visibility 0 hides at once
    EXPECT_FALSE(a->isVisible());
    // 0.3 shows the controls again without a full redraw.
    mover.checkUpdate(0.f, 0.f, 0.3f);
    EXPECT_TRUE(a->isVisible());
    mover.addControl(b);
    struct Step {
        int kind;  // 0 checkUpdate with unchanged factors, 1 visibility only
        float v;
        bool shown;
        bool redraws;
    };
    const Step steps[] = {
        {0, -1.f, true, false},                           // nothing changes
        {0, 0.f, false, true},                            // hides all (mode 1 redraws the frame)
        {0, -1.f, false, false}, {0, 0.3f, true, false},  // shows all
        {1, -0.5f, false, true},                          // visibility alone: 0 or less hides
        {1, 1.f, true, false},
    };
    for (const Step& s : steps) {
        rig.frame->redrawAll = false;
        if (s.kind == 0) {
            mover.checkUpdate(0.f, 0.f, s.v);
        } else {
            mover.checkUpdateVisiblityOnly(s.v);
        }
        EXPECT_EQ(s.shown, a->isVisible()) << s.kind << " " << s.v;
        EXPECT_EQ(s.shown, b->isVisible()) << s.kind << " " << s.v;
        EXPECT_EQ(s.redraws, rig.frame->redrawAll) << s.kind << " " << s.v;
    }
}

TEST(ZMControlMover, AControlInsideAContainerMovesFromItsRecordedOffsets) {
    FrameRig rig;
    auto* box = new ZMViewContainer(CRect(100, 100, 300, 200), nullptr, 0, rig.frame);
    rig.frame->addView(box);
    auto* child = new ProbeControl(CRect(0, 0, 20, 10), "child", nullptr, rig.frame);
    // The mover takes the child's offset inside the container, (15, 25), as its home. Half of the
    // 40 px offset gives x 35, and the container at (100, 100) puts the view at (135, 125, 155,
    // 135).
    box->addControl(child, 15, 25);
    ZMControlMover mover;
    mover.addControl(child);
    EXPECT_EQ(15, mover.controls[0].homeX);
    EXPECT_EQ(25, mover.controls[0].homeY);
    mover.setOffset(40, 0);
    mover.checkUpdate(0.5f, 0.f, -1.f);
    int x = -1, y = -1;
    ASSERT_TRUE(box->getRelativeCtrlPos(child, x, y));
    EXPECT_EQ(35, x);
    EXPECT_EQ(25, y);
    EXPECT_EQ(CRect(135, 125, 155, 135), child->getViewSize());
}

TEST(ZMViewVisibleCondition, FollowsTheViewAndForceUpdateChangesNothing) {
    ProbeControl view(CRect(0, 0, 4, 4), "v", nullptr, nullptr);
    ZMViewVisibleCondition condition(&view);
    // Calls go through the base reference so the overridden isTrue and forceUpdate are the ones
    // exercised; after forceUpdate the condition still follows the hidden view.
    ZMCondition& asked = condition;
    EXPECT_TRUE(asked.isTrue());
    view.setVisible(false);
    asked.forceUpdate();
    EXPECT_FALSE(asked.isTrue());
}

}  // namespace
