// The in-window text field of the headless view as a user edits in it:
// keys, chords, the in-memory clipboard, clicks, and what the drawn field
// shows of the caret and the selection.
#include "Platform/VST2/AudioEffectX.h"
#include "Platform/VSTGUI/AEffGUIEditor.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/HostUtf8.h"
#include "Platform/VSTGUI/HostView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hosttextfield_test {
namespace {

// The modifier masks keyPress, typeText and pressAt take as their state argument; chords combine
// them with |, as in kCtrl | kShift.
constexpr unsigned kShift = kHostShiftMask;
constexpr unsigned kCtrl = kHostControlMask;
// Key codes keyPress takes for the navigation and deleting keys; printable keys in the cases below
// are passed as their own character code instead, such as 'X' or 0x20.
constexpr std::uint32_t kLeft = 0xff51;
constexpr std::uint32_t kRight = 0xff53;
constexpr std::uint32_t kHome = 0xff50;
constexpr std::uint32_t kEnd = 0xff57;
constexpr std::uint32_t kBackSpace = 0xff08;
constexpr std::uint32_t kDelete = 0xffff;

// "h é l l o _ w ö r l d": é is bytes 1-2, ö bytes 8-9.
const std::string kHello = "h\xC3\xA9llo w\xC3\xB6rld";

// An editor that zooms its frame's host view.
struct ZoomEditor : AEffGUIEditor {
    // The host callback handed to AudioEffectX; it answers 0 to every opcode, so the effect runs
    // with no host behind it.
    static VstIntPtr callback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }
    // The member effect hides the base's pointer of the same name, so the constructor points the
    // base at it. The original size of 400 x 100 matches Field's frame, and rect, given as top,
    // left, bottom, right, spans the same 400 x 100.
    ZoomEditor() : AEffGUIEditor(nullptr), effect(&callback, 1, 1) {
        AEffGUIEditor::effect = &effect;
        resizeHelper.zoomEnabled = true;
        resizeHelper.setOriginalWidthHeight(400, 100);
        rect = ERect{0, 0, 100, 400};
    }
    // Field's destructor releases the frame with forget(), so the editor drops its pointer instead
    // of holding one to a frame it does not own.
    ~ZoomEditor() override { frame = nullptr; }  // the test's frame is its own
    // Called after Field is built, because Field creates its frame with this editor already passed
    // in; setScaleFactor can only act on the frame once it is attached.
    void attach(CFrame* f) { frame = f; }
    AudioEffectX effect;
};

struct Listener : CControlListener {
    // Records the entry's text at each change; the cast assumes the control is a CTextEdit, which
    // holds for the one entry Field attaches it to.
    void valueChanged(CControl* control) override { texts.push_back(static_cast<CTextEdit*>(control)->getText()); }
    std::vector<std::string> texts;
};

// A 400 x 100 frame with an entry at (20, 30, 220, 50), left-aligned,
// editing text.
struct Field {
    // The order matters: the entry joins the frame, the frame gets its native parent, the host
    // view is created, and only then does takeFocus open the host's text field. With edit false,
    // field() may stay empty until a later takeFocus, as the chords test does after zooming.
    explicit Field(const std::string& text, VSTGUIEditorInterface* editor = nullptr, bool edit = true) {
        frame = new CFrame(CRect(0, 0, 400, 100), editor);
        entry = new CTextEdit(CRect(20, 30, 220, 50), &listener, 3, text.c_str());
        entry->setHoriAlign(kLeftText);
        frame->addView(entry);
        frame->setNativeParent(&parent);
        frame->createHostView();
        if (edit) {
            entry->takeFocus();
        }
    }
    // Releases the frame with forget(); the entry was added to the frame and is not deleted here.
    ~Field() { frame->forget(); }
    // host() and field() are read anew on each call, so after a zoom rebuilds the view they return
    // the new one rather than a stale pointer.
    HostView* host() const { return parent.view; }
    HostTextField* field() const { return host()->textField(); }
    std::string text() const { return entry->getText(); }
    HostNativeParent parent;
    Listener listener;
    CFrame* frame;
    CTextEdit* entry;
};

TEST(HostTextFieldKeys, EachKeyWithAndWithoutShiftMovesEditsAndSelects) {
    struct Case {
        const char* what;
        std::size_t anchor, caret;  // before the key
        std::uint32_t keysym;
        unsigned state;
        std::string text;
        std::size_t wantAnchor, wantCaret;
    };
    const std::string h = kHello;
    // Offsets are bytes of kHello, whose 13 bytes put é at 1-2 and ö at 8-9. So Left from 3 lands
    // on 1, stepping over é whole, while Shift+Left keeps the anchor at 3 and moves only the
    // caret.
    const Case cases[] = {
        {"Left over é", 3, 3, kLeft, 0, h, 1, 1},
        {"Shift+Left", 3, 3, kLeft, kShift, h, 3, 1},
        {"Right", 1, 1, kRight, 0, h, 3, 3},
        {"Shift+Right", 3, 3, kRight, kShift, h, 3, 4},
        {"Left collapses a selection to its start", 3, 8, kLeft, 0, h, 3, 3},
        {"Right collapses a selection to its end", 8, 3, kRight, 0, h, 8, 8},
        {"Left at the start", 0, 0, kLeft, 0, h, 0, 0},
        {"Right at the end", 13, 13, kRight, 0, h, 13, 13},
        {"Home", 3, 3, kHome, 0, h, 0, 0},
        {"Shift+Home", 3, 3, kHome, kShift, h, 3, 0},
        {"End", 3, 3, kEnd, 0, h, 13, 13},
        {"Shift+End", 3, 3, kEnd, kShift, h, 3, 13},
        {"Ctrl+Left to the word's start", 3, 3, kLeft, kCtrl, h, 0, 0},
        {"Ctrl+Left over the space", 8, 8, kLeft, kCtrl, h, 7, 7},
        {"Ctrl+Shift+Left", 10, 10, kLeft, kCtrl | kShift, h, 10, 7},
        {"Ctrl+Right to the word's end", 3, 3, kRight, kCtrl, h, 6, 6},
        {"Ctrl+Right over the space", 6, 6, kRight, kCtrl, h, 13, 13},
        {"Ctrl+Shift+Right", 1, 1, kRight, kCtrl | kShift, h, 1, 6},
        {"Backspace takes é whole", 3, 3, kBackSpace, 0, "hllo w\xC3\xB6rld", 1, 1},
        {"Shift+Backspace the same", 3, 3, kBackSpace, kShift, "hllo w\xC3\xB6rld", 1, 1},
        {"Backspace at the start", 0, 0, kBackSpace, 0, h, 0, 0},
        {"Backspace takes the selection", 3, 8, kBackSpace, 0, "h\xC3\xA9\xC3\xB6rld", 3, 3},
        {"Delete takes ö whole", 8, 8, kDelete, 0, "h\xC3\xA9llo wrld", 8, 8},
        {"Delete at the end", 13, 13, kDelete, 0, h, 13, 13},
        {"Delete takes the selection", 10, 7, kDelete, 0, "h\xC3\xA9llo rld", 7, 7},
        {"typing replaces the selection", 1, 3, 'X', kShift, "hXllo w\xC3\xB6rld", 2, 2},
        {"typing at the caret", 6, 6, 0xfc, 0, "h\xC3\xA9llo\xC3\xBC w\xC3\xB6rld", 8, 8},
        {"space replaces the selection", 7, 13, 0x20, 0, "h\xC3\xA9llo  ", 8, 8},
    };
    for (const Case& c : cases) {
        Field f(kHello);
        ASSERT_NE(nullptr, f.field());
        // The second argument is the caret, the end that moves. A plain Left collapses (3, 8) to
        // 3, the start, and a plain Right collapses (8, 3) to 8, the end.
        f.field()->setSelection(c.anchor, c.caret);
        // Each key must count as handled. Checking both the entry's text and the field's text
        // shows that every edit reaches the CTextEdit at once.
        EXPECT_TRUE(f.host()->keyPress(c.keysym, c.state)) << c.what;
        EXPECT_EQ(c.text, f.text()) << c.what;
        EXPECT_EQ(c.text, f.field()->text()) << c.what;
        EXPECT_EQ(c.wantCaret, f.field()->caret()) << c.what;
        // selectionStart and selectionEnd come out ordered whichever way the selection runs:
        // anchor 3 with caret 1 gives 1 and 3.
        const std::size_t lo = std::min(c.wantAnchor, c.wantCaret);
        const std::size_t hi = std::max(c.wantAnchor, c.wantCaret);
        EXPECT_EQ(lo, f.field()->selectionStart()) << c.what;
        EXPECT_EQ(hi, f.field()->selectionEnd()) << c.what;
    }
    // Control characters typed (an input method's) change nothing, not even
    // the selection.
    Field f(kHello);
    // The bytes are 0x01, DEL and a two-byte C1 character; the 0-6 selection must survive, since
    // typing nothing replaces nothing.
    f.field()->setSelection(0, 6);
    f.host()->typeText("\x01\x7F\xC2\x85", 0);
    EXPECT_EQ(kHello, f.text());
    EXPECT_EQ(6u, f.field()->selectionEnd());
}

TEST(HostTextFieldClipboard, CtrlACCopiesAndCtrlVPastesAtTheCaret) {
    Field f(kHello);
    // Select-all sets the primary selection at once, with no copy needed; Ctrl+C then fills the
    // clipboard selection as well.
    f.host()->keyPress('a', kCtrl);
    EXPECT_EQ(0u, f.field()->selectionStart());
    EXPECT_EQ(13u, f.field()->selectionEnd());
    // A selection becomes the primary selection.
    EXPECT_EQ(kHello, hostMemoryClipboard().text(kHostPrimarySelection));
    f.host()->keyPress('c', kCtrl);
    EXPECT_EQ(kHello, hostMemoryClipboard().text(kHostClipboardSelection));
    EXPECT_EQ(kHello, f.text());
    f.host()->keyPress(kEnd, 0);
    // The paste lands at the caret, which End left at 13, so the text doubles to 26 bytes with the
    // caret after it.
    f.host()->keyPress('v', kCtrl);
    EXPECT_EQ(kHello + kHello, f.text());
    EXPECT_EQ(26u, f.field()->caret());
    // Ctrl+X cuts the selection into the clipboard.
    f.field()->setSelection(0, 6);
    f.host()->keyPress('x', kCtrl);
    EXPECT_EQ("h\xC3\xA9llo", hostMemoryClipboard().text(kHostClipboardSelection));
    EXPECT_EQ(" w\xC3\xB6rld" + kHello, f.text());
    // Shift+Ctrl+V pastes too; nothing of the chords was typed.
    f.host()->keyPress(kHome, 0);
    // Shift turns the chord's key into 'V', which must still paste and not type; Home put the
    // caret at 0.
    f.host()->keyPress('V', kCtrl | kShift);
    EXPECT_EQ("h\xC3\xA9llo w\xC3\xB6rld" + kHello, f.text());
}

TEST(HostTextFieldClipboard, PastedTextIsSanitisedAndCutToFit) {
    struct Case {
        const char* what;
        std::string start;
        std::string clipboard;
        std::string want;
    };
    // big is larger than the 64 KiB that pasting reads. The cases show the field holds at most
    // 1023 bytes: 1021 'a' plus é fills it exactly, so the three-byte character that follows is
    // left out entirely rather than split.
    const std::string big(70 * 1024, 'q');
    const Case cases[] = {
        {"breaks, tabs, controls and bad bytes", "", "a\nb\tc\x01\xff", "a b c"},
        {"CR LF is one space, DEL and C1 dropped", "", "a\r\nb\rc\x7F\xC2\x85", "a b c"},
        {"overlong forms and surrogates dropped", "", "x\xC0\xAF\xED\xA0\x80y", "xy"},
        {"cut at a character boundary", std::string(1021, 'a'), "\xC3\xA9\xE2\x82\xAC",
         std::string(1021, 'a') + "\xC3\xA9"},
        {"a huge clipboard fills the field", "", big, std::string(1023, 'q')},
        {"nothing pasted from an empty clipboard", "k", "", "k"},
    };
    // The memory clipboard is shared by every Field, so each case sets it before pasting and does
    // not depend on the cases before it.
    for (const Case& c : cases) {
        Field f(c.start);
        hostMemoryClipboard().setText(kHostClipboardSelection, c.clipboard);
        f.host()->keyPress('v', kCtrl);
        EXPECT_EQ(c.want, f.text()) << c.what;
        EXPECT_TRUE(utf8Valid(f.text())) << c.what;
    }
    // Only the first 64 KiB are read.
    const std::string longLine = std::string(kMaxPasteBytes, 'a') + "b";
    // sanitisePastedText keeps kMaxPasteBytes bytes. When a two-byte é straddles that limit, the
    // whole character is dropped, not just its second byte.
    EXPECT_EQ(std::string(kMaxPasteBytes, 'a'), sanitisePastedText(longLine.data(), longLine.size()));
    const std::string cutChar = std::string(kMaxPasteBytes - 1, 'a') + "\xC3\xA9";
    EXPECT_EQ(std::string(kMaxPasteBytes - 1, 'a'), sanitisePastedText(cutChar.data(), cutChar.size()));
}

TEST(HostTextFieldChords, OtherChordsReachTheFrameUntypedAndZoomKeysWork) {
    // The zoom is set before the entry takes focus, so the edit then begins in the view built at
    // 1.5x.
    setMainScreenSize(1920, 1080);
    ZoomEditor editor;
    Field f("x", &editor, false);
    editor.attach(f.frame);
    editor.setScaleFactor(1.5f);
    ASSERT_FLOAT_EQ(1.5f, editor.getResizeHelper().scale);
    f.entry->takeFocus();
    ASSERT_NE(nullptr, f.field());
    // Ctrl+R, Alt+Q, Super+S and Alt+Left must neither type nor move the caret, which stays at 1,
    // after "x".
    f.host()->keyPress('r', kCtrl);
    f.host()->keyPress('q', kHostAltMask);
    f.host()->keyPress('s', kHostSuperMask);
    f.host()->keyPress(kLeft, kHostAltMask);
    EXPECT_EQ("x", f.text());
    EXPECT_EQ(1u, f.field()->caret());
    // Ctrl+0 resets the scale to 1 and rebuilds the host view; the checks that follow show the
    // edit and its text carry over into the new view's field.
    f.host()->keyPress('0', kCtrl);
    EXPECT_EQ("x", f.text());
    EXPECT_FLOAT_EQ(1.f, editor.getResizeHelper().scale);
    // The edit goes on in the new view's field.
    ASSERT_NE(nullptr, f.field());
    f.host()->keyPress('y', 0);
    EXPECT_EQ("xy", f.text());
}

// The column where the caret line stands: the one column of the text rect
// whose every row but the first and last is in the font colour.
int caretColumn(HostView* host, const CRect& inside) {
    // Redraws the whole frame first so the image shows the current caret. It returns -1 when no
    // column qualifies and -2 when more than one does.
    host->redraw(true);
    COffscreenContext& image = host->frameImage();
    int found = -1;
    for (int x = static_cast<int>(inside.left); x < static_cast<int>(inside.right); ++x) {
        bool full = true;
        for (int y = static_cast<int>(inside.top) + 1; y < static_cast<int>(inside.bottom) - 1 && full; ++y) {
            // White stands for the font colour here: a column counts only if each of its inner
            // rows is exactly white.
            full = image.getPixel(x, y) == kWhiteCColor;
        }
        if (full) {
            if (found >= 0) {
                return -2;  // more than one
            }
            found = x;
        }
    }
    return found;
}

TEST(HostTextFieldMouse, PressesDragsAndDoubleClicksPlaceTheCaretAndSelect) {
    Field f(kHello);
    const CRect inside = f.field()->textRect();
    const CCoord y = (inside.top + inside.bottom) / 2;
    // The drawn caret after "hé" is where a press there puts it.
    f.field()->setSelection(3, 3);
    const int between = caretColumn(f.host(), inside);
    ASSERT_GT(between, inside.left);
    f.field()->setSelection(0, 0);
    // The arguments after the point are the button, the modifier state and a time. Presses 1000,
    // 5000 and 9000 apart stay single clicks, while 20000 and 20100 form a double click.
    f.host()->pressAt(CPoint(between, y), 1, 0, 1000);
    f.host()->releaseAt(CPoint(between, y), 1, 0);
    EXPECT_EQ(3u, f.field()->caret());
    EXPECT_FALSE(f.field()->hasSelection());
    EXPECT_EQ(between, caretColumn(f.host(), inside));
    // A drag selects from the press to the pointer.
    f.host()->pressAt(CPoint(between, y), 1, 0, 5000);
    f.host()->motionAt(CPoint(inside.right + 40, y), 1u << 8);
    f.host()->releaseAt(CPoint(inside.right + 40, y), 1, 0);
    EXPECT_EQ(3u, f.field()->selectionStart());
    EXPECT_EQ(13u, f.field()->selectionEnd());
    EXPECT_EQ(kHello.substr(3), hostMemoryClipboard().text(kHostPrimarySelection));
    // Shift+press moves the caret end of the selection.
    f.field()->setSelection(3, 3);
    f.host()->pressAt(CPoint(inside.left, y), 1, kShift, 9000);
    EXPECT_EQ(0u, f.field()->selectionStart());
    EXPECT_EQ(3u, f.field()->selectionEnd());
    // A double click on "wörld" selects it.
    const CCoord onWorld = f.field()->xOfOffset(10);
    f.host()->pressAt(CPoint(onWorld, y), 1, 0, 20000);
    f.host()->releaseAt(CPoint(onWorld, y), 1, 0);
    f.host()->pressAt(CPoint(onWorld, y), 1, 0, 20100);
    f.host()->releaseAt(CPoint(onWorld, y), 1, 0);
    EXPECT_EQ("w\xC3\xB6rld", f.field()->selectedText());
    EXPECT_EQ("w\xC3\xB6rld", hostMemoryClipboard().text(kHostPrimarySelection));
    // A middle click pastes the primary selection where it lands.
    f.host()->pressAt(CPoint(inside.left, y), 2, 0, 30000);
    EXPECT_EQ("w\xC3\xB6rld" + kHello, f.text());
}

TEST(HostTextFieldMouse, APressOnAGlyphsRightHalfPutsTheCaretAfterItAndOnItsLeftHalfBefore) {
    Field f(kHello);
    const CRect inside = f.field()->textRect();
    const CCoord y = (inside.top + inside.bottom) / 2;
    struct Glyph {
        const char* name;
        std::size_t from;  // its bytes
        std::size_t to;
    };
    std::int64_t time = 0;
    for (const Glyph g : {Glyph{"h", 0, 1}, Glyph{"\xC3\xA9", 1, 3}, Glyph{"w", 7, 8}, Glyph{"\xC3\xB6", 8, 10}}) {
        const CCoord left = f.field()->xOfOffset(g.from);
        const CCoord right = f.field()->xOfOffset(g.to);
        // A glyph at least 6 wide lets the points a quarter in from each edge fall strictly inside
        // its left and right halves.
        ASSERT_GE(right - left, 6) << g.name;
        for (const bool rightHalf : {false, true}) {
            // For é, whose bytes are 1-3, a press near its right edge gives caret 3, and one near
            // its left edge gives caret 1.
            const CCoord x = rightHalf ? right - (right - left) / 4 : left + (right - left) / 4;
            // The time steps 1000 per press, so no two presses on the same glyph become a double
            // click.
            time += 1000;
            f.host()->pressAt(CPoint(x, y), 1, 0, time);
            f.host()->releaseAt(CPoint(x, y), 1, 0);
            EXPECT_EQ(rightHalf ? g.to : g.from, f.field()->caret()) << g.name << (rightHalf ? " right" : " left");
        }
    }
}

TEST(HostTextFieldDrawing, TheSelectionIsFilledBehindTheTextAndTheCaretHides) {
    Field f(kHello);
    const CRect inside = f.field()->textRect();
    f.field()->setSelection(7, 13);
    f.host()->redraw(true);
    COffscreenContext& image = f.host()->frameImage();
    const int from = static_cast<int>(f.field()->xOfOffset(7));
    const int to = static_cast<int>(f.field()->xOfOffset(13));
    int filled = 0;
    int outside = 0;
    for (int x = static_cast<int>(inside.left); x < static_cast<int>(inside.right); ++x) {
        for (int y = static_cast<int>(inside.top); y < static_cast<int>(inside.bottom); ++y) {
            if (image.getPixel(x, y) == kHostSelectionColor) {
                (x >= from && x < to ? filled : outside) += 1;
            }
        }
    }
    // Mostly fill, with the glyphs of "wörld" drawn over it.
    EXPECT_GT(filled, (to - from) * static_cast<int>(inside.height()) / 2);
    EXPECT_EQ(0, outside);
    // While a selection is shown no caret is drawn, so no column qualifies.
    EXPECT_EQ(-1, caretColumn(f.host(), inside));
}

TEST(HostTextFieldDrawing, LongTextScrollsToTheCaretAndStaysSteady) {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "word" + std::to_string(i) + " ";
    }
    // The text is 200 ASCII bytes, six each for word0 to word9 and seven each for word10 to
    // word29, far wider than the field, and the caret starts at its end.
    Field f(text);
    const CRect inside = f.field()->textRect();
    // The caret starts at the end, in view at the right.
    const int atEnd = caretColumn(f.host(), inside);
    EXPECT_GE(atEnd, inside.right - 3);
    // Home shows the start; moving right inside the view scrolls nothing.
    f.host()->keyPress(kHome, 0);
    EXPECT_EQ(inside.left, caretColumn(f.host(), inside));
    const CCoord startOfText = f.field()->xOfOffset(0);
    f.host()->keyPress(kRight, 0);
    f.host()->keyPress(kRight, 0);
    // xOfOffset(0) staying the same shows that moving right inside the view scrolled nothing.
    EXPECT_EQ(startOfText, f.field()->xOfOffset(0));
    EXPECT_GT(caretColumn(f.host(), inside), inside.left);
    // Every caret position from the end back to the start is in view.
    f.host()->keyPress(kEnd, 0);
    // One Left per byte walks the caret from 200 back to 0, since every character is one byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        f.host()->keyPress(kLeft, 0);
        const int column = caretColumn(f.host(), inside);
        ASSERT_GE(column, inside.left) << i;
        ASSERT_LT(column, inside.right) << i;
    }
}

}  // namespace

}  // namespace hosttextfield_test
