// The headless view's text field as a user edits it: the clipboard holds the
// input's first bytes (a 16-bit length, then that many bytes), the rest are
// keys, typed bytes, clicks, drags and pastes, three bytes each. After every
// step the field holds valid UTF-8 of at most 1023 bytes, the entry the same
// text, and the caret and both selection ends lie on character boundaries.
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/CTextEdit.h"
#include "Platform/VSTGUI/HostUtf8.h"
#include "Platform/VSTGUI/HostView.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <iterator>
#include <string>

using fuzzsupport::require;

namespace {

// Keys with a meaning in the field, and some without.
constexpr std::uint32_t kKeysyms[] = {
    0xff51, 0xff53, 0xff50, 0xff57, 0xff08, 0xffff, 0xff0d, 0xff1b, 0xff09, 0x20,   'a',    'c',
    'x',    'v',    'A',    'V',    '0',    'r',    0xe9,   0xff52, 0xff54, 0xffab, 0xffbe, 0xff8d,
};

bool onBoundary(const std::string& text, std::size_t i) {
    return i == text.size() || (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80);
}

void check(HostView* host, CTextEdit* entry) {
    const std::string text = entry->getText();
    require(text.size() <= CTextEdit::kMaxTextBytes, "the entry holds at most 1023 bytes");
    HostTextField* field = host->textField();
    if (field == nullptr) {
        return;
    }
    const std::string& shown = field->text();
    require(shown == text, "the entry holds the field's text");
    require(utf8Valid(shown), "the field's text is valid UTF-8");
    require(onBoundary(shown, field->caret()), "the caret lies on a character boundary");
    require(onBoundary(shown, field->selectionStart()) && onBoundary(shown, field->selectionEnd()),
            "the selection's ends lie on character boundaries");
    require(field->selectionStart() <= field->selectionEnd() && field->selectionEnd() <= shown.size(),
            "the selection lies inside the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 18) {
        return 0;
    }
    const std::size_t clipLength = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const std::string clip(reinterpret_cast<const char*>(data + 2), clipLength);
    hostMemoryClipboard().setText(kHostClipboardSelection, clip);
    hostMemoryClipboard().setText(kHostPrimarySelection, clip);

    HostNativeParent parent;
    auto* frame = new CFrame(CRect(0, 0, 400, 60));
    auto* entry = new CTextEdit(CRect(10, 20, 390, 40), nullptr, 1, "h\xC3\xA9llo w\xC3\xB6rld");
    entry->setHoriAlign(kLeftText);
    frame->addView(entry);
    frame->setNativeParent(&parent);
    frame->createHostView();
    entry->takeFocus();
    std::int64_t time = 0;
    for (std::size_t at = 2 + clipLength; at + 3 <= size; at += 3) {
        HostView* host = parent.view;
        if (host->textField() == nullptr) {
            entry->takeFocus();
        }
        const std::uint8_t kind = data[at];
        const std::uint8_t a = data[at + 1];
        const std::uint8_t b = data[at + 2];
        const unsigned state =
            ((b & 1) ? kHostShiftMask : 0u) | ((b & 2) ? kHostControlMask : 0u) | ((b & 4) ? kHostAltMask : 0u);
        const CPoint where(static_cast<CCoord>(a) * 2 - 50, 30);
        time += (b & 8) ? 100 : 1000;
        switch (kind % 7) {
        case 0:
            host->keyPress(kKeysyms[a % std::size(kKeysyms)], state);
            break;
        case 1:
            host->typeText(std::string{static_cast<char>(a), static_cast<char>(b)}, 0);
            break;
        case 2:
            host->pressAt(where, 1, state, time);
            break;
        case 3:
            host->motionAt(where, 1u << 8);
            break;
        case 4:
            host->releaseAt(where, 1, 0);
            break;
        case 5:
            host->pressAt(where, 2, 0, time);
            host->releaseAt(where, 2, 0);
            break;
        default:
            host->keyPress('v', kHostControlMask);
            break;
        }
        check(parent.view, entry);
    }
    frame->forget();
    return 0;
}
