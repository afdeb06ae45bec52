// The headless host view: the one input mapping, drops, drag-out requests,
// opaqueness, the in-window text field and the zoom snap.
#include "Platform/VST2/AudioEffectX.h"
#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/Headless/HeadlessHostView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostview_test {
namespace {

// A view that records every event that reaches it.
class RecordingView : public CView {
public:
    // One recorded call: its kind, point and button bits. distance is filled only by onWheel, key
    // only by onKeyDown, and items keeps -1 except on a drop, where it holds the container's
    // count.
    struct Event {
        Event(std::string what, CPoint where, long buttons, float distance = 0.f)
            : what(std::move(what)),
              where(where),
              buttons(buttons),
              distance(distance) {}
        std::string what;
        CPoint where;
        long buttons = 0;
        float distance = 0.f;
        VstKeyCode key;
        // Starts at -1 so that a non-drop event stays apart from a drop of zero items, which
        // records 0.
        long items = -1;
    };
    explicit RecordingView(const CRect& r) : CView(r) {}
    // As well as recording the press, it hands a non-empty dragOut to the frame during the press.
    // This is how the drag-out test makes a click leave a path for the host view to collect.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override {
        events.push_back({"down", where, buttons});
        if (!dragOut.empty()) {
            getFrame()->setDragOutPath(dragOut);
        }
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override {
        events.push_back({"up", where, buttons});
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override {
        events.push_back({"move", where, buttons});
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override {
        events.push_back({"wheel", where, buttons, distance});
        return true;
    }
    // The key is copied into an event with no point. Returning 1 reports the key as handled.
    long onKeyDown(VstKeyCode& key) override {
        Event e{"key", CPoint(), 0};
        e.key = key;
        events.push_back(e);
        return 1;
    }
    // Stores drag->getCount(), so the drop tests can tell one text item, three files and an empty
    // list apart.
    bool onDrop(CDragContainer* drag, const CPoint& where) override {
        Event e{"drop", where, 0};
        e.items = drag->getCount();
        events.push_back(e);
        return true;
    }
    std::vector<Event> events;
    // The path the next press passes to setDragOutPath; empty means a press leaves none.
    std::string dragOut;
};

// A frame that reports horizontal wheel turns too.
class AxisFrame : public CFrame {
public:
    using CFrame::CFrame;
    // Logs the axis and then calls CFrame::onWheel, which takes no axis. In the wheel test,
    // buttons 4 and 5 pair with axis 1 and buttons 6 and 7 with axis 0. Only axis-1 turns are
    // checked against the view's event.
    bool onWheelAxis(const CPoint& where, int axis, const float& distance, const long& buttons) override {
        axes.push_back(axis);
        return CFrame::onWheel(where, distance, buttons);
    }
    std::vector<int> axes;
};

// A 200x100 frame holding one full-size recorder under a headless parent. The recorder is given
// focus so that key presses reach it. host is the host view that createHostView made for the
// frame.
struct Fixture {
    Fixture() {
        frame = new AxisFrame(CRect(0, 0, 200, 100));
        view = new RecordingView(CRect(0, 0, 200, 100));
        frame->addView(view);
        view->setWantsFocus(true);
        frame->setNativeParent(&parent);
        frame->createHostView();
        frame->setFocusView(view);
        host = frame->getHostView();
    }
    // Only the frame is released here. The destructor body runs before the members are destroyed,
    // so parent still exists while the frame forgets it.
    ~Fixture() { frame->forget(); }
    HostNativeParent parent;
    AxisFrame* frame;
    RecordingView* view;
    HostView* host;
};

// Each case builds a fresh fixture, so no earlier press can turn this one into a double click.
// Buttons 1, 2, 3, 8 and 9 map to left, middle, right, 4 and 5, while button 10 gives no bits.
// Super with button 3 adds kApple. Super with button 1 instead turns the press into kRButton,
// keeps Shift and drops the Super bit.
TEST(HostViewMapping, ButtonsAndModifiersArriveAsTheKitsBits) {
    struct Case {
        int button;
        unsigned state;
        long expected;
    };
    const Case cases[] = {
        {1, 0, kLButton},
        {2, 0, kMButton},
        {3, 0, kRButton},
        {8, 0, kButton4},
        {9, 0, kButton5},
        {10, 0, 0},
        {1, kHostShiftMask, kLButton | kShift},
        {1, kHostControlMask, kLButton | kControl},
        {1, kHostAltMask, kLButton | kAlt},
        {3, kHostSuperMask, kRButton | kApple},
        // Super with the left button is a right click without the Super bit.
        {1, kHostSuperMask | kHostShiftMask, kRButton | kShift},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The last argument is the press time in milliseconds, which the double-click rule
        // compares.
        f.host->buttonPress(c.button, 30, 20, c.state, 1000);
        ASSERT_EQ(1u, f.view->events.size()) << c.button;
        EXPECT_EQ(c.expected, f.view->events[0].buttons) << "button " << c.button << " state " << c.state;
        EXPECT_EQ(CPoint(30, 20), f.view->events[0].where);
    }
}

// Both limits are inclusive. dx 4 at dt 100 is a double click and dx 5 is not; dt 400 is a double
// click and dt 401 is not. With Super held, the left press becomes a right press but keeps
// kDoubleClick.
TEST(HostViewMapping, SecondPressWithin400MsAnd4PixelsIsADoubleClickAndKeepsItThroughSuper) {
    struct Case {
        int dx;
        std::int64_t dt;
        unsigned state;
        long expected;
    };
    const Case cases[] = {
        {0, 400, 0, kLButton | kDoubleClick},
        {4, 100, 0, kLButton | kDoubleClick},
        {5, 100, 0, kLButton},
        {0, 401, 0, kLButton},
        {0, 100, kHostSuperMask, kRButton | kDoubleClick},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.host->buttonPress(1, 50, 50, c.state, 1000);
        f.host->buttonRelease(1, 50, 50, c.state);
        f.host->buttonPress(1, 50 + c.dx, 50, c.state, 1000 + c.dt);
        // Down, up, down: the third event carries the verdict.
        ASSERT_EQ(3u, f.view->events.size());
        EXPECT_EQ(c.expected, f.view->events[2].buttons) << c.dx << " " << c.dt;
    }
    // A third press starts afresh.
    Fixture f;
    // Three presses 50 ms apart. The second is a double click, but the third must be a plain
    // kLButton, so a pair never grows into a triple.
    for (int i = 0; i < 3; ++i) {
        f.host->buttonPress(1, 10, 10, 0, 1000 + i * 50);
    }
    EXPECT_EQ(kLButton, f.view->events[2].buttons);
}

// Keysyms that have a virtual key give character 0. Printable keysyms give themselves as the
// character, and each held mask becomes its modifier; for example, Control with 'r' gives 'r' with
// MODIFIER_CONTROL. 0x10020ac minus the 0x1000000 offset gives character 0x20ac.
TEST(HostViewMapping, KeysGetTheModelsCodesAndModifiers) {
    struct Case {
        std::uint32_t keysym;
        unsigned state;
        unsigned char virt;
        std::int32_t character;
        unsigned char modifier;
    };
    const Case cases[] = {
        {0xff09, 0, VKEY_TAB, 0, 0},
        {0xff51, 0, VKEY_LEFT, 0, 0},
        {0xff52, 0, VKEY_UP, 0, 0},
        {0xff53, 0, VKEY_RIGHT, 0, 0},
        {0xff54, 0, VKEY_DOWN, 0, 0},
        {0xff63, 0, VKEY_INSERT, 0, 0},
        {0xffff, 0, VKEY_DELETE, 0, 0},
        {0xffb0, 0, VKEY_NUMPAD0, 0, 0},
        {0xffab, 0, VKEY_ADD, 0, 0},
        {0xffad, 0, VKEY_SUBTRACT, 0, 0},
        {'r', kHostControlMask, 0, 'r', MODIFIER_CONTROL},
        {'1', kHostShiftMask, 0, '1', MODIFIER_SHIFT},
        {'x', kHostAltMask, 0, 'x', MODIFIER_ALTERNATE},
        {'x', kHostSuperMask, 0, 'x', MODIFIER_COMMAND},
        {0x10020ac, 0, 0, 0x20ac, 0},
    };
    // Pins the numeric values of these codes, so the mapping stays tied to the model's numbering.
    EXPECT_EQ(24, VKEY_NUMPAD0);
    EXPECT_EQ(35, VKEY_ADD);
    EXPECT_EQ(37, VKEY_SUBTRACT);
    for (const Case& c : cases) {
        Fixture f;
        EXPECT_TRUE(f.host->keyPress(c.keysym, c.state));
        ASSERT_EQ(1u, f.view->events.size()) << std::hex << c.keysym;
        const VstKeyCode& k = f.view->events[0].key;
        EXPECT_EQ(c.virt, k.virt) << std::hex << c.keysym;
        EXPECT_EQ(c.character, k.character) << std::hex << c.keysym;
        EXPECT_EQ(c.modifier, k.modifier) << std::hex << c.keysym;
    }
}

// Where no input method opens, the keysym alone gives the character.
TEST(HostViewMapping, LegacyKeysymsGiveTheirCharactersAndDeadKeysNone) {
    // hostKeyCode is called directly with Shift held. It returns true only when a character
    // results, virt stays 0 for every case, and Shift arrives as MODIFIER_SHIFT even when no
    // character comes out. Offset keysyms give their code point unless it is a control character
    // or a surrogate.
    struct Case {
        const char* name;
        std::uint32_t keysym;
        std::int32_t character;  // 0: not a key
    };
    const Case cases[] = {
        {"EuroSign", 0x20ac, 0x20ac},
        {"lstroke", 0x1b3, 0x142},
        {"Cyrillic_pe", 0x6d0, 0x43f},
        {"Greek_alpha", 0x7e1, 0x3b1},
        {"eacute", 0xe9, 0xe9},
        {"U+1F600", 0x101f600, 0x1f600},
        {"dead_circumflex", 0xfe52, 0},
        {"Multi_key", 0xff20, 0},
        {"ISO_Level3_Shift", 0xfe03, 0},
        {"U+0085 (a control)", 0x1000085, 0},
        {"U+D800 (a surrogate)", 0x100d800, 0},
    };
    for (const Case& c : cases) {
        VstKeyCode key;
        EXPECT_EQ(c.character != 0, hostKeyCode(c.keysym, kHostShiftMask, key)) << c.name;
        EXPECT_EQ(c.character, key.character) << c.name;
        EXPECT_EQ(0, key.virt) << c.name;
        EXPECT_EQ(MODIFIER_SHIFT, key.modifier) << c.name;
    }
}

// Buttons 4 and 5 are vertical steps of +1 and -1; buttons 6 and 7 are horizontal. Exactly one
// axis is logged per press and release pair, so the release adds no second turn. Shift held during
// the step arrives as kShift.
TEST(HostViewMapping, WheelStepsAndADiagonalTurnGiveTwoCallsHorizontalFirst) {
    struct Case {
        int button;
        int axis;
        float distance;
    };
    for (const Case& c : {Case{4, 1, 1.f}, Case{5, 1, -1.f}, Case{6, 0, 1.f}, Case{7, 0, -1.f}}) {
        Fixture f;
        f.host->buttonPress(c.button, 10, 10, kHostShiftMask, 0);
        f.host->buttonRelease(c.button, 10, 10, kHostShiftMask);
        ASSERT_EQ(1u, f.frame->axes.size());
        EXPECT_EQ(c.axis, f.frame->axes[0]);
        if (c.axis == 1) {
            EXPECT_EQ(c.distance, f.view->events.at(0).distance);
            EXPECT_EQ(kShift, f.view->events.at(0).buttons);
        }
    }
    Fixture f;
    // One call with both deltas non-zero produces two frame calls: axis 0 first, then axis 1.
    f.host->wheel(CPoint(10, 10), 2.f, -1.f, 0);
    EXPECT_EQ((std::vector<int>{0, 1}), f.frame->axes);
}

// At scale 1.5, (299, 149) divides to (199.33, 99.33) and rounds down to (199, 99). (2, 1) gives
// (1.33, 0.67) and becomes (1, 0). The picture is the frame times the scale: 200x100 becomes
// 300x150.
TEST(HostViewMapping, PointsDivideByTheScaleRoundingDown) {
    // An editor at 150 %: window pixels map back to frame pixels.
    struct Editor : AEffGUIEditor {
        Editor() : AEffGUIEditor(nullptr) {
            resizeHelper.zoomEnabled = true;
            resizeHelper.setOriginalWidthHeight(200, 100);
            resizeHelper.setScaleFactor(1.5f);
        }
    } editor;
    HostNativeParent parent;
    // The frame is built with the editor, so the host view uses that editor's resize helper and
    // its scale.
    auto* frame = new CFrame(CRect(0, 0, 200, 100), &editor);
    auto* view = new RecordingView(CRect(0, 0, 200, 100));
    frame->addView(view);
    frame->setNativeParent(&parent);
    frame->createHostView();
    frame->getHostView()->buttonPress(1, 299, 149, 0, 0);
    // State bit 1 << 8 is read as the left button held: the move arrives with kLButton.
    frame->getHostView()->pointerMotion(2, 1, 1u << 8);
    ASSERT_EQ(2u, view->events.size());
    EXPECT_EQ(CPoint(199, 99), view->events[0].where);
    EXPECT_EQ(CPoint(1, 0), view->events[1].where);
    EXPECT_EQ(kLButton, view->events[1].buttons);
    auto* headless = dynamic_cast<HeadlessHostView*>(frame->getHostView());
    ASSERT_NE(nullptr, headless);
    EXPECT_EQ(300, headless->pictureWidth());
    EXPECT_EQ(150, headless->pictureHeight());
    frame->forget();
}

// Even an empty list reaches the view, as a drop of 0 items at the drop point.
TEST(HostViewDrops, TextFilesAndNothingGiveOneThreeAndNoItems) {
    const HostDropItems text{{CDragContainer::kText, "hello"}};
    const HostDropItems files{
        {CDragContainer::kFile, "/a"}, {CDragContainer::kFile, "/b"}, {CDragContainer::kFile, "/c"}};
    const HostDropItems none;
    Fixture f;
    f.host->drop(text, 5, 6);
    f.host->drop(files, 5, 6);
    f.host->drop(none, 5, 6);
    ASSERT_EQ(3u, f.view->events.size());
    EXPECT_EQ(1, f.view->events[0].items);
    EXPECT_EQ(3, f.view->events[1].items);
    EXPECT_EQ(0, f.view->events[2].items);
    EXPECT_EQ(CPoint(5, 6), f.view->events[2].where);
}

// parseUriList keeps file URIs whose host is empty or localhost, with percent escapes decoded. It
// drops comments, other schemes, other hosts, malformed escapes, an escaped NUL and paths over
// 4095 bytes, and keeps the good lines around them. Lines may end in CRLF, LF or nothing. longPath
// decodes to "/" plus 4094 bytes, which is 4095; tooLong decodes to 4096.
TEST(HostViewDrops, UriListsKeepLocalFilesOnlyItemByItem) {
    // Paths of 4095 bytes pass, longer ones are dropped.
    const std::string longPath = "file:///" + std::string(4094, 'a');
    const std::string tooLong = "file:///" + std::string(4095, 'a');
    struct Case {
        std::string list;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"file:///tmp/a%20b.wav\r\nfile://localhost/x\r\n", {"/tmp/a b.wav", "/x"}},
        {"# comment\nhttp://example.org/x\nfile:///ok\n", {"/ok"}},
        {"file:///bad%2\nfile:///bad%zz\nfile:///nul%00\nfile://otherhost/x\nfile:///fine", {"/fine"}},
        {longPath + "\n" + tooLong, {"/" + std::string(4094, 'a')}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const HostDropItems items = parseUriList(c.list.data(), c.list.size());
        std::vector<std::string> paths;
        for (const auto& item : items) {
            EXPECT_EQ(CDragContainer::kFile, item.first);
            paths.push_back(item.second);
        }
        // The list is cut to 60 characters so a failure message does not print the 4 KB lists.
        EXPECT_EQ(c.paths.size(), paths.size()) << c.list.substr(0, 60);
        if (c.paths.size() == paths.size()) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                EXPECT_EQ(c.paths[i].size(), paths[i].size());
                EXPECT_EQ(c.paths[i].substr(0, 40), paths[i].substr(0, 40));
            }
        }
    }
}

// Only the first press sets a path. The second press, with dragOut cleared, records nothing more,
// so exactly one entry remains, holding the first press's point. The frame's drag-out path is
// empty once the host view has taken it.
TEST(HostViewDragOut, AClickThatLeavesAPathRecordsItOnceAndClearsIt) {
    Fixture f;
    f.view->dragOut = "/tmp/sample.wav";
    f.host->buttonPress(1, 12, 34, 0, 0);
    f.view->dragOut.clear();
    f.host->buttonRelease(1, 12, 34, 0);
    f.host->buttonPress(1, 40, 40, 0, 5000);
    ASSERT_EQ(1u, f.host->dragOuts().size());
    EXPECT_EQ("/tmp/sample.wav", f.host->dragOuts()[0].path);
    EXPECT_EQ(CPoint(12, 34), f.host->dragOuts()[0].point);
    EXPECT_TRUE(f.frame->getDragOutPath().empty());
}

// Transparency alone makes the frame non-opaque. With no picture, only colour alpha 255 is opaque.
// A picture takes precedence over the colour: one with alpha makes the frame non-opaque despite a
// solid colour, and one marked no-alpha makes it opaque even at colour alpha 0.
TEST(HostViewOpaque, FollowsTransparencyPictureAlphaAndColourAlpha) {
    Fixture f;
    f.frame->setBackgroundColor(CColor{10, 20, 30, 255});
    EXPECT_TRUE(f.host->isOpaque());
    f.frame->setBackgroundColor(CColor{10, 20, 30, 254});
    EXPECT_FALSE(f.host->isOpaque());
    f.frame->setTransparency(true);
    f.frame->setBackgroundColor(CColor{10, 20, 30, 255});
    EXPECT_FALSE(f.host->isOpaque());
    f.frame->setTransparency(false);
    const unsigned char pixels[4] = {1, 2, 3, 4};
    auto* picture = new CBitmap(pixels, 1, 1);
    picture->setNoAlpha(false);
    f.frame->setBackgroundColor(CColor{10, 20, 30, 255});
    f.frame->setBackground(picture);
    EXPECT_FALSE(f.host->isOpaque());
    picture->setNoAlpha(true);
    f.frame->setBackgroundColor(CColor{10, 20, 30, 0});
    EXPECT_TRUE(f.host->isOpaque());
    picture->forget();
}

// A listener that counts the edits an entry reports.
struct Listener : CControlListener {
    // Records the entry's text at each report. The field tests expect no report while typing and
    // exactly one when the edit ends.
    void valueChanged(CControl* control) override { texts.push_back(static_cast<CTextEdit*>(control)->getText()); }
    std::vector<std::string> texts;
};

// An entry at (100, 50)-(200, 70) with tag 7 and text "x" in a 400x200 frame. The listener is a
// member, so it still exists when the destructor body forgets the frame.
struct TextFixture {
    TextFixture() {
        frame = new CFrame(CRect(0, 0, 400, 200));
        entry = new CTextEdit(CRect(100, 50, 200, 70), &listener, 7, "x");
        frame->addView(entry);
        frame->setNativeParent(&parent);
        frame->createHostView();
        host = frame->getHostView();
    }
    ~TextFixture() { frame->forget(); }
    HostNativeParent parent;
    Listener listener;
    CFrame* frame;
    CTextEdit* entry;
    HostView* host;
};

// The field is the entry grown by 2 pixels on each side: (100, 50, 200, 70) becomes (98, 48, 198,
// 72). Backspace removes the initial "x", so 'a' gives "a". Tab leaves the field open, and typing
// makes no listener report.
TEST(HostViewTextField, SitsOverTheEntryAndTypedKeysReachItOneByOne) {
    TextFixture t;
    t.entry->takeFocus();
    ASSERT_NE(nullptr, t.host->textField());
    EXPECT_EQ(t.entry, t.frame->getFocusView());
    EXPECT_EQ(CRect(98, 48, 198, 72), t.host->textField()->fieldRect());
    t.host->keyPress(0xff08, 0);  // Backspace
    t.host->keyPress('a', 0);
    EXPECT_STREQ("a", t.entry->getText());
    t.host->keyPress('b', 0);
    EXPECT_STREQ("ab", t.entry->getText());
    t.host->keyPress(0xff09, 0);  // Tab stays in the field
    EXPECT_NE(nullptr, t.host->textField());
    EXPECT_TRUE(t.listener.texts.empty());
}

// What an input method made of a press: typed into an open field as it
// stands unless a chord holds Ctrl, Alt or Super; otherwise the keysym's key,
// or the text's one character where the keysym has none.
TEST(HostViewTextField, InputMethodTextIsTypedAndChordsKeepTheirKeys) {
    // A keysym of 0 stands for a press where only the input method's text says what was typed.
    constexpr std::uint32_t kNoSymbol = 0;
    // Num Lock is bit 1 << 4; held, it does not count as a chord.
    constexpr unsigned kNumLock = 1u << 4;
    struct Typed {
        const char* what;
        std::uint32_t keysym;
        unsigned state;
        const char* text;
        const char* field;  // the field's text after it ("x" before)
        bool open;          // the field still open
    };
    // In an open field, the text is typed as given, even several characters from one commit. State
    // bit 1 << 7 and Num Lock do not stop it. Ctrl and Alt chords type nothing and leave the field
    // open. Escape closes the field and leaves the text as it was.
    const Typed typed[] = {
        {"AltGr+E", 0x20ac, 1u << 7, "\xE2\x82\xAC", "x\xE2\x82\xAC", true},
        {"a composed character", kNoSymbol, 0, "\xC3\xAA", "x\xC3\xAA", true},
        {"a keypad digit", 0xffb1, kNumLock, "1", "x1", true},
        {"a commit of several characters", kNoSymbol, 0, "\xE6\x97\xA5\xE6\x9C\xAC", "x\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"Ctrl+KP_Add", 0xffab, kHostControlMask, "+", "x", true},
        {"Alt+q", 'q', kHostAltMask, "q", "x", true},
        {"Escape", 0xff1b, 0, "\x1b", "x", false},
    };
    for (const Typed& c : typed) {
        TextFixture t;
        t.entry->takeFocus();
        t.host->keyPress(c.keysym, c.state, c.text);
        EXPECT_STREQ(c.field, t.entry->getText()) << c.what;
        EXPECT_EQ(c.open, t.host->textField() != nullptr) << c.what;
    }
    struct Key {
        const char* what;
        std::uint32_t keysym;
        unsigned state;
        const char* text;
        std::int32_t character;  // -1: nothing reaches the frame
        unsigned char virt;
    };
    // With no field open, a press reaches the focused view as one key: the keysym's character or
    // virtual key, or else the text's single character. A text of several characters sends
    // nothing, and keyPress returns false.
    const Key keys[] = {
        {"q", 'q', 0, "q", 'q', 0},
        {"a composed character", kNoSymbol, 0, "\xC3\xAA", 0xea, 0},
        {"a commit of several characters", kNoSymbol, 0, "\xE6\x97\xA5\xE6\x9C\xAC", -1, 0},
        {"Ctrl+KP_Add", 0xffab, kHostControlMask, "+", 0, VKEY_ADD},
        {"Escape", 0xff1b, 0, "\x1b", 0, VKEY_ESCAPE},
    };
    for (const Key& c : keys) {
        Fixture f;
        EXPECT_EQ(c.character >= 0, f.host->keyPress(c.keysym, c.state, c.text)) << c.what;
        ASSERT_EQ(c.character >= 0 ? 1u : 0u, f.view->events.size()) << c.what;
        if (c.character >= 0) {
            EXPECT_EQ(c.character, f.view->events[0].key.character) << c.what;
            EXPECT_EQ(c.virt, f.view->events[0].key.virt) << c.what;
        }
    }
}

// A text longer than the field, edited with the caret at its end: the field
// shows the end, and the 2 pixels of the entry right of the field (the
// field sits 2 pixels left of the entry) show the entry's background only.
TEST(HostViewTextField, TheEntryDrawsNoTextBesideItsOpenField) {
    TextFixture t;
    std::string blocks;
    for (int i = 0; i < 40; ++i) {
        blocks += "\xE2\x96\x88";  // a full block: ink across its whole cell
    }
    t.entry->setText(blocks.c_str());
    t.entry->setBackColor(CColor{0, 0, 90, 255});
    t.entry->setStyle(kNoFrame);
    t.entry->takeFocus();
    ASSERT_EQ(CCoord(198), t.host->textField()->fieldRect().right);
    t.host->redraw(true);
    COffscreenContext& image = t.host->frameImage();
    // Columns 198 and 199, rows 50 to 69: the strip of the entry between the field's right edge
    // (198) and the entry's own (200).
    for (int x = 198; x < 200; ++x) {
        for (int y = 50; y < 70; ++y) {
            ASSERT_EQ((CColor{0, 0, 90, 255}), image.getPixel(x, y)) << x << ", " << y;
        }
    }
    // Closed, the entry shows its text there.
    t.host->keyPress(0xff0d, 0);
    // Return closes the field; redrawn, the entry's own text reaches column 199, so (199, 60)
    // shows white.
    t.host->redraw(true);
    EXPECT_EQ(kWhiteCColor, image.getPixel(199, 60));
}

// Every way of ending clears the field and the frame's focus and reports the text once. Only
// Escape leaves bWasReturnPressed false; a click outside counts as Return. Escape also reports
// "xhi", so it does not restore the earlier text.
TEST(HostViewTextField, ReturnLeavingAndEscapeEndTheEdit) {
    struct Case {
        const char* how;
        bool returnPressed;
    };
    for (const Case c : {Case{"Return", true}, Case{"click outside", true}, Case{"Escape", false}}) {
        TextFixture t;
        t.entry->takeFocus();
        // Appended after the initial "x", so the text reported is "xhi".
        t.host->typeText("hi", 0);
        const std::string how = c.how;
        if (how == "Return") {
            t.host->keyPress(0xff0d, 0);
        } else if (how == "Escape") {
            t.host->keyPress(0xff1b, 0);
        } else {
            t.host->buttonPress(1, 5, 5, 0, 0);
        }
        EXPECT_EQ(nullptr, t.host->textField()) << how;
        EXPECT_EQ(nullptr, t.frame->getFocusView()) << how;
        EXPECT_EQ(c.returnPressed, t.entry->bWasReturnPressed) << how;
        EXPECT_EQ((std::vector<std::string>{"xhi"}), t.listener.texts) << how;
    }
}

// The limit is 1023 bytes. From 1021, a 3-byte character would reach 1024 and is refused whole. A
// 2-byte one reaches exactly 1023, and after that even one byte is refused. setText of 1022 plus 2
// bytes (1024) drops the whole last character, leaving 1022 rather than 1023.
TEST(HostViewTextField, TypingStopsAt1023BytesWithoutSplittingACharacter) {
    TextFixture t;
    t.entry->setText(std::string(1021, 'a').c_str());
    t.entry->takeFocus();
    t.host->typeText("\xE2\x82\xAC", 0);  // three bytes: do not fit
    EXPECT_EQ(1021u, std::string(t.entry->getText()).size());
    t.host->typeText("\xC3\xA9", 0);  // two bytes: fit exactly
    EXPECT_EQ(1023u, std::string(t.entry->getText()).size());
    t.host->typeText("z", 0);
    EXPECT_EQ(1023u, std::string(t.entry->getText()).size());
    // setText cuts the same way.
    const std::string over = std::string(1022, 'b') + "\xC3\xA9";
    t.entry->setText(over.c_str());
    EXPECT_EQ(1022u, std::string(t.entry->getText()).size());
}

// An editor whose host cannot resize windows: the window grows directly.
struct SnapEditor : AEffGUIEditor {
    // Answers every call from the effect with 0.
    static VstIntPtr callback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
    SnapEditor() : AEffGUIEditor(nullptr), effect(&callback, 1, 1) {
        AEffGUIEditor::effect = &effect;
        resizeHelper.zoomEnabled = true;
        resizeHelper.setOriginalWidthHeight(1024, 640);
        // ERect is top, left, bottom, right, so this is 1024 wide and 640 high.
        rect = ERect{0, 0, 640, 1024};
    }
    AudioEffectX effect;
};

// The screen is 1920x1080. A 1124-pixel window is 2 short of 1024 × 1.1 (about 1126) and snaps to
// 1.1. Windows of 1040 and 1060, which are 16 and 36 over 1024, stay at 1.0. Each case uses a
// fresh editor, so snapRequest starts set every time.
TEST(HostViewSnap, SnapsOnceToAWindowWidthWithinTheTolerance) {
    setMainScreenSize(1920, 1080);
    struct Case {
        int windowWidth;
        float scale;
    };
    for (const Case c : {Case{1124, 1.1f}, Case{1040, 1.0f}, Case{1060, 1.0f}}) {
        SnapEditor editor;
        editor.getResizeHelper().snapRequest = true;
        HostNativeParent parent;
        parent.width = c.windowWidth;
        parent.height = 640;
        auto* frame = new CFrame(CRect(0, 0, 1024, 640), &editor);
        frame->setNativeParent(&parent);
        frame->createHostView();
        // The first redraw performs the snap and clears snapRequest. The redraw at 1224 below must
        // leave the scale as it is.
        parent.view->redraw(true);
        EXPECT_FLOAT_EQ(c.scale, editor.getResizeHelper().scale) << c.windowWidth;
        EXPECT_FALSE(editor.getResizeHelper().snapRequest);
        // Later draws never snap again.
        parent.width = 1224;
        parent.view->redraw(true);
        EXPECT_FLOAT_EQ(c.scale, editor.getResizeHelper().scale) << c.windowWidth;
        frame->forget();
    }
}

}  // namespace

}  // namespace hostview_test
