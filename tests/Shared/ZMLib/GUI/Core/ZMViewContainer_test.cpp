/*
 * Checks the view container: children are placed by offset from its top-left and follow it when it
 * moves, and children can be sized and looked up by tag. It also checks presses routed to the
 * topmost child, closing by modal mode, key order, hover tracking on idle, clearing of child
 * pointers on removal, modal placement inside the frame, dirty-rect merging, a child drawn left of
 * the container, and hit testing. ContainerRig puts a probe container at (100, 100, 200, 200) on
 * the frame with children a and b, tags 1 and 2, which append to a shared log.
 */
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"

#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

// A container at (100, 100, 200, 200) on the frame with two children.
struct ContainerRig : FrameRig {
    // a spans (110, 110, 150, 150) and b spans (130, 130, 170, 170), so only in their overlap from
    // 130 to 150 are both under the point.
    ContainerRig() {
        box = new ProbeContainer(CRect(100, 100, 200, 200), "box", &log, frame);
        a = new ProbeControl(CRect(0, 0, 40, 40), "a", &log, frame, 1);
        b = new ProbeControl(CRect(0, 0, 40, 40), "b", &log, frame, 2);
        box->addControl(a, 10, 10);
        box->addControl(b, 30, 30);  // overlaps a, topmost
        frame->addView(box);
    }
    // Hands the container back through the same helper the pop-up rigs use.
    ~ContainerRig() { releasePopUp(frame, box); }
    CMouseEventResult down(CCoord x, CCoord y) {
        CPoint p(x, y);
        return box->onMouseDown(p, 2);
    }
    CMouseEventResult up(CCoord x, CCoord y) {
        CPoint p(x, y);
        return box->onMouseUp(p, 0);
    }
    std::vector<std::string> log;
    ProbeContainer* box;
    ProbeControl* a;
    ProbeControl* b;
};

TEST(ZMViewContainer, ChildrenArePlacedFromTheTopLeftAndMoveWithTheContainer) {
    ContainerRig rig;
    EXPECT_EQ(CRect(110, 110, 150, 150), rig.a->getViewSize());
    EXPECT_EQ(CRect(130, 130, 170, 170), rig.b->getViewSize());
    // -10000 keeps the child where it is, with offsets (0, 0).
    auto* kept = new ProbeControl(CRect(5, 6, 15, 16), "kept", &rig.log, rig.frame, 3);
    rig.box->addControl(kept, -10000, 77);
    EXPECT_EQ(CRect(5, 6, 15, 16), kept->getViewSize());
    rig.a->controlType = kZMImageControl;
    rig.a->homeRect = rig.a->getViewSize();
    // Moving the container to (50, 60) puts kept, stored at offset (0, 0), on the new top-left. a,
    // at offset (10, 10), moves to (60, 70, 100, 110), and because it is an image control its
    // mouse area and homeRect move with it.
    rig.box->setViewSize(CRect(50, 60, 150, 160));
    EXPECT_EQ(CRect(50, 60, 60, 70), kept->getViewSize());  // onto the container's top-left
    EXPECT_EQ(CRect(60, 70, 100, 110), rig.a->getViewSize());
    EXPECT_EQ(CRect(60, 70, 100, 110), rig.a->getMouseableArea());
    EXPECT_EQ(CRect(60, 70, 100, 110), rig.a->homeRect);  // the image's home rect follows
    int x = 0, y = 0;
    EXPECT_TRUE(rig.b->getVCRelatedPosition(x, y));
    EXPECT_EQ(30, x);
    EXPECT_EQ(30, y);
}

TEST(ZMViewContainer, SizesAndPositionsByTag) {
    ContainerRig rig;
    // A height of −1 leaves the height alone, so a only widens to 50.
    rig.box->setNewWidthHeight(1, 50, -1);
    EXPECT_EQ(CRect(110, 110, 160, 150), rig.a->getViewSize());  // width only
    rig.box->setNewWidthHeight(1, 20, 25);
    EXPECT_EQ(CRect(110, 110, 130, 135), rig.a->getViewSize());
    CPoint p(150, 160);
    // The absolute point (150, 160) is stored as offset (50, 60) from the container's top-left.
    rig.box->setControlPositionAbsolut(p, 2);
    EXPECT_EQ(CRect(150, 160, 190, 200), rig.b->getViewSize());
    EXPECT_EQ(50, rig.box->getControlPosByTag(2)->x);
    EXPECT_EQ(60, rig.box->getControlPosByTag(2)->y);
    // The rect's left and top are taken as an offset from the container, and b keeps its 40 x 40
    // size even though right and bottom are 0.
    rig.b->setViewAndMouseSizeVCAware(CRect(5, 7, 0, 0));
    EXPECT_EQ(CRect(105, 107, 145, 147), rig.b->getViewSize());
    EXPECT_EQ(5, rig.box->getControlPosByTag(2)->x);
    EXPECT_EQ(nullptr, rig.box->getControlByTag(99));
    EXPECT_EQ(rig.a, rig.box->getFirstControl());
}

// At (140, 140) b, the topmost, takes the press, becomes mouseDownChild and receives the release.
// When b answers that it needs no release, it is not captured, and the release reaches no child
// yet is still reported handled. With swallowMouseUp set, the next release is consumed before
// reaching b and the flag resets.
TEST(ZMViewContainer, ClicksGoTopmostFirstAndAChildAnswering3IsNotCaptured) {
    ContainerRig rig;
    EXPECT_EQ(kMouseEventHandled, rig.down(140, 140));  // both under the point: b is topmost
    EXPECT_EQ(rig.b, rig.box->mouseDownChild);
    rig.up(140, 140);
    EXPECT_EQ((std::vector<std::string>{"b down", "b up"}), rig.log);

    rig.log.clear();
    rig.b->downAnswer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, rig.down(140, 140));
    EXPECT_EQ(nullptr, rig.box->mouseDownChild);
    EXPECT_EQ(kMouseEventHandled, rig.up(140, 140));  // the release reaches no child
    EXPECT_EQ((std::vector<std::string>{"b down"}), rig.log);

    rig.box->swallowMouseUp = true;
    rig.b->downAnswer = kMouseEventHandled;
    rig.down(140, 140);
    rig.log.clear();
    EXPECT_EQ(kMouseEventHandled, rig.up(140, 140));
    EXPECT_TRUE(rig.log.empty());
    EXPECT_FALSE(rig.box->swallowMouseUp);
}

TEST(ZMViewContainer, AClickNoChildTakesClosesByTheModalMode) {
    struct Case {
        int mode;
        CPoint at;  // inside (195, 195) or outside (250, 250) the close rect
        CMouseEventResult answer;
        bool closed;
    };
    // inside and edge lie in the container but outside both children, so no child takes those
    // presses.
    const CPoint inside(195, 195), edge(200, 200), outside(250, 250);
    // Mode 2 closes on a press outside only, modes 3 and 4 on a press inside only, mode 5 on a
    // press outside, and mode 0 never. A close answers with the no-release result and also leaves
    // the box invisible and no longer modal.
    const Case cases[] = {
        {2, outside, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {2, inside, kMouseEventNotHandled, false},
        {3, outside, kMouseEventNotHandled, false},
        {3, edge, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},  // edges are inside
        {4, inside, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {5, outside, kMouseDownEventHandledButDontNeedMovedOrUpEvents, true},
        {0, outside, kMouseEventNotHandled, false},
    };
    for (const Case& c : cases) {
        ContainerRig rig;
        rig.box->showModal(static_cast<ZMModalMode>(c.mode));
        EXPECT_EQ(c.answer, rig.down(c.at.x, c.at.y)) << c.mode;
        EXPECT_EQ(c.closed, rig.frame->modalControl != rig.box) << c.mode;
        EXPECT_EQ(!c.closed, rig.box->visibleFlag) << c.mode;
    }
}

TEST(ZMViewContainer, ReleasesCloseInMode5AlwaysAndInMode8WhenNoChildHoldsTheClick) {
    struct Case {
        int mode;
        bool childClick;
        bool closed;
    };
    // Mode 5 closes on any release. Mode 8 closes only when no child held the press. The release
    // always clears mouseDownChild.
    const Case cases[] = {{5, true, true}, {8, true, false}, {8, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        ContainerRig rig;
        rig.box->showModal(static_cast<ZMModalMode>(c.mode));
        rig.box->mouseDownChild = c.childClick ? rig.a : nullptr;
        rig.up(120, 120);
        EXPECT_EQ(c.closed, !rig.box->visibleFlag) << c.mode << " " << c.childClick;
        EXPECT_EQ(nullptr, rig.box->mouseDownChild);
    }
}

// a, added first, is asked first, and its answer of 1 stops the search before b. With both
// answering −1, both are asked and −1 comes back.
TEST(ZMViewContainer, KeysGoBottomFirst) {
    ContainerRig rig;
    rig.a->keyAnswer = 1;
    rig.b->keyAnswer = 1;
    VstKeyCode key{};
    EXPECT_EQ(1, rig.box->onKeyDown(key));
    EXPECT_EQ((std::vector<std::string>{"a key"}), rig.log);
    rig.a->keyAnswer = -1;
    rig.b->keyAnswer = -1;
    rig.log.clear();
    EXPECT_EQ(-1, rig.box->onKeyDown(key));
    EXPECT_EQ((std::vector<std::string>{"a key", "b key"}), rig.log);
}

// Only a logs updates. (115, 115) lies only in a, so a updates, then gets enter and becomes
// hoverChild.
TEST(ZMViewContainer, IdleUpdatesGiveChildrenEnterAndExitUnlessAButtonIsHeldOrTheContainerIsHidden) {
    ContainerRig rig;
    rig.a->logUpdates = true;
    rig.view->setMouse(CPoint(115, 115), 0);
    rig.tickAt(10);
    EXPECT_EQ((std::vector<std::string>{"a update", "a enter"}), rig.log);
    EXPECT_EQ(rig.a, rig.box->hoverChild);

    // A held button: children still update, no hover change.
    rig.log.clear();
    // (165, 165) lies only in b; with the button held, hover stays on a until a later tick with no
    // button moves it from a to b.
    rig.view->setMouse(CPoint(165, 165), 2);
    rig.tickAt(11);
    EXPECT_EQ((std::vector<std::string>{"a update"}), rig.log);
    rig.log.clear();
    rig.view->setMouse(CPoint(165, 165), 0);
    rig.tickAt(12);
    EXPECT_EQ((std::vector<std::string>{"a update", "a exit", "b enter"}), rig.log);

    // Hidden: nothing at all.
    rig.box->visibleFlag = false;
    rig.log.clear();
    rig.view->setMouse(CPoint(300, 300), 0);
    rig.tickAt(13);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.b, rig.box->hoverChild);
    rig.box->visibleFlag = true;
    rig.tickAt(14);
    EXPECT_EQ(nullptr, rig.box->hoverChild);
}

// Removing a, alone or with removeAll, must null mouseDownChild, hoverChild and dragChild; the
// tick with the pointer away and the release then go on to reach no removed child.
TEST(ZMViewContainer, RemovingChildrenClearsThePointersThatNameThem) {
    for (bool all : {false, true}) {
        ContainerRig rig;
        rig.box->mouseDownChild = rig.a;
        rig.box->hoverChild = rig.a;
        rig.box->dragChild = rig.a;
        if (all) {
            rig.box->removeAll();
            EXPECT_EQ(0, rig.box->getNbChildren());
        } else {
            rig.box->removeControl(rig.a);
            EXPECT_EQ(1, rig.box->getNbChildren());
        }
        EXPECT_EQ(nullptr, rig.box->mouseDownChild);
        EXPECT_EQ(nullptr, rig.box->hoverChild);
        EXPECT_EQ(nullptr, rig.box->dragChild);
        // The next synthesised exit and release reach no removed child.
        rig.view->setMouse(CPoint(300, 300), 0);
        rig.tickAt(1);
        rig.up(120, 120);
        if (!all) {
            // Only the single removal leaves a for the test to delete.
            delete rig.a;
        }
    }
}

TEST(ZMViewContainer, ShowModalKeepsThePopUpInsideTheFrameAndWritesThePositionBack) {
    ContainerRig rig;  // frame 400 x 300, box 100 x 100
    float shown = 0.f;
    rig.box->shownFlag = &shown;
    CPoint at(350, 250);
    // At (350, 250) the 100 x 100 box would overrun the 400 x 300 frame, so it is moved to (300,
    // 200) and that point is written back into at.
    rig.box->showModal(kZMModalPassOutside, &at);
    EXPECT_EQ(CPoint(300, 200), at);
    EXPECT_EQ(CRect(300, 200, 400, 300), rig.box->getViewSize());
    EXPECT_EQ(1.f, shown);
    // looseFocus sets shownFlag back to 0, requests a full redraw and takes the box out of the
    // frame.
    rig.box->looseFocus();
    EXPECT_EQ(0.f, shown);
    EXPECT_TRUE(rig.frame->redrawAll);
    EXPECT_FALSE(rig.frame->isChild(rig.box));
}

TEST(ZMViewContainer, DirtyChildrenGiveOneInvalidRectOfTheirUnion) {
    ContainerRig rig;
    auto* c = new ProbeControl(CRect(0, 0, 10, 10), "c", &rig.log, rig.frame, 3);
    // c at offset (80, 5) lands on (180, 105, 190, 115).
    rig.box->addControl(c, 80, 5);
    // The first idle flushes earlier invalidations, so only the merged rect from the children
    // marked dirty below is counted.
    rig.frame->idle();
    rig.view->clearInvalidRects();
    for (ZMControl* child :
         {static_cast<ZMControl*>(rig.a), static_cast<ZMControl*>(rig.b), static_cast<ZMControl*>(c)}) {
        child->setDirty(true);
    }
    rig.frame->idle();
    ASSERT_EQ(1u, rig.view->invalidRects().size());
    // The union of a (110–150), b (130–170) and c (180–190, 105–115) is (110, 105, 190, 170), sent
    // as one rect, after which the container is clean.
    EXPECT_EQ(CRect(110, 105, 190, 170), rig.view->invalidRects()[0]);
    EXPECT_FALSE(rig.box->isDirty());
}

TEST(ZMViewContainer, AChildAtANegativeOffsetDrawsWithTheClipWidenedToItsLeft) {
    FrameRig rig;
    auto* box = new ZMViewContainer(CRect(100, 100, 200, 200), nullptr, 0, rig.frame);
    auto* left = new ProbeControl(CRect(0, 0, 20, 20), "left", nullptr, rig.frame);
    left->fill = true;
    // An offset of −8 puts left at x 92 to 112, partly outside the container's clip of 100 to 200.
    box->addControl(left, -8, 10);
    rig.frame->addView(box);
    COffscreenContext image(rig.frame, 400, 300, kWhiteCColor);
    image.setClipRect(CRect(100, 100, 200, 200));
    box->draw(&image);
    // Pixel 92 is painted red, so the clip was widened to the child's left edge; pixel 91 keeps
    // the white background.
    EXPECT_EQ(255, image.getPixel(92, 115).red);
    EXPECT_EQ(0, image.getPixel(92, 115).green);  // red: drawn left of the container
    EXPECT_EQ(255, image.getPixel(91, 115).green);
    EXPECT_EQ(CRect(100, 100, 200, 200), image.getClipRect());  // restored afterwards
}

TEST(ZMViewContainer, ChildrenHitDecidesWhetherTheEmptyPartsOfTheContainerAreHit) {
    ContainerRig rig;
    // With childrenHit on, only points over a child hit, and (195, 105) is in the box but over no
    // child; with it off, the whole rect, edges included, counts.
    EXPECT_TRUE(rig.box->hitTest(CPoint(115, 115)));
    EXPECT_FALSE(rig.box->hitTest(CPoint(195, 105)));
    rig.box->childrenHit = false;
    EXPECT_TRUE(rig.box->hitTest(CPoint(195, 105)));
    EXPECT_TRUE(rig.box->hitTest(CPoint(200, 200)));  // edges included
    EXPECT_EQ(rig.b, rig.box->getViewAt(CPoint(140, 140)));
    EXPECT_TRUE(rig.box->isTypeOf("ZMVC"));
    EXPECT_FALSE(rig.box->isTypeOf("ZMCO"));
}

}  // namespace
