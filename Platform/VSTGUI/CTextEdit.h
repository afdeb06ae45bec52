#pragma once
// A display holding an editable line of text (at most 1023 bytes of UTF-8).
// Taking the focus opens the host view's text field over it; losing the
// focus reads the field back, closes it and tells the listener when the
// text changed.
#include "Platform/VSTGUI/CParamDisplay.h"

#include <string>

namespace VSTGUI {

class CTextEdit : public CParamDisplay {
public:
    static constexpr std::size_t kMaxTextBytes = 1023;

    // [main] The listener is not owned; the text starts as txt.
    CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt = nullptr,
              CBitmap* background = nullptr, long style = 0);
    // [main] Closes a running edit without telling the listener.
    ~CTextEdit() override;

    // [main] Copies at most 1023 bytes, never ending inside a UTF-8
    // sequence; marks the entry dirty when the text changed. Null: empty.
    virtual void setText(const char* txt);
    const char* getText() const { return text.c_str(); }
    void getText(char* destination) const;

    // [main] Makes the entry the frame's focus view and opens the host
    // view's field over it (with the editor's key-grab flag set).
    void takeFocus() override;
    // [main] Reads the field back, closes it, clears the key-grab flag and,
    // when the text differs from the one the edit started with, tells the
    // listener.
    void looseFocus() override;
    bool isEditing() const { return editing; }

    // [main] The text, not the value; only the background while editing.
    void draw(CDrawContext* context) override;

    // Set when the edit ended with Return (or by leaving the field).
    bool bWasReturnPressed = false;

private:
    std::string text;
    std::string textAtStart;
    bool editing = false;
};

// [any] The longest prefix of text of at most maxBytes bytes that does not
// end inside a UTF-8 sequence.
std::size_t utf8PrefixLength(const std::string& text, std::size_t maxBytes);

}  // namespace VSTGUI
