// The text entry and the tempo field on a frame with a headless window: what
// a click opens and where its caret stands, what the owner and the host see
// of an edit (text, key grab, gestures, the entry beside its field), the
// tempo a typed text gives, and a field deleted mid-edit.
#include "Shared/ZMLib/GUI/Widgets/ZMBPMControl.h"
#include "Shared/ZMLib/GUI/Widgets/ZMTextEdit.h"

#include "Platform/VSTGUI/HostView.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Core/ZMViewContainer.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The key the rig sends to end typing.
constexpr std::uint32_t kReturn = 0xff0d;

// An editor that logs gestures and the key grab.
struct LogEditor : VSTGUIEditorInterface {
    void beginEdit(long index) override { log.push_back("begin " + std::to_string(index)); }
    void endEdit(long index) override { log.push_back("end " + std::to_string(index)); }
    void setKeyGrab(bool state) override { keyGrab = state; }
    std::vector<std::string> log;
    bool keyGrab = false;
};

// Records every report with the control and its text at that moment. The cast holds because the
// reporting control is the entry's text field.
struct Owner : CControlListener {
    void valueChanged(CControl* control) override {
        controls.push_back(control);
        texts.push_back(static_cast<CTextEdit*>(control)->getText());
    }
    std::vector<CControl*> controls;
    std::vector<std::string> texts;
};

// A 300 x 100 frame open in a headless window.
struct Rig {
    // Without a window the frame gets no native parent or host view; checks in those cases test
    // host() for null first.
    explicit Rig(bool window = true) : frame(new ZMFrame(CRect(0, 0, 300, 100), &editor)) {
        if (window) {
            frame->setNativeParent(&parent);
            frame->createHostView();
        }
    }
    // The destructor body runs before editor and parent are destroyed, so the frame is released
    // while both still exist.
    ~Rig() { frame->forget(); }
    HostView* host() const { return parent.view; }
    // The control modifier with 'a' selects any existing text, so the typed text replaces it, and
    // Return ends the edit.
    void type(const std::string& text) {
        host()->keyPress('a', kHostControlMask);
        host()->typeText(text, 0);
        host()->keyPress(kReturn, 0);
    }
    LogEditor editor;
    HostNativeParent parent;
    ZMFrame* frame;
};

// An entry at (10, 10, 110, 30), tag 7, added to the rig's frame; deleted
// before the frame.
struct Entry {
    // Tag 7 is the index the gestures are logged under. owner is declared before edit, so it
    // outlives the entry that reports to it.
    explicit Entry(Rig& rig, int style = 0)
        : rig(rig),
          edit(std::make_unique<ZMTextEdit>(CRect(10, 10, 110, 30), &owner, 7, rig.frame, nullptr, style)) {
        rig.frame->addView(edit.get());
    }
    // edit is null when a test has already removed and deleted the entry itself. Otherwise the
    // entry leaves the frame before the unique_ptr deletes it.
    ~Entry() {
        if (edit != nullptr) {
            rig.frame->removeView(edit.get());
        }
    }
    // By default the click lands at (50, 20), inside the entry.
    CMouseEventResult click(long buttons, CPoint where = CPoint(50, 20)) { return edit->onMouseDown(where, buttons); }
    Rig& rig;
    Owner owner;
    std::unique_ptr<ZMTextEdit> edit;
};

// A float is written with nine decimals (1.5 as "1.500000000") and an int plainly. Setting the
// same text again does not mark a redraw.
TEST(ZMTextEdit, SetTextFormatsAndMarksDirtyOnlyOnAChange) {
    Rig rig;
    Entry e(rig);
    e.edit->setText(1.5f);
    EXPECT_STREQ("1.500000000", e.edit->textField.getText());
    e.edit->setText(-3);
    EXPECT_STREQ("-3", e.edit->textField.getText());
    EXPECT_TRUE(e.edit->isDirty());
    e.edit->setDirty(false);
    e.edit->setText(-3);
    EXPECT_FALSE(e.edit->isDirty());
    e.edit->setText(4);
    EXPECT_TRUE(e.edit->isDirty());
}

// Only a click that opens the host's text field grabs keys, shows "invalid" in the entry while
// open, and leaves gesture 7 begun. Right, middle and single clicks on a double-click entry do
// none of this. Without a window the left click still begins the gesture, but it ends at once and
// the text is kept.
TEST(ZMTextEdit, OnlyAClickThatOpensTheFieldGrabsKeysShowsInvalidAndHoldsAGesture) {
    struct Case {
        const char* what;
        int style;
        long buttons;
        bool window;
        bool opens;
        std::vector<std::string> gestures;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> held{"begin 7"};
    const Case cases[] = {
        {"left click", 0, kLButton, true, true, held},
        {"right click", 0, kRButton, true, false, none},
        {"middle click", 0, kMButton, true, false, none},
        {"single click, double-click style", kDoubleClickStyle, kLButton, true, false, none},
        {"double click, double-click style", kDoubleClickStyle, kLButton | kDoubleClick, true, true, held},
        {"left click, no window to open a field in", 0, kLButton, false, false, {"begin 7", "end 7"}},
    };
    for (const Case& c : cases) {
        Rig rig(c.window);
        Entry e(rig, c.style);
        e.edit->textField.setText("tempo");
        EXPECT_EQ(kMouseEventHandled, e.click(c.buttons)) << c.what;
        // host() is checked first because it is null without a window.
        EXPECT_EQ(c.opens, rig.host() != nullptr && rig.host()->textField() != nullptr) << c.what;
        EXPECT_EQ(c.opens, rig.editor.keyGrab) << c.what;
        EXPECT_STREQ(c.opens ? "invalid" : "tempo", e.edit->textField.getText()) << c.what;
        EXPECT_EQ(c.gestures, rig.editor.log) << c.what;
        if (c.opens) {
            // The field holds the text from before the sentinel.
            EXPECT_EQ("tempo", rig.host()->textField()->text()) << c.what;
        }
    }
}

// Return closes the field. The entry then takes the typed text and tells the owner once through
// its text field. It also closes gesture 7 and lets go of the key grab and the focus.
TEST(ZMTextEdit, AnEditEndsWithTheTextReadBackTheOwnerToldAndTheGestureClosed) {
    Rig rig;
    Entry e(rig);
    e.edit->textField.setText("old");
    e.click(kLButton);
    rig.type("new name");
    EXPECT_EQ(nullptr, rig.host()->textField());
    EXPECT_STREQ("new name", e.edit->textField.getText());
    EXPECT_EQ(std::vector<CControl*>{&e.edit->textField}, e.owner.controls);
    EXPECT_EQ(std::vector<std::string>{"new name"}, e.owner.texts);
    EXPECT_EQ((std::vector<std::string>{"begin 7", "end 7"}), rig.editor.log);
    EXPECT_FALSE(rig.editor.keyGrab);
    EXPECT_EQ(nullptr, rig.frame->getFocusView());
    // A click while the entry has the focus opens nothing new.
    e.click(kLButton);
    e.click(kLButton);
    EXPECT_EQ((std::vector<std::string>{"begin 7", "end 7", "begin 7"}), rig.editor.log);
}

// A click outside at (200, 20), a hidden entry and a mouse-disabled one are all refused before any
// gesture begins.
TEST(ZMTextEdit, ClicksOutsideTheMouseableAreaOrWhenHiddenAreNotHandled) {
    Rig rig;
    Entry e(rig);
    EXPECT_EQ(kMouseEventNotHandled, e.click(kLButton, CPoint(200, 20)));
    e.edit->setVisible(false);
    EXPECT_EQ(kMouseEventNotHandled, e.click(kLButton));
    e.edit->setVisible(true);
    e.edit->setMouseEnabled(false);
    EXPECT_EQ(kMouseEventNotHandled, e.click(kLButton));
    EXPECT_TRUE(rig.editor.log.empty());
    // Mouse margins widen the area the control and its entry share.
    e.edit->mouseMargins[0] = 5;
    e.edit->setMouseEnabled(true);
    // The margin is set before setViewSize, and the resulting area (5, 10, 110, 30) takes the
    // click at x 6, left of the entry itself.
    e.edit->setViewSize(CRect(10, 10, 110, 30));
    EXPECT_EQ(kMouseEventHandled, e.click(kLButton, CPoint(6, 20)));
    EXPECT_EQ(CRect(5, 10, 110, 30), e.edit->getMouseableArea());
}

// Deleting the entry mid-edit closes its field, clears the frame's focus and the key grab, and
// ends gesture 7. The owner is never told the typed text.
TEST(ZMTextEdit, DeletedWhileEditingEndsSilentlyAndClearsTheFocus) {
    Rig rig;
    Entry e(rig);
    e.click(kLButton);
    rig.host()->typeText("typed", 0);
    ASSERT_EQ(&e.edit->textField, rig.frame->getFocusView());
    rig.frame->removeView(e.edit.get());
    e.edit.reset();
    EXPECT_EQ(nullptr, rig.frame->getFocusView());
    EXPECT_EQ(nullptr, rig.host()->textField());
    EXPECT_TRUE(e.owner.texts.empty());
    EXPECT_FALSE(rig.editor.keyGrab);
    EXPECT_EQ((std::vector<std::string>{"begin 7", "end 7"}), rig.editor.log);
    // Keys go on to the frame without touching the freed entry.
    rig.host()->keyPress('x', 0);
}

// The preset screens and the save dialog delete their fields with their
// other children (removeAll), which does not take them out of the frame
// first: the entry's own end must let go of the focus and the keys.
TEST(ZMTextEdit, DeletedWhileEditingByItsContainersRemoveAllClearsTheFocusAndTheKeyGrab) {
    Rig rig;
    // Box takes its container out of the frame when the test ends. Declared after owner, it is
    // destroyed first.
    struct Box {
        explicit Box(Rig& rig) : rig(rig), container(CRect(0, 0, 300, 100), nullptr, 1, rig.frame) {
            rig.frame->addView(&container);
        }
        ~Box() { rig.frame->removeView(&container); }
        Rig& rig;
        ZMViewContainer container;
    };
    Owner owner;
    Box box(rig);
    // The entry is created with new and handed to the container, which removeAll then deletes.
    // Placed at (10, 10) in a container at the origin, it contains the press at (50, 20).
    auto* edit = new ZMTextEdit(CRect(0, 0, 100, 20), &owner, 7, rig.frame, nullptr, 0);
    box.container.addControl(edit, 10, 10);
    CPoint where(50, 20);
    ASSERT_EQ(kMouseEventHandled, edit->onMouseDown(where, kLButton));
    rig.host()->typeText("typed", 0);
    ASSERT_EQ(&edit->textField, rig.frame->getFocusView());
    ASSERT_TRUE(rig.editor.keyGrab);
    box.container.removeAll();
    EXPECT_EQ(nullptr, rig.frame->getFocusView());
    EXPECT_FALSE(rig.editor.keyGrab);
    EXPECT_EQ(nullptr, rig.host()->textField());
    EXPECT_TRUE(owner.texts.empty());
    EXPECT_EQ((std::vector<std::string>{"begin 7", "end 7"}), rig.editor.log);
    rig.host()->keyPress('x', 0);
}

// Press and release go through the host view, so the click that opens the field is the same one
// that places its caret. x lies one pixel from the boundary on its nearer side; boundary 0 is
// pressed at its exact x.
TEST(ZMTextEdit, TheClickThatOpensTheFieldPutsTheCaretWhereItLanded) {
    struct Case {
        std::size_t boundary;  // clicked just beside it, on the glyph's nearer half
        CCoord beside;
    };
    for (const Case c : {Case{3, 1}, Case{1, -1}, Case{0, 0}}) {
        Rig rig;
        Entry e(rig);
        e.edit->textField.setText("abcdefgh");
        // The field that opens is laid out as this one.
        const HostTextField probe(&e.edit->textField);
        const CCoord x = probe.xOfOffset(c.boundary) + c.beside;
        rig.host()->pressAt(CPoint(x, 20), 1, 0, 0);
        rig.host()->releaseAt(CPoint(x, 20), 1, 0);
        ASSERT_NE(nullptr, rig.host()->textField()) << c.boundary;
        EXPECT_EQ(c.boundary, rig.host()->textField()->caret()) << c.boundary;
    }
}

// The field sits 2 pixels left of the entry: while it is open the entry's
// own text, unscrolled, must not show in the 2 pixels right of it.
TEST(ZMTextEdit, DrawsNoTextBesideItsOpenField) {
    Rig rig;
    const CColor background{0, 0, 90, 255};
    rig.frame->setBackgroundColor(background);
    Entry e(rig);
    std::string blocks;
    // Full blocks leave no gaps, and the closed check below shows this text reaches x 109.
    for (int i = 0; i < 40; ++i) {
        blocks += "\xE2\x96\x88";  // a full block: ink across its whole cell
    }
    e.edit->textField.setText(blocks.c_str());
    e.click(kLButton);
    // Typing one block lets the open field lay out; its right edge then sits at 108, 2 pixels left
    // of the entry's 110.
    rig.host()->typeText("\xE2\x96\x88", 0);
    ASSERT_EQ(CCoord(108), rig.host()->textField()->fieldRect().right);
    rig.host()->redraw(true);
    COffscreenContext& image = rig.host()->frameImage();
    // Columns 108 and 109, over the entry's rows 10 to 29, must show only the frame's background.
    for (int x = 108; x < 110; ++x) {
        for (int y = 10; y < 30; ++y) {
            ASSERT_EQ(background, image.getPixel(x, y)) << x << ", " << y;
        }
    }
    // Closed, the entry shows its text there.
    rig.host()->keyPress(kReturn, 0);
    rig.host()->redraw(true);
    EXPECT_EQ(kWhiteCColor, image.getPixel(109, 20));
}

// With textOffsetY 4, setViewSize moves only the text field's top down 4, to (20, 24, 120, 40).
TEST(ZMTextEdit, TheOffsetMovesOnlyTheEntrysTopAndLayoutEditingMovesAndResizes) {
    Rig rig;
    Entry e(rig);
    e.edit->textOffsetY = 4;
    e.edit->setViewSize(CRect(20, 20, 120, 40));
    EXPECT_EQ(CRect(20, 20, 120, 40), e.edit->getViewSize());
    EXPECT_EQ(CRect(20, 24, 120, 40), e.edit->textField.getViewSize());
    struct Case {
        long buttons;
        CRect want;
    };
    // The cases run in order on one entry, each starting from the last result. The left button
    // moves (20, 20, 120, 40) by (5, -2) to (25, 18, 125, 38). The right button keeps the top-left
    // and moves the far edges, giving (25, 18, 130, 36), and both buttons leave it there.
    // Afterwards the text field and the mouseable area equal the view, without the offset.
    for (const Case c : {Case{kLButton, CRect(25, 18, 125, 38)}, Case{kRButton, CRect(25, 18, 130, 36)},
                         Case{kLButton | kRButton, CRect(25, 18, 130, 36)}}) {
        CPoint delta(5, -2);
        long buttons = c.buttons;
        COffscreenContext context(rig.frame, 300, 100);
        EXPECT_EQ(1, e.edit->editControlRect(&context, delta, buttons));
        EXPECT_EQ(c.want, e.edit->getViewSize()) << c.buttons;
        EXPECT_EQ(c.want, e.edit->textField.getViewSize()) << c.buttons;
        EXPECT_EQ(c.want, e.edit->getMouseableArea()) << c.buttons;
    }
}

// After one remember, three forgets leave the control alive and readable, its text still the
// "textedit" it started with.
TEST(ZMTextEdit, ForgetNeverFreesTheControl) {
    Rig rig;
    Entry e(rig);
    e.edit->remember();
    e.edit->forget();
    e.edit->forget();
    e.edit->forget();
    EXPECT_EQ(kZMTextEditControl, e.edit->controlType);
    EXPECT_STREQ("textedit", e.edit->textField.getText());
}

// A tempo field on a 44.1 kHz system at 120 BPM.
struct Tempo {
    // The rate of 32 set here is the divisor behind cTicksPerBeat. The field is built from info
    // only after its values are set, under tag 9.
    explicit Tempo(Rig& rig) : rig(rig), info(1, nullptr, nullptr, nullptr) {
        info.setSampleRate(44100.f);
        info.setCRate(32);
        info.setTempo(120.0);
        field = std::make_unique<ZMBPMControl>(info, CRect(10, 50, 110, 70), 9, rig.frame, nullptr);
        rig.frame->addView(field.get());
    }
    ~Tempo() {
        if (field != nullptr) {
            rig.frame->removeView(field.get());
        }
    }
    // shown draws before reading the text, which is how a tempo change, 97 in a later test,
    // reaches the field.
    std::string shown() {
        COffscreenContext context(rig.frame, 300, 100);
        field->draw(&context);
        return field->textField.getText();
    }
    Rig& rig;
    ZMSystemInfo info;
    std::unique_ptr<ZMBPMControl> field;
};

// Text below 45, negative or unreadable (30, -7, "abc", "nan") gives 45. 500, 1e9 and "inf" leave
// 120, while 499.5 and 90 are taken as typed. The field shows two decimals and logs no gesture.
TEST(ZMBPMControl, TypedTempoIsLimitedAndTheDerivedValuesFollow) {
    struct Case {
        const char* typed;
        double tempo;  // 120: unchanged
        const char* shown;
    };
    const Case cases[] = {
        {"30", 45.0, "45.00"},      {"500", 120.0, "120.00"}, {"1e9", 120.0, "120.00"},
        {"499.5", 499.5, "499.50"}, {"abc", 45.0, "45.00"},   {"nan", 45.0, "45.00"},
        {"-7", 45.0, "45.00"},      {"90", 90.0, "90.00"},    {"inf", 120.0, "120.00"},
    };
    for (const Case& c : cases) {
        Rig rig;
        Tempo t(rig);
        EXPECT_EQ("120.00", t.shown()) << c.typed;
        // takeFocus opens the host field without a click.
        t.field->takeFocus();
        ASSERT_NE(nullptr, rig.host()->textField()) << c.typed;
        rig.type(c.typed);
        EXPECT_DOUBLE_EQ(c.tempo, t.info.tempo) << c.typed;
        EXPECT_EQ(c.shown, t.shown()) << c.typed;
        EXPECT_TRUE(rig.editor.log.empty()) << c.typed;
    }
    // For 499.5, samplesPerBeat is 44100 x 60 / 499.5 = 5297.297, and cTicksPerBeat is that
    // divided by the rate of 32.
    Rig rig;
    Tempo t(rig);
    t.field->takeFocus();
    rig.type("499.5");
    EXPECT_NEAR(5297.297, t.info.samplesPerBeat, 5e-4);
    EXPECT_NEAR(5297.297f, t.info.samplesPerBeatF, 1e-2f);
    EXPECT_NEAR(5297.297 / 32.0, t.info.cTicksPerBeat, 1e-4);
}

// A press is refused and opens no field. update marks a redraw only after the tempo has changed,
// here from 120 to 97.
TEST(ZMBPMControl, ClicksAreNotItsOwnAndATempoChangeMarksItDirty) {
    Rig rig;
    Tempo t(rig);
    CPoint where(50, 60);
    EXPECT_EQ(kMouseEventNotHandled, t.field->onMouseDown(where, kLButton));
    EXPECT_EQ(nullptr, rig.host()->textField());
    t.shown();
    t.field->setDirty(false);
    t.field->update(nullptr);
    EXPECT_FALSE(t.field->isDirty());
    t.info.setTempo(97.0);
    t.field->update(nullptr);
    EXPECT_TRUE(t.field->isDirty());
    EXPECT_EQ("97.00", t.shown());
}

// Deleting the field mid-edit drops the focus and the host field and discards "88": the tempo
// stays 120 and the key grab is released.
TEST(ZMBPMControl, DeletedWhileEditingEndsSilentlyAndClearsTheFocus) {
    Rig rig;
    Tempo t(rig);
    t.field->takeFocus();
    rig.host()->typeText("88", 0);
    rig.frame->removeView(t.field.get());
    t.field.reset();
    EXPECT_EQ(nullptr, rig.frame->getFocusView());
    EXPECT_EQ(nullptr, rig.host()->textField());
    EXPECT_DOUBLE_EQ(120.0, t.info.tempo);
    EXPECT_FALSE(rig.editor.keyGrab);
}

}  // namespace
