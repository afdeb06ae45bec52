#pragma once
// The in-window field over a text entry, editing as a desktop's one-line
// fields do. The caret and the selection sit on character boundaries of
// the text, which is valid UTF-8 of at most 1023 bytes.
//
// Keys: characters are typed at the caret, replacing the selection;
// Left/Right move a character (Ctrl: a word), Home/End to either end, each
// extending the selection with Shift; Backspace and Delete take the
// selection or one character; Ctrl+A selects all, Ctrl+C copies, Ctrl+X
// cuts, Ctrl+V pastes (the clipboard's text sanitised, see
// sanitisePastedText). Return ends the edit with the return-pressed flag,
// Escape without it; Tab and the other plain keys stay in the field; other
// chords with Ctrl, Alt or Super are not the field's (the frame gets them).
// Mouse: a press places the caret (the press that opened the field too, see
// HostView::mouseDown), a drag or a Shift+press selects, a
// double click selects a word, a middle click pastes the primary selection
// there. A selection becomes the primary selection. Every change of the
// text reaches the entry. The text scrolls only as far as it must to keep
// the caret in view; the selection is filled behind the text.
#include "Platform/VST2/VstKeyCode.h"
#include "Platform/VSTGUI/HostClipboard.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <cstddef>
#include <memory>
#include <string>

namespace VSTGUI {

class CDrawContext;
class CTextEdit;
class HostView;

// The colour the selection is filled with.
inline constexpr CColor kHostSelectionColor{61, 114, 203, 255};

class HostTextField {
public:
    // [main] Keeps the entry and the view (neither owned; the view may be
    // null: no clipboard) and takes the entry's text, invalid bytes dropped,
    // with the caret at its end.
    explicit HostTextField(CTextEdit* entry, HostView* owner = nullptr);
    ~HostTextField();
    HostTextField(const HostTextField&) = delete;
    HostTextField& operator=(const HostTextField&) = delete;

    // [main] Places the field: v the entry's visible rect and s its rect in
    // frame pixels, (px, py) the frame position of the entry's point
    // (-2, 0); the holder is v moved by (px, py) and grown 2 pixels up and
    // down; the field fills s's width and its height plus 4 inside it.
    void syncSize();
    const CRect& holderRect() const { return holder; }
    const CRect& fieldRect() const { return field; }
    // [main] The rect the text is drawn in: the field inset by 2.
    CRect textRect() const;
    // [main] The rect the host view redraws around the field.
    CRect redrawRect() const;
    const std::string& text() const { return content; }
    CTextEdit* entry() const { return textEdit; }
    // A number no other field of this process has had.
    unsigned id() const { return serial; }

    // Byte offsets into the text, each on a character boundary.
    std::size_t caret() const { return caretAt; }
    std::size_t selectionStart() const { return anchorAt < caretAt ? anchorAt : caretAt; }
    std::size_t selectionEnd() const { return anchorAt < caretAt ? caretAt : anchorAt; }
    bool hasSelection() const { return anchorAt != caretAt; }
    std::string selectedText() const;
    // [main] The frame x where the caret stands before byte offset i (a
    // character boundary).
    CCoord xOfOffset(std::size_t i) const;

    // [main] A key while the field has the keyboard: true when the field
    // took it, false for a chord that is not the field's.
    bool key(const VstKeyCode& key);
    // [main] UTF-8 text as typed: replaces the selection, inserted at the
    // caret as far as it fits (control characters and invalid bytes
    // dropped).
    void insertText(const std::string& utf8);
    // [main] Another program's bytes, sanitised, typed at the caret.
    void paste(const std::string& bytes);
    // [main] A left press at a frame point: places the caret, or with extend
    // moves it keeping the selection's other end, or with word selects the
    // word (or the run of other characters) there.
    void press(CPoint where, bool extend, bool word);
    // [main] The pointer dragged to a frame point with the left button held.
    void dragTo(CPoint where);
    // [main] The caret to a frame point, the selection cleared.
    void placeCaret(CPoint where);
    // [main] Selects from anchor to caret (byte offsets, each moved back to
    // the start of the character it falls in; past the end: the end).
    void setSelection(std::size_t anchor, std::size_t caret);
    // [main] Offers the selection to the primary selection when it has
    // changed since the last offer (nothing without a selection).
    void publishPrimary();

    // [main] The field leaves: the entry's edit ends with the return-pressed
    // flag.
    void endEditing();
    // [main] The field in the entry's colours and font, the text clipped.
    void draw(CDrawContext* context) const;
    void detach() { textEdit = nullptr; }

private:
    void changed();
    // Replaces the selection by text (cut at a character boundary to fit).
    void replaceSelection(const std::string& text);
    void moveCaret(std::size_t to, bool extend);
    void keepCaretInView();
    CCoord widthOf(std::size_t bytes) const;
    CCoord textOrigin() const;
    std::size_t offsetAt(CCoord x, bool nearest) const;
    std::size_t wordStartBefore(std::size_t i) const;
    std::size_t wordEndAfter(std::size_t i) const;
    HostClipboard* clipboard() const;

    CTextEdit* textEdit;
    HostView* owner;
    unsigned serial;
    std::string content;
    std::size_t caretAt = 0;
    std::size_t anchorAt = 0;
    CCoord textWidth = 0;
    CCoord scroll = 0;
    std::string primaryOffered;
    std::unique_ptr<CDrawContext> measure;
    CRect holder;
    CRect field;
};

}  // namespace VSTGUI
