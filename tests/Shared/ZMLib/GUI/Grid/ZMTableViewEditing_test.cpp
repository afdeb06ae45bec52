// The table editor's gestures: line, Alt, fine and freehand drags, the loop
// strip's presses and drags with the minimum length, the wheel, toggling,
// the right press with and without a menu, the menu's commands, and one undo
// entry per press.
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"
#include "tests/Shared/ZMLib/GUI/Grid/GridViewRig.h"
#include "Shared/ZMLib/Services/ZMLibStatics.h"
#include "tests/support/GridModelStates.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gridviews::CountingListener;
using gridviews::MenuProbe;
using gridviews::Rig;

// A 16-entry table in a 160 x 100 view (a 10-pixel loop strip below with
// kTableLoopStrip), 10 pixels per entry, undo recorded.
struct EditRig {
    explicit EditRig(std::uint32_t flags = kTableEditable | kTableInterpolate, float relative = 0.f, CCoord width = 160)
        : table(rig.info, 16),
          view(new ZMTableView(CRect(0, 0, width, (flags & kTableLoopStrip) != 0 ? 110 : 100), &listener, 7,
                               rig.frame(), false)) {
        table.flags = flags;
        for (unsigned long i = 0; i < 16; ++i) {
            table.setValueRelative(i, relative);
        }
        view->undoMode = 1;
        view->setTable(&table);
    }
    ~EditRig() { view->forget(); }
    CMouseEventResult down(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        return view->onMouseDown(p, buttons);
    }
    CMouseEventResult move(CCoord x, CCoord y, long buttons = kLButton) {
        CPoint p(x, y);
        return view->onMouseMoved(p, buttons);
    }
    CMouseEventResult up(CCoord x, CCoord y, long buttons = 0) {
        CPoint p(x, y);
        return view->onMouseUp(p, buttons);
    }
    float rel(unsigned long i) const { return table.getValueRelative(i); }

    Rig rig;
    ZMTable table;
    CountingListener listener;
    ZMTableView* view;
};

TEST(ZMTableViewEditing, ADrawingPressEditsTheEntryUnderIt) {
    EditRig r;
    // x = 25 is position 2.5: entry 2 takes the value under y.
    EXPECT_EQ(kMouseEventHandled, r.down(25, 70));
    EXPECT_FLOAT_EQ(0.3f, r.rel(2));
    EXPECT_EQ(2u, r.view->currentEntry);
    EXPECT_FLOAT_EQ(0.3f, r.view->anchorValue);
    // Freehand: every entry between two samples of the pointer takes the value.
    r.move(75, 40);
    for (unsigned long i = 2; i <= 7; ++i) {
        EXPECT_FLOAT_EQ(0.6f, r.rel(i)) << i;
    }
    EXPECT_FLOAT_EQ(0.f, r.rel(8));
    EXPECT_EQ(kMouseEventHandled, r.up(75, 40));
    EXPECT_FALSE(r.view->pressed);
    EXPECT_EQ(0u, r.table.flags.load() & kTableDrawLock);
}

TEST(ZMTableViewEditing, LineAltAndFineDragsMoveTheValuesTheirWay) {
    {
        // Ctrl: a straight line from entry 2 at 0.2 to entry 6 at 0.6.
        EditRig r;
        r.down(25, 80, kLButton | kControl);
        r.move(65, 40, kLButton | kControl);
        const float expected[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
        for (unsigned long i = 0; i < 5; ++i) {
            EXPECT_NEAR(expected[i], r.rel(2 + i), 1e-5f) << i;
        }
        EXPECT_FLOAT_EQ(0.2f, r.view->anchorValue);
        EXPECT_FLOAT_EQ(0.f, r.rel(7));
        // Back onto the pressed entry: the anchor follows.
        r.move(25, 50, kLButton | kControl);
        EXPECT_FLOAT_EQ(0.5f, r.view->anchorValue);
        EXPECT_FLOAT_EQ(0.5f, r.rel(2));
    }
    {
        // Alt: 50 pixels up adds 0.1 to every entry of the snapshot, clipped.
        EditRig r(kTableEditable | kTableInterpolate, 0.3f);
        r.table.setValueRelative(5ul, 0.95f);
        r.down(100, 50, kLButton | kAlt);
        EXPECT_FLOAT_EQ(0.3f, r.rel(10));  // the press itself changes nothing
        r.move(100, 20, kLButton | kAlt);
        r.move(100, 0, kLButton | kAlt);
        EXPECT_NEAR(0.4f, r.rel(0), 1e-5f);
        EXPECT_NEAR(0.4f, r.rel(15), 1e-5f);
        EXPECT_FLOAT_EQ(1.f, r.rel(5));
        r.move(100, 100, kLButton | kAlt);  // 50 down from the press
        EXPECT_NEAR(0.2f, r.rel(0), 1e-5f);
        EXPECT_NEAR(0.85f, r.rel(5), 1e-5f);
    }
    {
        // Shift (over Ctrl): the pressed entry alone, 0.002 per pixel.
        EditRig r;
        r.down(30, 50, kLButton | kShift | kControl);
        r.move(30, 40, kLButton | kShift | kControl);
        EXPECT_NEAR(0.52f, r.rel(3), 1e-5f);
        EXPECT_FLOAT_EQ(0.f, r.rel(4));
    }
}

TEST(ZMTableViewEditing, LoopStripPressesChooseTheEdgeOrTheMove) {
    struct Case {
        CCoord pressX;  // 10 pixels per entry, loop 4 ... 12
        CCoord dragX;
        std::int32_t minimum;
        float start, end;
        const char* what;
    };
    const Case cases[] = {
        {20, 20, 1, 2.f, 12.f, "left of the range: start"},
        {140, 140, 1, 4.f, 14.f, "right of it: end"},
        {48, 20, 1, 2.f, 12.f, "at 10 %: start"},
        {80, 100, 1, 6.f, 14.f, "at 50 %: move"},
        {112, 130, 1, 4.f, 13.f, "at 90 %: end"},
        {112, 30, 1, 4.f, 5.f, "end dragged onto the start: one entry"},
        {48, 155, 1, 15.f, 16.f, "start dragged to the table's end"},
        {48, 155, 4, 12.f, 16.f, "start dragged to the end, minimum 4: pushed back"},
    };
    for (const Case& c : cases) {
        EditRig r(kTableEditable | kTableInterpolate | kTableLoopStrip);
        r.table.setLoopS(4.f);
        r.table.setLoopE(12.f);
        r.table.minLoopLength = c.minimum;
        EXPECT_EQ(kMouseEventHandled, r.down(c.pressX, 105)) << c.what;
        EXPECT_TRUE(r.view->loopGesture);
        r.move(c.dragX, 105);
        EXPECT_FLOAT_EQ(c.start, r.table.loopStart) << c.what;
        EXPECT_FLOAT_EQ(c.end, r.table.loopEnd) << c.what;
        EXPECT_EQ(1, r.listener.count) << c.what;
        EXPECT_FLOAT_EQ(0.f, r.rel(c.pressX / 10)) << c.what;  // no entry drawn
    }
}

TEST(ZMTableViewEditing, TheWheelNudgesByRelativeStepsOrWholeValues) {
    struct Case {
        float minimum, maximum;
        bool integer;
        float before;  // absolute
        float distance;
        long buttons;
        float after;  // absolute
    };
    const Case cases[] = {
        {0.f, 1.f, false, 0.5f, 1.f, 0, 0.5175f},
        {0.f, 1.f, false, 0.5f, -1.f, 0, 0.4825f},
        {0.f, 1.f, false, 0.5f, 1.f, kShift, 0.504375f},
        {2.f, 10.f, false, 6.f, 1.f, 0, 6.14f},  // 0.5175 of 2 ... 10
        {2.f, 10.f, false, 6.f, -1.f, kShift, 5.965f},
        {2.f, 10.f, false, 10.f, 1.f, 0, 10.f},  // kept at the top
        {0.f, 15.f, true, 7.f, 1.f, 0, 8.f},
        {0.f, 15.f, true, 7.f, -2.f, 0, 6.f},
        {0.f, 15.f, true, 15.f, 1.f, 0, 15.f},
    };
    for (const Case& c : cases) {
        EditRig r;
        r.table.minimum = c.minimum;
        r.table.maximum = c.maximum;
        if (c.integer) {
            r.table.flags.fetch_or(kTableInteger);
        }
        r.table.setValue(3ul, c.before);
        r.view->setDirty(false);
        EXPECT_TRUE(r.view->onWheel(CPoint(35, 50), c.distance, c.buttons));
        EXPECT_NEAR(c.after, r.table.getValue(3ul), 1e-4f) << c.minimum << " " << c.before << " " << c.distance;
        EXPECT_TRUE(r.view->isDirty());
        EXPECT_EQ(0u, r.rig.undoEntries());
    }
    // Not editable or outside: not handled.
    EditRig r(kTableInterpolate);
    EXPECT_FALSE(r.view->onWheel(CPoint(35, 50), 1.f, 0));
    r.table.flags.fetch_or(kTableEditable);
    EXPECT_FALSE(r.view->onWheel(CPoint(200, 50), 1.f, 0));
}

TEST(ZMTableViewEditing, ToggleRightPressAndMenu) {
    {
        // A click toggles 0 to 1 and anything else to 0, without a drag.
        EditRig r(kTableEditable | kTableToggle);
        r.table.setValueRelative(4ul, 0.4f);
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.down(35, 50));
        EXPECT_FLOAT_EQ(1.f, r.rel(3));
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.down(45, 50));
        EXPECT_FLOAT_EQ(0.f, r.rel(4));
        r.down(35, 50);
        EXPECT_FLOAT_EQ(0.f, r.rel(3));
    }
    {
        // A right press without a menu draws like a left one.
        EditRig r;
        EXPECT_EQ(kMouseEventHandled, r.down(55, 60, kRButton));
        EXPECT_FLOAT_EQ(0.4f, r.rel(5));
    }
    for (const long buttons : {long{kRButton}, long{kLButton | kApple}}) {
        // With a menu: opened at the point, over K' = (174 - 32 + 2) / 16 =
        // 9 pixels, with the view's tag and the entry under the press;
        // nothing edited.
        EditRig r(kTableEditable | kTableInterpolate, 0.f, 174);
        MenuProbe menu(r.rig.frame());
        r.view->addMenu(&menu);
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, r.down(55, 60, buttons));
        EXPECT_EQ(1, menu.opened);
        EXPECT_EQ(kZMModalCloseOutside, menu.mode);
        EXPECT_EQ(CPoint(55, 60), menu.at);
        EXPECT_EQ(CRect(55, 0, 64, 100), menu.closeRect);
        EXPECT_EQ(7, menu.additionalId);
        EXPECT_EQ(5, menu.additionalOffset);
        EXPECT_TRUE(menu.isVisible());
        EXPECT_FLOAT_EQ(0.f, r.rel(5));
        EXPECT_EQ(0u, r.rig.undoEntries());
    }
}

TEST(ZMTableViewEditing, MenuCommandsActOnlyAtOneAndUnknownTagsAreReported) {
    testsupport::RecordingMessageSink sink;
    testsupport::GridModelScope scope;  // the random fill steps the shared generator
    struct Case {
        long tag;
        float value;
        bool acts;
    };
    const Case cases[] = {{kTableMenuCopy, 1.f, true},        {kTableMenuPaste, 1.f, true},
                          {kTableMenuRandomize, 1.f, true},   {kTableMenuDefaultize, 1.f, true},
                          {kTableMenuRandomize, 0.5f, false}, {kTableMenuDefaultize, 0.5f, false}};
    for (const Case& c : cases) {
        EditRig r(kTableEditable | kTableInterpolate, 0.5f);
        ZMTable other(r.rig.info, 16);  // all 0, copied for the paste
        other.copy();
        if (c.tag == kTableMenuCopy) {
            other.setValueRelative(0ul, 1.f);
        }
        CControl command(CRect(), nullptr, c.tag);
        command.setValue(c.value);
        r.view->setDirty(false);
        r.view->valueChanged(&command);
        EXPECT_TRUE(r.view->isDirty()) << c.tag;
        bool changed = false;
        for (unsigned long i = 0; i < 16; ++i) {
            changed = changed || r.rel(i) != 0.5f;
        }
        if (c.tag == kTableMenuCopy) {
            EXPECT_EQ(c.acts, copytable == &r.table) << c.value;
            other.paste();
            EXPECT_FLOAT_EQ(0.5f, other.getValueRelative(0ul));
            copytable = nullptr;
        } else {
            EXPECT_EQ(c.acts, changed) << c.tag << " at " << c.value;
        }
    }
    EXPECT_TRUE(sink.messages.empty());
    EditRig r;
    CControl unknown(CRect(), nullptr, 10062);
    unknown.setValue(1.f);
    r.view->valueChanged(&unknown);
    EXPECT_EQ(std::vector<std::string>{"unknown value innZMTableView valuechanged : val:10062"}, sink.texts());
}

TEST(ZMTableViewEditing, EveryPressRecordsOneUndoEntryAndNothingWhenNotEditable) {
    EditRig r;
    r.down(25, 50);
    r.move(60, 40);
    r.move(90, 30);
    r.up(90, 30);
    EXPECT_EQ(1u, r.rig.undoEntries());
    EXPECT_EQ(ZMUndoEntry::Kind::Object, r.rig.manager.getEntry(0)->kind());
    EXPECT_EQ(&r.table, r.rig.manager.getEntry(0)->object);
    r.down(25, 50, kLButton | kAlt);
    r.up(25, 50);
    EXPECT_EQ(2u, r.rig.undoEntries());
    // Undo mode 0 records nothing; a table that is not editable takes no press.
    r.view->undoMode = 0;
    r.down(25, 50);
    EXPECT_EQ(2u, r.rig.undoEntries());
    r.table.flags.fetch_and(~static_cast<std::uint32_t>(kTableEditable));
    EXPECT_EQ(kMouseEventNotHandled, r.down(25, 50));
    r.view->setVisible(false);
    r.table.flags.fetch_or(kTableEditable);
    EXPECT_EQ(kMouseEventNotHandled, r.down(25, 50));
}

}  // namespace
