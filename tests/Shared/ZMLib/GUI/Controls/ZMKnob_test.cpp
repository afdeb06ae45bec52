// The knob: strip frames over the whole range, the handle, drawing a part,
// dragging in every direction, reset, touch flag, begin and end edit, undo,
// the menu click, the wheel and what the idle tick follows.
#include "Shared/ZMLib/GUI/Controls/ZMKnob.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "Shared/ZMLib/Undo/ZMUndoManager.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/gui/GuiProbes.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zmknob_test {
namespace {

using testsupport::FrameRig;
using testsupport::PictureSpot;
using testsupport::probeStrip;
using testsupport::RecordingHost;
using testsupport::spotAt;

// A knob that logs its reports, touch flag and edit brackets.
struct Log : CControlListener {
    // The value text is cut to four characters, so "0.500000" logs as "0.50", and the touch flag
    // follows as an integer when one is attached.
    void valueChanged(CControl* c) override {
        events.push_back("changed " + std::to_string(c->getValue()).substr(0, 4)
                         + (touch != nullptr ? " touch " + std::to_string(static_cast<int>(*touch)) : ""));
    }
    std::vector<std::string> events;
    float* touch = nullptr;
};

// The knob gets tag 4, which the menu test later sees as the fallback id. It logs begin and end
// instead of passing them on.
struct LoggedKnob : ZMKnob {
    LoggedKnob(Log* log, ZMFrame* frame, CRect r = CRect(0, 0, 20, 100))
        : ZMKnob(r, log, 4, frame, nullptr, 0, 0, 1.f),
          log(log) {}
    void beginEdit() override { log->events.push_back("begin"); }
    void endEdit() override { log->events.push_back("end"); }
    Log* log;
};

TEST(ZMKnob, StripFramesCoverTheWholeRange) {
    constexpr int kPitch = 2, kFrames = 199;
    auto strip = probeStrip(9, 4, kPitch * kFrames);
    struct Case {
        float c;
        bool equalBands;
        int frame;
    };
    // 199 frames run from index 0 to 198. Without bands, 1 gives 198 and 0.5 gives 99. With equal
    // bands, the values match c times 199 truncated and held at 198: 0.999 gives 198.8, so 198,
    // and 0.5 gives 99.5, so 99.
    const Case cases[] = {{1.f, false, 198}, {0.5f, false, 99},   {0.f, false, 0},
                          {1.f, true, 198},  {0.999f, true, 198}, {0.5f, true, 99}};
    for (const Case& c : cases) {
        ZMKnob knob(CRect(0, 0, 4, kPitch), nullptr, 0, nullptr, strip.get(), kPitch, kFrames, 1.f);
        knob.equalBands = c.equalBands;
        knob.setValue(c.c);
        EXPECT_EQ(c.frame, knob.frameIndex()) << c.c;
    }
    // Through the whole range, external and in equal bands, every drawing
    // shows a row of the strip that starts a frame, never past its end.
    CBitmap::resetOverrunCount();
    for (bool bands : {false, true}) {
        float external = 0.f;
        ZMKnob knob(CRect(0, 0, 4, kPitch), nullptr, 0, nullptr, strip.get(), kPitch, kFrames, 1.f);
        knob.equalBands = bands;
        knob.externalValue = &external;
        knob.externalMin = -1.f;
        knob.externalMax = 3.f;
        int last = -1;
        for (int i = -4; i <= 404; ++i) {
            // i from -4 to 404 sweeps the external value from -1.04 to 3.04, just past both ends
            // of -1..3.
            external = -1.f + 4.f * static_cast<float>(i) / 400.f;
            COffscreenContext image(nullptr, 4, kPitch, kWhiteCColor);
            knob.draw(&image);
            const PictureSpot s = spotAt(image, 1, 0);
            ASSERT_EQ(9, s.id) << i;
            ASSERT_EQ(0, s.row % kPitch);
            ASSERT_GE(s.row, last);  // monotonic
            last = s.row;
        }
        // Both sweeps must end on the last frame's row, 198 times 2 = 396.
        EXPECT_EQ((kFrames - 1) * kPitch, last);
    }
    // An empty external range shows the first frame, not a NaN index.
    float v = 0.7f;
    ZMKnob flat(CRect(0, 0, 4, kPitch), nullptr, 0, nullptr, strip.get(), kPitch, kFrames, 1.f);
    flat.externalValue = &v;
    flat.externalMin = flat.externalMax = 0.7f;
    EXPECT_EQ(0, flat.frameIndex());
    EXPECT_EQ(0, CBitmap::overrunCount());
}

TEST(ZMKnob, HandleAndPartialDrawsPlaceTheSourceByTheClippedAmount) {
    // The fader is 108 rows tall and the handle 8, which leaves 100 rows of travel. The top row is
    // (1 - c) times 100: 100 for 0, 75 for 0.25 and 0 for 1.
    auto handle = probeStrip(3, 10, 8);  // 10 x 8 handle
    ZMKnob fader(CRect(0, 0, 10, 108), nullptr, 0, nullptr, handle.get(), 0, 1, 1.f);
    fader.handleMode = 2;
    fader.orientation = 2;
    for (float c : {0.f, 0.25f, 1.f}) {
        fader.setValue(c);
        COffscreenContext image(nullptr, 10, 108, kWhiteCColor);
        fader.draw(&image);
        const int top = static_cast<int>((1.f - c) * 100.f);
        EXPECT_EQ((PictureSpot{3, 0}), spotAt(image, 5, top)) << c;
        // The row just below the handle stays blank, so exactly one handle is drawn.
        EXPECT_EQ(-1, spotAt(image, 5, top + 8).id) << c;
    }
    // drawRect moves the source by what the update rect cuts off.
    auto strip = probeStrip(4, 10, 40, false);
    ZMKnob knob(CRect(10, 10, 20, 20), nullptr, 0, nullptr, strip.get(), 10, 4, 1.f);
    knob.setValue(1.f);  // frame 3 at row 30
    COffscreenContext image(nullptr, 30, 30, kWhiteCColor);
    // The knob's top is at 10 and the update rect's top at 15, so 5 rows are cut off. Row 12 stays
    // blank, row 15 shows source row 35, and row 19 shows 39, the last row of frame 3.
    knob.drawRect(&image, CRect(12, 15, 30, 30));
    EXPECT_EQ(-1, spotAt(image, 15, 12).id);
    EXPECT_EQ((PictureSpot{4, 35}), spotAt(image, 15, 15));
    EXPECT_EQ((PictureSpot{4, 39}), spotAt(image, 15, 19));
}

TEST(ZMKnob, DragStepsFollowTheDirectionSensitivityAndRange) {
    struct Case {
        int direction;
        float sensitivity, start;
        long buttons;
        CPoint to;
        float expected;
    };
    // With sensitivity 1.1, ten pixels up add 0.11, and Shift adds 0.0055, a twentieth. 0.995
    // stops at 1. Direction 1 adds 0.1 for ten pixels right and ignores a purely vertical move.
    // Direction 2 adds 5 up and 5 right for 0.1. Direction 3 steps nothing.
    const Case cases[] = {
        {0, 1.1f, 0.2f, kLButton, CPoint(50, 40), 0.31f},             // 10 up
        {0, 1.1f, 0.2f, kLButton | kShift, CPoint(50, 40), 0.2055f},  // Shift
        {0, 1.f, 0.995f, kLButton, CPoint(50, 40), 1.f},              // stops at the maximum
        {1, 1.f, 0.2f, kLButton, CPoint(60, 50), 0.3f},               // 10 right
        {1, 1.f, 0.2f, kLButton, CPoint(50, 40), 0.2f},               // vertical ignored
        {2, 1.f, 0.2f, kLButton, CPoint(55, 45), 0.3f},               // up and right add
        {3, 1.f, 0.2f, kLButton, CPoint(55, 45), 0.2f},               // unknown: no step
    };
    for (const Case& c : cases) {
        ZMKnob knob(CRect(0, 0, 100, 100), nullptr, 0, nullptr, nullptr, 0, 0, c.sensitivity);
        knob.dragDirection = c.direction;
        knob.setValue(c.start);
        CPoint down(50, 50), to = c.to;
        EXPECT_EQ(kMouseEventHandled, knob.onMouseDown(down, kLButton));
        EXPECT_EQ(kMouseEventHandled, knob.onMouseMoved(to, c.buttons));
        EXPECT_NEAR(c.expected, knob.getValue(), 1e-5f) << c.direction << " " << c.expected;
    }
}

TEST(ZMKnob, ResetTouchAndEditBrackets) {
    FrameRig rig;
    float touch = 0.f;
    Log log;
    log.touch = &touch;
    LoggedKnob knob(&log, rig.frame);
    knob.touchFlag = &touch;
    knob.setValue(0.9f);
    CPoint p(10, 50);
    // A Control-click resets 0.9 to 0.5 inside one begin/end bracket. It raises and then lowers
    // the touch flag and wants no move or release after.
    EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, knob.onMouseDown(p, kLButton | kControl));
    EXPECT_EQ((std::vector<std::string>{"begin", "changed 0.50 touch 1", "changed 0.50 touch 0", "end"}), log.events);
    EXPECT_FALSE(knob.dragging);

    // A drag: touch up, begin; release: touch down, end.
    log.events.clear();
    // The press raises touch and reports before begin. Ten pixels up give 0.60. The release lowers
    // touch, reports, then ends.
    knob.onMouseDown(p, kLButton);
    CPoint up(10, 40);
    knob.onMouseMoved(up, kLButton);
    knob.onMouseUp(up, kLButton);
    EXPECT_EQ((std::vector<std::string>{"changed 0.50 touch 1", "begin", "changed 0.60 touch 1", "changed 0.60 touch 0",
                                        "end"}),
              log.events);

    // Without sendBeginEnd no bracket is sent.
    log.events.clear();
    knob.sendBeginEnd = false;
    // Both the Control-click reset and the wheel report without any begin or end once sendBeginEnd
    // is off.
    knob.onMouseDown(p, kLButton | kControl);
    knob.onWheel(p, 1.f, 0);
    for (const std::string& e : log.events) {
        EXPECT_EQ(std::string::npos, e.find("begin"));
        EXPECT_EQ(std::string::npos, e.find("end"));
    }
}

TEST(ZMKnob, DoubleClickResetsUnlessTheHandleJumps) {
    struct Case {
        int handleMode;
        bool keepRelative;
        float expected;
    };
    // handleMode 0 resets to 0.5 on a double click. handleMode 2 jumps to the point instead: y 20
    // in 100 rows gives 0.8. keepRelative brings back the reset.
    const Case cases[] = {{0, false, 0.5f}, {2, false, 0.8f}, {2, true, 0.5f}};
    for (const Case& c : cases) {
        ZMKnob knob(CRect(0, 0, 20, 100), nullptr, 0, nullptr, nullptr, 0, 0, 1.f);
        knob.handleMode = c.handleMode;
        knob.keepRelative = c.keepRelative;
        knob.setValue(0.1f);
        CPoint p(10, 20);
        knob.onMouseDown(p, kLButton | kDoubleClick);
        EXPECT_NEAR(c.expected, knob.getValue(), 1e-6f) << c.handleMode << c.keepRelative;
    }
    // Absolute dragging clamps to the rect's ends.
    ZMKnob knob(CRect(0, 0, 20, 100), nullptr, 0, nullptr, nullptr, 0, 0, 1.f);
    knob.handleMode = 1;
    CPoint p(10, 50), below(10, 150), above(10, -5);
    // In handleMode 1 the press at y 50 sets 0.5 at once, a point below the rect gives 0 and a
    // point above gives 1.
    knob.onMouseDown(p, kLButton);
    EXPECT_FLOAT_EQ(0.5f, knob.getValue());
    knob.onMouseMoved(below, kLButton);
    EXPECT_FLOAT_EQ(0.f, knob.getValue());
    knob.onMouseMoved(above, kLButton);
    EXPECT_FLOAT_EQ(1.f, knob.getValue());
}

// A plug-in whose system information carries an undo manager.
class UndoPlugin : public ZMPluginBase {
public:
    UndoPlugin() : ZMPluginBase(&RecordingHost::callback, 0, 8, false) {}
    float getParameter(VstInt32) override { return 0.25f; }
    // getSysInfo hands out the info the plug-in owns, which is how a knob on its frame reaches the
    // undo manager.
    ZMSystemInfo* getSysInfo() override { return info.get(); }
    std::unique_ptr<ZMSystemInfo> info;
};

// A menu that records how it was shown.
struct MenuProbe : ZMControl {
    explicit MenuProbe(ZMFrame* frame) : ZMControl(CRect(0, 0, 10, 10), nullptr, 0, frame) {}
    // atPoint records only whether a point was passed, not the point itself.
    void showModal(ZMModalMode m, CPoint* p, long id, CRect*, bool) override {
        mode = m;
        atPoint = p != nullptr;
        shownId = id;
    }
    void setAdditionalID(long id) override { additionalId = id; }
    int mode = -1;
    bool atPoint = false;
    long shownId = -2, additionalId = -2;
};

TEST(ZMKnob, EditsRecordUndoAndTheMenuTakesRightClicks) {
    UndoPlugin plugin;
    ZMUndoManager manager;
    manager.setPluginBase(&plugin);
    plugin.info = std::make_unique<ZMSystemInfo>(64, nullptr, nullptr, &manager);
    ZMFrame* frame = new ZMFrame(CRect(0, 0, 200, 200), nullptr, &plugin);
    {
        Log log;
        LoggedKnob knob(&log, frame);
        // With undoMode 2, a single press and release records one WholeState entry.
        knob.undoMode = 2;
        CPoint p(10, 50);
        knob.onMouseDown(p, kLButton);
        knob.onMouseUp(p, kLButton);
        EXPECT_EQ(1u, manager.getNumEntries());
        EXPECT_EQ(ZMUndoEntry::Kind::WholeState, manager.getEntry(0)->kind());

        MenuProbe menu(frame);
        knob.addMenu(&menu);
        struct Case {
            long menuId;
            bool atPoint;
            long buttons;
            long expectedId;
        };
        // menuId -1 falls back to the knob's tag 4, while 12 is used as given. menuAtPoint false
        // passes no point. Apple plus the left button opens the menu just as a right click does.
        const Case cases[] = {{-1, true, kRButton, 4}, {12, false, kLButton | kApple, 12}};
        for (const Case& c : cases) {
            knob.menuId = c.menuId;
            knob.menuAtPoint = c.atPoint;
            // The menu is hidden before each click, so isVisible shows that the click itself
            // showed it.
            menu.setVisible(false);
            log.events.clear();
            EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, knob.onMouseDown(p, c.buttons));
            EXPECT_EQ(kZMModalCloseOutside, menu.mode);
            EXPECT_EQ(c.expectedId, menu.additionalId);
            EXPECT_EQ(c.expectedId, menu.shownId);
            EXPECT_EQ(c.atPoint, menu.atPoint);
            EXPECT_TRUE(menu.isVisible());
            EXPECT_TRUE(log.events.empty());
        }
        EXPECT_EQ(1u, manager.getNumEntries());  // menu clicks record nothing
        // Without a menu a right click is an ordinary click.
        knob.menu = nullptr;
        EXPECT_EQ(kMouseEventHandled, knob.onMouseDown(p, kRButton));
        EXPECT_TRUE(knob.dragging);
    }
    // The inner block ends the knob and menu before the frame is released through forget.
    frame->forget();
}

TEST(ZMKnob, WheelStepsSpringBackAndWheelTouch) {
    FrameRig rig;
    struct Case {
        long buttons;
        float distance, expected;
    };
    // One wheel unit adds 0.0175, and with Shift 0.0055. -2 units subtract 0.035. 40 units stop at
    // 1.
    const Case cases[] = {{0, 1.f, 0.5175f}, {kShift, 1.f, 0.5055f}, {0, -2.f, 0.465f}, {0, 40.f, 1.f}};
    for (const Case& c : cases) {
        ZMKnob knob(CRect(0, 0, 20, 20), nullptr, 0, rig.frame, nullptr, 0, 0, 1.f);
        knob.setValue(0.5f);
        EXPECT_TRUE(knob.onWheel(CPoint(1, 1), c.distance, c.buttons));
        EXPECT_NEAR(c.expected, knob.getValue(), 1e-6f);
    }
    float touch = 0.f;
    ZMKnob knob(CRect(0, 0, 20, 20), nullptr, 0, rig.frame, nullptr, 0, 0, 1.f);
    knob.touchFlag = &touch;
    // The touch flag is held for 500 ms after a wheel step: raised at 1000, still up at 1500, and
    // dropped by the update at 1501.
    knob.wheelTouchTime = 500;
    rig.tickAt(1000);
    knob.onWheel(CPoint(1, 1), 1.f, 0);
    EXPECT_EQ(1.f, touch);
    rig.tickAt(1500);
    knob.update(nullptr);
    EXPECT_EQ(1.f, touch);
    rig.tickAt(1501);
    knob.update(nullptr);
    EXPECT_EQ(0.f, touch);
    // springBack refuses the wheel and returns to the middle on release.
    knob.springBack = true;
    // With springBack the wheel is refused, and after a drag of 5 pixels up the release returns
    // the value to 0.5.
    EXPECT_FALSE(knob.onWheel(CPoint(1, 1), 1.f, 0));
    CPoint p(5, 5), up(5, 0);
    knob.onMouseDown(p, kLButton);
    knob.onMouseMoved(up, kLButton);
    knob.onMouseUp(up, kLButton);
    EXPECT_FLOAT_EQ(0.5f, knob.getValue());
}

TEST(ZMKnob, IdleTickFollowsTheExternalValueExceptDuringADrag) {
    FrameRig rig;
    float external = 20.f;
    ZMKnob knob(CRect(0, 0, 20, 100), nullptr, 0, rig.frame, nullptr, 0, 0, 1.f);
    knob.externalValue = &external;
    knob.externalMax = 80.f;
    knob.externalMin = 0.f;
    // 20 over the range 0..80 gives 0.25.
    knob.update(nullptr);
    EXPECT_FLOAT_EQ(0.25f, knob.getValue());
    CPoint p(10, 50), up(10, 40);
    knob.onMouseDown(p, kLButton);
    // Ten pixels up give 0.35, and while the drag lasts the external value 60 is ignored.
    knob.onMouseMoved(up, kLButton);
    external = 60.f;
    knob.update(nullptr);
    EXPECT_FLOAT_EQ(0.35f, knob.getValue());
    knob.onMouseUp(up, kLButton);
    // After the release, the tick follows 60 over 80, which is 0.75.
    knob.update(nullptr);
    EXPECT_FLOAT_EQ(0.75f, knob.getValue());
    knob.externalMin = knob.externalMax = 80.f;  // an empty range: fraction 0
    knob.update(nullptr);
    EXPECT_FLOAT_EQ(0.f, knob.getValue());
}

TEST(ZMKnob, OverlayShowsOnlyWhileTheSwitchAllowsIt) {
    UndoPlugin plugin;
    ZMFrame* frame = new ZMFrame(CRect(0, 0, 200, 200), nullptr, &plugin);
    auto marker = probeStrip(6, 4, 4);
    // The overlay shows only when the plug-in's switch points at zero (on). A switch at 1 (off) or
    // no switch at all hides it.
    float overlay = 1.f, on = 0.f, off = 1.f;
    {
        ZMKnob knob(CRect(0, 0, 4, 104), nullptr, 0, frame, nullptr, 0, 0, 1.f);
        knob.overlayBitmap = marker.get();
        knob.overlayValue = &overlay;
        knob.orientation = 2;
        struct Case {
            float* sw;
            bool shown;
        };
        const Case cases[] = {{nullptr, false}, {&off, false}, {&on, true}};
        for (const Case& c : cases) {
            plugin.knobOverlaySwitch = c.sw;
            COffscreenContext image(nullptr, 4, 104, kWhiteCColor);
            knob.draw(&image);
            EXPECT_EQ(c.shown ? 6 : -1, spotAt(image, 1, 100).id);  // moves down as the value grows
        }
        plugin.knobOverlaySwitch = nullptr;
    }
    frame->forget();
}

}  // namespace

}  // namespace zmknob_test
