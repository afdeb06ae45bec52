/*
 * Edits a one-line text over a CTextEdit inside the host view: key, mouse, paste and selection
 * requests all change content, caretAt and anchorAt through replaceSelection and moveCaret, which
 * keep the horizontal scroll so the caret stays visible, and each change of the text is copied
 * back to the entry through changed. Widths come from a private 1×1 draw context with the entry's
 * font, measuring prefixes of the text byte by byte, so positions turn into x coordinates and
 * back. syncSize must run before drawing or hit testing, because draw, offsetAt and xOfOffset read
 * the field and holder rects it sets.
 */
#include "Platform/VSTGUI/HostTextField.h"

#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/HostUtf8.h"
#include "Platform/VSTGUI/HostView.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace VSTGUI {

namespace {

// Atomic so two fields made on different threads still get different ids; the first field gets 1,
// because the value is pre-incremented.
std::atomic<unsigned> fieldSerials{0};

// Letters, digits, the underscore and every character past ASCII make words.
bool wordCharacter(std::int32_t c) {
    return c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text of UTF-8 bytes that a field may hold: valid characters only.
std::string validText(const std::string& bytes) {
    // Decoding and re-encoding drops every byte that is not part of a valid character, so content
    // starts as valid UTF-8, which utf8Next, utf8Previous and utf8At need.
    std::string out;
    for (std::int32_t c : utf8Characters(bytes)) {
        out += utf8Of(c);
    }
    return out;
}

}  // namespace

HostTextField::HostTextField(CTextEdit* entry, HostView* view)
    : textEdit(entry),
      owner(view),
      serial(++fieldSerials),
      content(validText(entry->getText())),
      measure(std::make_unique<CDrawContext>(nullptr, 1, 1)) {
    // Without an entry font the context keeps its default font, so measured widths can differ from
    // the drawn text.
    if (entry->getFont() != nullptr) {
        measure->setFont(entry->getFont());
    }
    // Caret and anchor both at the end: no selection, caret after the last character.
    caretAt = anchorAt = content.size();
    syncSize();
}

HostTextField::~HostTextField() = default;

void HostTextField::syncSize() {
    if (textEdit == nullptr) {
        return;
    }
    const CPoint origin = textEdit->getParentOrigin();
    CRect s = textEdit->getViewSize();
    s.offset(origin.x, origin.y);
    // The entry's point (-2, 0) in frame pixels gives the field's offset.
    const CCoord px = -2;
    const CCoord py = 0;
    // v and s are the same rect here, so fx and fy both come to 0 and field ends up with the same
    // rect as holder: s moved 2 pixels left, 2 pixels taller at the top and 2 at the bottom.
    CRect v = s;
    holder = CRect(v.left + px, v.top + py - 2, v.right + px, v.bottom + py + 2);
    const CCoord fx = s.left + px - holder.left;
    const CCoord fy = holder.bottom - (s.bottom + py + 2);
    field = CRect(holder.left + fx, holder.top + fy, holder.left + fx + s.width(), holder.top + fy + s.height() + 4);
    // The caret's position depends on the rects just set, so the scroll is checked again.
    textWidth = widthOf(content.size());
    keepCaretInView();
}

CRect HostTextField::textRect() const {
    CRect r = field;
    r.inset(2, 2);
    return r;
}

CRect HostTextField::redrawRect() const {
    CRect r = holder;
    // Grown by 15 pixels on each side, so the caret, the selection fill and text drawn next to the
    // field are redrawn too.
    r.inset(-15, -15);
    return r;
}

std::string HostTextField::selectedText() const {
    return content.substr(selectionStart(), selectionEnd() - selectionStart());
}

CCoord HostTextField::widthOf(std::size_t bytes) const {
    // Skips the measurement for an empty prefix; widthOf(0) is 0 whatever the font.
    if (bytes == 0) {
        return 0;
    }
    return measure->getStringWidth(content.substr(0, bytes).c_str());
}

CCoord HostTextField::textOrigin() const {
    const CRect r = textRect();
    // Alignment only applies while the whole text fits; longer text is placed by scroll. For
    // example, a 100-pixel text rect and 40 pixels of centred text give an origin 30 pixels right
    // of the left edge.
    if (textWidth <= r.width() && textEdit != nullptr) {
        switch (textEdit->getHoriAlign()) {
        case kLeftText:
            return r.left;
        case kRightText:
            return r.right - textWidth;
        default:
            return r.left + (r.width() - textWidth) / 2;
        }
    }
    return r.left - scroll;
}

CCoord HostTextField::xOfOffset(std::size_t i) const {
    // Floored so the caret and the selection edges fall on whole pixels.
    return std::floor(textOrigin() + widthOf(i));
}

void HostTextField::keepCaretInView() {
    const CCoord room = textRect().width();
    // Text that fits never scrolls, so alignment in textOrigin takes over.
    if (textWidth <= room) {
        scroll = 0;
        return;
    }
    // One pixel more than the text, for the caret after its last character.
    const CCoord caretX = widthOf(caretAt);
    // For example, with room 100, textWidth 250, scroll 0 and the caret 180 pixels in, 181 > 100,
    // so scroll becomes 81; the most it may be is 250 + 1 − 100 = 151.
    if (caretX < scroll) {
        scroll = caretX;
    } else if (caretX + 1 > scroll + room) {
        scroll = caretX + 1 - room;
    }
    const CCoord most = textWidth + 1 - room;
    scroll = scroll < 0 ? 0 : scroll > most ? most : scroll;
}

std::size_t HostTextField::offsetAt(CCoord x, bool nearest) const {
    // Each character boundary from 0 to content.size(), in order; measured widths only increase
    // along it, which lets the search below be binary.
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 0; i < content.size();) {
        i = utf8Next(content, i);
        bounds.push_back(i);
    }
    // Negative when the point is left of the text, in which case the search ends at boundary 0.
    const CCoord along = x - textOrigin();
    // The last boundary at or left of the point.
    std::size_t low = 0;
    std::size_t high = bounds.size() - 1;
    while (low < high) {
        // Rounded up so that low = mid always makes progress and the loop ends.
        const std::size_t mid = (low + high + 1) / 2;
        if (widthOf(bounds[mid]) <= along) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    if (nearest && low + 1 < bounds.size()) {
        const CCoord left = widthOf(bounds[low]);
        const CCoord right = widthOf(bounds[low + 1]);
        // The closer boundary wins, and a tie goes left. With widths 0, 7 and 14 and the point at
        // 12, the search stops at width 7, and 14 − 12 < 12 − 7 picks the boundary at 14.
        if (right - along < along - left) {
            return bounds[low + 1];
        }
    }
    return bounds[low];
}

std::size_t HostTextField::wordStartBefore(std::size_t i) const {
    // First skips the non-word characters just before i, then the word before them, which is how
    // Ctrl+Left reaches the start of the previous word.
    while (i > 0 && !wordCharacter(utf8At(content, utf8Previous(content, i)))) {
        i = utf8Previous(content, i);
    }
    while (i > 0 && wordCharacter(utf8At(content, utf8Previous(content, i)))) {
        i = utf8Previous(content, i);
    }
    return i;
}

std::size_t HostTextField::wordEndAfter(std::size_t i) const {
    // The mirror of wordStartBefore: past non-word characters, then to the end of the next word,
    // for Ctrl+Right.
    while (i < content.size() && !wordCharacter(utf8At(content, i))) {
        i = utf8Next(content, i);
    }
    while (i < content.size() && wordCharacter(utf8At(content, i))) {
        i = utf8Next(content, i);
    }
    return i;
}

HostClipboard* HostTextField::clipboard() const {
    // No view means no clipboard; copy, cut and primary offers are then dropped.
    return owner != nullptr ? &owner->clipboard() : nullptr;
}

void HostTextField::changed() {
    textWidth = widthOf(content.size());
    keepCaretInView();
    if (textEdit != nullptr) {
        // Every text change is pushed into the entry at once, so it always holds the field's text.
        textEdit->setText(content.c_str());
    }
}

void HostTextField::replaceSelection(const std::string& text) {
    const std::size_t from = selectionStart();
    const std::size_t to = selectionEnd();
    // The bytes the inserted text may take: the limit minus the text that stays once the selection
    // is removed.
    const std::size_t room = CTextEdit::kMaxTextBytes - (content.size() - (to - from));
    std::string fitting = text;
    fitting.resize(utf8PrefixLength(fitting, room));
    // Nothing to insert and nothing selected changes nothing, so changed() and setText are not
    // called.
    if (fitting.empty() && from == to) {
        return;
    }
    content.replace(from, to - from, fitting);
    // After the insertion the caret sits just after the inserted bytes, with no selection.
    caretAt = anchorAt = from + fitting.size();
    changed();
}

void HostTextField::moveCaret(std::size_t to, bool extend) {
    caretAt = to;
    // Without extend the selection collapses; with it anchorAt stays where it was and the
    // selection grows or shrinks from it.
    if (!extend) {
        anchorAt = to;
    }
    keepCaretInView();
}

void HostTextField::insertText(const std::string& utf8) {
    std::string typed;
    for (std::int32_t c : utf8Characters(utf8)) {
        // Control characters in typed text are dropped one by one; the other characters still go
        // in.
        if (typableCharacter(c)) {
            typed += utf8Of(c);
        }
    }
    // Nothing typable typed leaves the selection alone.
    if (!typed.empty()) {
        replaceSelection(typed);
    }
}

void HostTextField::paste(const std::string& bytes) {
    const std::string text = sanitisePastedText(bytes.data(), bytes.size());
    if (!text.empty()) {
        replaceSelection(text);
    }
}

bool HostTextField::key(const VstKeyCode& key) {
    if (textEdit == nullptr) {
        return true;
    }
    const bool shift = (key.modifier & MODIFIER_SHIFT) != 0;
    const unsigned chord = key.modifier & (MODIFIER_CONTROL | MODIFIER_ALTERNATE | MODIFIER_COMMAND);
    // Only Ctrl with no Alt or Super counts here; Shift may be added, and it extends the word
    // moves.
    if (chord == MODIFIER_CONTROL) {
        switch (key.virt) {
        case VKEY_LEFT:
            moveCaret(wordStartBefore(caretAt), shift);
            return true;
        case VKEY_RIGHT:
            moveCaret(wordEndAfter(caretAt), shift);
            return true;
        case 0:
            break;
        // Any other virtual key with Ctrl belongs to the frame.
        default:
            return false;
        }
        switch (key.character) {
        case 'a':
        case 'A':
            // Select all: the anchor at the start and the caret at the end.
            anchorAt = 0;
            moveCaret(content.size(), true);
            return true;
        case 'c':
        case 'C':
        case 'x':
        case 'X':
            if (hasSelection()) {
                if (HostClipboard* board = clipboard()) {
                    // Ctrl+C and Ctrl+X go to the clipboard selection, not the primary; without a
                    // selection both do nothing but are still taken.
                    board->offer(kHostClipboardSelection, selectedText());
                }
                if (key.character == 'x' || key.character == 'X') {
                    replaceSelection("");
                }
            }
            return true;
        case 'v':
        case 'V':
            if (owner != nullptr) {
                // The bytes come back through HostView::receivePaste, which calls paste; the key
                // is taken even without a view.
                owner->requestPaste(kHostClipboardSelection);
            }
            return true;
        default:
            return false;
        }
    }
    // Chords with Alt or Super are not the field's; HostView passes them to the frame.
    if (chord != 0) {
        return false;
    }
    switch (key.virt) {
    case 0:
        // Characters below 0x20 with no virtual code are taken but not typed.
        if (key.character >= 0x20) {
            insertText(utf8Of(key.character));
        }
        return true;
    case VKEY_SPACE:
        insertText(" ");
        return true;
    case VKEY_LEFT:
        // With a selection and no Shift, Left and Right collapse it to the matching end instead of
        // moving a character.
        if (hasSelection() && !shift) {
            moveCaret(selectionStart(), false);
        } else {
            moveCaret(utf8Previous(content, caretAt), shift);
        }
        return true;
    case VKEY_RIGHT:
        if (hasSelection() && !shift) {
            moveCaret(selectionEnd(), false);
        } else {
            moveCaret(utf8Next(content, caretAt), shift);
        }
        return true;
    case VKEY_HOME:
        moveCaret(0, shift);
        return true;
    case VKEY_END:
        moveCaret(content.size(), shift);
        return true;
    case VKEY_BACK:
        if (!hasSelection()) {
            // Backspace selects the character before the caret, so replaceSelection("") deletes
            // it; at offset 0 anchor and caret stay equal, and nothing changes.
            anchorAt = utf8Previous(content, caretAt);
        }
        replaceSelection("");
        return true;
    case VKEY_DELETE:
        if (!hasSelection()) {
            anchorAt = utf8Next(content, caretAt);
        }
        replaceSelection("");
        return true;
    case VKEY_RETURN:
    case VKEY_ENTER: {
        CTextEdit* entry = textEdit;
        // The flag tells the entry whether the edit ended with Return (kept) or Escape; nothing of
        // this field is used after looseFocus.
        entry->bWasReturnPressed = true;
        entry->looseFocus();
        return true;
    }
    case VKEY_ESCAPE: {
        CTextEdit* entry = textEdit;
        entry->bWasReturnPressed = false;
        entry->looseFocus();
        return true;
    }
    default:
        // Tab and the other keys stay in the field.
        return true;
    }
}

void HostTextField::press(CPoint where, bool extend, bool word) {
    if (word) {
        std::size_t at = offsetAt(where.x, false);
        // A double click past the last character selects the last word instead of nothing.
        if (at == content.size() && at > 0) {
            at = utf8Previous(content, at);
        }
        // The selected run is all word characters or all other characters, whichever the clicked
        // one is; empty text gives from = to = 0.
        const bool kind = wordCharacter(utf8At(content, at));
        std::size_t from = at;
        while (from > 0 && wordCharacter(utf8At(content, utf8Previous(content, from))) == kind) {
            from = utf8Previous(content, from);
        }
        std::size_t to = at;
        while (to < content.size() && wordCharacter(utf8At(content, to)) == kind) {
            to = utf8Next(content, to);
        }
        anchorAt = from;
        moveCaret(to, true);
        return;
    }
    moveCaret(offsetAt(where.x, true), extend);
}

void HostTextField::dragTo(CPoint where) {
    moveCaret(offsetAt(where.x, true), true);
}

void HostTextField::placeCaret(CPoint where) {
    moveCaret(offsetAt(where.x, true), false);
}

void HostTextField::setSelection(std::size_t anchor, std::size_t caret) {
    const auto boundary = [this](std::size_t i) {
        // utf8Previous(utf8Next(i)) moves i back to the start of the character it falls in; for
        // example byte 6 of a three-byte character at 5 goes to 8 and back to 5.
        return i >= content.size() ? content.size() : utf8Previous(content, utf8Next(content, i));
    };
    anchorAt = boundary(anchor);
    moveCaret(boundary(caret), true);
}

void HostTextField::publishPrimary() {
    if (!hasSelection()) {
        return;
    }
    std::string selected = selectedText();
    // Offering the same text again is skipped, so repeated key or mouse events do not repeatedly
    // claim the primary selection.
    if (selected == primaryOffered) {
        return;
    }
    if (HostClipboard* board = clipboard()) {
        board->offer(kHostPrimarySelection, selected);
    }
    primaryOffered = std::move(selected);
}

void HostTextField::endEditing() {
    if (textEdit == nullptr) {
        return;
    }
    CTextEdit* entry = textEdit;
    // Leaving the field by clicking elsewhere or opening another field keeps the edit, as Return
    // does.
    entry->bWasReturnPressed = true;
    entry->looseFocus();
}

void HostTextField::draw(CDrawContext* context) const {
    if (textEdit == nullptr) {
        return;
    }
    const CRect oldClip = context->getClipRect();
    const CPoint oldOffset = context->getOffset();
    // The rects are in frame pixels, so the context's offset is cleared while drawing and put back
    // at the end.
    context->setOffset(CPoint(0, 0));
    CRect clip = field;
    // The field's clip never grows past what the caller clipped.
    clip.bound(oldClip);
    context->setClipRect(clip);
    context->setFillColor(textEdit->getBackColor());
    context->drawRect(field, kDrawFilled);
    const CRect inside = textRect();
    CRect textClip = inside;
    textClip.bound(clip);
    // Selection, text and caret are clipped to the text rect, so scrolled-away text stays inside
    // the field's border.
    context->setClipRect(textClip);
    if (hasSelection()) {
        // The selection is filled before the text is drawn, so it lies behind the characters.
        context->setFillColor(kHostSelectionColor);
        context->drawRect(CRect(xOfOffset(selectionStart()), inside.top, xOfOffset(selectionEnd()), inside.bottom),
                          kDrawFilled);
    }
    context->setFont(textEdit->getFont());
    context->setFontColor(textEdit->getFontColor());
    const CCoord origin = textOrigin();
    // The string rect starts at the possibly scrolled origin, left of the text rect when scrolled,
    // and the clip hides what is outside.
    context->drawString(content.c_str(), CRect(origin, inside.top, origin + textWidth + 2, inside.bottom), kLeftText);
    // The 1-pixel caret is shown only when nothing is selected.
    if (!hasSelection()) {
        const CCoord x = xOfOffset(caretAt);
        context->setFillColor(textEdit->getFontColor());
        context->drawRect(CRect(x, inside.top + 1, x + 1, inside.bottom - 1), kDrawFilled);
    }
    context->setClipRect(oldClip);
    context->setOffset(oldOffset);
}

}  // namespace VSTGUI
