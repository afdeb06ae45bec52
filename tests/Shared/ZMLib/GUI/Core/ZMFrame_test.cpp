/*
 * Checks how the frame routes presses, releases and wheel events under each modal mode, and how it
 * runs idle passes, finds views at a point, counts draws and closes stacked pop-ups when it is
 * deleted; it also checks the editor base's default answers. Most tests build a FrameRig from the
 * probe support and add probe controls and containers that append entries such as "under down" to
 * a shared log. The tests then drive the frame with made-up clicks, ticks or draws and compare the
 * log and the frame's fields with expected values. ModalRig adds a control beneath, a previous
 * pop-up already shown modally, and the pop-up under test; its destructor releases both pop-ups
 * back to the frame.
 */
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"

#include "Shared/ZMLib/GUI/Core/ZMEditorBase.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/NumberedName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Linear search of the probe log, true when any entry equals the text exactly, so a test can check
// that an event happened without depending on its position in the log.
bool logged(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// A view beneath, a previous modal pop-up and the pop-up under test at
// (100, 100, 200, 200) with one child at (110, 110, 130, 130).
struct ModalRig : FrameRig {
    // Order matters: under is added first so it lies beneath everything, and prev is shown modally
    // before any test shows pop, so after pop closes the frame can be checked for handing modal
    // focus back to prev; kid at offset (10, 10) lands on (110, 110, 130, 130).
    ModalRig() {
        under = new ProbeControl(CRect(250, 250, 300, 300), "under", &log, frame);
        frame->addView(under);
        prev = new ProbeContainer(CRect(0, 0, 50, 50), "prev", &log, frame);
        pop = new ProbeContainer(CRect(100, 100, 200, 200), "pop", &log, frame);
        pop->addControl(new ProbeControl(CRect(0, 0, 20, 20), "kid", &log, frame), 10, 10);
        prev->showModal(kZMModalPassOutside);
    }
    // Releases pop before prev, the reverse of the order in which they were shown.
    ~ModalRig() {
        releasePopUp(frame, pop);
        releasePopUp(frame, prev);
    }
    // Every synthetic press in these tests passes button value 2, and every release passes 0.
    CMouseEventResult click(CCoord x, CCoord y) {
        CPoint p(x, y);
        return frame->onMouseDown(p, 2);
    }
    CMouseEventResult release(CCoord x, CCoord y) {
        CPoint p(x, y);
        return frame->onMouseUp(p, 0);
    }
    // A pop-up counts as closed once its visibleFlag is cleared, which is independent of what the
    // frame's modalControl points at.
    bool closed() const { return !pop->visibleFlag; }

    std::vector<std::string> log;
    ProbeControl* under;
    ProbeContainer* prev;
    ProbeContainer* pop;
};

// Runs modes 0 to 9 from two tables. (260, 260) lies in under and outside pop, and (180, 180) lies
// in pop but not in kid. An outside row gives the press result, whether the press closed pop,
// whether under saw the press and the release, and whether pop is closed after the release. An
// inside row gives the press result and the two closed states.
TEST(ZMFrameModalModes, ClicksAndReleasesOutsideAndInsideFollowTheModalMode) {
    struct Outside {
        CMouseEventResult click;
        bool closedByClick, underDown, underUp, closedByRelease;
    };
    struct Inside {
        CMouseEventResult click;
        bool closedByClick, closedByRelease;
    };
    // Short names keep the ten-row tables readable: handled, not handled, and handled with no move
    // or release wanted.
    const auto H = kMouseEventHandled, N = kMouseEventNotHandled, X = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const Outside outside[10] = {
        {H, false, true, false, false},  {N, false, false, false, false}, {X, true, false, false, true},
        {N, false, false, false, false}, {X, true, false, false, true},   {X, true, false, false, true},
        {H, false, true, false, true},   {H, false, true, true, false},   {H, false, true, true, false},
        {H, true, true, false, true},
    };
    const Inside inside[10] = {
        {N, false, false}, {N, false, false}, {N, false, false}, {X, true, true},  {X, true, true},
        {X, true, true},   {N, false, false}, {N, false, false}, {N, false, true}, {N, false, false},
    };
    // Each mode gets two fresh rigs, so a close in the outside pass cannot leak into the inside
    // pass.
    for (int mode = 0; mode < 10; ++mode) {
        {
            ModalRig rig;
            rig.pop->showModal(static_cast<ZMModalMode>(mode));
            const Outside& o = outside[mode];
            EXPECT_EQ(o.click, rig.click(260, 260)) << "mode " << mode;
            EXPECT_EQ(o.closedByClick, rig.closed()) << "mode " << mode;
            rig.release(260, 260);
            EXPECT_EQ(o.underDown, logged(rig.log, "under down")) << "mode " << mode;
            EXPECT_EQ(o.underUp, logged(rig.log, "under up")) << "mode " << mode;
            EXPECT_EQ(o.closedByRelease, rig.closed()) << "mode " << mode;
            // Whatever the mode, the release must leave pop with no child recorded as holding the
            // click.
            EXPECT_EQ(nullptr, rig.pop->mouseDownChild);
            // Closing brings the previous pop-up back, except for modes 7 and 8.
            if (!rig.closed()) {
                // Closes pop by hand when the mode left it open, so the modal-control check below
                // runs after a close in every mode.
                rig.pop->looseFocus();
            }
            ZMControl* expected = mode == 7 || mode == 8 ? nullptr : rig.prev;
            EXPECT_EQ(expected, rig.frame->modalControl) << "mode " << mode;
        }
        {
            ModalRig rig;
            rig.pop->showModal(static_cast<ZMModalMode>(mode));
            const Inside& i = inside[mode];
            EXPECT_EQ(i.click, rig.click(180, 180)) << "mode " << mode;
            EXPECT_EQ(i.closedByClick, rig.closed()) << "mode " << mode;
            rig.release(180, 180);
            EXPECT_EQ(i.closedByRelease, rig.closed()) << "mode " << mode;
            // A press inside pop must not reach the control beneath in any mode.
            EXPECT_FALSE(logged(rig.log, "under down"));
        }
    }
}

// With wantsClose false, the probe answers the close question with no, so pop stays open, the
// release at (260, 260) is reported handled, and the release is still passed on to under.
TEST(ZMFrameModalModes, Mode6AsksLooseFocusWantedAndAContainerThatSaysNoStaysAndPassesTheRelease) {
    ModalRig rig;
    rig.pop->wantsClose = false;
    rig.pop->showModal(kZMModalAskOnRelease);
    rig.click(260, 260);
    EXPECT_EQ(kMouseEventHandled, rig.release(260, 260));
    EXPECT_FALSE(rig.closed());
    EXPECT_TRUE(logged(rig.log, "under up"));
}

// A menu-helper proxy is made the modal control with passMouseUp set. If it declines the release,
// the frame closes it, clears modalControl and sends the release on to under, which holds the
// press. If it takes the release, it stays modal and under gets nothing. The frame reports handled
// in both cases.
TEST(ZMFrameModalModes, AMenuProxyWithPassMouseUpClosesWhenItDoesNotTakeTheReleaseAndTheReleaseGoesOn) {
    for (bool takes : {false, true}) {
        FrameRig rig;
        std::vector<std::string> log;
        auto* under = new ProbeControl(CRect(250, 250, 300, 300), "under", &log, rig.frame);
        rig.frame->addView(under);
        CPoint p(260, 260);
        rig.frame->onMouseDown(p, 2);  // the view beneath holds the click
        ProbeControl proxy(CRect(10, 10, 20, 20), "proxy", &log, rig.frame);
        proxy.controlType = kZMMenuHelperControl;
        proxy.passMouseUp = true;
        proxy.upAnswer = takes ? kMouseEventHandled : kMouseEventNotHandled;
        // The proxy is a stack object, so it is made modal by assigning the field directly rather
        // than by showing it.
        rig.frame->modalControl = &proxy;
        EXPECT_EQ(kMouseEventHandled, rig.frame->onMouseUp(p, 0));
        EXPECT_EQ(!takes, logged(log, "proxy looseFocus"));
        EXPECT_EQ(!takes, logged(log, "under up"));
        EXPECT_EQ(takes ? &proxy : nullptr, rig.frame->modalControl);
        // Cleared on every pass so the frame holds no pointer to the proxy once it leaves scope.
        rig.frame->modalControl = nullptr;
    }
}

// hidden and hundred share one four-word layer mask with only the top bit of the last word set;
// the test expects index 127 to be skipped and index 100 to be updated. The top-level views are
// expected to update in the order they were added.
TEST(ZMFrame, IdleUpdatesTopLevelViewsInOrderSkippingLayer127AndThenAModalControlInsideAContainer) {
    FrameRig rig;
    std::vector<std::string> log;
    std::uint32_t mask[4] = {0, 0, 0, 1u << 31};
    auto* first = new ProbeControl(CRect(0, 0, 10, 10), "first", &log, rig.frame);
    auto* hidden = new ProbeControl(CRect(0, 0, 10, 10), "layer127", &log, rig.frame);
    auto* hundred = new ProbeControl(CRect(0, 0, 10, 10), "layer100", &log, rig.frame);
    auto* last = new ProbeControl(CRect(0, 0, 10, 10), "last", &log, rig.frame);
    hidden->layerMask = hundred->layerMask = mask;
    hidden->layerIndex = 127;
    hundred->layerIndex = 100;
    // box has no log, so the unlogged inner child only paints the region under the pop-up.
    auto* box = new ZMViewContainer(CRect(100, 100, 200, 200), nullptr, 0, rig.frame);
    auto* inner = new ProbeControl(CRect(0, 0, 30, 30), "inner", nullptr, rig.frame);
    inner->fill = true;
    box->addControl(inner, 0, 0);
    for (ProbeControl* c : {first, hidden, hundred, last}) {
        c->logUpdates = true;
        rig.frame->addView(c);
    }
    rig.frame->addView(box);
    // A pop-up living inside a container: updated last and drawn on top.
    auto* popup = new ProbeControl(CRect(110, 110, 150, 150), "popup", &log, rig.frame);
    popup->logUpdates = true;
    popup->fill = true;
    popup->fillColour = CColor{0, 255, 0, 255};
    box->addControl(popup, 10, 10);
    rig.frame->modalControl = popup;
    // The tick at time 5 must also set frameClock to 5.
    rig.tickAt(5);
    // popup is logged twice: once as a child of box during the top-level pass and once more at the
    // end as the modal control.
    EXPECT_EQ(
        (std::vector<std::string>{"first update", "layer100 update", "last update", "popup update", "popup update"}),
        log);
    EXPECT_EQ(5, rig.frame->frameClock);
    COffscreenContext& image = rig.view->render();
    EXPECT_EQ(255, image.getPixel(120, 120).green);  // the pop-up over its container's later child
    rig.frame->modalControl = nullptr;
}

// plain and box both cover (0, 0, 100, 100), and box, added last, is tried first. child spans (10,
// 10, 30, 30), so (30, 30) on its edge finds child. (50, 50) hits no child of box and falls
// through to plain. (100, 100) is plain's edge, and (101, 50) is outside everything.
TEST(ZMFrame, GetViewAtAnswersAContainersTopmostHitChildAndPassesOverAContainerWithNone) {
    FrameRig rig;
    auto* plain = new ProbeControl(CRect(0, 0, 100, 100), "plain", nullptr, rig.frame);
    auto* box = new ZMViewContainer(CRect(0, 0, 100, 100), nullptr, 0, rig.frame);
    auto* child = new ProbeControl(CRect(0, 0, 20, 20), "child", nullptr, rig.frame);
    box->addControl(child, 10, 10);
    rig.frame->addView(plain);
    rig.frame->addView(box);
    EXPECT_EQ(child, rig.frame->getViewAt(CPoint(30, 30), false));  // edges included
    EXPECT_EQ(plain, rig.frame->getViewAt(CPoint(50, 50), false));
    EXPECT_EQ(plain, rig.frame->getViewAt(CPoint(100, 100), false));
    EXPECT_EQ(nullptr, rig.frame->getViewAt(CPoint(101, 50), false));
}

// high was added last and is asked first. It declines, low takes the wheel, and both log the call.
// Once a press is held, no view is asked and onWheel returns false.
TEST(ZMFrame, TheWheelIsRefusedWhileAViewHoldsTheClickAndOtherwiseGoesDownUntilTaken) {
    FrameRig rig;
    std::vector<std::string> log;
    auto* low = new ProbeControl(CRect(0, 0, 100, 100), "low", &log, rig.frame);
    auto* high = new ProbeControl(CRect(0, 0, 100, 100), "high", &log, rig.frame);
    low->takesWheel = true;
    rig.frame->addView(low);
    rig.frame->addView(high);
    EXPECT_TRUE(rig.frame->onWheel(CPoint(50, 50), 1.f, 0));
    EXPECT_EQ((std::vector<std::string>{"high wheel", "low wheel"}), log);
    CPoint p(50, 50);
    rig.frame->onMouseDown(p, 2);
    log.clear();
    EXPECT_FALSE(rig.frame->onWheel(CPoint(50, 50), 1.f, 0));
    EXPECT_TRUE(log.empty());
}

// One draw and two drawRect calls give drawCount 3, but the probe logs only two draws, because (5,
// 5, 5, 5) has zero width and height.
TEST(ZMFrame, DrawingCountsEveryDrawAndEmptyRectsDrawNothing) {
    FrameRig rig;
    std::vector<std::string> log;
    rig.frame->addView(new ProbeControl(CRect(0, 0, 10, 10), "c", &log, rig.frame));
    COffscreenContext image(rig.frame, 400, 300);
    rig.frame->draw(&image);
    rig.frame->drawRect(&image, CRect(0, 0, 5, 5));
    rig.frame->drawRect(&image, CRect(5, 5, 5, 5));
    EXPECT_EQ(3, rig.frame->drawCount);
    EXPECT_EQ(2u, log.size());
}

TEST(ZMFrame, DeletingTheFrameClosesStackedPopUpsButAtMostEight) {
    struct Case {
        int popups;
        int closed;
    };
    // With 3 stacked pop-ups all three log a close when the frame goes; with 10 only eight do,
    // which matches the cap in the test name.
    for (const Case c : {Case{3, 3}, Case{10, 8}}) {
        TestRunLoop loop;
        std::vector<std::string> log;
        ZMFrame* frame = new ZMFrame(CRect(0, 0, 400, 300));
        std::vector<ProbeContainer*> popups;
        for (int i = 0; i < c.popups; ++i) {
            popups.push_back(new ProbeContainer(CRect(i, i, i + 10, i + 10), numberedName("p", i), &log, frame));
            popups.back()->showModal(kZMModalPassOutside);
        }
        // Drops the test's only reference to the frame, which triggers the teardown under test.
        frame->forget();
        EXPECT_EQ(static_cast<std::size_t>(c.closed), log.size()) << c.popups;
        // The closed ones left the frame unreleased (their owner releases
        // them); the frame released the others with its views.
        for (int i = 0; i < c.popups; ++i) {
            if (logged(log, numberedName("p", i) + " looseFocus")) {
                // A closed pop-up is no longer held by the frame, so the test releases its own
                // reference to avoid a leak.
                popups[static_cast<std::size_t>(i)]->forget();
            }
        }
        // The topmost closes first.
        EXPECT_EQ(numberedName("p", c.popups - 1) + " looseFocus", log.front());
    }
}

// An editor base with no host returns null for bitmaps, system info and the font array, and zero
// extra height; a frame built on it also returns null system info. update raises redrawAll, and
// the next idle clears the flag after invalidating the whole 100 x 100 frame as one rect.
TEST(ZMEditorBase, BaseAnswersAndUpdateRaisesTheRedrawAllFlag) {
    ZMEditorBase editor(nullptr);
    EXPECT_EQ(nullptr, editor.getBmp(1000));
    EXPECT_EQ(nullptr, editor.getSystemInfo());
    EXPECT_EQ(nullptr, editor.getZMPictureFontArray());
    EXPECT_EQ(0, editor.extraHeight);
    TestRunLoop loop;
    auto* frame = new ZMFrame(CRect(0, 0, 100, 100), &editor);
    EXPECT_EQ(nullptr, frame->getSystemInfo());
    // The editor owns its frame (the kit editor deletes it).
    struct Owner : ZMEditorBase {
        using ZMEditorBase::ZMEditorBase;
        // Sets the editor's frame field so that update acts on the adopted frame.
        void adopt(CFrame* f) { frame = f; }
    } owner(nullptr);
    // The first frame is released before owner gets a second, so only the owned frame is alive for
    // the redraw checks.
    frame->forget();
    auto* owned = new ZMFrame(CRect(0, 0, 100, 100), &owner);
    owner.adopt(owned);
    owner.update();
    EXPECT_TRUE(owned->redrawAll);
    HeadlessFrameView view(owned);
    // Clears anything invalidated earlier, so the single rect counted below comes from this idle
    // pass.
    view.clearInvalidRects();
    owned->idle();
    EXPECT_FALSE(owned->redrawAll);
    ASSERT_EQ(1u, view.invalidRects().size());
    EXPECT_EQ(CRect(0, 0, 100, 100), view.invalidRects()[0]);
    // Detaches the frame from view, which is destroyed at the end of the scope before owner.
    owned->setPlatformView(nullptr);
}

}  // namespace
