/*
 * Exercises a frame's event routing against a headless platform view. Mouse downs go to the
 * topmost visible, enabled view whose hit test answers, that view then gets the moves and the
 * release, and a modal view comes first. Keys pass through the editor, the focus view and the
 * modal view before Tab moves the focus. Further tests cover container coordinates and
 * invalidation, adding and removing views with their references, attaching on open, cursors,
 * gestures passed to the plug-in, weblinks and flags, drag routing inside a container, and the
 * zoom keys. Logging views and editors write each call into one shared list, so each test compares
 * the exact order.
 */
#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CControl.h"
#include "Platform/VSTGUI/CDragContainer.h"
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/Headless/HeadlessFrameView.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Platform/VST2/AudioEffectX.h"
#include "tests/support/RecordingHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that logs the events it receives under its name and answers as told.
class LogView : public CView {
public:
    LogView(const CRect& r, std::string name, std::vector<std::string>& log)
        : CView(r),
          name(std::move(name)),
          log(log) {}
    CMouseEventResult onMouseDown(CPoint& where, const long&) override {
        log.push_back(name + " down " + std::to_string(where.x) + "," + std::to_string(where.y));
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const long&) override {
        log.push_back(name + " up");
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint&, const long&) override {
        log.push_back(name + " moved");
        return kMouseEventHandled;
    }
    long onKeyDown(VstKeyCode&) override {
        log.push_back(name + " key");
        // -1 tells the frame the key was not used, so it moves on to the next receiver; 1 ends the
        // routing.
        return usesKeys ? 1 : -1;
    }
    void takeFocus() override { log.push_back(name + " takeFocus"); }
    void looseFocus() override { log.push_back(name + " looseFocus"); }
    bool hitTest(const CPoint& where, const long buttons) override {
        // With answersHits off the view refuses points even inside its rect, so the click falls
        // through to the view below.
        return answersHits && CView::hitTest(where, buttons);
    }

    std::string name;
    std::vector<std::string>& log;
    bool usesKeys = false;
    bool answersHits = true;
};

class LogEditor : public VSTGUIEditorInterface {
public:
    explicit LogEditor(std::vector<std::string>& log) : log(log) {}
    void beginEdit(long index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(long index) override { log.push_back("end " + std::to_string(index)); }
    long onKeyDown(VstKeyCode& key) override {
        log.push_back("editor key");
        // Only 'e' is claimed, and that stops the key before any view sees it.
        return key.character == 'e' ? 1 : -1;
    }
    std::vector<std::string>& log;
};

// Releases the frame after the platform view let go of it.
struct FrameRef {
    CFrame* frame;
    ~FrameRef() { frame->forget(); }
};

// Members are built in order and destroyed in reverse. log comes before editor, which holds a
// reference to it, and the frame is built with the editor. The view is built last, so it is
// destroyed first and lets go of the frame before FrameRef releases it.
struct FrameFixture : ::testing::Test {
    std::vector<std::string> log;
    LogEditor editor{log};
    FrameRef ref{new CFrame(CRect(0, 0, 200, 100), &editor)};
    CFrame* frame = ref.frame;
    // The view is given the frame at construction; the closed-frame test shows the frame opening
    // and closing through setPlatformView.
    HeadlessFrameView view{frame};

    LogView* add(const CRect& r, const std::string& name) {
        auto* v = new LogView(r, name, log);
        // The frame takes over the reference from new; the returned pointer is borrowed while the
        // view stays attached.
        EXPECT_TRUE(frame->addView(v));
        return v;
    }
};

TEST_F(FrameFixture, AClickGoesToTheTopmostVisibleViewThatAnswersItsHitTest) {
    LogView* bottom = add(CRect(0, 0, 100, 100), "bottom");
    LogView* middle = add(CRect(0, 0, 100, 100), "middle");
    LogView* top = add(CRect(0, 0, 100, 100), "top");
    struct Case {
        bool topVisible, topEnabled, topHits, middleHits;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, true, true, "top"},     {false, true, true, true, "middle"},  {true, false, true, true, "middle"},
        {true, true, false, true, "middle"}, {true, true, false, false, "bottom"},
    };
    // Each case changes only the top and middle views. bottom always answers, so it takes the
    // click in the last case.
    for (const Case& c : cases) {
        top->setVisible(c.topVisible);
        top->setMouseEnabled(c.topEnabled);
        top->answersHits = c.topHits;
        middle->answersHits = c.middleHits;
        log.clear();
        CPoint p(10, 20);
        EXPECT_EQ(kMouseEventHandled, frame->onMouseDown(p, kLButton));
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(std::string(c.expected) + " down 10,20", log[0]);
        // The release ends the click, so the next case's down is routed afresh.
        frame->onMouseUp(p, 0);
    }
    (void)bottom;
    // Outside every view nothing answers.
    CPoint outside(150, 50);
    log.clear();
    // No view covers x 150, so the frame answers not handled and logs nothing.
    EXPECT_EQ(kMouseEventNotHandled, frame->onMouseDown(outside, kLButton));
    EXPECT_TRUE(log.empty());
}

TEST_F(FrameFixture, TheViewThatTookTheClickGetsTheMovesAndTheReleaseAndTheModalViewComesFirst) {
    add(CRect(0, 0, 50, 50), "left");
    LogView* right = add(CRect(50, 0, 100, 50), "right");
    CPoint down(10, 10), elsewhere(70, 10);
    frame->onMouseDown(down, kLButton);
    // The move to 70,10 lies over right, yet left gets it and the release because left took the
    // down.
    frame->onMouseMoved(elsewhere, kLButton);
    frame->onMouseUp(elsewhere, 0);
    frame->onMouseUp(elsewhere, 0);  // no click in progress: nobody
    EXPECT_EQ((std::vector<std::string>{"left down 10,10", "left moved", "left up"}), log);

    log.clear();
    frame->setModalView(right);
    // The point lies in left's rect, but the modal view receives it.
    frame->onMouseDown(down, kLButton);
    EXPECT_EQ((std::vector<std::string>{"right down 10,10"}), log);
}

TEST_F(FrameFixture, ViewsInAContainerGetPointsInTheContainersCoordinates) {
    auto* box = new CViewContainer(CRect(100, 50, 200, 100));
    auto* inner = new LogView(CRect(10, 10, 30, 30), "inner", log);
    ASSERT_TRUE(box->addView(inner));
    ASSERT_TRUE(frame->addView(box));
    EXPECT_TRUE(inner->isAttached());
    EXPECT_EQ(frame, inner->getFrame());
    CPoint p(115, 65);
    // box starts at 100,50, so 115,65 reaches inner as 15,15, which lies inside inner's rect at
    // 10,10 within box.
    frame->onMouseDown(p, kLButton);
    frame->onMouseUp(p, 0);
    EXPECT_EQ((std::vector<std::string>{"inner down 15,15", "inner up"}), log);
    // Its invalidation reaches the platform view in frame coordinates.
    view.clearInvalidRects();
    // inner's rect 10,10 to 30,30, moved by box's origin, gives 110,60 to 130,80.
    inner->invalid();
    ASSERT_EQ(1u, view.invalidRects().size());
    EXPECT_EQ(CRect(110, 60, 130, 80), view.invalidRects()[0]);
}

TEST_F(FrameFixture, AddViewRefusesMissingAndAttachedViewsAndRemovalHandsTheReferenceBack) {
    EXPECT_FALSE(frame->addView(nullptr));
    LogView* v = add(CRect(0, 0, 10, 10), "v");
    EXPECT_TRUE(v->isAttached());
    EXPECT_EQ(1, v->getNbReference());
    // A view that is already attached is refused by the frame and by another container alike.
    EXPECT_FALSE(frame->addView(v));
    auto* other = new CViewContainer(CRect(0, 0, 50, 50));
    EXPECT_FALSE(other->addView(v));
    other->forget();

    view.clearInvalidRects();
    // Removal invalidates the area the view covered and leaves the reference with the caller, who
    // releases it with forget. A second removal finds nothing.
    ASSERT_TRUE(frame->removeView(v));
    EXPECT_FALSE(v->isAttached());
    EXPECT_EQ(1, v->getNbReference());  // not released: the caller owns it again
    EXPECT_EQ((std::vector<CRect>{CRect(0, 0, 10, 10)}), view.invalidRects());
    EXPECT_FALSE(frame->removeView(v));
    v->forget();
}

TEST_F(FrameFixture, AViewAddedToAClosedFrameIsAttachedWhenItOpens) {
    // A null platform view closes the frame; a view added meanwhile waits and is attached once a
    // platform view is set again.
    frame->setPlatformView(nullptr);
    EXPECT_FALSE(frame->isOpen());
    LogView* v = add(CRect(0, 0, 10, 10), "v");
    EXPECT_FALSE(v->isAttached());
    frame->setPlatformView(&view);
    EXPECT_TRUE(v->isAttached());
    frame->setCursor(kCursorHand);
    EXPECT_EQ(kCursorHand, view.cursor());
    // An unknown cursor number falls back to the default cursor on the platform view.
    frame->setCursor(5);  // not a cursor the kit knows
    EXPECT_EQ(kCursorDefault, view.cursor());
}

TEST_F(FrameFixture, KeysGoToTheEditorThenTheFocusViewThenTheModalViewThenTab) {
    LogView* a = add(CRect(0, 0, 10, 10), "a");
    LogView* b = add(CRect(10, 0, 20, 10), "b");
    a->setWantsFocus(true);
    b->setWantsFocus(true);

    VstKeyCode used{'e', 0, 0};
    // The editor claims 'e', so no view is asked.
    EXPECT_EQ(1, frame->onKeyDown(used));
    EXPECT_EQ((std::vector<std::string>{"editor key"}), log);

    log.clear();
    // Setting the focus calls takeFocus on a at once, which is the first log entry below.
    frame->setFocusView(a);
    frame->setModalView(b);
    VstKeyCode x{'x', 0, 0};
    // Nobody uses x: the editor, then the focus view a, then the modal view b each decline it, and
    // the frame answers -1.
    EXPECT_EQ(-1, frame->onKeyDown(x));
    EXPECT_EQ((std::vector<std::string>{"a takeFocus", "editor key", "a key", "b key"}), log);

    log.clear();
    b->usesKeys = true;
    EXPECT_EQ(1, frame->onKeyDown(x));
    EXPECT_EQ((std::vector<std::string>{"editor key", "a key", "b key"}), log);

    log.clear();
    b->usesKeys = false;
    frame->setModalView(nullptr);
    VstKeyCode tab{0, VKEY_TAB, 0};
    // With no modal view and no receiver using Tab, the focus moves to the next view that wants
    // it, from a to b. Shift+Tab moves it back, and each move calls looseFocus on the old view
    // before takeFocus on the new one.
    EXPECT_EQ(1, frame->onKeyDown(tab));
    EXPECT_EQ(b, frame->getFocusView());
    VstKeyCode backTab{0, VKEY_TAB, MODIFIER_SHIFT};
    frame->onKeyDown(backTab);
    EXPECT_EQ(a, frame->getFocusView());
    EXPECT_EQ((std::vector<std::string>{"editor key", "a key", "a looseFocus", "b takeFocus", "editor key", "b key",
                                        "b looseFocus", "a takeFocus"}),
              log);
}

// A plug-in that records the gestures reaching it.
class GestureEffect : public AudioEffectX {
public:
    GestureEffect() : AudioEffectX(&testsupport::RecordingHost::callback, 1, 20) {}
    bool beginEdit(VstInt32 index) override {
        log.push_back("begin " + std::to_string(index));
        return true;
    }
    bool endEdit(VstInt32 index) override {
        log.push_back("end " + std::to_string(index));
        return true;
    }
    std::vector<std::string> log;
};

TEST(AEffGUIEditor, ControlGesturesReachThePluginOnlyForParameterIndices) {
    GestureEffect effect;
    AEffGUIEditor editor(&effect);
    CFrame* frame = new CFrame(CRect(0, 0, 50, 50), &editor);
    // A control with tag 12, whose begin and end go through the frame and the editor to the
    // effect.
    auto* knob = new CControl(CRect(0, 0, 10, 10), nullptr, 12);
    frame->addView(knob);
    knob->beginEdit();
    knob->endEdit();
    // Index 10000 is held back while 9999 reaches the effect, so the cut-off lies between them.
    frame->beginEdit(10000);
    frame->endEdit(10000);
    frame->beginEdit(9999);
    EXPECT_EQ((std::vector<std::string>{"begin 12", "end 12", "begin 9999"}), effect.log);
    frame->forget();
}

}  // namespace

namespace {

TEST(CFrameServices, WeblinksGoToTheDocumentOpenerAndTheQueriesAnswerAsFixed) {
    OSDocumentOpen::clearRequests();
    int controller = 0;
    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), nullptr, &controller);
    // Only a non-empty string reaches the document opener, unchanged. Empty and null are dropped,
    // and openManual adds no request here.
    frame->openWeblink("https://example.org/a b;c");
    frame->openWeblink("");
    frame->openWeblink(nullptr);
    frame->openManual("Manual");
    EXPECT_EQ((std::vector<std::string>{"https://example.org/a b;c"}), OSDocumentOpen::requests());
    OSDocumentOpen::clearRequests();
    EXPECT_FALSE(frame->AVFrameworkAvailable());  // no media decoder registered itself
    CFrame::setMediaDecoderRegistered(true);
    EXPECT_TRUE(frame->AVFrameworkAvailable());
    // The flag is static, so it is set back to false for the tests that follow.
    CFrame::setMediaDecoderRegistered(false);
    EXPECT_TRUE(frame->isZoomSupported(false));
    EXPECT_EQ(&controller, frame->getSystemWindowController());
    frame->forget();

    EXPECT_FALSE(s_isAudioUnit);
    // Here the first argument decides s_isAudioUnit: true sets it, and false clears it again.
    setZMConfiguration(true, false);
    EXPECT_TRUE(s_isAudioUnit);
    setZMConfiguration(false, true);
    EXPECT_FALSE(s_isAudioUnit);
}

}  // namespace

namespace {

// A view that logs the drag events it receives.
class DragView : public CView {
public:
    DragView(const CRect& r, std::string name, std::vector<std::string>& log)
        : CView(r),
          name(std::move(name)),
          log(log) {}
    void onDragEnter(CDragContainer*, const CPoint& p) override { log.push_back(name + " enter " + at(p)); }
    void onDragLeave(CDragContainer*, const CPoint&) override { log.push_back(name + " leave"); }
    void onDragMove(CDragContainer*, const CPoint& p) override { log.push_back(name + " move " + at(p)); }
    bool onDrop(CDragContainer* drag, const CPoint&) override {
        long size = 0, type = 0;
        // first() yields the first item's data and size, and the bytes are taken by that size
        // rather than up to a terminator.
        const char* data = static_cast<const char*>(drag->first(size, type));
        log.push_back(name + " drop " + std::string(data, static_cast<size_t>(size)));
        return true;
    }
    static std::string at(const CPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    std::string name;
    std::vector<std::string>& log;
};

TEST(CViewContainerDrag, ADragEntersMovesLeavesAndDropsOnTheChildUnderThePoint) {
    std::vector<std::string> log;
    auto* box = new CViewContainer(CRect(100, 0, 200, 50));
    box->addView(new DragView(CRect(0, 0, 50, 50), "a", log));
    box->addView(new DragView(CRect(50, 0, 100, 50), "b", log));
    CDragContainer* drag = new CDragContainer;
    drag->addItem(CDragContainer::kFile, "/tmp/x.zmS");
    // The box lies at 100,0 and passes points to its children relative to itself, so 110,10
    // reaches a as 10,10.
    box->onDragEnter(drag, CPoint(110, 10));
    box->onDragMove(drag, CPoint(120, 10));
    // x 170 lies over b, so a gets leave and then b gets enter at 70,10.
    box->onDragMove(drag, CPoint(170, 10));
    box->onDragMove(drag, CPoint(250, 10));  // outside every child
    // After the point left every child and b got its leave, returning over b at 60,5 enters b
    // again before the drop there.
    box->onDragMove(drag, CPoint(160, 5));
    EXPECT_TRUE(box->onDrop(drag, CPoint(160, 5)));
    // After the drop no child holds the drag, so a second drop is refused.
    EXPECT_FALSE(box->onDrop(drag, CPoint(160, 5)));  // the drop ended the drag
    EXPECT_EQ((std::vector<std::string>{"a enter 10,10", "a move 20,10", "a leave", "b enter 70,10", "b leave",
                                        "b enter 60,5", "b drop /tmp/x.zmS"}),
              log);
    long size = 0, type = 0;
    // The container still holds its single file item: first returns it, next finds nothing, and
    // index 1 is out of range, hence kError.
    EXPECT_NE(nullptr, drag->first(size, type));
    EXPECT_EQ(CDragContainer::kFile, type);
    EXPECT_EQ(nullptr, drag->next(size, type));
    EXPECT_EQ(CDragContainer::kError, drag->getType(1));
    drag->forget();
    box->forget();
}

}  // namespace

namespace {

// A 1024 x 640 editor of a plug-in whose host resizes windows when asked;
// the zoom preference lives in memory.
struct ZoomEditor : AEffGUIEditor {
    struct Store : ZMZoomPreferenceStore {
        // Always reads 0, while setZoomValue records the last value so that a test can see whether
        // a change was stored.
        int getZoomValue(const char*) override { return 0; }
        void setZoomValue(const char*, int value) override { stored = value; }
        int stored = -1;
    };
    // The base gets a null effect, then effect is pointed at the member plugin, which is
    // constructed by the time the body runs.
    explicit ZoomEditor(bool enabled) : AEffGUIEditor(nullptr), plugin(&testsupport::RecordingHost::callback, 1, 1) {
        AEffGUIEditor::effect = &plugin;
        resizeHelper.setPreferenceStore(&store);
        resizeHelper.zoomEnabled = enabled;
        resizeHelper.setOriginalWidthHeight(1024, 640);
        // ERect holds top, left, bottom and right, so this is 1024 wide and 640 high.
        rect = ERect{0, 0, 640, 1024};
    }
    AudioEffectX plugin;
    Store store;
};

TEST(CFrameZoomKeys, CtrlWithKeypadPlusMinusAndZeroStepAndResetTheZoomOnlyWhereTheyMay) {
    struct Row {
        const char* name;
        bool enabled;
        int screenWidth, screenHeight;
        float from;
        VstKeyCode key;
        long answer;
        float to;
    };
    const VstKeyCode plus{0, VKEY_ADD, MODIFIER_CONTROL}, minus{0, VKEY_SUBTRACT, MODIFIER_CONTROL};
    const VstKeyCode zero{'0', 0, MODIFIER_CONTROL}, padZero{0, VKEY_NUMPAD0, MODIFIER_CONTROL};
    // Zoom steps by ten percent, so plus from 1.0 gives 1.1. The 1280 x 800 row stays at 1.2
    // because 1.3 would make the width 1331, wider than the screen, and minus at 0.9 stays too.
    // Disabled zoom still answers 1 without a change, while an extra Shift is no zoom key and gets
    // -1.
    const Row rows[] = {
        {"plus from 100 %", true, 1920, 1080, 1.0f, plus, 1, 1.1f},
        {"minus from 110 %", true, 1920, 1080, 1.1f, minus, 1, 1.0f},
        {"Ctrl+0 from 150 %", true, 1920, 1080, 1.5f, zero, 1, 1.0f},
        {"Ctrl+keypad 0 from 150 %", true, 1920, 1080, 1.5f, padZero, 1, 1.0f},
        {"plus at 120 %, the largest that fits 1280 x 800", true, 1280, 800, 1.2f, plus, 1, 1.2f},
        {"minus at 90 %", true, 1920, 1080, 0.9f, minus, 1, 0.9f},
        {"plus with zoom disabled", false, 1920, 1080, 1.0f, plus, 1, 1.0f},
        {"Ctrl+0 with zoom disabled", false, 1920, 1080, 1.0f, zero, 1, 1.0f},
        {"Ctrl+Shift+plus is no zoom key", true, 1920, 1080, 1.0f,
         VstKeyCode{0, VKEY_ADD, MODIFIER_CONTROL | MODIFIER_SHIFT}, -1, 1.0f},
    };
    for (const Row& r : rows) {
        // The screen size bounds the zoom, so it is set before each row and restored after the
        // loop.
        setMainScreenSize(r.screenWidth, r.screenHeight);
        testsupport::RecordingHost host;
        // The host answers yes to canDo and to size requests, so the editor may resize.
        host.answers[audioMasterCanDo] = 1;
        host.answers[audioMasterSizeWindow] = 1;
        ZoomEditor editor(r.enabled);
        editor.getResizeHelper().setScaleFactor(r.from);
        editor.store.stored = -1;
        CFrame* frame = new CFrame(CRect(0, 0, 1024, 640), &editor);
        VstKeyCode key = r.key;
        EXPECT_EQ(r.answer, frame->onKeyDown(key)) << r.name;
        EXPECT_FLOAT_EQ(r.to, editor.getResizeHelper().scale) << r.name;
        // A change is stored and asked of the host; no change asks nothing.
        const bool changed = r.to != r.from;
        // The stored value is the rounded percentage, e.g. 1.1 gives 110; -1 means setZoomValue
        // was never called.
        EXPECT_EQ(changed ? static_cast<int>(r.to * 100.f + 0.5f) : -1, editor.store.stored) << r.name;
        const auto sized = host.requestsOf(audioMasterSizeWindow);
        ASSERT_EQ(changed ? 1u : 0u, sized.size()) << r.name;
        if (changed) {
            // The host is asked for the scaled width: 1024 * 1.1 truncates to index 1126.
            EXPECT_EQ(static_cast<VstInt32>(1024 * r.to), sized[0].index) << r.name;
        }
        frame->forget();
    }
    setMainScreenSize(1920, 1080);
}

}  // namespace
