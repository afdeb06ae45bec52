/*
 * Implements the text entry. setText keeps at most kMaxTextBytes of UTF-8. takeFocus first makes
 * the entry the frame's focus view, then asks the platform view for a field. looseFocus reads the
 * field back, closes it, releases the editor's key grab and tells the listener only when the text
 * differs from the one saved when editing began. draw paints the display's background without the
 * number, then the text unless the field is open.
 */
#include "Platform/VSTGUI/CTextEdit.h"

#include "Platform/VSTGUI/CFrame.h"

#include <cstring>

namespace VSTGUI {

// Example: "aé" is the three bytes 0x61 0xC3 0xA9. With maxBytes 2, text[2] is a continuation
// byte, so n backs up to 1 and only "a" is kept.
std::size_t utf8PrefixLength(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text.size();
    }
    std::size_t n = maxBytes;
    // Back up over continuation bytes to the start of the cut sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        --n;
    }
    return n;
}

CTextEdit::CTextEdit(const CRect& size, CControlListener* l, long t, const char* txt, CBitmap* background, long style)
    : CParamDisplay(size, background, style) {
    listener = l;
    tag = t;
    setWantsFocus(true);
    setText(txt);
}

CTextEdit::~CTextEdit() {
    listener = nullptr;
    // The field is closed directly rather than through looseFocus, so its text is not read back
    // and the listener, already cleared, is not told.
    if (editing && parentFrame != nullptr && parentFrame->getPlatformView() != nullptr) {
        parentFrame->getPlatformView()->closeTextField(this);
    }
}

void CTextEdit::setText(const char* txt) {
    std::string next(txt != nullptr ? txt : "");
    // Clipping before the comparison means a longer text whose first 1023 bytes match the current
    // one does not dirty the entry.
    next.resize(utf8PrefixLength(next, kMaxTextBytes));
    if (next != text) {
        text = std::move(next);
        setDirty();
    }
}

void CTextEdit::getText(char* destination) const {
    if (destination != nullptr) {
        std::memcpy(destination, text.c_str(), text.size() + 1);
    }
}

void CTextEdit::takeFocus() {
    CFrame* frame = parentFrame;
    if (frame == nullptr || editing) {
        return;
    }
    if (frame->getFocusView() != this) {
        // setFocusView comes back here with the focus set.
        frame->setFocusView(this);
        return;
    }
    IPlatformFrameView* view = frame->getPlatformView();
    // looseFocus tells the listener only when the final text differs from this snapshot.
    bWasReturnPressed = false;
    textAtStart = text;
    // When no field opens, editing stays false, so a later looseFocus returns at once.
    if (view != nullptr && view->openTextField(this)) {
        editing = true;
        if (frame->getEditor() != nullptr) {
            frame->getEditor()->setKeyGrab(true);
        }
    }
}

void CTextEdit::looseFocus() {
    if (!editing) {
        return;
    }
    // Cleared first because setFocusView(nullptr) below calls looseFocus on this entry again,
    // which must then return at once.
    editing = false;
    CFrame* frame = parentFrame;
    IPlatformFrameView* view = frame != nullptr ? frame->getPlatformView() : nullptr;
    if (view != nullptr) {
        if (const char* fieldText = view->textFieldText(this)) {
            setText(fieldText);
        }
        view->closeTextField(this);
    }
    if (frame != nullptr && frame->getEditor() != nullptr) {
        frame->getEditor()->setKeyGrab(false);
    }
    if (frame != nullptr && frame->getFocusView() == this) {
        frame->setFocusView(nullptr);
    }
    invalid();
    if (text != textAtStart && listener != nullptr) {
        listener->valueChanged(this);
    }
}

void CTextEdit::draw(CDrawContext* context) {
    if (style & kNoDrawStyle) {
        return;
    }
    // Adding kNoTextStyle for the base draw keeps it from printing the numeric value. The style is
    // restored before the check below, so a caller's own kNoTextStyle still hides the text.
    const long savedStyle = style;
    style |= kNoTextStyle;
    CParamDisplay::draw(context);
    style = savedStyle;
    // While the field is open it shows the text: the entry's own, unscrolled,
    // would show past the field's edge.
    if (!(style & kNoTextStyle) && !editing) {
        drawText(context, text.c_str());
    }
    setDirty(false);
}

}  // namespace VSTGUI
