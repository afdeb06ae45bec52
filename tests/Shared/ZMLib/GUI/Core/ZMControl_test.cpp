/*
 * Checks ZMControl's placement and layout helpers, its timed hover information, layer-mask
 * visibility, shadow drawing, mouse margins and the undo records a begin-edit leaves. The hover
 * tests drive a frame rig's clock with tickAt: entering or leaving the owner only sets a deadline,
 * and a later tick past that deadline shows or hides the information control. Undo tests reach the
 * undo manager only through the frame's plug-in and that plug-in's system information, so each
 * case builds plug-in, manager and frame together and releases the frame at its end.
 */
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include "Shared/ZMLib/Chunk/ZMChunkableClass.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/gui/GuiProbes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// The control is 30 wide; it goes 10 pixels left of the anchor only when the anchor's left edge
// exceeds width plus 10, here 40, and otherwise 10 pixels right of it. Vertically it is centred on
// the anchor: a 20-high control beside 100 to 120 starts at 100, and a 40-high one beside 5 to 25
// would start at -5 and is held at 0.
TEST(ZMControl, AutoPlacementGoesLeftWhenThereIsRoomElseRightAndNeverAboveTheTop) {
    struct Case {
        CCoord w, h;
        CRect anchor;
        bool autoPlace;
        CPoint topLeft;
    };
    const Case cases[] = {
        {30, 20, CRect(30, 100, 60, 120), true, CPoint(70, 100)},  // 30 is not more than 40: right
        {30, 40, CRect(200, 5, 240, 25), true, CPoint(160, 0)},    // left, top held at 0
        {30, 20, CRect(30, 100, 60, 120), false, CPoint(5, 6)},    // never moves
    };
    for (const Case& c : cases) {
        // Every control starts at 5,6, where it stays when autoPlace is off.
        ZMControl control(CRect(5, 6, 5 + c.w, 6 + c.h), nullptr, 0, nullptr);
        control.autoPlace = c.autoPlace;
        control.autoPlacement(c.anchor);
        EXPECT_EQ(CRect(c.topLeft.x, c.topLeft.y, c.topLeft.x + c.w, c.topLeft.y + c.h), control.getViewSize())
            << c.anchor.left << " autoPlace " << c.autoPlace;
    }
}

// A control on the frame with one hover-information control shown where it stands.
struct HoverRig : FrameRig {
    // The owner is placed on the frame and given info as the control to show while the mouse is
    // over it.
    HoverRig() {
        owner = new ZMControl(CRect(10, 10, 50, 30), nullptr, 0, frame);
        frame->addView(owner);
        owner->setMouseOverControl(&info);
    }
    // The clock is set first so the entry is stamped at ms; 20,20 lies inside the owner.
    void enterAt(std::int64_t ms) {
        tickAt(ms);
        CPoint p(20, 20);
        owner->onMouseEntered(p, 0);
    }
    // The clock is set first, then the mouse leaves at 0,0, outside the owner.
    void exitAt(std::int64_t ms) {
        tickAt(ms);
        CPoint p(0, 0);
        owner->onMouseExited(p, 0);
    }
    ZMControl* owner;
    // Initialised after the FrameRig base, so frame already exists when it is built.
    ZMControl info{CRect(100, 100, 150, 120), nullptr, 0, frame};
};

// Entry at 100 shows at 103 but not at 102, so the clock must pass entry plus 2; exit at 200 hides
// at 206, past exit plus 5.
TEST(ZMControl, HoverInformationShowsOnceTheClockPassesTwoMsAfterEntryAndHidesFiveMsAfterExit) {
    HoverRig rig;
    EXPECT_FALSE(rig.info.visibleFlag);
    rig.enterAt(100);
    struct Step {
        std::int64_t ms;
        bool shown;
    };
    for (const Step s : {Step{101, false}, Step{102, false}, Step{103, true}}) {
        rig.tickAt(s.ms);
        EXPECT_EQ(s.shown, rig.info.visibleFlag) << s.ms;
        EXPECT_EQ(s.shown, rig.owner->infoShown) << s.ms;
    }
    rig.exitAt(200);
    for (const Step s : {Step{204, true}, Step{205, true}, Step{206, false}}) {
        rig.tickAt(s.ms);
        EXPECT_EQ(s.shown, rig.info.visibleFlag) << s.ms;
    }
    // Leaving before the show deadline cancels the show.
    rig.enterAt(300);
    // The exit at 301 comes before the 302 show deadline.
    rig.exitAt(301);
    rig.tickAt(310);
    EXPECT_FALSE(rig.info.visibleFlag);
}

TEST(ZMControl, HoverInformationHidesAtTheNextTickWhenItsOwnerTurnsInvisible) {
    HoverRig rig;
    rig.enterAt(100);
    rig.tickAt(103);
    ASSERT_TRUE(rig.info.visibleFlag);
    // Only the owner is hidden; its information stays up until a tick runs.
    rig.owner->setVisible(false);
    // The idle tick still updates the hidden owner, which hides its information.
    rig.tickAt(104);
    EXPECT_FALSE(rig.info.visibleFlag);
    EXPECT_FALSE(rig.owner->infoShown);
}

// The index picks word index / 32 and bit index % 32 of the four-word mask: 33 is word 1 bit 1,
// 127 is word 3 bit 31, and 5 needs bit 5, so bit 6 alone leaves it hidden.
TEST(ZMControl, LayerBitsDecideVisibilityAndAnInfoControlWithItsBitClearStaysHidden) {
    std::uint32_t mask[4] = {0, 0, 0, 0};
    ZMControl control(CRect(0, 0, 10, 10), nullptr, 0, nullptr);
    control.layerMask = mask;
    struct Case {
        int index;
        int word, bit;  // the bit set, or word -1 for none
        bool visible;
    };
    const Case cases[] = {
        {0, 0, 0, true},
        {33, 1, 1, true},
        {127, 3, 31, true},
        {5, 0, 6, false},
        // Outside 0 to 127 the bit counts as clear, whatever lies beside the mask.
        {128, 3, 31, false},
        {-1, 0, 0, false},
        {100000, -1, 0, false},
    };
    for (const Case& c : cases) {
        // The mask is cleared each time, so only the case's own bit is set.
        std::fill(std::begin(mask), std::end(mask), 0u);
        if (c.word >= 0) {
            mask[c.word] = 1u << c.bit;
        }
        control.layerIndex = c.index;
        EXPECT_EQ(c.visible, control.isVisible()) << c.index;
    }

    // The information control is on layer 7 with every mask bit clear: the owner still records
    // that it showed it, but the control stays hidden.
    HoverRig rig;
    rig.info.layerMask = mask;
    rig.info.layerIndex = 7;
    // Cleared after the pointer is stored; the control reads the mask through it.
    std::fill(std::begin(mask), std::end(mask), 0u);
    rig.enterAt(100);
    rig.tickAt(103);
    EXPECT_TRUE(rig.owner->infoShown);
    EXPECT_FALSE(rig.info.isVisible());
    EXPECT_FALSE(rig.info.visibleFlag);
}

// Over white, a black ring at alpha a leaves red at 255 - a: the five one-pixel rings go from 128
// down by 20 to 48, beyond the right and bottom edges of the 5 to 15 rect.
TEST(ZMControl, ShadowRingsBlendFromOneDarkPixelWithFallingAlpha) {
    COffscreenContext image(nullptr, 40, 40, kWhiteCColor);
    ZMControl control(CRect(0, 0, 10, 10), nullptr, 0, nullptr);
    CRect r(5, 5, 15, 15);
    control.drawShadow(&image, &r);
    const int alphas[5] = {128, 108, 88, 68, 48};
    for (int i = 0; i < 5; ++i) {
        // Right edge column 15 + i and bottom row 15 + i, inside their runs.
        EXPECT_NEAR(255 - alphas[i], image.getPixel(15 + i, 10).red, 1) << "right ring " << i;
        EXPECT_NEAR(255 - alphas[i], image.getPixel(10, 15 + i).red, 1) << "bottom ring " << i;
    }
    EXPECT_EQ(255, image.getPixel(15, 5).red);   // the right run starts one row down
    EXPECT_EQ(255, image.getPixel(20, 10).red);  // five rings only
    EXPECT_EQ(255, image.getPixel(10, 10).red);  // nothing inside
    // A shadow size of 0 draws nothing.
    control.shadowSize = 0;
    COffscreenContext untouched(nullptr, 40, 40, kWhiteCColor);
    control.drawShadow(&untouched, &r);
    EXPECT_EQ(255, untouched.getPixel(15, 10).red);
}

// Margins of 2 on every side turn the view of 20 to 60 by 20 to 40 into a mouseable area of 18 to
// 62 by 18 to 42, 44 wide.
TEST(ZMControl, MouseMarginsWidenTheMouseableAreaAndEdgesCountAsInside) {
    ZMControl control(CRect(0, 0, 10, 10), nullptr, 0, nullptr);
    control.mouseMargins[0] = control.mouseMargins[1] = control.mouseMargins[2] = control.mouseMargins[3] = 2;
    control.setViewSize(CRect(20, 20, 60, 40));
    EXPECT_EQ(CRect(18, 18, 62, 42), control.getMouseableArea());
    EXPECT_EQ(44, control.getMouseableArea().width());
    // hitTest uses the mouseable area and counts its right and bottom edges as inside.
    EXPECT_TRUE(control.hitTest(CPoint(62, 42)));
    EXPECT_FALSE(control.hitTest(CPoint(63, 42)));
    CPoint edge(60, 40), outside(61, 40);
    // onMouseDown instead claims only points in the view itself, edges included: 61 lies within
    // the margins but is refused.
    EXPECT_EQ(kMouseEventHandled, control.onMouseDown(edge, 1));
    EXPECT_EQ(kMouseEventNotHandled, control.onMouseDown(outside, 1));
    // The additional id reads -1 for a control built this way.
    EXPECT_EQ(-1, control.getAdditionalID());
}

// Sides 0 to 3 put the size left, right, above or below the anchor with a gap of 5, centred on the
// anchor's middle at 120,110; any other side gives an empty rect.
TEST(ZMControl, CalcPositionPlacesBesideTheAnchorCentredAndKeptOnScreen) {
    const CRect anchor(100, 100, 140, 120), size(0, 0, 20, 10);
    struct Case {
        int side;
        CRect expected;
    };
    const Case cases[] = {
        {0, CRect(75, 105, 95, 115)},    // left: right edge = 100 - 5
        {1, CRect(145, 105, 165, 115)},  // right
        {2, CRect(110, 85, 130, 95)},    // above
        {3, CRect(110, 125, 130, 135)},  // below
        {4, CRect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, calcPosition(c.side, anchor, size, 5)) << c.side;
    }
    // Left of an anchor at 10 would start at -15, and above one at 2 would start at -13; both are
    // held at 0.
    EXPECT_EQ(CRect(0, 105, 20, 115), calcPosition(0, CRect(10, 100, 40, 120), size, 5));
    EXPECT_EQ(CRect(15, 0, 35, 10), calcPosition(2, CRect(10, 2, 40, 20), size, 5));
}

// Mode 1 moves by the whole dy and mode 2 by half of it rounded toward zero (-5 gives -2); mode 3
// lengthens the bottom by dy; modes 4 and 6 move by the whole dx and mode 5 by half (-5 gives -2);
// mode 7 leaves the control as it was.
TEST(ZMControl, AdjustAlignmentMovesByWholeOrHalfStepsTowardZero) {
    struct Case {
        int mode, dy, dx;
        CRect expected;
    };
    const CRect start(10, 10, 20, 20);
    const Case cases[] = {
        {1, -5, 0, CRect(10, 5, 20, 15)},
        {2, -5, 0, CRect(10, 8, 20, 18)},
        {3, 4, 0, CRect(10, 10, 20, 24)},
        {4, 0, 6, CRect(16, 10, 26, 20)},
        {5, 0, -5, CRect(8, 10, 18, 20)},
        {6, 0, 6, CRect(16, 10, 26, 20)},
        {7, 9, 9, start},
    };
    for (const Case& c : cases) {
        ZMControl control(start, nullptr, 0, nullptr);
        control.adjustAlignment(c.mode, c.dy, c.dx);
        EXPECT_EQ(c.expected, control.getViewSize()) << c.mode;
        // The mouseable area follows the view in every mode.
        EXPECT_EQ(c.expected, control.getMouseableArea()) << c.mode;
    }
}

// A plug-in whose system information carries an undo manager (or none).
class UndoPlugin : public ZMPluginBase {
public:
    UndoPlugin() : ZMPluginBase(&RecordingHost::callback, 0, 8, false) {}
    float getParameter(VstInt32) override { return 0.25f; }
    ZMSystemInfo* getSysInfo() override { return info.get(); }
    std::unique_ptr<ZMSystemInfo> info;
};

// Mode 0 records nothing, mode 1 a Parameter entry for the control's tag 3 and mode 2 a WholeState
// entry; with no manager in the system information nothing is recorded.
TEST(ZMControl, BeginEditRecordsByUndoModeOnlyWhenTheManagerIsReachable) {
    struct Case {
        int undoMode;
        bool withManager;
        std::size_t entries;
        ZMUndoEntry::Kind kind;
    };
    const Case cases[] = {
        {0, true, 0, ZMUndoEntry::Kind::Parameter},   {1, true, 1, ZMUndoEntry::Kind::Parameter},
        {2, true, 1, ZMUndoEntry::Kind::WholeState},  {1, false, 0, ZMUndoEntry::Kind::Parameter},
        {2, false, 0, ZMUndoEntry::Kind::WholeState},
    };
    for (const Case& c : cases) {
        UndoPlugin plugin;
        ZMUndoManager manager;
        manager.setPluginBase(&plugin);
        // Parameter 3 is the tag the control below is built with.
        manager.trackParameter(3);
        plugin.info = std::make_unique<ZMSystemInfo>(64, nullptr, nullptr, c.withManager ? &manager : nullptr);
        ZMFrame* frame = new ZMFrame(CRect(0, 0, 100, 100), nullptr, &plugin);
        ZMControl control(CRect(0, 0, 10, 10), nullptr, 3, frame);
        control.undoMode = c.undoMode;
        control.ZMBeginEdit();
        ASSERT_EQ(c.entries, manager.getNumEntries()) << c.undoMode << " " << c.withManager;
        if (c.entries == 1) {
            EXPECT_EQ(c.kind, manager.getEntry(0)->kind());
            if (c.kind == ZMUndoEntry::Kind::Parameter) {
                EXPECT_EQ(3, manager.getEntry(0)->parameterIndex);
            }
        }
        // Releases the test's frame before the next case builds its own.
        frame->forget();
    }
    // Without system information no undo manager is reached: a manager that
    // knows the plug-in stays empty, and the control and the plug-in's
    // parameter are left as they were.
    struct Object : ZMChunkableClass {
        // read reports 1 and write adds the single int 7, so a chunk-based begin-edit has content
        // to record.
        int read(ZMChunk&, bool) override { return 1; }
        void write(ZMChunk& chunk) override { chunk.addInt(7); }
    } object;
    for (const int mode : {1, 2}) {
        // info is never set, so this plug-in has no system information.
        UndoPlugin bare;
        ZMUndoManager manager;
        manager.setPluginBase(&bare);
        manager.trackParameter(3);
        ZMFrame* frame = new ZMFrame(CRect(0, 0, 100, 100), nullptr, &bare);
        ZMControl control(CRect(0, 0, 10, 10), nullptr, 3, frame);
        control.setValue(0.5f);
        control.setDirty(false);
        control.undoMode = mode;
        control.ZMBeginEdit();
        // Neither a null object nor a real one records anything.
        control.ZMBeginEditChunkClass(nullptr);
        control.ZMBeginEditChunkClass(&object);
        EXPECT_EQ(0u, manager.getNumEntries()) << mode;
        EXPECT_FALSE(control.isDirty()) << mode;
        EXPECT_EQ(0.5f, control.getValue()) << mode;
        EXPECT_EQ(mode, control.undoMode);
        EXPECT_EQ(0.25f, bare.getParameter(3));
        frame->forget();
    }
}

// Each control is pushed back inside the 400 by 300 frame by just its overhang: -5,-3 moves by 5
// and 3, and 410,305 moves back by 10 and 5, keeping the 20 by 10 size.
TEST(ZMControl, FixPositionMovesBackInsideTheFrameKeepingTheSize) {
    FrameRig rig;  // 400 x 300
    struct Case {
        CRect from, to;
    };
    const Case cases[] = {
        {CRect(-5, -3, 15, 7), CRect(0, 0, 20, 10)},
        {CRect(390, 295, 410, 305), CRect(380, 290, 400, 300)},
        {CRect(10, 10, 20, 20), CRect(10, 10, 20, 20)},
    };
    for (const Case& c : cases) {
        ZMControl control(c.from, nullptr, 0, rig.frame);
        control.fixPosition();
        EXPECT_EQ(c.to, control.getViewSize());
        // checkForOverlapAndFail is expected true for the two rects that stick out and false for
        // the one inside.
        EXPECT_EQ(c.from.left < 0 || c.from.right > 400, control.checkForOverlapAndFail(c.from));
    }
}

}  // namespace
